// The virtual-key table and the choice of input path.
#include "macro/key_layout.h"
#include "macro/step_text.h"
#include "macro/vk_table.h"
#include "platform/input/sinks.h"

#include <gtest/gtest.h>

// The system's own names and values, to hold the table's numbers to.
#define XK_MISCELLANY
#define XK_LATIN1
#define XK_KOREAN
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysymdef.h>
#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace rivelo {
namespace {

TEST(VirtualKeys, KeysymsAndEvdevCodesAreTheSystemHeadersValues) {
    const struct {
        std::uint8_t code;
        unsigned long keysym;
        int evdev;
    } cases[] = {
        {0x08, XK_BackSpace, KEY_BACKSPACE},
        {0x0D, XK_Return, KEY_ENTER},
        {0x12, XK_Alt_L, KEY_LEFTALT},
        {0x15, XK_Hangul, KEY_HANGEUL},
        {0x17, XK_Hangul_Jeonja, -1},
        {0x1C, XK_Henkan, KEY_HENKAN},
        {0x1E, 0, -1},
        {0x20, XK_space, KEY_SPACE},
        {0x2C, XK_Print, KEY_SYSRQ},
        {0x2E, XK_Delete, KEY_DELETE},
        {0x30, XK_0, KEY_0},
        {0x39, XK_9, KEY_9},
        {0x41, XK_a, KEY_A},
        {0x5A, XK_z, KEY_Z},
        {0x5D, XK_Menu, KEY_COMPOSE},
        {0x5F, XF86XK_Sleep, KEY_SLEEP},
        {0x60, XK_KP_0, KEY_KP0},
        {0x6F, XK_KP_Divide, KEY_KPSLASH},
        {0x70, XK_F1, KEY_F1},
        {0x87, XK_F24, KEY_F24},
        {0xA3, XK_Control_R, KEY_RIGHTCTRL},
        {0xAD, XF86XK_AudioMute, KEY_MUTE},
        {0xB3, XF86XK_AudioPlay, KEY_PLAYPAUSE},
        {0xC0, XK_grave, KEY_GRAVE},
        {0xDE, XK_apostrophe, KEY_APOSTROPHE},
        {0xE2, XK_less, KEY_102ND},
        {0xF0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(vk::keyRow(c.code).keysym, c.keysym);
        EXPECT_EQ(vk::keyRow(c.code).evdev, c.evdev);
    }
}

// Every row's numbers are written with the symbol's name beside them; the names, looked up in the
// X11 and evdev libraries, give the very numbers the table holds.
TEST(VirtualKeys, EveryRowsNumbersAreThoseOfTheSymbolsItNames) {
    std::ifstream in(RIVELO_FIXTURES "/../../macro/vk_table.cpp");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    const std::regex row(
        R"(\{0x([0-9A-F]{2}), (?:nullptr|"(?:[^"\\]|\\.)*"), (0|0x([0-9a-f]+) /\* (\w+) \*/), )"
        R"((-1|(\d+) /\* (KEY_\w+) \*/)\},)");
    std::set<int> seen;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), row);
         it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        const auto code = static_cast<std::uint8_t>(std::stoi(m[1], nullptr, 16));
        SCOPED_TRACE(m.str());
        seen.insert(code);
        const auto& r = vk::keyRow(code);
        if (m[3].matched) {
            EXPECT_EQ(r.keysym, std::stoul(m[3], nullptr, 16));
            EXPECT_EQ(XStringToKeysym(m[4].str().c_str()), r.keysym);
        } else {
            EXPECT_EQ(r.keysym, 0u);
        }
        if (m[6].matched) {
            EXPECT_EQ(r.evdev, std::stoi(m[6]));
            EXPECT_EQ(libevdev_event_code_from_name(EV_KEY, m[7].str().c_str()), r.evdev);
        } else {
            EXPECT_EQ(r.evdev, -1);
        }
    }
    EXPECT_EQ(seen.size(), vk::keyRows().size()); // every row was read
}

TEST(VirtualKeys, OneRowPerCodeInOrder) {
    int previous = -1;
    for (const auto& row : vk::keyRows()) {
        EXPECT_GT(row.code, previous);
        previous = row.code;
        EXPECT_TRUE(row.name != nullptr || row.keysym != 0 || row.evdev >= 0) << int{row.code};
        EXPECT_LE(row.evdev, KEY_MAX);
    }
    for (int c = 0; c < 256; ++c) {
        const auto& row = vk::keyRow(static_cast<std::uint8_t>(c));
        EXPECT_EQ(row.code, c);
        EXPECT_EQ(row.name == nullptr, KeyName(row.code) == "不可录制") << c;
    }
    EXPECT_EQ(vk::keyRow(0x07).keysym, 0u);
    EXPECT_EQ(vk::keyRow(0x07).evdev, -1);
}

TEST(VirtualKeys, TheNamedKeysAreTheKeyTablesRows) {
    std::vector<int> named(std::begin(vk::kNamedKeys), std::end(vk::kNamedKeys));
    std::vector<int> rows;
    for (const auto& row : vk::keyRows()) {
        rows.push_back(row.code);
    }
    EXPECT_EQ(named, rows);
    EXPECT_STREQ(vk::keyRow(vk::kLWin).name, "LWIN");
    EXPECT_STREQ(vk::keyRow(vk::kOem7).name, " ' ");
    EXPECT_STREQ(vk::keyRow(vk::kMouseMiddle).name, "Middle_Key");
}

TEST(VirtualKeys, EveryNamedKeyHasAKeysymAndAnEvdevKey) {
    // ACCEPT; the mouse buttons; the spare codes a layout hands out.
    std::set<int> noKeysym{0x1E, 0xF0, 0xF1, 0xF2};
    // Keys no US keyboard has, the mouse buttons and the spare codes.
    std::set<int> noEvdev{0x17, 0x18, 0x1E, 0x1F, 0x2B, 0xF0, 0xF1, 0xF2};
    for (const auto spare : vk::spareCodes()) {
        noKeysym.insert(spare);
        noEvdev.insert(spare);
    }
    int namedCount = 0;
    for (const auto& row : vk::keyRows()) {
        if (row.name == nullptr) {
            continue;
        }
        ++namedCount;
        EXPECT_EQ(row.keysym != 0, noKeysym.count(row.code) == 0) << int{row.code};
        EXPECT_EQ(row.evdev >= 0, noEvdev.count(row.code) == 0) << int{row.code};
    }
    EXPECT_GT(namedCount, 130); // the table is really there
}

TEST(VirtualKeys, MouseButtonCodes) {
    EXPECT_EQ(vk::stepMouseButton(0xEF), std::nullopt);
    EXPECT_EQ(vk::stepMouseButton(0xF0), MouseButton::Left);
    EXPECT_EQ(vk::stepMouseButton(0xF1), MouseButton::Right);
    EXPECT_EQ(vk::stepMouseButton(0xF2), MouseButton::Middle);
    EXPECT_EQ(vk::stepMouseButton(0xFF), MouseButton::Middle);
}

TEST(InputPath, EachDesktopGetsItsOwnPathFirstAndUinputOnlyWhereAllowed) {
    using P = platform::InputPath;
    struct Case {
        const char* what;
        // wayland, virtual keyboard, KWin, a desktop with a portal, uinput allowed
        platform::InputPathFacts facts;
        std::vector<P> order;
    };
    const Case cases[] = {
        {"X11", {false, false, false, true, false}, {P::XTest}},
        {"X11 with uinput", {false, false, false, false, true}, {P::XTest, P::Uinput}},
        // An X11 session of KDE, or one whose X server a wlroots compositor runs: still XTest.
        {"X11 on KDE", {false, true, true, true, true}, {P::XTest, P::Uinput}},
        {"wlroots", {true, true, false, false, false}, {P::WlrVirtual, P::XTest}},
        {"wlroots with uinput",
         {true, true, false, false, true},
         {P::WlrVirtual, P::Uinput, P::XTest}},
        {"KWin", {true, false, true, true, false}, {P::KwinFakeInput, P::Portal, P::XTest}},
        {"KWin with uinput",
         {true, false, true, true, true},
         {P::KwinFakeInput, P::Portal, P::Uinput, P::XTest}},
        {"GNOME", {true, false, false, true, false}, {P::Portal, P::XTest}},
        {"GNOME with uinput", {true, false, false, true, true}, {P::Portal, P::Uinput, P::XTest}},
        {"other Wayland with uinput", {true, false, false, false, true}, {P::Uinput, P::XTest}},
        {"other Wayland", {true, false, false, false, false}, {P::XTest}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::inputPathOrder(c.facts), c.order) << c.what;
    }
}

TEST(InputPath, WhichPathsReachNativeWaylandPrograms) {
    struct Case {
        bool wayland;
        const char* kind;
        bool misses;
    };
    for (const Case c :
         {Case{true, "uinput", false}, Case{true, "portal", false},
          Case{true, "wlr-virtual", false}, Case{true, "kwin-fake-input", false},
          Case{true, "xtest", true}, Case{true, "none", true}, Case{false, "xtest", false},
          Case{false, "none", false}, Case{false, "uinput", false}}) {
        EXPECT_EQ(platform::missesWaylandPrograms(c.wayland, c.kind), c.misses)
            << c.wayland << " " << c.kind;
    }
    // What the user is told says what is missing and how to get it on that desktop.
    DesktopSession other;
    other.wayland = true;
    other.currentDesktop = "weston";
    const std::string advice = platform::waylandInputAdvice(other);
    EXPECT_NE(advice.find("rivelo-uinput"), std::string::npos);
    EXPECT_NE(advice.find("71-rivelo-uinput.rules"), std::string::npos);
    EXPECT_NE(advice.find("udevadm trigger"), std::string::npos);
    EXPECT_NE(advice.find("any program"), std::string::npos);
    DesktopSession gnome = other;
    gnome.currentDesktop = "GNOME";
    EXPECT_NE(platform::waylandInputAdvice(gnome).find("xdg-desktop-portal-gnome"),
              std::string::npos);
    DesktopSession kde = other;
    kde.currentDesktop = "KDE";
    EXPECT_NE(platform::waylandInputAdvice(kde).find("xdg-desktop-portal-kde"), std::string::npos);
}

TEST(InputPath, TheNullSinkWarnsOnce) {
    platform::NullSink sink("no display");
    testing::internal::CaptureStderr();
    sink.key(0x41, true);
    sink.mouseButton(MouseButton::Left, true);
    sink.key(0x41, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(sink.warned());
    EXPECT_NE(err.find("no display"), std::string::npos);
    EXPECT_EQ(err.find("no display"), err.rfind("no display"));
}

} // namespace
} // namespace rivelo
