#include "macro/step_text.h"

#include "settings/macro_table.h"

#include <array>

namespace rivelo {
namespace {

std::array<std::string, 256> buildNames() {
    std::array<std::string, 256> n;
    n.fill("不可录制");
    for (int c = 'A'; c <= 'Z'; ++c) {
        n[c] = std::string(1, static_cast<char>(c));
    }
    for (int d = 0; d <= 9; ++d) {
        n[48 + d] = std::to_string(d);
        n[96 + d] = "NUMPAD" + std::to_string(d);
    }
    for (int f = 1; f <= 24; ++f) {
        n[111 + f] = "F" + std::to_string(f);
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
        n[static_cast<std::size_t>(code)] = name;
    }
    return n;
}

} // namespace

const std::string& KeyName(std::uint8_t code) {
    static const auto names = buildNames();
    return names[code];
}

std::string keyLineText(std::uint8_t code, std::uint8_t action) {
    if (action == kActionPress) {
        return "[↓]" + KeyName(code);
    }
    if (action == kActionRelease) {
        return "[↑]" + KeyName(code);
    }
    return KeyName(code);
}

std::string delayLineText(std::uint16_t delayMs) {
    return "    " + std::to_string(delayMs) + "ms";
}

void appendStepLines(StepListText& list, const MacroRecord& r, int k) {
    const auto s = r.step(k);
    if (k > 0) {
        list.lines.push_back(delayLineText(r.step(k - 1).delayMs));
    }
    list.pressCount += s.action == kActionPress ? 1 : 0;
    list.releaseCount += s.action == kActionRelease ? 1 : 0;
    list.lines.push_back(keyLineText(s.code, s.action));
}

StepListText stepListText(const MacroRecord& r) {
    StepListText list;
    for (int k = 0; k < r.steps(); ++k) {
        appendStepLines(list, r, k);
    }
    return list;
}

} // namespace rivelo
