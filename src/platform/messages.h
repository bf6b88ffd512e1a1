#pragma once

// Every text the platform raises, declared once.
// Texts with %s or %d are formatted by the helpers in errors.h.
namespace gw::msg {

// Picture component.
inline constexpr char kUnknownExtension[] = "Unknown picture file extension (.%s)";
inline constexpr char kCannotOpenFile[] = "Cannot open file %s";
inline constexpr char kCannotCreateFile[] = "Cannot create file %s";
inline constexpr char kBitmapInvalid[] = "Bitmap image is not valid";
inline constexpr char kIconInvalid[] = "Icon image is not valid";
inline constexpr char kMetafileInvalid[] = "Metafile is not valid";
inline constexpr char kPngInvalid[] = "PNG image is not valid";
inline constexpr char kStreamReadError[] = "Stream read error";
inline constexpr char kStreamWriteError[] = "Stream write error";
inline constexpr char kOutOfResources[] = "Out of system resources";
inline constexpr char kNotABitmap[] = "Can only modify an image if it contains a bitmap";

// File runtime, by I/O error code.
inline constexpr char kFileNotFound[] = "File not found";
inline constexpr char kInvalidFilename[] = "Invalid filename";
inline constexpr char kTooManyOpenFiles[] = "Too many open files";
inline constexpr char kFileAccessDenied[] = "File access denied";
inline constexpr char kReadBeyondEnd[] = "Read beyond end of file";
inline constexpr char kDiskFull[] = "Disk full";
inline constexpr char kInvalidNumericInput[] = "Invalid numeric input";
inline constexpr char kIoErrorCode[] = "I/O error %d";

}  // namespace gw::msg
