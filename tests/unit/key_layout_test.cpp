// The virtual-key assignment of real keyboard layouts: the US, German and French keymaps as an
// X server gives them (tests/fixtures/keymaps, "xmodmap -pke" of Xvfb after setxkbmap).
#include "macro/key_layout.h"
#include "macro/step_text.h"
#include "macro/vk_table.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <linux/input-event-codes.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace rivelo {
namespace {

// keycode -> the keysyms of its first group's two levels (the first two columns).
struct Keymap {
    std::vector<vk::LayoutKey> keys;
    std::map<int, std::vector<std::uint32_t>> columns; // by X keycode, every column
};

Keymap readKeymap(const std::string& name) {
    std::ifstream in(std::string(RIVELO_FIXTURES) + "/keymaps/" + name + ".txt");
    EXPECT_TRUE(in.good()) << name;
    Keymap map;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word, eq;
        int keycode = 0;
        if (!(words >> word >> keycode >> eq) || word != "keycode") {
            continue;
        }
        std::vector<std::uint32_t> syms;
        while (words >> word) {
            syms.push_back(word == "NoSymbol"
                               ? 0u
                               : static_cast<std::uint32_t>(XStringToKeysym(word.c_str())));
        }
        map.columns[keycode] = syms;
        // A key without symbols is still a key the server reports.
        map.keys.push_back(
            {keycode - 8, syms.empty() ? 0u : syms[0], syms.size() > 1 ? syms[1] : 0u});
    }
    return map;
}

std::uint32_t sym(const char* name) {
    return static_cast<std::uint32_t>(XStringToKeysym(name));
}

// The place of the key whose unshifted symbol is `name`.
int placeOf(const Keymap& map, const char* name) {
    for (const auto& k : map.keys) {
        if (k.sym0 == sym(name)) {
            return k.evdev;
        }
    }
    ADD_FAILURE() << "no key types " << name;
    return -1;
}

// The keys of a 105-key PC keyboard, the F13 to F24 keys and the media keys the table names.
const int kKeyboard[] = {
    KEY_ESC,        KEY_1,
    KEY_2,          KEY_3,
    KEY_4,          KEY_5,
    KEY_6,          KEY_7,
    KEY_8,          KEY_9,
    KEY_0,          KEY_MINUS,
    KEY_EQUAL,      KEY_BACKSPACE,
    KEY_TAB,        KEY_Q,
    KEY_W,          KEY_E,
    KEY_R,          KEY_T,
    KEY_Y,          KEY_U,
    KEY_I,          KEY_O,
    KEY_P,          KEY_LEFTBRACE,
    KEY_RIGHTBRACE, KEY_ENTER,
    KEY_LEFTCTRL,   KEY_A,
    KEY_S,          KEY_D,
    KEY_F,          KEY_G,
    KEY_H,          KEY_J,
    KEY_K,          KEY_L,
    KEY_SEMICOLON,  KEY_APOSTROPHE,
    KEY_GRAVE,      KEY_LEFTSHIFT,
    KEY_BACKSLASH,  KEY_Z,
    KEY_X,          KEY_C,
    KEY_V,          KEY_B,
    KEY_N,          KEY_M,
    KEY_COMMA,      KEY_DOT,
    KEY_SLASH,      KEY_RIGHTSHIFT,
    KEY_KPASTERISK, KEY_LEFTALT,
    KEY_SPACE,      KEY_CAPSLOCK,
    KEY_F1,         KEY_F2,
    KEY_F3,         KEY_F4,
    KEY_F5,         KEY_F6,
    KEY_F7,         KEY_F8,
    KEY_F9,         KEY_F10,
    KEY_NUMLOCK,    KEY_SCROLLLOCK,
    KEY_KP7,        KEY_KP8,
    KEY_KP9,        KEY_KPMINUS,
    KEY_KP4,        KEY_KP5,
    KEY_KP6,        KEY_KPPLUS,
    KEY_KP1,        KEY_KP2,
    KEY_KP3,        KEY_KP0,
    KEY_KPDOT,      KEY_102ND,
    KEY_F11,        KEY_F12,
    KEY_KPENTER,    KEY_RIGHTCTRL,
    KEY_KPSLASH,    KEY_SYSRQ,
    KEY_RIGHTALT,   KEY_HOME,
    KEY_UP,         KEY_PAGEUP,
    KEY_LEFT,       KEY_RIGHT,
    KEY_END,        KEY_DOWN,
    KEY_PAGEDOWN,   KEY_INSERT,
    KEY_DELETE,     KEY_PAUSE,
    KEY_LEFTMETA,   KEY_RIGHTMETA,
    KEY_COMPOSE,    KEY_F13,
    KEY_F14,        KEY_F15,
    KEY_F16,        KEY_F17,
    KEY_F18,        KEY_F19,
    KEY_F20,        KEY_F21,
    KEY_F22,        KEY_F23,
    KEY_F24,        KEY_MUTE,
    KEY_VOLUMEDOWN, KEY_VOLUMEUP,
    KEY_NEXTSONG,   KEY_PREVIOUSSONG,
    KEY_STOPCD,     KEY_PLAYPAUSE,
    KEY_BACK,       KEY_FORWARD,
    KEY_REFRESH,    KEY_STOP,
    KEY_SEARCH,     KEY_BOOKMARKS,
    KEY_HOMEPAGE,
};

class EveryLayout : public ::testing::TestWithParam<const char*> {};

// Every key of the keyboard records as a code with a name, no two keys share a code, and the code
// leads back to its key.
TEST_P(EveryLayout, EveryKeyHasANamedCodeOfItsOwn) {
    const auto map = readKeymap(GetParam());
    ASSERT_GT(map.keys.size(), 100u);
    const vk::KeyLayout layout(map.keys);
    std::map<int, int> keyOfCode;
    for (const int place : kKeyboard) {
        SCOPED_TRACE(place);
        const auto code = layout.code(place);
        ASSERT_TRUE(code.has_value());
        EXPECT_NE(KeyName(*code), "不可录制");
        EXPECT_FALSE(vk::stepMouseButton(*code).has_value());
        EXPECT_EQ(layout.key(*code), place);
        EXPECT_TRUE(keyOfCode.emplace(*code, place).second) << "shared with " << keyOfCode[*code];
    }
    for (const auto& k : map.keys) {
        if (const auto code = layout.code(k.evdev)) {
            EXPECT_EQ(layout.key(*code), k.evdev);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keymaps, EveryLayout, ::testing::Values("us", "de", "fr"));

struct Expect {
    const char* keysym; // the key's unshifted symbol
    const char* name;   // the name its steps show
};

void expectNames(const char* layoutName, std::initializer_list<Expect> cases) {
    const auto map = readKeymap(layoutName);
    const vk::KeyLayout layout(map.keys);
    for (const auto& c : cases) {
        const auto code = layout.code(placeOf(map, c.keysym));
        ASSERT_TRUE(code.has_value()) << c.keysym;
        EXPECT_EQ(KeyName(*code), c.name) << layoutName << " " << c.keysym;
    }
}

TEST(KeyLayout, GermanKeys) {
    expectNames("de", {{"udiaeresis", "[{"},
                       {"odiaeresis", ";:"},
                       {"adiaeresis", " ' "},
                       {"ssharp", "/?"},
                       {"plus", "+"},
                       {"numbersign", "\\|"},
                       {"less", "OEM_102"},
                       {"minus", "-"},
                       {"dead_circumflex", "`~"},
                       {"dead_acute", "]}"},
                       {"z", "Z"},
                       {"y", "Y"},
                       {"KP_Delete", "SEPARATOR"}});
    // AltGr, and the server's second AltGr key (no key of a keyboard, but the one programs such as
    // xdotool press to type a level-3 symbol): a spare code.
    const auto map = readKeymap("de");
    const vk::KeyLayout layout(map.keys);
    EXPECT_EQ(layout.code(KEY_RIGHTALT), vk::kRMenu);
    constexpr int kLevel3Key = 92 - 8;
    EXPECT_EQ(map.keys[kLevel3Key - map.keys.front().evdev].sym0, sym("ISO_Level3_Shift"));
    EXPECT_EQ(layout.code(kLevel3Key), vk::spareCodes()[0]);
}

TEST(KeyLayout, FrenchKeys) {
    // The digit row records as the digits it types shifted, as on every layout.
    expectNames("fr", {{"ampersand", "1"},  {"eacute", "2"},      {"quotedbl", "3"},
                       {"apostrophe", "4"}, {"parenleft", "5"},   {"minus", "6"},
                       {"egrave", "7"},     {"underscore", "8"},  {"ccedilla", "9"},
                       {"agrave", "0"},     {"parenright", "-"},  {"dead_circumflex", "[{"},
                       {"dollar", "]}"},    {"ugrave", " ' "},    {"asterisk", "\\|"},
                       {"comma", ","},      {"semicolon", ";:"},  {"colon", "."},
                       {"exclam", "/?"},    {"a", "A"},           {"q", "Q"},
                       {"m", "M"},          {"twosuperior", "`~"}});
}

// Where the keysym lookup of the X server's keymap finds (the first column first, then keycode
// order, as XKeysymToKeycode searches), for a code's row keysym.
int oldPlayedKey(const Keymap& map, std::uint8_t code) {
    const auto keysym = vk::keyRow(code).keysym;
    if (keysym != 0) {
        for (std::size_t col = 0; col < 8; ++col) {
            for (const auto& [keycode, syms] : map.columns) {
                if (col < syms.size() && syms[col] == keysym) {
                    return keycode - 8;
                }
            }
        }
    }
    return vk::keyRow(code).evdev;
}

// On the US layout, every code a recording made there could hold presses the very key it pressed
// before; the keypad's decimal point is the key it was recorded from (the keymap also puts that
// symbol on the keypad's comma key, which came first).
TEST(KeyLayout, UsMacrosPlayTheKeysTheyPlayedBefore) {
    const auto map = readKeymap("us");
    const vk::KeyLayout layout(map.keys);
    std::set<int> recordable; // what the recorder gave each key's symbols
    for (const auto& k : map.keys) {
        for (const auto s : {k.sym0, k.sym1}) {
            if (const auto c = vk::codeForKeysym(s)) {
                recordable.insert(*c);
            }
        }
    }
    recordable.erase(0xBB); // '+' (shifted '=') was never the symbol of a key
    for (const int c : recordable) {
        if (vk::stepMouseButton(static_cast<std::uint8_t>(c))) {
            continue;
        }
        const auto code = static_cast<std::uint8_t>(c);
        const int played = layout.key(code).value_or(oldPlayedKey(map, code));
        if (code == 0x6E) {
            EXPECT_EQ(played, KEY_KPDOT);
            continue;
        }
        EXPECT_EQ(played, oldPlayedKey(map, code)) << std::hex << c;
    }
}

TEST(KeyLayout, UsPlacesWithoutAKeymap) {
    const auto& us = vk::KeyLayout::usPlaces();
    EXPECT_EQ(us.code(KEY_Q), 0x51);
    EXPECT_EQ(us.code(KEY_LEFTSHIFT), vk::kLShift);
    EXPECT_EQ(us.code(KEY_KPENTER), 0x0E);
    EXPECT_EQ(us.key(0x2C), KEY_SYSRQ);
    EXPECT_EQ(us.key(0x10), std::nullopt); // SHIFT: its place is LSHIFT's
    EXPECT_EQ(vk::sessionLayout().code(KEY_A), 0x41);
}

// A key whose symbol another key also types, and a key whose place code another key holds.
TEST(KeyLayout, KeysLeftOverTakeAPlaceCodeThenASpare) {
    // Three keys type "a": the one at A's place wins the code; the one at Q's place takes its
    // place's code; the one at Z's place finds Z taken by the key at X's place (which types "z")
    // and takes that key's place code, X.
    const vk::LayoutKey keys[] = {
        {KEY_Q, sym("a"), 0}, {KEY_A, sym("a"), 0}, {KEY_Z, sym("a"), 0}, {KEY_X, sym("z"), 0}};
    const vk::KeyLayout layout(keys);
    EXPECT_EQ(layout.code(KEY_A), 0x41);
    EXPECT_EQ(layout.code(KEY_Q), 0x51);
    EXPECT_EQ(layout.code(KEY_X), 0x5A);
    EXPECT_EQ(layout.code(KEY_Z), 0x58);
    // A key with no place in the table that types "a" and "b": the keys at those places have no
    // code of theirs left, and the chain ends at keys with no place of their own.
    // A third such key that types "a" takes a spare after the keys of the keyboard; one that types
    // nothing takes none.
    const vk::LayoutKey odd[] = {{KEY_A, 0, 0},      {KEY_B, 0, 0},      {250, sym("a"), 0},
                                 {251, sym("b"), 0}, {252, sym("a"), 0}, {253, 0, 0}};
    const vk::KeyLayout spare(odd);
    EXPECT_EQ(spare.code(250), 0x41);
    EXPECT_EQ(spare.code(KEY_A), vk::spareCodes()[0]);
    EXPECT_EQ(spare.code(KEY_B), vk::spareCodes()[1]);
    EXPECT_EQ(spare.key(vk::spareCodes()[1]), KEY_B);
    EXPECT_EQ(spare.code(252), vk::spareCodes()[2]);
    EXPECT_EQ(spare.code(253), std::nullopt);
}

} // namespace
} // namespace rivelo
