#pragma once

// Every text the user can see from the platform and the core, declared once.
// Texts with %s or %d are formatted by the helpers in errors.h.
namespace gw::msg {

// Picture component.
inline constexpr char kUnknownExtension[] = "Unknown picture file extension (.%s)";
inline constexpr char kCannotOpenFile[] = "Cannot open file %s";
inline constexpr char kCannotCreateFile[] = "Cannot create file %s";
inline constexpr char kBitmapInvalid[] = "Bitmap image is not valid";
inline constexpr char kIconInvalid[] = "Icon image is not valid";
inline constexpr char kMetafileInvalid[] = "Metafile is not valid";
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

// Status line.
inline constexpr char kStatusFirst[] = "First Click on menu \"Open BMP\" to select input BMP.";
inline constexpr char kStatusInvalid[] =
    "Invalid picture. Please load 32x32(16c) or 48x48(256c) picture.";
inline constexpr char kStatusLoaded[] = "Click on menu \"Mask Icon\" to select way to mask icon.";
inline constexpr char kStatusSelectColor[] = "Select color in the picture to be transparent...";
inline constexpr char kStatusPaint[] = "Paint the transparent color on the picture...";
inline constexpr char kStatusSaved[] = "Your icon has been saved.";

// The main window: caption (also the application's title and the error box's), menu,
// hint and dialog filters. Filters list name|pattern pairs, the first one selected.
inline constexpr char kApplicationTitle[] = "Glyphwright";
inline constexpr char kMenuOpenBmp[] = "&Open BMP";
inline constexpr char kMenuMaskIcon[] = "&Mask Icon";
inline constexpr char kMenuSelectColor[] = "&Select color from picture";
inline constexpr char kMenuPaint[] = "&Paint to toggle transparency";
inline constexpr char kMenuSaveIco[] = "&Save ICO";
inline constexpr char kMenuRefresh[] = "&Refresh";
inline constexpr char kMenuAbout[] = "&About";
inline constexpr char kSwatchHint[] = "Click here to change background color";
inline constexpr char kOpenFilter[] = "BMP 16 or 256 colors (*.bmp)|*.bmp|All files (*.*)|*.*";
inline constexpr char kSaveFilter[] = "Icon (*.ico)|*.ico|All files (*.*)|*.*";

// About box.
inline constexpr char kAboutCaption[] = "About Glyphwright";
inline constexpr char kAboutProgramName[] = "Glyphwright";
inline constexpr char kAboutProductLine[] = "Little Palette Tools";
inline constexpr char kAboutCredit[] = "Written by its authors";
inline constexpr char kAboutHomePage[] = "https://www.example.org/glyphwright/";
inline constexpr char kAboutOk[] = "OK";
inline constexpr char kCannotMakeVisibleModal[] = "Cannot make a visible window modal";

}  // namespace gw::msg
