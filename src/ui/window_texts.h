#pragma once

// What both windows show of their own: captions, the menu, the swatch's hint, the dialog
// filters and the About box. The texts the core and the platform raise live with them.
namespace gw::msg {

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
inline constexpr char kOpenFilter[] =
    "BMP 16 or 256 colors (*.bmp)|*.bmp|Icons and cursors (*.ico;*.cur)|*.ico;*.cur|"
    "Animated cursors (*.ani)|*.ani|"
    "Programs and resource files (*.exe;*.dll;*.cpl;*.ocx;*.scr;*.res)|"
    "*.exe;*.dll;*.cpl;*.ocx;*.scr;*.res|"
    "All files (*.*)|*.*";
inline constexpr char kSaveFilter[] = "Icon (*.ico)|*.ico|All files (*.*)|*.*";
// Asked before marks not yet saved would be lost; its two answers discard them or go back.
inline constexpr char kDiscardMarksText[] =
    "The changes to the transparency marks have not been saved. Discard them?";
// While a cursor is open: it is saved as a cursor whatever the name.
inline constexpr char kSaveCursorFilter[] =
    "Cursor (*.cur)|*.cur|Icon (*.ico)|*.ico|All files (*.*)|*.*";
// While an animated cursor is open: saved back whole, or its frame alone as a cursor.
inline constexpr char kSaveAniFilter[] =
    "Animated cursor (*.ani)|*.ani|Cursor (*.cur)|*.cur|All files (*.*)|*.*";
// A name confirmed in the save dialog that would write into a program or a resource file,
// even one only just opened; %s: its extension.
inline constexpr char kSaveNotIntoProgram[] =
    "Icons and cursors are saved as .ico, .cur or .ani files, never into a program or a "
    "resource file (.%s)";
// Asked by the Windows save dialog before a confirmed name that exists is replaced, in the
// system's own words; %s: the file's name.
inline constexpr char kReplaceQuestion[] = "%s already exists.\nDo you want to replace it?";

// About box.
inline constexpr char kAboutCaption[] = "About Glyphwright";
inline constexpr char kAboutProgramName[] = "Glyphwright";
inline constexpr char kAboutProductLine[] = "Little Palette Tools";
inline constexpr char kAboutCredit[] = "Written by its authors";
// The box's read-only line, where a home page would go: the program has none, so it names
// the command that does the same without a window, for the reader to copy.
inline constexpr char kAboutEditLine[] = "Without a window: glyphwright-convert --help";
inline constexpr char kAboutOk[] = "OK";
inline constexpr char kCannotMakeVisibleModal[] = "Cannot make a visible window modal";

}  // namespace gw::msg
