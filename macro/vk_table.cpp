#include "macro/vk_table.h"

#include <array>

namespace rivelo::vk {
namespace {

// The keysyms and evdev codes are the values of the X11 and Linux headers (named in the comment
// beside each; a unit test holds them to those headers). A letter's keysym is the lower-case one:
// the key that produces it under the current layout.
constexpr KeyRow kRows[] = {
    {0x08, "BACK", 0xff08 /* BackSpace */, 14 /* KEY_BACKSPACE */},
    {0x09, "TAB", 0xff09 /* Tab */, 15 /* KEY_TAB */},
    {0x0C, "CLEAR", 0xff0b /* Clear */, 355 /* KEY_CLEAR */},
    {0x0D, "RETURN", 0xff0d /* Return */, 28 /* KEY_ENTER */},
    {0x0E, "NUMPADENTER", 0xff8d /* KP_Enter */, 96 /* KEY_KPENTER */},
    {0x10, "SHIFT", 0xffe1 /* Shift_L */, 42 /* KEY_LEFTSHIFT */},
    {0x11, "CONTROL", 0xffe3 /* Control_L */, 29 /* KEY_LEFTCTRL */},
    {0x12, "MENU", 0xffe9 /* Alt_L */, 56 /* KEY_LEFTALT */},
    {0x13, "PAUSE", 0xff13 /* Pause */, 119 /* KEY_PAUSE */},
    {0x14, "CAPITAL", 0xffe5 /* Caps_Lock */, 58 /* KEY_CAPSLOCK */},
    {0x15, "KANA", 0xff31 /* Hangul */, 122 /* KEY_HANGEUL */},
    {0x17, "JUNJA", 0xff38 /* Hangul_Jeonja */, -1},
    {0x18, "FINAL", 0xff33 /* Hangul_End */, -1},
    {0x19, "HANJA", 0xff34 /* Hangul_Hanja */, 123 /* KEY_HANJA */},
    {0x1B, "ESCAPE", 0xff1b /* Escape */, 1 /* KEY_ESC */},
    {0x1C, "CONVERT", 0xff23 /* Henkan */, 92 /* KEY_HENKAN */},
    {0x1D, "NONCONVERT", 0xff22 /* Muhenkan */, 94 /* KEY_MUHENKAN */},
    {0x1E, "ACCEPT", 0, -1},
    {0x1F, "MODECHANGE", 0xff7e /* Mode_switch */, -1},
    {0x20, "SPACE", 0x0020 /* space */, 57 /* KEY_SPACE */},
    {0x21, "PRIOR", 0xff55 /* Prior */, 104 /* KEY_PAGEUP */},
    {0x22, "NEXT", 0xff56 /* Next */, 109 /* KEY_PAGEDOWN */},
    {0x23, "END", 0xff57 /* End */, 107 /* KEY_END */},
    {0x24, "HOME", 0xff50 /* Home */, 102 /* KEY_HOME */},
    {0x25, "LEFT", 0xff51 /* Left */, 105 /* KEY_LEFT */},
    {0x26, "UP", 0xff52 /* Up */, 103 /* KEY_UP */},
    {0x27, "RIGHT", 0xff53 /* Right */, 106 /* KEY_RIGHT */},
    {0x28, "DOWN", 0xff54 /* Down */, 108 /* KEY_DOWN */},
    {0x29, "SELECT", 0xff60 /* Select */, 353 /* KEY_SELECT */},
    {0x2A, "PRINT", 0xff61 /* Print */, 210 /* KEY_PRINT */},
    {0x2B, "EXECUTE", 0xff62 /* Execute */, -1},
    {0x2C, "SNAPSHOT", 0xff61 /* Print */, 99 /* KEY_SYSRQ */},
    {0x2D, "INSERT", 0xff63 /* Insert */, 110 /* KEY_INSERT */},
    {0x2E, "DELETE", 0xffff /* Delete */, 111 /* KEY_DELETE */},
    {0x2F, "HELP", 0xff6a /* Help */, 138 /* KEY_HELP */},
    {0x30, "0", 0x0030 /* 0 */, 11 /* KEY_0 */},
    {0x31, "1", 0x0031 /* 1 */, 2 /* KEY_1 */},
    {0x32, "2", 0x0032 /* 2 */, 3 /* KEY_2 */},
    {0x33, "3", 0x0033 /* 3 */, 4 /* KEY_3 */},
    {0x34, "4", 0x0034 /* 4 */, 5 /* KEY_4 */},
    {0x35, "5", 0x0035 /* 5 */, 6 /* KEY_5 */},
    {0x36, "6", 0x0036 /* 6 */, 7 /* KEY_6 */},
    {0x37, "7", 0x0037 /* 7 */, 8 /* KEY_7 */},
    {0x38, "8", 0x0038 /* 8 */, 9 /* KEY_8 */},
    {0x39, "9", 0x0039 /* 9 */, 10 /* KEY_9 */},
    {0x41, "A", 0x0061 /* a */, 30 /* KEY_A */},
    {0x42, "B", 0x0062 /* b */, 48 /* KEY_B */},
    {0x43, "C", 0x0063 /* c */, 46 /* KEY_C */},
    {0x44, "D", 0x0064 /* d */, 32 /* KEY_D */},
    {0x45, "E", 0x0065 /* e */, 18 /* KEY_E */},
    {0x46, "F", 0x0066 /* f */, 33 /* KEY_F */},
    {0x47, "G", 0x0067 /* g */, 34 /* KEY_G */},
    {0x48, "H", 0x0068 /* h */, 35 /* KEY_H */},
    {0x49, "I", 0x0069 /* i */, 23 /* KEY_I */},
    {0x4A, "J", 0x006a /* j */, 36 /* KEY_J */},
    {0x4B, "K", 0x006b /* k */, 37 /* KEY_K */},
    {0x4C, "L", 0x006c /* l */, 38 /* KEY_L */},
    {0x4D, "M", 0x006d /* m */, 50 /* KEY_M */},
    {0x4E, "N", 0x006e /* n */, 49 /* KEY_N */},
    {0x4F, "O", 0x006f /* o */, 24 /* KEY_O */},
    {0x50, "P", 0x0070 /* p */, 25 /* KEY_P */},
    {0x51, "Q", 0x0071 /* q */, 16 /* KEY_Q */},
    {0x52, "R", 0x0072 /* r */, 19 /* KEY_R */},
    {0x53, "S", 0x0073 /* s */, 31 /* KEY_S */},
    {0x54, "T", 0x0074 /* t */, 20 /* KEY_T */},
    {0x55, "U", 0x0075 /* u */, 22 /* KEY_U */},
    {0x56, "V", 0x0076 /* v */, 47 /* KEY_V */},
    {0x57, "W", 0x0077 /* w */, 17 /* KEY_W */},
    {0x58, "X", 0x0078 /* x */, 45 /* KEY_X */},
    {0x59, "Y", 0x0079 /* y */, 21 /* KEY_Y */},
    {0x5A, "Z", 0x007a /* z */, 44 /* KEY_Z */},
    {0x5B, "LWIN", 0xffeb /* Super_L */, 125 /* KEY_LEFTMETA */},
    {0x5C, "RWIN", 0xffec /* Super_R */, 126 /* KEY_RIGHTMETA */},
    {0x5D, "APPS", 0xff67 /* Menu */, 127 /* KEY_COMPOSE */},
    {0x5F, "SLEEP", 0x1008ff2f /* XF86Sleep */, 142 /* KEY_SLEEP */},
    {0x60, "NUMPAD0", 0xffb0 /* KP_0 */, 82 /* KEY_KP0 */},
    {0x61, "NUMPAD1", 0xffb1 /* KP_1 */, 79 /* KEY_KP1 */},
    {0x62, "NUMPAD2", 0xffb2 /* KP_2 */, 80 /* KEY_KP2 */},
    {0x63, "NUMPAD3", 0xffb3 /* KP_3 */, 81 /* KEY_KP3 */},
    {0x64, "NUMPAD4", 0xffb4 /* KP_4 */, 75 /* KEY_KP4 */},
    {0x65, "NUMPAD5", 0xffb5 /* KP_5 */, 76 /* KEY_KP5 */},
    {0x66, "NUMPAD6", 0xffb6 /* KP_6 */, 77 /* KEY_KP6 */},
    {0x67, "NUMPAD7", 0xffb7 /* KP_7 */, 71 /* KEY_KP7 */},
    {0x68, "NUMPAD8", 0xffb8 /* KP_8 */, 72 /* KEY_KP8 */},
    {0x69, "NUMPAD9", 0xffb9 /* KP_9 */, 73 /* KEY_KP9 */},
    {0x6A, "MULTIPLY", 0xffaa /* KP_Multiply */, 55 /* KEY_KPASTERISK */},
    {0x6B, "ADD", 0xffab /* KP_Add */, 78 /* KEY_KPPLUS */},
    {0x6C, "SEPARATOR", 0xffac /* KP_Separator */, 121 /* KEY_KPCOMMA */},
    {0x6D, "SUBTRACT", 0xffad /* KP_Subtract */, 74 /* KEY_KPMINUS */},
    {0x6E, "DECIMAL", 0xffae /* KP_Decimal */, 83 /* KEY_KPDOT */},
    {0x6F, "DIVIDE", 0xffaf /* KP_Divide */, 98 /* KEY_KPSLASH */},
    {0x70, "F1", 0xffbe /* F1 */, 59 /* KEY_F1 */},
    {0x71, "F2", 0xffbf /* F2 */, 60 /* KEY_F2 */},
    {0x72, "F3", 0xffc0 /* F3 */, 61 /* KEY_F3 */},
    {0x73, "F4", 0xffc1 /* F4 */, 62 /* KEY_F4 */},
    {0x74, "F5", 0xffc2 /* F5 */, 63 /* KEY_F5 */},
    {0x75, "F6", 0xffc3 /* F6 */, 64 /* KEY_F6 */},
    {0x76, "F7", 0xffc4 /* F7 */, 65 /* KEY_F7 */},
    {0x77, "F8", 0xffc5 /* F8 */, 66 /* KEY_F8 */},
    {0x78, "F9", 0xffc6 /* F9 */, 67 /* KEY_F9 */},
    {0x79, "F10", 0xffc7 /* F10 */, 68 /* KEY_F10 */},
    {0x7A, "F11", 0xffc8 /* F11 */, 87 /* KEY_F11 */},
    {0x7B, "F12", 0xffc9 /* F12 */, 88 /* KEY_F12 */},
    {0x7C, "F13", 0xffca /* F13 */, 183 /* KEY_F13 */},
    {0x7D, "F14", 0xffcb /* F14 */, 184 /* KEY_F14 */},
    {0x7E, "F15", 0xffcc /* F15 */, 185 /* KEY_F15 */},
    {0x7F, "F16", 0xffcd /* F16 */, 186 /* KEY_F16 */},
    {0x80, "F17", 0xffce /* F17 */, 187 /* KEY_F17 */},
    {0x81, "F18", 0xffcf /* F18 */, 188 /* KEY_F18 */},
    {0x82, "F19", 0xffd0 /* F19 */, 189 /* KEY_F19 */},
    {0x83, "F20", 0xffd1 /* F20 */, 190 /* KEY_F20 */},
    {0x84, "F21", 0xffd2 /* F21 */, 191 /* KEY_F21 */},
    {0x85, "F22", 0xffd3 /* F22 */, 192 /* KEY_F22 */},
    {0x86, "F23", 0xffd4 /* F23 */, 193 /* KEY_F23 */},
    {0x87, "F24", 0xffd5 /* F24 */, 194 /* KEY_F24 */},
    {0x90, "NUMLOCK", 0xff7f /* Num_Lock */, 69 /* KEY_NUMLOCK */},
    {0x91, "SCROLL", 0xff14 /* Scroll_Lock */, 70 /* KEY_SCROLLLOCK */},
    {0xA0, "LSHIFT", 0xffe1 /* Shift_L */, 42 /* KEY_LEFTSHIFT */},
    {0xA1, "RSHIFT", 0xffe2 /* Shift_R */, 54 /* KEY_RIGHTSHIFT */},
    {0xA2, "LCONTROL", 0xffe3 /* Control_L */, 29 /* KEY_LEFTCTRL */},
    {0xA3, "RCONTROL", 0xffe4 /* Control_R */, 97 /* KEY_RIGHTCTRL */},
    {0xA4, "LMENU", 0xffe9 /* Alt_L */, 56 /* KEY_LEFTALT */},
    {0xA5, "RMENU", 0xffea /* Alt_R */, 100 /* KEY_RIGHTALT */},
    {0xA6, "BROWSER_BACK", 0x1008ff26 /* XF86Back */, 158 /* KEY_BACK */},
    {0xA7, "BROWSER_FORWARD", 0x1008ff27 /* XF86Forward */, 159 /* KEY_FORWARD */},
    {0xA8, "BROWSER_REFRESH", 0x1008ff29 /* XF86Refresh */, 173 /* KEY_REFRESH */},
    {0xA9, "BROWSER_STOP", 0x1008ff28 /* XF86Stop */, 128 /* KEY_STOP */},
    {0xAA, "BROWSER_SEARCH", 0x1008ff1b /* XF86Search */, 217 /* KEY_SEARCH */},
    {0xAB, "BROWSER_FAVORITES", 0x1008ff30 /* XF86Favorites */, 156 /* KEY_BOOKMARKS */},
    {0xAC, "BROWSER_HOME", 0x1008ff18 /* XF86HomePage */, 172 /* KEY_HOMEPAGE */},
    {0xAD, "VOLUME_MUTE", 0x1008ff12 /* XF86AudioMute */, 113 /* KEY_MUTE */},
    {0xAE, "VOLUME_DOWN", 0x1008ff11 /* XF86AudioLowerVolume */, 114 /* KEY_VOLUMEDOWN */},
    {0xAF, "VOLUME_UP", 0x1008ff13 /* XF86AudioRaiseVolume */, 115 /* KEY_VOLUMEUP */},
    {0xB0, "MEDIA_NEXT_TRACK", 0x1008ff17 /* XF86AudioNext */, 163 /* KEY_NEXTSONG */},
    {0xB1, "MEDIA_PREV_TRACK", 0x1008ff16 /* XF86AudioPrev */, 165 /* KEY_PREVIOUSSONG */},
    {0xB2, "MEDIA_STOP", 0x1008ff15 /* XF86AudioStop */, 166 /* KEY_STOPCD */},
    {0xB3, "MEDIA_PLAY_PAUSE", 0x1008ff14 /* XF86AudioPlay */, 164 /* KEY_PLAYPAUSE */},
    {0xBA, ";:", 0x003b /* semicolon */, 39 /* KEY_SEMICOLON */},
    {0xBB, "+", 0x003d /* equal */, 13 /* KEY_EQUAL */},
    {0xBC, ",", 0x002c /* comma */, 51 /* KEY_COMMA */},
    {0xBD, "-", 0x002d /* minus */, 12 /* KEY_MINUS */},
    {0xBE, ".", 0x002e /* period */, 52 /* KEY_DOT */},
    {0xBF, "/?", 0x002f /* slash */, 53 /* KEY_SLASH */},
    {0xC0, "`~", 0x0060 /* grave */, 41 /* KEY_GRAVE */},
    {0xDB, "[{", 0x005b /* bracketleft */, 26 /* KEY_LEFTBRACE */},
    {0xDC, "\\|", 0x005c /* backslash */, 43 /* KEY_BACKSLASH */},
    {0xDD, "]}", 0x005d /* bracketright */, 27 /* KEY_RIGHTBRACE */},
    {0xDE, " ' ", 0x0027 /* apostrophe */, 40 /* KEY_APOSTROPHE */},
    {0xDF, "OEM_8", 0, -1},
    {0xE1, "OEM_E1", 0, -1},
    {0xE2, "OEM_102", 0x003c /* less */, 86 /* KEY_102ND */},
    {0xE3, "OEM_E3", 0, -1},
    {0xE4, "OEM_E4", 0, -1},
    {0xE6, "OEM_E6", 0, -1},
    {0xE9, "OEM_E9", 0, -1},
    {0xEA, "OEM_EA", 0, -1},
    {0xEB, "OEM_EB", 0, -1},
    {0xEC, "OEM_EC", 0, -1},
    {0xED, "OEM_ED", 0, -1},
    {0xEE, "OEM_EE", 0, -1},
    {0xEF, "OEM_EF", 0, -1},
    {0xF0, "Left_Key", 0, -1},
    {0xF1, "Right_Key", 0, -1},
    {0xF2, "Middle_Key", 0, -1},
};

constexpr std::array<KeyRow, 256> makeTable() {
    std::array<KeyRow, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c) {
        t[c] = {static_cast<std::uint8_t>(c), nullptr, 0, -1};
    }
    for (const auto& row : kRows) {
        t[row.code] = row;
    }
    return t;
}

constexpr auto kTable = makeTable();

} // namespace

std::span<const KeyRow> keyRows() {
    return kRows;
}

const KeyRow& keyRow(std::uint8_t code) {
    return kTable[code];
}

namespace {

// Keysyms the keyboard reports that no row types, or that several rows share, and the code a
// key reporting them records.
struct KeysymAlias {
    std::uint32_t keysym;
    std::uint8_t code;
};
constexpr KeysymAlias kKeysymAliases[] = {
    {0xffe1 /* Shift_L */, kLShift},
    {0xffe2 /* Shift_R */, kRShift},
    {0xffe3 /* Control_L */, kLControl},
    {0xffe4 /* Control_R */, kRControl},
    {0xffe9 /* Alt_L */, kLMenu},
    {0xffea /* Alt_R */, kRMenu},
    {0xffe7 /* Meta_L */, kLMenu},
    {0xffe8 /* Meta_R */, kRMenu},
    {0xfe03 /* ISO_Level3_Shift (AltGr) */, kRMenu},
    {0xff61 /* Print */, 0x2C /* SNAPSHOT */},
    {0xfe20 /* ISO_Left_Tab */, 0x09},
    {0x002b /* plus: the '+' key of any layout */, 0xBB},
    {0xff95 /* KP_Home */, 0x24},
    {0xff96 /* KP_Left */, 0x25},
    {0xff97 /* KP_Up */, 0x26},
    {0xff98 /* KP_Right */, 0x27},
    {0xff99 /* KP_Down */, 0x28},
    {0xff9a /* KP_Prior */, 0x21},
    {0xff9b /* KP_Next */, 0x22},
    {0xff9c /* KP_End */, 0x23},
    {0xff9d /* KP_Begin */, 0x0C},
    {0xff9e /* KP_Insert */, 0x2D},
    {0xff9f /* KP_Delete */, 0x2E},
    {0xff6b /* Break */, 0x13},
    {0xff15 /* Sys_Req */, 0x2C},
};

} // namespace

std::optional<std::uint8_t> codeForKeysym(std::uint32_t keysym) {
    if (keysym == 0) {
        return std::nullopt;
    }
    for (const auto& a : kKeysymAliases) {
        if (a.keysym == keysym) {
            return a.code;
        }
    }
    // An upper-case letter is the key of its lower-case one.
    if (keysym >= 0x41 && keysym <= 0x5A) {
        return static_cast<std::uint8_t>(keysym);
    }
    for (const auto& row : kRows) {
        if (row.keysym == keysym) {
            return row.code;
        }
    }
    return std::nullopt;
}

std::optional<MouseButton> stepMouseButton(std::uint8_t code) {
    if (code < 0xF0) {
        return std::nullopt;
    }
    if (code == 0xF0) {
        return MouseButton::Left;
    }
    if (code == 0xF1) {
        return MouseButton::Right;
    }
    return MouseButton::Middle;
}

} // namespace rivelo::vk
