#include "macro/step_text.h"
#include "settings/macro_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace rivelo {
namespace {

TEST(StepText, KeyLines) {
    const std::tuple<int, int, const char*> cases[] = {
        {65, 1, "[↓]A"},
        {49, 2, "[↑]1"},
        {240, 1, "[↓]Left_Key"},
        {222, 2, "[↑] ' "},
        {7, 1, "[↓]不可录制"},
        {22, 2, "[↑]不可录制"},
        {166, 1, "[↓]BROWSER_BACK"},
        {255, 1, "[↓]不可录制"},
        {13, 0, "RETURN"},
        {192, 1, "[↓]`~"},
        {220, 1, "[↓]\\|"},
        {96, 1, "[↓]NUMPAD0"},
        {105, 2, "[↑]NUMPAD9"},
        {112, 1, "[↓]F1"},
        {135, 1, "[↓]F24"},
        {0xA5, 1, "[↓]RMENU"},
        {242, 3, "Middle_Key"},
    };
    for (const auto& [code, action, want] : cases) {
        EXPECT_EQ(keyLineText(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(action)),
                  want)
            << code;
    }
}

// The name of every code, 0 to 255.
TEST(StepText, EveryKeyName) {
    std::map<int, std::string> want;
    for (int c = 'A'; c <= 'Z'; ++c) {
        want[c] = std::string(1, static_cast<char>(c));
    }
    for (int d = 0; d <= 9; ++d) {
        want[48 + d] = std::to_string(d);
        want[96 + d] = "NUMPAD" + std::to_string(d);
    }
    for (int n = 1; n <= 24; ++n) {
        want[111 + n] = "F" + std::to_string(n);
    }
    const std::pair<int, const char*> named[] = {
        {8, "BACK"},        {9, "TAB"},          {12, "CLEAR"},     {13, "RETURN"},
        {16, "SHIFT"},      {17, "CONTROL"},     {18, "MENU"},      {19, "PAUSE"},
        {20, "CAPITAL"},    {21, "KANA"},        {23, "JUNJA"},     {24, "FINAL"},
        {25, "HANJA"},      {27, "ESCAPE"},      {28, "CONVERT"},   {29, "NONCONVERT"},
        {30, "ACCEPT"},     {31, "MODECHANGE"},  {32, "SPACE"},     {33, "PRIOR"},
        {34, "NEXT"},       {35, "END"},         {36, "HOME"},      {37, "LEFT"},
        {38, "UP"},         {39, "RIGHT"},       {40, "DOWN"},      {41, "SELECT"},
        {42, "PRINT"},      {43, "EXECUTE"},     {44, "SNAPSHOT"},  {45, "INSERT"},
        {46, "DELETE"},     {47, "HELP"},        {91, "LWIN"},      {92, "RWIN"},
        {93, "APPS"},       {95, "SLEEP"},       {106, "MULTIPLY"}, {107, "ADD"},
        {108, "SEPARATOR"}, {109, "SUBTRACT"},   {110, "DECIMAL"},  {111, "DIVIDE"},
        {144, "NUMLOCK"},   {145, "SCROLL"},     {160, "LSHIFT"},   {161, "RSHIFT"},
        {162, "LCONTROL"},  {163, "RCONTROL"},   {164, "LMENU"},    {165, "RMENU"},
        {186, ";:"},        {187, "+"},          {188, ","},        {189, "-"},
        {190, "."},         {191, "/?"},         {192, "`~"},       {219, "[{"},
        {220, "\\|"},       {221, "]}"},         {222, " ' "},      {240, "Left_Key"},
        {241, "Right_Key"}, {242, "Middle_Key"},
    };
    for (const auto& [code, name] : named) {
        want[code] = name;
    }
    // Keys of keyboards beyond the US one: the keypad's Enter, the media keys (by their virtual-key
    // constant names, as the codes below them), the ISO key beside the left Shift and the
    // codes a layout hands to keys that have none of their own.
    const std::pair<int, const char*> added[] = {
        {14, "NUMPADENTER"},
        {166, "BROWSER_BACK"},
        {167, "BROWSER_FORWARD"},
        {168, "BROWSER_REFRESH"},
        {169, "BROWSER_STOP"},
        {170, "BROWSER_SEARCH"},
        {171, "BROWSER_FAVORITES"},
        {172, "BROWSER_HOME"},
        {173, "VOLUME_MUTE"},
        {174, "VOLUME_DOWN"},
        {175, "VOLUME_UP"},
        {176, "MEDIA_NEXT_TRACK"},
        {177, "MEDIA_PREV_TRACK"},
        {178, "MEDIA_STOP"},
        {179, "MEDIA_PLAY_PAUSE"},
        {223, "OEM_8"},
        {225, "OEM_E1"},
        {226, "OEM_102"},
        {227, "OEM_E3"},
        {228, "OEM_E4"},
        {230, "OEM_E6"},
        {233, "OEM_E9"},
        {234, "OEM_EA"},
        {235, "OEM_EB"},
        {236, "OEM_EC"},
        {237, "OEM_ED"},
        {238, "OEM_EE"},
        {239, "OEM_EF"},
    };
    for (const auto& [code, name] : added) {
        EXPECT_EQ(want.count(code), 0u) << code;
        want[code] = name;
    }
    for (int c = 0; c < 256; ++c) {
        const auto it = want.find(c);
        EXPECT_EQ(KeyName(static_cast<std::uint8_t>(c)), it == want.end() ? "不可录制" : it->second)
            << c;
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
