#include "macro/step_text.h"
#include "settings/macro_table.h"

#include <gtest/gtest.h>

namespace rivelo {
namespace {

TEST(StepText, KeyLines) {
    const std::tuple<int, int, const char*> cases[] = {
        {65, 1, "[↓]A"},         {49, 2, "[↑]1"},         {240, 1, "[↓]Left_Key"},
        {222, 2, "[↑] ' "},      {7, 1, "[↓]不可录制"},   {22, 2, "[↑]不可录制"},
        {166, 1, "[↓]不可录制"}, {255, 1, "[↓]不可录制"}, {13, 0, "RETURN"},
        {192, 1, "[↓]`~"},       {220, 1, "[↓]\\|"},      {96, 1, "[↓]NUMPAD0"},
        {105, 2, "[↑]NUMPAD9"},  {112, 1, "[↓]F1"},       {135, 1, "[↓]F24"},
        {0xA5, 1, "[↓]RMENU"},   {242, 3, "Middle_Key"},
    };
    for (const auto& [code, action, want] : cases) {
        EXPECT_EQ(keyLineText(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(action)),
                  want)
            << code;
    }
}

TEST(StepText, UnrecordableCodesAreExactlyTheUnnamedOnes) {
    const std::pair<int, int> unnamed[] = {
        {0, 7},     {10, 11},   {14, 15},   {22, 22},   {26, 26},   {58, 64},  {94, 94},
        {136, 143}, {146, 159}, {166, 185}, {193, 218}, {223, 239}, {243, 255}};
    for (int c = 0; c < 256; ++c) {
        bool want = false;
        for (const auto& [lo, hi] : unnamed) {
            want = want || (c >= lo && c <= hi);
        }
        EXPECT_EQ(KeyName(static_cast<std::uint8_t>(c)) == "不可录制", want) << c;
    }
}

TEST(StepText, LineLayoutAndCounters) {
    MacroRecord r;
    r.setStepCount(3);
    r.setStep(0, {0x41, 1, 30});
    r.setStep(1, {0x41, 2, 120});
    r.setStep(2, {0xF0, 0, 30});
    const auto list = stepListText(r);
    EXPECT_EQ(list.lines,
              (std::vector<std::string>{"[↓]A", "    30ms", "[↑]A", "    120ms", "Left_Key"}));
    EXPECT_EQ(list.pressCount, 1);
    EXPECT_EQ(list.releaseCount, 1);
    EXPECT_TRUE(isDelayLine(3));
    EXPECT_EQ(stepOfLine(3), 1);
    EXPECT_EQ(stepOfLine(4), 2);

    EXPECT_TRUE(stepListText(MacroRecord{}).lines.empty());
    EXPECT_EQ(delayLineText(0), "    0ms");
    EXPECT_EQ(delayLineText(65535), "    65535ms");
}

} // namespace
} // namespace rivelo
