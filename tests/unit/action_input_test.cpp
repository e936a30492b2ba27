// The virtual-key tables and the choice of input path.
#include "macro/step_text.h"
#include "macro/vk_table.h"
#include "platform/input/key_maps.h"
#include "platform/input/sinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace rivelo {
namespace {

using platform::evdevKeyForVk;
using platform::keysymForVk;

bool named(std::uint8_t code) {
    return KeyName(code) != "不可录制";
}

TEST(VirtualKeys, TheExtendedKeysAreExactlyThe18) {
    const std::set<int> extended{0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2C,
                                 0x2D, 0x2E, 0x5B, 0x5D, 0x6F, 0x90, 0xA1, 0xA3, 0xA5};
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(vk::isExtendedKey(static_cast<std::uint8_t>(c)), extended.count(c) == 1) << c;
    }
}

TEST(VirtualKeys, ScanCodesOfTheUsLayoutWithTheThreeStepOverrides) {
    const struct {
        std::uint8_t code, mapped, step;
    } cases[] = {
        {0x2C, 0x54, 0x37}, // Print Screen
        {0x13, 0x45, 0x45}, // Pause
        {0x5B, 0x5B, 0x5B}, // left Windows key
        {0x41, 0x1E, 0x1E}, {0x5A, 0x2C, 0x2C}, {0x30, 0x0B, 0x0B}, {0x31, 0x02, 0x02},
        {0x1B, 0x01, 0x01}, {0x0D, 0x1C, 0x1C}, {0x20, 0x39, 0x39}, {0x73, 0x3E, 0x3E},
        {0x7A, 0x57, 0x57}, {0x7B, 0x58, 0x58}, {0x11, 0x1D, 0x1D}, {0xA3, 0x1D, 0x1D},
        {0xA1, 0x36, 0x36}, {0x25, 0x4B, 0x4B}, {0x64, 0x4B, 0x4B}, {0xC0, 0x29, 0x29},
        {0xDE, 0x28, 0x28}, {0xE2, 0x56, 0x56}, {0x07, 0x00, 0x00}, {0xF0, 0x00, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(vk::mapToScanCode(c.code), c.mapped);
        EXPECT_EQ(vk::stepScanCode(c.code), c.step);
    }
}

TEST(VirtualKeys, EveryNamedKeyHasAScanCodeAndAnX11Keysym) {
    // Keys no US keyboard has: no scan code there, as on the system the macros come from.
    const std::set<int> noScan{0x15, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x29,
                               0x2A, 0x2B, 0x6C, 0xF0, 0xF1, 0xF2};
    const std::set<int> noKeysym{0x1E, 0xF0, 0xF1, 0xF2}; // ACCEPT; the mouse buttons
    int namedCount = 0;
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<std::uint8_t>(c);
        if (!named(code)) {
            continue;
        }
        ++namedCount;
        EXPECT_EQ(vk::mapToScanCode(code) != 0, noScan.count(c) == 0) << c;
        EXPECT_EQ(keysymForVk(code) != 0, noKeysym.count(c) == 0) << c;
    }
    EXPECT_GT(namedCount, 130); // the table is really there
    EXPECT_NE(keysymForVk(vk::kVolumeMute), 0u);
    EXPECT_NE(evdevKeyForVk(vk::kVolumeMute), -1);
}

TEST(VirtualKeys, EveryKeyWithAScanCodeHasAnEvdevKey) {
    for (int c = 0; c < 0xF0; ++c) {
        const auto code = static_cast<std::uint8_t>(c);
        if (vk::mapToScanCode(code) != 0) {
            EXPECT_GE(evdevKeyForVk(code), 1) << c;
        }
    }
    // A few positions: evdev numbers the main block like set-1 scan codes.
    EXPECT_EQ(evdevKeyForVk('A'), 30);
    EXPECT_EQ(evdevKeyForVk('1'), 2);
    EXPECT_EQ(evdevKeyForVk(0x25), 105); // Left
    EXPECT_EQ(evdevKeyForVk(0x5B), 125); // left Meta
    const auto all = platform::allEvdevKeys();
    EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), all.size());
    EXPECT_NE(std::find(all.begin(), all.end(), evdevKeyForVk(vk::kVolumeMute)), all.end());
}

TEST(VirtualKeys, MouseButtonCodes) {
    EXPECT_EQ(vk::stepMouseButton(0xEF), std::nullopt);
    EXPECT_EQ(vk::stepMouseButton(0xF0), MouseButton::Left);
    EXPECT_EQ(vk::stepMouseButton(0xF1), MouseButton::Right);
    EXPECT_EQ(vk::stepMouseButton(0xF2), MouseButton::Middle);
    EXPECT_EQ(vk::stepMouseButton(0xFF), MouseButton::Middle);
    EXPECT_EQ(platform::xButtonFor(MouseButton::Right), 3u);
    EXPECT_EQ(platform::xButtonFor(MouseButton::Middle), 2u);
}

TEST(InputPath, WaylandPrefersTheVirtualDevice) {
    using P = platform::InputPath;
    EXPECT_EQ(platform::inputPathOrder(true, true), (std::vector<P>{P::Uinput, P::XTest}));
    EXPECT_EQ(platform::inputPathOrder(false, true), (std::vector<P>{P::XTest, P::Uinput}));
    EXPECT_EQ(platform::inputPathOrder(true, false), std::vector<P>{P::XTest});
    EXPECT_EQ(platform::inputPathOrder(false, false), std::vector<P>{P::XTest});
}

TEST(InputPath, TheNullSinkWarnsOnce) {
    platform::NullSink sink("no display");
    testing::internal::CaptureStderr();
    sink.key(0x41, 0x1E, 0);
    sink.mouseButton(MouseButton::Left, true);
    sink.key(0x41, 0x1E, kKeyUp);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(sink.warned());
    EXPECT_NE(err.find("no display"), std::string::npos);
    EXPECT_EQ(err.find("no display"), err.rfind("no display"));
}

} // namespace
} // namespace rivelo
