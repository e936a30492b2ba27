#pragma once
// The rules of the function menu panel, its sub-menu panel and the program's popup menus: which
// row lies under a point, where the sub-menu panel stands, which function a row gives the button
// being configured, and how a menu item is measured and its highlight ramp coloured. The panels
// themselves only route the pointer here and paint what these say.
#include "settings/function_table.h"
#include "settings/profile_settings.h"
#include "skin/skin_frame.h"
#include "skin/skin_set.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rivelo {

class MacroTable;

// No row under the pointer.
inline constexpr int kNoRow = 255;
// Rows the function menu panel's hit test knows: ten drawn rows and two below them (only the
// panel's last pixel line, y = 10 h, lies in row 11).
inline constexpr int kMenuHitRows = 12;
// The function rows (a release assigns the row's number) and the category rows (each opens a
// sub-menu panel) of the function menu panel.
inline constexpr int kFirstCategoryRow = kMouseCategory;
inline constexpr int kLastCategoryRow = kShortcutCategory;
inline constexpr int kMacroCategoryRow = kMacroCategory;

// The first row i of rows 1..rows whose band (0, h (i - 1)) .. (width, h i), right and bottom
// edges excluded, holds (x, y); kNoRow when none does.
int rowAt(std::int32_t width, std::int32_t rowHeight, int rows, std::int32_t x, std::int32_t y);
// The function menu panel: rows 1..12.
inline int menuRowAt(std::int32_t width, std::int32_t rowHeight, std::int32_t x, std::int32_t y) {
    return rowAt(width, rowHeight, kMenuHitRows, x, y);
}

bool isFunctionRow(int row);
bool isCategoryRow(int row);
// The function code a function row of the function menu panel gives (the function table's); 0 for
// any other row.
std::int32_t menuCode(int row);

// Rows of the sub-menu panel of a category row: the function table's codes of that category
// (7: 8, 8: 6, 10: 10), of the macro category those of the macros in use; 0 for any other row.
int subMenuRows(int category, int macroCount);
// How many rows of the function menu panel lie between its top and the sub-menu panel's top, so
// that the sub-menu's last row is level with the category row: 7: -1, 8: 2, 9: 9 - macros,
// 10: 0.
int subMenuOffsetRows(int category, int macroCount);
// The function code of row r (1-based) of a category's sub-menu, from the function table (today
// 10 + r, 20 + r, 40 + r: play macro r - 1, and 30 + r for categories 7, 8, 9 and 10); 0 when the
// row is not one of the category's rows.
int subMenuCode(int category, int row, int macroCount);
// The labels of a category's sub-menu rows: functionNames of the codes, or the macros' names.
std::vector<std::string> subMenuLabels(const SkinSet& skin, const MacroTable& macros, int category);

// Gives button 1..7 the function code and keeps the left click on one button (ensureLeftClick).
// Returns the button ensureLeftClick changed, or 0.
int chooseFunction(ProfileSettings& p, int button, std::int32_t code);

// The left-click warning's answers: its first button lets the function menu open, its second
// button (or Escape) stops it.
inline constexpr int kWarningContinue = 1;
inline constexpr int kWarningCancel = 2;
// The warning's button under a point: 1 in warningAreas entry 0, else 2 in entry 1, else kNoRow
// (the message, entry 2, is no button).
int warningButtonAt(const SkinSet& skin, std::int32_t x, std::int32_t y);

// The row the arrow keys move to: delta -1 up, +1 down, wrapping within 1..rows; from no row,
// down goes to the first and up to the last. kNoRow when there are no rows.
int stepRow(int row, int delta, int rows);

// ---- Popup menus drawn by the program, in the skin's dark colours (those of the function menu
// panel's rows): light text on the dark band, the row under the pointer lighter with the accent
// at its left edge, disabled rows greyed, a thin border around the menu.
inline constexpr int kMenuItemHeight = 20;
inline constexpr int kMenuSeparatorHeight = 7; // a line across its middle
inline constexpr int kMenuCharWidth = 8;
inline constexpr int kMenuTextIndent = 10;
inline constexpr int kMenuSeparatorIndent = 10; // at both ends
inline constexpr int kMenuAccentWidth = 3;
inline constexpr Rgb kMenuBand{0x18, 0x1b, 0x21};
inline constexpr Rgb kMenuBorder{0x44, 0x49, 0x55};
inline constexpr Rgb kMenuText{0xd4, 0xd8, 0xe0};
inline constexpr Rgb kMenuTextDisabled{0x5c, 0x62, 0x6e};
inline constexpr Rgb kMenuShortcutText{0x8a, 0x91, 0x9e}; // a shortcut, right of the text
inline constexpr Rgb kMenuHighlight{0x2e, 0x32, 0x3b};
inline constexpr Rgb kMenuHighlightText{0xff, 0xff, 0xff};
inline constexpr Rgb kMenuAccent{0xe5, 0x39, 0x35};
inline constexpr Rgb kMenuSeparator{0x34, 0x39, 0x44};

struct ItemSize {
    int width = 0;
    int height = 0;
    bool operator==(const ItemSize&) const = default;
};
// An item of `characters` text characters (trailing spaces count): 8 per character wide, 20 high;
// a separator is kMenuSeparatorHeight high.
ItemSize menuItemSize(int characters, bool separator);
// The colours of the rows of a ramp `rows` high from a to b: each channel steps by
// (b - a) / rows truncated toward zero, taken modulo 256; no rows for rows <= 0.
std::vector<Rgb> gradientRows(Rgb a, Rgb b, int rows);

} // namespace rivelo
