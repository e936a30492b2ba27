/*
 * Holds the arithmetic behind the menus: points to rows, rows to function codes, and the sizes and
 * colours of what is painted. Rows count from 1, and the sub-menu functions all take their row
 * count from subMenuRows, so that labels, codes and position agree for one macro count. Only
 * chooseFunction changes settings; the others compute from their arguments.
 */
#include "presentation/panel_rules.h"

#include "settings/function_table.h"
#include "settings/macro_table.h"

#include <algorithm>
#include <cmath>

namespace rivelo {

int rowAt(std::int32_t width, std::int32_t rowHeight, int rows, std::int32_t x, std::int32_t y) {
    if (width <= 0 || rowHeight <= 0 || x < 0 || x >= width || y < 0) {
        return kNoRow;
    }
    // With rows 20 high, y 39 gives row 2 and y 40 row 3. The 64-bit division leaves room for the
    // added 1 even at the largest y.
    const std::int64_t row = std::int64_t{y} / rowHeight + 1;
    return row <= rows ? static_cast<int>(row) : kNoRow;
}

bool isFunctionRow(int row) {
    return !isCategoryRow(row) && menuCode(row) != 0;
}

std::int32_t menuCode(int row) {
    return codeAt(kMenuPanel, row);
}

bool isCategoryRow(int row) {
    return row >= kFirstCategoryRow && row <= kLastCategoryRow;
}

int subMenuRows(int category, int macroCount) {
    return isCategoryRow(category) ? panelRows(category, macroCount) : 0;
}

int subMenuOffsetRows(int category, int macroCount) {
    // The sub-menu's last row ends where the category row ends.
    return isCategoryRow(category) ? category - subMenuRows(category, macroCount) : 0;
}

int subMenuCode(int category, int row, int macroCount) {
    // Also covers rows that are no category, since those have zero sub-menu rows and no row passes
    // the test.
    if (row < 1 || row > subMenuRows(category, macroCount)) {
        return 0;
    }
    return codeAt(category, row);
}

std::vector<std::string> subMenuLabels(const SkinSet& skin, const MacroTable& macros,
                                       int category) {
    // Read once, so the number of rows and the code of each row rest on the same macro count.
    const int macroCount = macros.count();
    const int rows = subMenuRows(category, macroCount);
    std::vector<std::string> labels;
    labels.reserve(static_cast<std::size_t>(rows));
    for (int r = 1; r <= rows; ++r) {
        // A macro row shows the macro's name, every other row its function's name.
        labels.push_back(buttonFieldText(subMenuCode(category, r, macroCount), skin, macros));
    }
    return labels;
}

int chooseFunction(ProfileSettings& p, int button, std::int32_t code) {
    const int b = std::clamp(button, 1, kButtonCount);
    // Stored before ensureLeftClick runs, so that it judges the buttons with the new assignment in
    // place.
    p.buttonFunction[static_cast<std::size_t>(b - 1)] = code;
    return ensureLeftClick(p, b);
}

int warningButtonAt(const SkinSet& skin, std::int32_t x, std::int32_t y) {
    if (skin.warningAreas[0].contains(x, y)) {
        return kWarningContinue;
    }
    if (skin.warningAreas[1].contains(x, y)) {
        return kWarningCancel;
    }
    return kNoRow;
}

int stepRow(int row, int delta, int rows) {
    if (rows <= 0) {
        return kNoRow;
    }
    // kNoRow falls in here too, as does a row left over from a longer list.
    if (row < 1 || row > rows) {
        return delta < 0 ? rows : 1;
    }
    // Only the sign of delta counts, so a larger step still moves one row.
    const int next = row + (delta < 0 ? -1 : 1);
    return next < 1 ? rows : next > rows ? 1 : next;
}

ItemSize menuItemSize(int characters, bool separator) {
    if (separator) {
        return {kMenuCharWidth * std::max(characters, 0), kMenuSeparatorHeight};
    }
    return {kMenuCharWidth * std::max(characters, 0), kMenuItemHeight};
}

std::vector<Rgb> gradientRows(Rgb a, Rgb b, int rows) {
    std::vector<Rgb> out;
    if (rows <= 0) {
        return out;
    }
    const auto step = [rows](std::uint8_t from, std::uint8_t to) {
        // The cut-off fraction is not made up later, so the ramp can stop short of its end colour:
        // 24 to 46 over 20 rows steps by 1 and its last row is 43.
        return static_cast<int>(std::trunc(static_cast<double>(int{to} - int{from}) / rows));
    };
    const int sr = step(a.r, b.r);
    const int sg = step(a.g, b.g);
    const int sb = step(a.b, b.b);
    const auto channel = [](int base, int s, int k) {
        // In C++ the remainder of a negative number is negative, so 256 is added before the second
        // remainder: -5 becomes 251.
        return static_cast<std::uint8_t>(((base + s * k) % 256 + 256) % 256);
    };
    out.reserve(static_cast<std::size_t>(rows));
    for (int k = 0; k < rows; ++k) {
        out.push_back(Rgb{channel(a.r, sr, k), channel(a.g, sg, k), channel(a.b, sb, k)});
    }
    return out;
}

} // namespace rivelo
