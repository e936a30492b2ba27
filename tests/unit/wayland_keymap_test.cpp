// The key assignment read from an xkb keymap (the compositor's, or the one the virtual keyboard
// carries) is the one the X11 layout source makes of the same layout: the German and French
// layouts' keys keep their meanings, and a code no key holds finds the key typing its keysym.
#include "macro/key_layout.h"
#include "platform/input/wayland_seat.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace rivelo {
namespace {

struct Keymap {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{
        xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES), &xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, &xkb_keymap_unref};

    explicit Keymap(const char* layout) {
        xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        keymap.reset(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
};

TEST(WaylandKeymap, KeysKeepTheirMeaningsUnderEachLayout) {
    struct Case {
        const char* layout;
        std::uint32_t group;
        std::uint8_t vk;
        int key;
    };
    const Case cases[] = {
        {"us", 0, 'Z', KEY_Z},
        {"us", 0, 0xBA, KEY_SEMICOLON}, // VK_OEM_1: ;:
        {"de", 0, 'Z', KEY_Y},          // the German keyboard's Z sits where the US Y is
        {"de", 0, 'Y', KEY_Z},
        {"de", 0, 0xBA, KEY_SEMICOLON}, // VK_OEM_1 is the key of odiaeresis
        {"de", 0, 0xBF, KEY_MINUS},     // VK_OEM_2 is the key of ssharp
        {"de", 0, 0xBD, KEY_SLASH},     // VK_OEM_MINUS: the key that types minus
        {"fr", 0, 'A', KEY_Q},
        {"fr", 0, '1', KEY_1}, // digits on the shifted level of the digit row
        // The second group of a two-layout keymap; keys with one group wrap round.
        {"us,de", 1, 'Z', KEY_Y},
        {"us,de", 0, 'Z', KEY_Z},
        {"us,de", 1, 0x0D, KEY_ENTER},
    };
    for (const auto& c : cases) {
        Keymap k(c.layout);
        ASSERT_NE(k.keymap, nullptr) << c.layout;
        EXPECT_EQ(platform::keyLayoutOfKeymap(k.keymap.get(), c.group).key(c.vk), c.key)
            << c.layout << " group " << c.group << " vk " << int(c.vk);
    }
}

TEST(WaylandKeymap, TheKeyTypingAKeysym) {
    Keymap de("de");
    ASSERT_NE(de.keymap, nullptr);
    EXPECT_EQ(platform::keyTypingKeysym(de.keymap.get(), 0, XKB_KEY_odiaeresis), KEY_SEMICOLON);
    EXPECT_EQ(platform::keyTypingKeysym(de.keymap.get(), 0, XKB_KEY_z), KEY_Y);
    EXPECT_EQ(platform::keyTypingKeysym(de.keymap.get(), 0, XKB_KEY_semicolon), std::nullopt);
}

} // namespace
} // namespace rivelo
