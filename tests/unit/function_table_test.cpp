// Every button function code through the layers that read the function table: the bytes the mouse
// is told, the rows of the function menus and what the host does for a press. A new code, or a
// code that changes, changes the rows here.
#include "action_support.h"
#include "device/report_encoder.h"
#include "expected_codes.h"
#include "presentation/panel_rules.h"
#include "services/action_executor.h"
#include "settings/function_table.h"
#include "settings/macro_table.h"
#include "skin/skin_set.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>
#include <vector>

namespace rivelo {

// --- what the mouse is told ---------------------------------------------------------------------

namespace test {
namespace {

// Table entry for a code without a report; the tests compare against it before an entry is cut to
// a byte.
constexpr int kNone = kNoDeviceCode;
// deviceCode of codes 0 up to the last code a row holds (kNone: no report).
constexpr int kExpectedDeviceCode[] = {
    0,    1,    2,    3,    4,    5,    0x1F,  kNone, kNone, kNone, kNone, 7,    8,    9,
    10,   11,   12,   0x1F, 0x1F, 8,    kNone, 13,    14,    15,    16,    17,   0x1F, 0x1F,
    0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F,  0x1F,  0x1F,  0x1F,  0x1F,  0x1F, 0x1F, 0x1F,
    0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F,  0x1F,  0x1F,  0x1F,  0x1F};

} // namespace

// Gives other test sources a view of the table, which has internal linkage here. The array has
// static storage, so the span stays valid for the whole run.
std::span<const int> expectedDeviceCodes() {
    return kExpectedDeviceCode;
}

} // namespace test

namespace {

using test::ActionTest;
using test::kExpectedDeviceCode;
using test::kNone;
using test::ManualClock;
using test::RecordingSink;
using Events = std::vector<std::string>;
using Times = std::vector<long long>;

// The index into the table is the function code, so code 11 expects device code 7 and code 52 is
// the last one checked. Adding or dropping an entry shifts the expectation of every code after it.
TEST(ReportEncoder, EveryButtonFunctionCode) {
    for (int k = 0; k < static_cast<int>(std::size(kExpectedDeviceCode)); ++k) {
        const EncodedButton e = encodeButton(1, k);
        if (kExpectedDeviceCode[k] == kNone) {
            EXPECT_FALSE(e.report) << "code " << k;
        } else {
            // ASSERT, because the next check dereferences the report.
            ASSERT_TRUE(e.report) << "code " << k;
            // For button 1 the first three bytes are fixed and only the fourth follows the code:
            // code 11 ends in 7, code 21 in 13.
            EXPECT_EQ(*e.report, (CommandReport{0x07, 0x10, 0x01,
                                                static_cast<std::uint8_t>(kExpectedDeviceCode[k])}))
                << "code " << k;
        }
        // Three codes carry a DPI action: 6 gives 2, 17 gives 1 and 18 gives -1. Their device code
        // is 0x1F, so they also count as handled by the host.
        const int action = k == 6 ? 2 : k == 17 ? 1 : k == 18 ? -1 : 0;
        EXPECT_EQ(e.dpiAction, action) << "code " << k;
        // 0x1F alone marks a code as the host's; a code without a report, such as 7 or 20, must
        // not count as one.
        EXPECT_EQ(e.hostHandled(), kExpectedDeviceCode[k] == 0x1F) << "code " << k;
    }
}

// 7 to 10 and 20 are gaps inside the table, the rest lie outside it. 257 and -256 would turn into
// the valid codes 1 and 0 if a code were cut to a byte before its range is checked.
TEST(ReportEncoder, CodesNoPanelProducesSendNothing) {
    for (int k : {7, 8, 9, 10, 20, 53, 54, 255, 256 + 1, 100000, -1, -256, INT_MIN, INT_MAX}) {
        const EncodedButton e = encodeButton(3, k);
        EXPECT_FALSE(e.report) << "code " << k;
        EXPECT_FALSE(e.deviceCode) << "code " << k;
        EXPECT_EQ(e.dpiAction, 0) << "code " << k;
    }
}

TEST(FunctionTable, FreeCodesAreThoseNoRowHoldsOrNameLabels) {
    // A new function takes the first; 7..10 name the category rows.
    constexpr auto codes = freeFunctionCodes();
    // 20 lies between the sub menu ending at 18 and the one starting at 21; 53 and 54 follow the
    // last macro row, 52. Codes 19 and 27 to 30 are in no sub menu either, yet they are not free.
    EXPECT_EQ(std::vector<std::int32_t>(codes.begin(), codes.end()),
              (std::vector<std::int32_t>{20, 53, 54}));
}

// --- the function menus ------------------------------------------------------------------------

TEST(PanelRows, CategoriesGiveTheirRowsOffsetsAndCodes) {
    // The expected offset is the category number less its rows: category 7 with 8 rows gives -1,
    // category 9 with 5 rows gives 4. A number that is no category gives 0.
    struct Case {
        int category, macros, rows, offset, firstCode, lastCode;
    };
    // The macro count matters only to category 9, which shows one row per macro up to 12: 40
    // macros still give codes 41 to 52, and no macros give no rows.
    const std::vector<Case> cases{
        {7, 3, 8, -1, 11, 18},   {8, 3, 6, 2, 21, 26},    {10, 3, 10, 0, 31, 40},
        {9, 5, 5, 4, 41, 45},    {9, 12, 12, -3, 41, 52}, {9, 0, 0, 9, 0, 0},
        {9, 40, 12, -3, 41, 52}, {6, 3, 0, 0, 0, 0},      {11, 3, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(subMenuRows(c.category, c.macros), c.rows) << c.category;
        EXPECT_EQ(subMenuOffsetRows(c.category, c.macros), c.offset) << c.category;
        EXPECT_EQ(subMenuCode(c.category, 1, c.macros), c.firstCode) << c.category;
        EXPECT_EQ(subMenuCode(c.category, c.rows, c.macros), c.lastCode) << c.category;
        // One row past the end has to give 0, not the first code of the next category: row 9 of
        // category 7 is not 19.
        EXPECT_EQ(subMenuCode(c.category, c.rows + 1, c.macros), 0) << c.category;
        EXPECT_EQ(subMenuCode(c.category, kNoRow, c.macros), 0) << c.category;
    }
    // Rows count from 1, so row 3 of category 7 is 11 + 3 - 1 = 13. A macro count of 0 leaves
    // these fixed menus as they are.
    EXPECT_EQ(subMenuCode(7, 3, 0), 13);
    EXPECT_EQ(subMenuCode(8, 1, 0), 21);
    EXPECT_EQ(subMenuCode(10, 10, 0), 40);
    // Rows 1 to 6 are functions and 7 to 10 are categories; a hit row beyond 10 would be neither.
    for (int row = 1; row <= kMenuHitRows; ++row) {
        EXPECT_EQ(isFunctionRow(row), row <= 6) << row;
        EXPECT_EQ(isCategoryRow(row), row >= 7 && row <= 10) << row;
    }
    EXPECT_FALSE(isFunctionRow(kNoRow));
}

TEST(PanelRows, LabelsComeFromTheFunctionNamesOrTheMacroNames) {
    SkinSet skin;
    // Each name spells its own index, so a label such as "f21" shows which function code it was
    // taken from.
    for (std::size_t i = 0; i < skin.functionNames.size(); ++i) {
        skin.functionNames[i] = "f" + std::to_string(i);
    }
    MacroTable macros;
    // Checked before a macro is added: category 9 without macros has no labels.
    EXPECT_TRUE(subMenuLabels(skin, macros, 9).empty());
    macros.addMacro(u"连发");
    macros.addMacro(u"Combo");
    EXPECT_EQ(subMenuLabels(skin, macros, 9), (std::vector<std::string>{"连发", "Combo"}));
    EXPECT_EQ(subMenuLabels(skin, macros, 8),
              (std::vector<std::string>{"f21", "f22", "f23", "f24", "f25", "f26"}));
    const auto advanced = subMenuLabels(skin, macros, 10);
    // ASSERT, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(advanced.size(), 10U);
    EXPECT_EQ(advanced.front(), "f31");
    EXPECT_EQ(advanced.back(), "f40");
    EXPECT_EQ(subMenuLabels(skin, macros, 7).back(), "f18");
    EXPECT_TRUE(subMenuLabels(skin, macros, 3).empty());
}

// --- what the host does for a press --------------------------------------------------------------

TEST_F(ActionTest, DpiCodesStepTheLevel) {
    // The cycle goes round from level 3 to 0, while up and down move by one.
    const struct {
        std::int32_t code, from, to;
    } cases[] = {{kFnDpiCycle, 3, 0}, {kFnDpiUp, 1, 2}, {kFnDpiDown, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        settings.profile.dpiLevel = c.from;
        press(c.code);
        EXPECT_EQ(settings.profile.dpiLevel, c.to);
    }
    // The device log is not cleared between cases, so it lists the three new levels in order.
    EXPECT_EQ(device.calls(), (Events{"dpi 0", "dpi 2", "dpi 0"}));
    EXPECT_TRUE(sink.events().empty());
    EXPECT_TRUE(shell.calls().empty());
}

// One press and what it must send: an event is a hex key code with + for down or - for up, and
// times holds the clock in milliseconds for each event.
struct KeyCase {
    std::int32_t code;
    Events events;
    Times times;
};

TEST_F(ActionTest, ShortcutAndMuteKeysSendExactEvents) {
    // In a shortcut the key pressed first is released last, so it is held around the other one.
    // Copy, paste, select all and undo hold both keys for 20 ms; close window and mute release at
    // once.
    const KeyCase cases[] = {
        // The mute key is pressed and released: a lone press would stay held.
        {kFnMute, {"AD+", "AD-"}, {0, 0}},
        {kFnCopy, {"11+", "43+", "43-", "11-"}, {0, 0, 20, 20}},
        {kFnPaste, {"11+", "56+", "56-", "11-"}, {0, 0, 20, 20}},
        {kFnSelectAll, {"11+", "41+", "41-", "11-"}, {0, 0, 20, 20}},
        {kFnUndo, {"11+", "5A+", "5A-", "11-"}, {0, 0, 20, 20}},
        {kFnCloseWindow, {"12+", "73+", "73-", "12-"}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A new clock and sink for each case make its times start at 0 and keep its events apart.
        // Shell and device are the fixture's, so they are checked once after the loop.
        ManualClock clk;
        RecordingSink rec{&clk};
        ActionContext here{settings, driver, macros, event,  rec,
                           shell,    clk,    ui,     device, ctx.configPath};
        // Buttons are numbered from 1 but stored from 0: index 2 is button 3.
        settings.profile.buttonFunction[2] = c.code;
        runButtonFunction(here, 3);
        EXPECT_EQ(rec.events(), c.events);
        EXPECT_EQ(rec.timesMs(), c.times);
        EXPECT_GE(rec.flushes, 1);
    }
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_TRUE(device.calls().empty());
}

TEST_F(ActionTest, ShellFunctionsUseTheHostShell) {
    for (const std::int32_t code : {kFnComputerFolder, kFnLock, kFnCalculator, kFnTerminal}) {
        press(code);
    }
    EXPECT_EQ(shell.calls(), (Events{"computer", "lock", "calculator", "terminal"}));
    EXPECT_TRUE(sink.events().empty());
}

// Codes 1, 5 and 13 go to the mouse as device codes 1, 5 and 9, which leaves the host nothing to
// do. 53, -1 and 1000 are outside the known codes and have to be ignored.
TEST_F(ActionTest, CodesWithoutHostActionDoNothing) {
    // 27..30 have none; 41 names a slot not in use. (6, 17 and 18 always act through their DPI
    // action: DpiCodesStepTheLevel.)
    for (const std::int32_t code : {0, 1, 5, 13, 27, 30, 41, 52, 53, -1, 1000}) {
        press(code);
    }
    EXPECT_TRUE(sink.events().empty());
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_TRUE(device.calls().empty());
}

} // namespace
} // namespace rivelo
