/*
 * Checks the panel's rules as plain calculations, without a window: which row a point hits, where
 * the arrow keys go, how large a menu item is and how a gradient is stepped. Rows count from 1,
 * with kNoRow for a miss. The button tests load a set of function codes into a profile, make one
 * choice through chooseFunction, then compare all the buttons and the returned number, since a
 * choice may change a button other than the one chosen.
 */
#include "presentation/panel_rules.h"

#include "settings/macro_table.h"
#include "settings/profile_settings.h"
#include "skin/skin_set.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace rivelo {
namespace {

ProfileSettings withButtons(const std::array<std::int32_t, kButtonCount>& f) {
    ProfileSettings p;
    for (int i = 0; i < kButtonCount; ++i) {
        p.buttonFunction[static_cast<std::size_t>(i)] = f[static_cast<std::size_t>(i)];
    }
    return p;
}

// Reads the values one by one through load() into a plain array that can be compared whole.
std::array<std::int32_t, kButtonCount> buttonsOf(const ProfileSettings& p) {
    std::array<std::int32_t, kButtonCount> out{};
    for (int i = 0; i < kButtonCount; ++i) {
        out[static_cast<std::size_t>(i)] = p.buttonFunction[static_cast<std::size_t>(i)].load();
    }
    return out;
}

TEST(PanelRows, HitTestOfTheMenuAndSubMenuBands) {
    struct Case {
        int rows;
        std::int32_t x, y;
        int row;
    };
    // Panel 180 wide, rows of 40: ten drawn rows, the last pixel line (y = 400) is row 11.
    const std::vector<Case> menu{
        {12, 0, 0, 1},
        {12, 179, 39, 1},
        {12, 179, 40, 2},
        {12, 180, 40, kNoRow},
        {12, 10, 399, 10},
        {12, 10, 400, 11},
        {12, -1, 10, kNoRow},
        {12, 10, -1, kNoRow},
        {12, 10, 479, 12},
        {12, 10, 480, kNoRow},
        // Sub-menu of six rows: its bottom line (y = 240) holds no row.
        {6, 5, 239, 6},
        {6, 5, 240, kNoRow},
        {0, 5, 0, kNoRow},
    };
    // The row is y / 40 + 1, if x is within the width and the result within the rows: y = 399
    // gives 10, y = 479 gives 12 and y = 480 would be 13, so no row.
    for (const auto& c : menu) {
        EXPECT_EQ(rowAt(180, 40, c.rows, c.x, c.y), c.row) << c.rows << " " << c.x << "," << c.y;
    }
    EXPECT_EQ(menuRowAt(180, 40, 10, 400), 11);
    // A row height of 0 must be caught before y is divided by it.
    EXPECT_EQ(rowAt(180, 0, 12, 0, 0), kNoRow); // a mask shorter than its rows
    EXPECT_EQ(rowAt(0, 40, 12, 0, 0), kNoRow);
}

TEST(ChooseFunction, OneButtonAlwaysKeepsTheLeftClick) {
    struct Case {
        const char* name;
        std::array<std::int32_t, kButtonCount> before;
        int button;
        std::int32_t code;
        std::array<std::int32_t, kButtonCount> after;
        // The number, from 1, of the button that was made to hold the left click, or 0 if the
        // choice stood alone.
        int changed;
    };
    // Code 1 is the left click. When a choice removes the last one, the next button gets it and
    // loses its own function: in the first case button 3 goes from 3 to 1. Button 7 has no next
    // button, so there the choice is refused and 7 returned.
    const std::vector<Case> cases{
        {"the only left click moves on to the next button",
         {3, 1, 3, 5, 4, 13, 6},
         2,
         2,
         {3, 2, 1, 5, 4, 13, 6},
         3},
        {"button 7 keeps its left click over the choice",
         {2, 3, 4, 5, 6, 13, 1},
         7,
         4,
         {2, 3, 4, 5, 6, 13, 1},
         7},
        {"another left click elsewhere changes nothing",
         {1, 2, 3, 1, 4, 13, 6},
         1,
         5,
         {5, 2, 3, 1, 4, 13, 6},
         0},
        {"a sub-menu choice for the only left click",
         {1, 2, 3, 5, 4, 13, 6},
         1,
         41,
         {41, 1, 3, 5, 4, 13, 6},
         2},
        {"a macro for button 7 holding the only left click",
         {2, 3, 4, 5, 6, 13, 1},
         7,
         45,
         {2, 3, 4, 5, 6, 13, 1},
         7},
        {"choosing the left click itself", {2, 3, 4, 5, 6, 13, 7}, 4, 1, {2, 3, 4, 1, 6, 13, 7}, 0},
        {"no left click anywhere before", {0, 0, 0, 0, 0, 0, 0}, 5, 3, {0, 0, 0, 0, 3, 1, 0}, 6},
        {"a button number out of range is taken within 1..7",
         {1, 2, 3, 5, 4, 13, 6},
         12,
         1,
         {1, 2, 3, 5, 4, 13, 1},
         0},
    };
    for (const auto& c : cases) {
        ProfileSettings p = withButtons(c.before);
        EXPECT_EQ(chooseFunction(p, c.button, c.code), c.changed) << c.name;
        EXPECT_EQ(buttonsOf(p), c.after) << c.name;
    }
}

TEST(PanelKeys, ArrowsWrapWithinTheRows) {
    EXPECT_EQ(stepRow(kNoRow, 1, 10), 1);
    // With no row chosen, up starts at the last row and down at the first.
    EXPECT_EQ(stepRow(kNoRow, -1, 10), 10);
    EXPECT_EQ(stepRow(10, 1, 10), 1);
    EXPECT_EQ(stepRow(1, -1, 10), 10);
    EXPECT_EQ(stepRow(11, 1, 10), 1); // the line below the rows
    EXPECT_EQ(stepRow(4, 1, 10), 5);
    EXPECT_EQ(stepRow(kNoRow, 1, 0), kNoRow);
}

TEST(MenuItems, WidthCountsEveryCharacterAndARampStepsByWholeNumbers) {
    // Eight pixels per character, trailing spaces included: 4 * 8 = 32.
    EXPECT_EQ(menuItemSize(4, false), (ItemSize{32, 20})); // "按下  "
    EXPECT_EQ(menuItemSize(9, false), (ItemSize{72, 20})); // "选项前添加    "
    EXPECT_EQ(menuItemSize(2, false), (ItemSize{16, 20})); // "释放"
    EXPECT_EQ(menuItemSize(0, true).height, kMenuSeparatorHeight);

    // Blue to cyan over 18 rows stops short of cyan.
    const auto ramp = gradientRows(Rgb{0, 0, 255}, Rgb{0, 255, 255}, 18);
    // The step is 255 / 18 = 14 in whole numbers, so the last row reaches only 17 * 14 = 238.
    ASSERT_EQ(ramp.size(), 18U);
    for (std::size_t k = 0; k < ramp.size(); ++k) {
        EXPECT_EQ(ramp[k], (Rgb{0, static_cast<std::uint8_t>(14 * k), 255})) << k;
    }
    EXPECT_EQ(ramp.back(), (Rgb{0, 238, 255}));
    EXPECT_TRUE(gradientRows(Rgb{0, 0, 255}, Rgb{0, 255, 255}, 0).empty());
    // Downward steps truncate toward zero and wrap modulo 256.
    const auto down = gradientRows(Rgb{0, 255, 10}, Rgb{0, 0, 0}, 7);
    // -255 / 7 gives -36 and -10 / 7 gives -1. Row 1 is 255 - 36 = 219 and 10 - 1 = 9; row 6 is
    // 255 - 216 = 39 and 10 - 6 = 4.
    EXPECT_EQ(down[1], (Rgb{0, 219, 9}));
    EXPECT_EQ(down[6], (Rgb{0, 39, 4}));
}

} // namespace
} // namespace rivelo
