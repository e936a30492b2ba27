/*
 * Translates virtual-key codes into X11 keysyms and evdev key codes, and mouse buttons into the
 * numbers both systems use. makeTables fills two arrays of 256 entries at compile time, from the
 * letter and digit ranges and from kNamedKeys; keysymForVk and evdevKeyForVk only index them.
 * allEvdevKeys walks the same evdev array, so a key added to the tables is also among the keys to
 * declare, with no second list to keep in step.
 */
#include "platform/input/key_maps.h"

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_KOREAN
#include <X11/XF86keysym.h>
#include <X11/keysymdef.h>
#include <linux/input-event-codes.h>

#include <array>

namespace rivelo::platform {
namespace {

// One row for each named virtual key. The two targets are independent: 0x17, 0x18, 0x1F and 0x2B
// have a keysym but -1 for evdev, so they can be typed through X11 only.
struct KeyEntry {
    std::uint8_t vk;
    unsigned long keysym;
    int evdev;
};

// Virtual keys without a fixed character: named keys, the numeric pad, function keys, the
// left/right modifiers, media keys and the punctuation keys of the US layout.
constexpr KeyEntry kNamedKeys[] = {
    {0x08, XK_BackSpace, KEY_BACKSPACE},
    {0x09, XK_Tab, KEY_TAB},
    {0x0C, XK_Clear, KEY_CLEAR},
    {0x0D, XK_Return, KEY_ENTER},
    {0x10, XK_Shift_L, KEY_LEFTSHIFT},
    {0x11, XK_Control_L, KEY_LEFTCTRL},
    {0x12, XK_Alt_L, KEY_LEFTALT},
    {0x13, XK_Pause, KEY_PAUSE},
    {0x14, XK_Caps_Lock, KEY_CAPSLOCK},
    {0x15, XK_Hangul, KEY_HANGEUL},     // KANA / HANGUL
    {0x17, XK_Hangul_Jeonja, -1},       // JUNJA
    {0x18, XK_Hangul_End, -1},          // FINAL
    {0x19, XK_Hangul_Hanja, KEY_HANJA}, // HANJA / KANJI
    {0x1B, XK_Escape, KEY_ESC},
    {0x1C, XK_Henkan, KEY_HENKAN},     // CONVERT
    {0x1D, XK_Muhenkan, KEY_MUHENKAN}, // NONCONVERT
    {0x1F, XK_Mode_switch, -1},        // MODECHANGE
    {0x20, XK_space, KEY_SPACE},
    {0x21, XK_Prior, KEY_PAGEUP},
    {0x22, XK_Next, KEY_PAGEDOWN},
    {0x23, XK_End, KEY_END},
    {0x24, XK_Home, KEY_HOME},
    {0x25, XK_Left, KEY_LEFT},
    {0x26, XK_Up, KEY_UP},
    {0x27, XK_Right, KEY_RIGHT},
    {0x28, XK_Down, KEY_DOWN},
    {0x29, XK_Select, KEY_SELECT},
    {0x2A, XK_Print, KEY_PRINT},
    {0x2B, XK_Execute, -1},
    {0x2C, XK_Print, KEY_SYSRQ}, // SNAPSHOT (Print Screen)
    {0x2D, XK_Insert, KEY_INSERT},
    {0x2E, XK_Delete, KEY_DELETE},
    {0x2F, XK_Help, KEY_HELP},
    {0x5B, XK_Super_L, KEY_LEFTMETA},
    {0x5C, XK_Super_R, KEY_RIGHTMETA},
    {0x5D, XK_Menu, KEY_COMPOSE},
    {0x5F, XF86XK_Sleep, KEY_SLEEP},
    {0x60, XK_KP_0, KEY_KP0},
    {0x61, XK_KP_1, KEY_KP1},
    {0x62, XK_KP_2, KEY_KP2},
    {0x63, XK_KP_3, KEY_KP3},
    {0x64, XK_KP_4, KEY_KP4},
    {0x65, XK_KP_5, KEY_KP5},
    {0x66, XK_KP_6, KEY_KP6},
    {0x67, XK_KP_7, KEY_KP7},
    {0x68, XK_KP_8, KEY_KP8},
    {0x69, XK_KP_9, KEY_KP9},
    {0x6A, XK_KP_Multiply, KEY_KPASTERISK},
    {0x6B, XK_KP_Add, KEY_KPPLUS},
    {0x6C, XK_KP_Separator, KEY_KPCOMMA},
    {0x6D, XK_KP_Subtract, KEY_KPMINUS},
    {0x6E, XK_KP_Decimal, KEY_KPDOT},
    {0x6F, XK_KP_Divide, KEY_KPSLASH},
    {0x70, XK_F1, KEY_F1},
    {0x71, XK_F2, KEY_F2},
    {0x72, XK_F3, KEY_F3},
    {0x73, XK_F4, KEY_F4},
    {0x74, XK_F5, KEY_F5},
    {0x75, XK_F6, KEY_F6},
    {0x76, XK_F7, KEY_F7},
    {0x77, XK_F8, KEY_F8},
    {0x78, XK_F9, KEY_F9},
    {0x79, XK_F10, KEY_F10},
    {0x7A, XK_F11, KEY_F11},
    {0x7B, XK_F12, KEY_F12},
    {0x7C, XK_F13, KEY_F13},
    {0x7D, XK_F14, KEY_F14},
    {0x7E, XK_F15, KEY_F15},
    {0x7F, XK_F16, KEY_F16},
    {0x80, XK_F17, KEY_F17},
    {0x81, XK_F18, KEY_F18},
    {0x82, XK_F19, KEY_F19},
    {0x83, XK_F20, KEY_F20},
    {0x84, XK_F21, KEY_F21},
    {0x85, XK_F22, KEY_F22},
    {0x86, XK_F23, KEY_F23},
    {0x87, XK_F24, KEY_F24},
    {0x90, XK_Num_Lock, KEY_NUMLOCK},
    {0x91, XK_Scroll_Lock, KEY_SCROLLLOCK},
    {0xA0, XK_Shift_L, KEY_LEFTSHIFT},
    {0xA1, XK_Shift_R, KEY_RIGHTSHIFT},
    {0xA2, XK_Control_L, KEY_LEFTCTRL},
    {0xA3, XK_Control_R, KEY_RIGHTCTRL},
    {0xA4, XK_Alt_L, KEY_LEFTALT},
    {0xA5, XK_Alt_R, KEY_RIGHTALT},
    {0xA6, XF86XK_Back, KEY_BACK},
    {0xA7, XF86XK_Forward, KEY_FORWARD},
    {0xA8, XF86XK_Refresh, KEY_REFRESH},
    {0xA9, XF86XK_Stop, KEY_STOP},
    {0xAA, XF86XK_Search, KEY_SEARCH},
    {0xAB, XF86XK_Favorites, KEY_BOOKMARKS},
    {0xAC, XF86XK_HomePage, KEY_HOMEPAGE},
    {0xAD, XF86XK_AudioMute, KEY_MUTE},
    {0xAE, XF86XK_AudioLowerVolume, KEY_VOLUMEDOWN},
    {0xAF, XF86XK_AudioRaiseVolume, KEY_VOLUMEUP},
    {0xB0, XF86XK_AudioNext, KEY_NEXTSONG},
    {0xB1, XF86XK_AudioPrev, KEY_PREVIOUSSONG},
    {0xB2, XF86XK_AudioStop, KEY_STOPCD},
    {0xB3, XF86XK_AudioPlay, KEY_PLAYPAUSE},
    {0xBA, XK_semicolon, KEY_SEMICOLON},
    {0xBB, XK_equal, KEY_EQUAL},
    {0xBC, XK_comma, KEY_COMMA},
    {0xBD, XK_minus, KEY_MINUS},
    {0xBE, XK_period, KEY_DOT},
    {0xBF, XK_slash, KEY_SLASH},
    {0xC0, XK_grave, KEY_GRAVE},
    {0xDB, XK_bracketleft, KEY_LEFTBRACE},
    {0xDC, XK_backslash, KEY_BACKSLASH},
    {0xDD, XK_bracketright, KEY_RIGHTBRACE},
    {0xDE, XK_apostrophe, KEY_APOSTROPHE},
    {0xE2, XK_less, KEY_102ND},
};

// evdev codes of the letters A..Z and the digits 0..9 (positions on a US keyboard).
constexpr int kLetterKeys[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                 KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                 KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
// Indexed by the digit itself, so KEY_0 comes first here. The kernel's codes follow the keyboard
// row, where 0 stands after 9 (KEY_1 is 2, KEY_0 is 11), so adding the digit to KEY_0 would give
// wrong keys.
constexpr int kDigitKeys[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4,
                                KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};

// Both arrays cover every value of a std::uint8_t, so a lookup needs no range check.
struct Tables {
    std::array<unsigned long, 256> keysym{};
    std::array<int, 256> evdev{};
};

constexpr Tables makeTables() {
    Tables t{};
    for (auto& e : t.evdev) {
        // The arrays start as zeros. That suits the keysyms, where 0 is NoSymbol, but 0 in the
        // evdev array would pass the k >= 0 test in allEvdevKeys as if it were a key.
        e = -1;
    }
    // The virtual-key codes of letters and digits equal their ASCII characters, upper case for the
    // letters, so the character is the index: i = 2 fills 0x43, 'C', with XK_c and KEY_C. Keysyms
    // of letters run in sequence and can be added up; evdev codes follow the keyboard's rows and
    // need the table.
    for (int i = 0; i < 26; ++i) {
        // The lower-case keysym: the key that types it under the current layout.
        t.keysym[static_cast<std::size_t>('A' + i)] = static_cast<unsigned long>(XK_a + i);
        t.evdev[static_cast<std::size_t>('A' + i)] = kLetterKeys[i];
    }
    for (int i = 0; i < 10; ++i) {
        t.keysym[static_cast<std::size_t>('0' + i)] = static_cast<unsigned long>(XK_0 + i);
        t.evdev[static_cast<std::size_t>('0' + i)] = kDigitKeys[i];
    }
    // Written last, so a named row would replace a letter or digit with the same code, and of two
    // rows with one code the later would win. No row does either now.
    for (const auto& e : kNamedKeys) {
        t.keysym[e.vk] = e.keysym;
        t.evdev[e.vk] = e.evdev;
    }
    return t;
}

// Built by the compiler, so the tables need no set-up at run time, and an index outside the arrays
// would fail the build.
constexpr Tables kTables = makeTables();

} // namespace

unsigned long keysymForVk(std::uint8_t vk) {
    return kTables.keysym[vk];
}

int evdevKeyForVk(std::uint8_t vk) {
    return kTables.evdev[vk];
}

std::vector<int> allEvdevKeys() {
    std::vector<int> keys;
    for (const int k : kTables.evdev) {
        if (k >= 0) {
            // Several virtual keys share a physical one: 0x10 and 0xA0 both give KEY_LEFTSHIFT,
            // which is listed once, at its first place. The search through the list is slow in
            // principle but covers at most 256 entries.
            bool seen = false;
            for (const int s : keys) {
                seen = seen || s == k;
            }
            if (!seen) {
                keys.push_back(k);
            }
        }
    }
    return keys;
}

unsigned int xButtonFor(MouseButton b) {
    // X11 counts the middle button before the right one, so these numbers do not follow the order
    // of the evdev buttons.
    switch (b) {
    case MouseButton::Left:
        return 1;
    case MouseButton::Middle:
        return 2;
    case MouseButton::Right:
        return 3;
    }
    // Reached only with a value that is none of the three enumerators, for instance one cast from
    // a number; it counts as the middle button, as in evdevButtonFor.
    return 2;
}

int evdevButtonFor(MouseButton b) {
    switch (b) {
    case MouseButton::Left:
        return BTN_LEFT;
    case MouseButton::Right:
        return BTN_RIGHT;
    case MouseButton::Middle:
        return BTN_MIDDLE;
    }
    return BTN_MIDDLE;
}

} // namespace rivelo::platform
