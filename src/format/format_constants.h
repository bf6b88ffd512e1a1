#pragma once

#include <cstddef>
#include <cstdint>

// The fixed offsets, sizes and values of every byte layout the format layer reads and
// writes, each named after its field with its width beside it.

namespace gw {

namespace bmp {
// BITMAPFILEHEADER, 14 bytes.
inline constexpr std::size_t kFileHeaderSize = 14;
inline constexpr std::size_t kBfType = 0;      // 2 bytes, "BM"
inline constexpr std::size_t kBfSize = 2;      // 4 bytes, the file's length
inline constexpr std::size_t kBfOffBits = 10;  // 4 bytes, where the pixel rows start
// Information headers, offsets from the start of the header.
inline constexpr std::size_t kCoreHeaderSize = 12;  // BITMAPCOREHEADER
inline constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
inline constexpr std::size_t kBiSize = 0;           // 4 bytes
inline constexpr std::size_t kBiWidth = 4;          // 4 bytes (core: bcWidth, 2 bytes)
inline constexpr std::size_t kBiHeight = 8;         // 4 bytes, negative for top-down rows
inline constexpr std::size_t kBiPlanes = 12;        // 2 bytes
inline constexpr std::size_t kBiBitCount = 14;      // 2 bytes
inline constexpr std::size_t kBiCompression = 16;   // 4 bytes
inline constexpr std::size_t kBiSizeImage = 20;     // 4 bytes
inline constexpr std::size_t kBiClrUsed = 32;       // 4 bytes
inline constexpr std::size_t kBiClrImportant = 36;  // 4 bytes
inline constexpr std::size_t kBitFieldMasks = 40;   // 3 x 4 bytes: red, green, blue
inline constexpr std::size_t kAlphaMask = 52;       // 4 bytes, in headers of 56 bytes and more
inline constexpr std::size_t kV3HeaderSize = 56;    // the shortest header holding kAlphaMask
inline constexpr std::size_t kBcWidth = 4, kBcHeight = 6, kBcPlanes = 8, kBcBitCount = 10;
inline constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiJpeg = 4,
                               kBiPng = 5, kBiAlphaBitFields = 6;
// The escapes of a run-length stream (BI_RLE8, BI_RLE4): a 0 count byte, then one of these
// (any other value is the length of an absolute run).
inline constexpr std::uint8_t kRleEscape = 0, kRleEndOfLine = 0, kRleEndOfBitmap = 1, kRleDelta = 2;

// Pixel rows are padded to whole 32-bit words.
constexpr std::uint64_t RowStride(std::uint64_t width, unsigned bitCount) {
  return (width * bitCount + 31) / 32 * 4;
}

// Pictures larger than this are more than any view of the program can hold; the decoder
// refuses them before allocating anything, as the system refuses a bitmap it cannot hold.
inline constexpr std::int64_t kMaxDimension = 32767;
inline constexpr std::int64_t kMaxPixels = std::int64_t{1} << 24;
// A run-length stream paints at most 255 pixels with one two-byte code, but its ends of
// line, deltas and end of bitmap leave any number unwritten: a few bytes may claim the
// largest picture. Beyond a picture of kRleFreePixels, a stream must hold a byte for every
// kRlePixelsPerByte pixels (twice what runs of 255 reach), so that what the decoder takes
// stays in proportion to the file, as it does for uncompressed rows.
inline constexpr std::int64_t kRleFreePixels = std::int64_t{1} << 20;
inline constexpr std::int64_t kRlePixelsPerByte = 256;
}  // namespace bmp

namespace ico {
// ICONDIR, 6 bytes, then one 16-byte ICONDIRENTRY an image.
inline constexpr std::size_t kIconDirSize = 6;
inline constexpr std::size_t kIdReserved = 0;  // 2 bytes, 0
inline constexpr std::size_t kIdType = 2;      // 2 bytes, 1 for icons
inline constexpr std::size_t kIdCount = 4;     // 2 bytes
inline constexpr std::size_t kEntrySize = 16;
// bWidth and bHeight, 1 byte each, 0 meaning 256; bColorCount and bReserved, 1 byte each.
inline constexpr std::size_t kBWidth = 0, kBHeight = 1, kBColorCount = 2, kBReserved = 3;
inline constexpr std::size_t kWPlanes = 4, kWBitCount = 6;            // 2 bytes each
inline constexpr std::size_t kDwBytesInRes = 8, kDwImageOffset = 12;  // 4 bytes each
inline constexpr std::uint16_t kTypeIcon = 1;
inline constexpr std::uint16_t kTypeCursor = 2;
// In a cursor's entry the two fields after bReserved hold the hotspot instead.
inline constexpr std::size_t kWXHotspot = kWPlanes;    // 2 bytes
inline constexpr std::size_t kWYHotspot = kWBitCount;  // 2 bytes
// More entries than any real icon holds (the largest seen carry a few dozen), so that a
// count field alone never makes the reader allocate.
inline constexpr std::size_t kMaxEntries = 512;
inline constexpr int kMaxSide = 256;
// The largest icon or cursor file read whole.
inline constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;
}  // namespace ico

namespace png {
inline constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr std::size_t kSignatureSize = 8;
// Each chunk: 4-byte big-endian length, 4-byte type, the data, a 4-byte CRC of type and data.
inline constexpr std::size_t kChunkOverhead = 12;
inline constexpr std::size_t kIhdrLength = 13;
// IHDR's fields, from the start of its data.
inline constexpr std::size_t kWidth = 0, kHeight = 4, kBitDepth = 8, kColorType = 9,
                             kCompression = 10, kFilter = 11, kInterlace = 12;
// IHDR's colour types.
inline constexpr std::uint8_t kColorTypeGrey = 0, kColorTypeRgb = 2, kColorTypePalette = 3,
                              kColorTypeGreyAlpha = 4, kColorTypeRgba = 6;
inline constexpr std::uint8_t kInterlaceAdam7 = 1;
inline constexpr std::uint8_t kLastFilterType = 4;  // Paeth
// Chunk lengths stop at 2^31 - 1 so that a reader may hold them in a signed 32-bit int.
inline constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;
}  // namespace png

// Windows keeps an icon in a program or a resource file as one RT_GROUP_ICON resource (the
// file's directory, each entry's offset replaced by a 16-bit resource ID) and one RT_ICON
// resource an image holding the image's bytes verbatim. A cursor likewise, with
// RT_GROUP_CURSOR and RT_CURSOR; each RT_CURSOR starts with its 4-byte hotspot.
namespace rsrc {
inline constexpr std::uint16_t kTypeCursor = 1;        // RT_CURSOR
inline constexpr std::uint16_t kTypeIcon = 3;          // RT_ICON
inline constexpr std::uint16_t kTypeGroupCursor = 12;  // RT_GROUP_CURSOR
inline constexpr std::uint16_t kTypeGroupIcon = 14;    // RT_GROUP_ICON

// GRPICONDIR: idReserved, idType, idCount (2 bytes each), as an icon file's ICONDIR.
inline constexpr std::size_t kGroupDirSize = 6;
// GRPICONDIRENTRY, 14 bytes: an ICONDIRENTRY whose 4-byte dwImageOffset is a 2-byte nID;
// its fields before nID stand where the ICONDIRENTRY's do (ico::kBWidth to
// ico::kDwBytesInRes), except in a cursor's group, whose entry gives its size in two
// 2-byte fields in place of bWidth to bReserved.
inline constexpr std::size_t kGroupEntrySize = 14;
inline constexpr std::size_t kGrpWWidth = 0;   // a cursor's wWidth, 2 bytes
inline constexpr std::size_t kGrpWHeight = 2;  // a cursor's wHeight, 2 bytes, doubled
inline constexpr std::size_t kGrpNId = 12;     // 2 bytes
// An RT_CURSOR's LOCALHEADER: wXHotspot and wYHotspot, 2 bytes each, before the image.
inline constexpr std::size_t kHotspotSize = 4;
// The most entries the groups of one file may name in all: far more than any program
// carries, yet bytes that thousands of groups share cannot make the work of reading them
// grow past it.
inline constexpr std::size_t kMaxGroupEntries = 65536;
// The most image bytes they may name in all, counted at each entry: the images' own bytes
// twice over (a group named in two ways), and never less than 16 MiB.
inline constexpr std::uint64_t kNamedBytesPerByte = 2;
inline constexpr std::uint64_t kMinNamedBytes = std::uint64_t{16} << 20;
}  // namespace rsrc

namespace pe {
// IMAGE_DOS_HEADER: e_magic "MZ" (2 bytes) at 0, e_lfanew (4 bytes) at 0x3C.
inline constexpr std::size_t kEMagic = 0, kELfanew = 0x3C, kDosHeaderSize = 0x40;
// "PE\0\0", then IMAGE_FILE_HEADER (20 bytes).
inline constexpr std::size_t kSignatureSize = 4;
inline constexpr std::size_t kFileHeaderSize = 20;
inline constexpr std::size_t kNumberOfSections = 2;       // 2 bytes, from the file header
inline constexpr std::size_t kSizeOfOptionalHeader = 16;  // 2 bytes
// IMAGE_OPTIONAL_HEADER: Magic (2 bytes) 0x10B for PE32, 0x20B for PE32+; the count of
// data directories and the directories themselves sit 16 bytes further on in PE32+.
inline constexpr std::uint16_t kMagicPe32 = 0x10B, kMagicPe32Plus = 0x20B;
inline constexpr std::size_t kNumberOfRvaAndSizes32 = 92, kNumberOfRvaAndSizes64 = 108;  // 4
inline constexpr std::size_t kDataDirectory32 = 96, kDataDirectory64 = 112;
// SizeOfHeaders (4 bytes), at the same place in both: the headers and the section table.
inline constexpr std::size_t kSizeOfHeaders = 60;
// IMAGE_DATA_DIRECTORY: VirtualAddress and Size, 4 bytes each; resources are entry 2.
inline constexpr std::size_t kDataDirectorySize = 8, kResourceDirectoryIndex = 2;
// IMAGE_SECTION_HEADER, 40 bytes.
inline constexpr std::size_t kSectionHeaderSize = 40;
inline constexpr std::size_t kVirtualSize = 8, kVirtualAddress = 12;       // 4 bytes each
inline constexpr std::size_t kSizeOfRawData = 16, kPointerToRawData = 20;  // 4 bytes each
// Windows loads no image of more sections than this.
inline constexpr std::size_t kMaxSections = 96;

// IMAGE_RESOURCE_DIRECTORY, 16 bytes, then its named entries, then its ID entries.
inline constexpr std::size_t kResDirSize = 16;
inline constexpr std::size_t kNumberOfNamedEntries = 12, kNumberOfIdEntries = 14;  // 2 bytes
// IMAGE_RESOURCE_DIRECTORY_ENTRY, 8 bytes: Name (an ID, or with the top bit the offset of
// a counted UTF-16 string), OffsetToData (with the top bit a subdirectory's offset). Both
// offsets count from the start of the resource directory.
inline constexpr std::size_t kResEntrySize = 8;
inline constexpr std::uint32_t kHighBit = 0x80000000u;
// IMAGE_RESOURCE_DATA_ENTRY, 16 bytes: OffsetToData (an RVA, 4 bytes), Size (4 bytes),
// CodePage, Reserved.
inline constexpr std::size_t kDataEntrySize = 16, kDataRva = 0, kDataSize = 4;
// Type, name and language: the tree Windows reads has three levels.
inline constexpr int kTreeDepth = 3;
// More resources than any program carries, so that counts alone never make us allocate.
inline constexpr std::size_t kMaxResources = 65536;
// The most UTF-16 units of resource names read in all, a name shared by many entries
// counted at each: 64 units for each of kMaxResources entries.
inline constexpr std::size_t kMaxNameUnits = std::size_t{64} * kMaxResources;
}  // namespace pe

// A 32-bit resource file (.res) is a run of resources, each a RESOURCEHEADER and its data,
// both padded to 4 bytes. The file opens with an empty resource that marks it as 32-bit:
// a 16-bit file's first byte is 0xFF instead.
namespace res {
inline constexpr std::size_t kDataSize = 0;    // 4 bytes: the data's length, unpadded
inline constexpr std::size_t kHeaderSize = 4;  // 4 bytes: the header's length, padded
inline constexpr std::size_t kTypeAt = 8;      // TYPE, then NAME: each an ordinal or a string
// An ordinal is 0xFFFF and a 16-bit ID; a string is UTF-16 ending in a 0 unit.
inline constexpr std::uint16_t kOrdinalMark = 0xFFFF;
// After the name, at a multiple of 4: DataVersion (4 bytes), MemoryFlags (2 bytes),
// LanguageId (2 bytes), Version (4 bytes), Characteristics (4 bytes).
inline constexpr std::size_t kTailSize = 16;
inline constexpr std::size_t kMemoryFlagsInTail = 4, kLanguageIdInTail = 6;
inline constexpr std::size_t kAlign = 4;
// The empty first resource: sizes 0 and 32, TYPE and NAME ordinal 0, the rest 0.
inline constexpr std::size_t kEmptyEntrySize = 32;
// MemoryFlags as resource compilers set them for icons, cursors and their groups:
// MOVEABLE and DISCARDABLE.
inline constexpr std::uint16_t kFlagsIcon = 0x1010;
// The language resource compilers give a resource by default: English (United States).
// Windows falls back to it for a user of any language.
inline constexpr std::uint16_t kLanguageDefault = 0x0409;
inline constexpr std::uint16_t kFirstImageId = 1;
// A numbered group's images take a block of IDs of their own below the named ones, placed by
// its number: group 1's are 1 to 16, as resource compilers number them, group 2's 17 to 32,
// and so on, so that files written for two numbers meet in no program. A group of more
// images, or of a number past the blocks, is numbered from 1.
inline constexpr std::uint32_t kNumberedImageIds = 16;
// A named group's images take IDs from here on, placed by its name: two files written for
// two names meet in one program with a chance of about their images' count in 61,440,
// where both numbered from 1 would always meet ("duplicate leaf").
inline constexpr std::uint32_t kNamedImageIds = 0x1000, kNamedImageIdsEnd = 0x10000;
}  // namespace res

// An animated cursor is a RIFF file of form "ACON": an "anih" header, optional "rate" and
// "seq " chunks of one 4-byte value a step, a LIST "fram" of one "icon" chunk a frame (each
// a whole icon or cursor file), and optionally a LIST "INFO" with its title and author.
// Every chunk is padded to an even length; the padding is not counted in its size.
namespace ani {
inline constexpr std::size_t kRiffHeaderSize = 12;  // "RIFF", its size (4 bytes), "ACON"
inline constexpr std::size_t kRiffSize = 4;
inline constexpr std::size_t kForm = 8;
inline constexpr std::size_t kChunkHeaderSize = 8;  // its id (4 bytes), its size (4 bytes)
inline constexpr std::size_t kChunkSize = 4;
inline constexpr std::size_t kListType = 4;  // a LIST's own 4-byte type, after its header
// "anih", 36 bytes of 4-byte fields.
inline constexpr std::size_t kAnihSize = 36;
inline constexpr std::size_t kCbSize = 0, kNFrames = 4, kNSteps = 8, kIWidth = 12, kIHeight = 16,
                             kIBitCount = 20, kNPlanes = 24, kIDispRate = 28, kBfAttributes = 32;
inline constexpr std::uint32_t kFlagIcon = 1;      // AF_ICON: the frames are icons or cursors
inline constexpr std::uint32_t kFlagSequence = 2;  // AF_SEQUENCE: a "seq " chunk is present
inline constexpr std::size_t kStepSize = 4;        // one "rate" or "seq " value
// Jiffies of 1/60 s a step, when nothing else is said.
inline constexpr std::uint32_t kDefaultRate = 10;
}  // namespace ani

// An Apple icon family (.icns): the magic "icns" and the whole file's length, then
// elements, each a 4-letter type, its length counting its own 8-byte header, and its data.
// Unlike the Windows formats every number is big-endian.
namespace icns {
inline constexpr std::uint8_t kMagic[4] = {'i', 'c', 'n', 's'};
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kFileLength = 4;         // 4 bytes, big-endian
inline constexpr std::size_t kElementHeaderSize = 8;  // its type (4 bytes), then its length
inline constexpr std::size_t kElementLength = 4;      // 4 bytes, big-endian, header included
// Far more elements than any family holds (Apple's own tools write about twenty), so that
// a file of empty elements never makes the reader keep millions of records.
inline constexpr std::size_t kMaxElements = 1024;
inline constexpr int kMaxSide = 1024;
// it32's data opens with four zero bytes before its run-length channels; is32, il32 and
// ih32 have none.
inline constexpr std::size_t kIt32Prefix = 4;
// A run-length control byte below 0x80 copies that many plus one bytes; from 0x80 on it
// repeats the next byte that many minus 125 times.
inline constexpr std::uint8_t kRepeatFlag = 0x80;
inline constexpr std::size_t kMaxLiteral = 128, kMinRepeat = 3, kMaxRepeat = 130;
}  // namespace icns

// An X cursor file, as libXcursor reads one: a 16-byte header ("Xcur", its own size, the
// version, ntoc), ntoc table-of-contents entries, then the chunks they point at, each
// opening with its size, type, subtype and version. Every number is little-endian.
namespace xcur {
inline constexpr std::uint8_t kMagic[4] = {'X', 'c', 'u', 'r'};
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kHeader = 4, kVersion = 8, kNToc = 12;  // 4 bytes each
inline constexpr std::uint32_t kFileVersion = 0x10000;               // 1.0
// A table-of-contents entry: type, subtype (an image's nominal size), position.
inline constexpr std::size_t kTocEntrySize = 12;
inline constexpr std::size_t kTocType = 0, kTocSubtype = 4, kTocPosition = 8;
// libXcursor reads no table longer than this.
inline constexpr std::uint32_t kMaxToc = 0x10000;
// Every chunk's header: its size, type, subtype, version (4 bytes each).
inline constexpr std::size_t kChunkHeader = 0, kChunkType = 4, kChunkSubtype = 8,
                             kChunkVersion = 12;
inline constexpr std::uint32_t kTypeImage = 0xFFFD0002;
inline constexpr std::uint32_t kTypeComment = 0xFFFE0001;
// An image chunk: the chunk header, then width, height, xhot, yhot and delay (4 bytes
// each), then width * height premultiplied 0xAARRGGBB pixels, rows top first.
inline constexpr std::size_t kImageHeaderSize = 36;
inline constexpr std::size_t kWidth = 16, kHeight = 20, kXHot = 24, kYHot = 28, kDelay = 32;
inline constexpr std::uint32_t kImageVersion = 1;
inline constexpr std::uint32_t kMaxSide = 0x7FFF;
}  // namespace xcur

}  // namespace gw
