#include "macro/recorder.h"
#include "macro/vk_table.h"
#include "ports/clock.h"
#include "settings/macro_table.h"
#include "tests/unit/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace rivelo {
namespace {

using test::TimeOfDayClock;

constexpr std::uint32_t hms(int h, int m, int s, int ms) {
    return static_cast<std::uint32_t>(((h * 60 + m) * 60 + s) * 1000 + ms);
}

// One key event at a time of day.
struct Event {
    std::uint32_t atMs;
    std::uint32_t message;
    std::uint8_t key;
};

struct Fixture {
    MacroTable table;
    TimeOfDayClock clock;
    MacroRecorder rec{table, clock};

    Fixture() {
        table.addMacro(u"first");
        table.addMacro(u"second");
        table.modify(1, [](MacroRecord& r) {
            r.setRepeatMode(1);
            r.setRepeatCount(9);
            r.setSteps({{0x41, 1, 500}});
        });
    }
    // Records the events into slot 1 and stops; the steps stored.
    std::vector<MacroStep> record(const std::vector<Event>& events) {
        rec.start(1, u"second");
        for (const auto& e : events) {
            clock.ms = e.atMs;
            rec.recordKeyEvent(e.message, e.key);
        }
        rec.stop();
        const auto r = table.record(1);
        std::vector<MacroStep> out;
        for (int k = 0; k < r.steps(); ++k) {
            out.push_back(r.step(k));
        }
        return out;
    }
};

constexpr std::uint8_t A = 0x41, B = 0x42, C = 0x43;

TEST(MacroRecorder, EdgeCases) {
    const auto t0 = hms(12, 0, 0, 0);
    const struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<MacroStep> want;
    } cases[] = {
        {"A then B 250 ms later",
         {{t0, kKeyDown, A}, {t0 + 80, kKeyUp, A}, {t0 + 330, kKeyDown, B}, {t0 + 400, kKeyUp, B}},
         {{A, 1, 80}, {A, 2, 250}, {B, 1, 70}, {B, 2, 30}}},
        {"a held key repeats its key-down: one press, one release",
         {{t0, kKeyDown, A},
          {t0 + 500, kKeyDown, A},
          {t0 + 530, kKeyDown, A},
          {t0 + 560, kKeyDown, A},
          {t0 + 600, kKeyUp, A}},
         {{A, 1, 600}, {A, 2, 30}}},
        {"the release of a key held before the start is not recorded",
         {{t0, kKeyUp, C}, {t0 + 10, kKeyDown, A}, {t0 + 20, kKeyUp, A}},
         {{A, 1, 10}, {A, 2, 30}}},
        {"a one-step recording keeps its pause at 0", {{t0, kKeyDown, A}}, {{A, 1, 0}}},
        {"a pause of 70 s is stored as 65535",
         {{t0, kKeyDown, A}, {t0 + 70000, kKeyUp, A}},
         {{A, 1, 65535}, {A, 2, 30}}},
        {"a pause across midnight",
         {{hms(23, 59, 59, 900), kKeyDown, A}, {hms(0, 0, 0, 150), kKeyUp, A}},
         {{A, 1, 250}, {A, 2, 30}}},
        {"stop right after start", {}, {}},
        {"Escape and Enter are recorded",
         {{t0, kKeyDown, vk::kEscape},
          {t0 + 5, kKeyUp, vk::kEscape},
          {t0 + 9, kKeyDown, vk::kReturn},
          {t0 + 12, kKeyUp, vk::kReturn}},
         {{vk::kEscape, 1, 5}, {vk::kEscape, 2, 4}, {vk::kReturn, 1, 3}, {vk::kReturn, 2, 30}}},
        {"Alt held: the SYS kinds record as presses and releases",
         {{t0, kSysKeyDown, vk::kLMenu},
          {t0 + 1, kSysKeyDown, vk::kF4},
          {t0 + 2, kSysKeyUp, vk::kF4},
          {t0 + 3, kSysKeyUp, vk::kLMenu}},
         {{vk::kLMenu, 1, 1}, {vk::kF4, 1, 1}, {vk::kF4, 2, 1}, {vk::kLMenu, 2, 30}}},
        {"other messages are not key events",
         {{t0, 0x0200, A}, {t0 + 1, kKeyDown, A}},
         {{A, 1, 0}}},
        {"a key pressed again after its release is recorded again",
         {{t0, kKeyDown, A}, {t0 + 1, kKeyUp, A}, {t0 + 2, kKeyDown, A}, {t0 + 3, kKeyUp, A}},
         {{A, 1, 1}, {A, 2, 1}, {A, 1, 1}, {A, 2, 30}}},
    };
    for (const auto& c : cases) {
        Fixture f;
        EXPECT_EQ(f.record(c.events), c.want) << c.name;
        const auto r = f.table.record(1);
        EXPECT_EQ(r.name(), u"second") << c.name;
        EXPECT_EQ(r.repeatMode(), 0) << c.name;
        EXPECT_EQ(r.repeatCount(), 1) << c.name;
        EXPECT_EQ(f.table.selected(), 1) << c.name;
        EXPECT_FALSE(f.rec.recording()) << c.name;
    }
}

TEST(MacroRecorder, PressLimitThenReleasesUntilTheStepLimit) {
    Fixture f;
    f.rec.start(1, u"second");
    // 108 presses of nine keys held at once, released in between: 216 steps would follow, so
    // press 8 keys, release them, and so on until the press limit, holding the last ones.
    int presses = 0;
    std::uint32_t t = 0;
    std::vector<std::uint8_t> held;
    while (presses < kMaxRecordedPresses) {
        const auto key = static_cast<std::uint8_t>(0x41 + presses % 9);
        const int step = f.rec.recordKeyEvent(kKeyDown, key);
        EXPECT_EQ(step, f.rec.recordedSteps() - 1);
        held.push_back(key);
        ++presses;
        if (held.size() == 9 && presses < kMaxRecordedPresses) {
            for (auto k : held) {
                f.clock.ms = ++t;
                f.rec.recordKeyEvent(kKeyUp, k);
            }
            held.clear();
        }
    }
    EXPECT_EQ(f.rec.pressCount(), 108);
    const int stepsAtLimit = f.rec.recordedSteps();
    // A further key-down is refused, and so is its release.
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyDown, 0x5A), -1);
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyUp, 0x5A), -1);
    EXPECT_EQ(f.rec.recordedSteps(), stepsAtLimit);
    // Releases of held keys still are.
    for (auto k : held) {
        EXPECT_GE(f.rec.recordKeyEvent(kKeyUp, k), 0);
    }
    EXPECT_EQ(f.rec.recordedSteps(), 216);
    EXPECT_EQ(f.rec.stop(), 216);
    EXPECT_EQ(f.table.record(1).steps(), 216);
}

TEST(MacroRecorder, NothingAfterTheStepLimit) {
    Fixture f;
    f.rec.start(1, u"second");
    // Alternating presses and releases: the step limit comes before the press limit.
    for (int i = 0; i < kMaxRecordedPresses; ++i) {
        f.rec.recordKeyEvent(kKeyDown, A);
        f.rec.recordKeyEvent(kKeyUp, A);
    }
    ASSERT_EQ(f.rec.recordedSteps(), 216);
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyDown, B), -1);
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyUp, B), -1);
    EXPECT_EQ(f.rec.stop(), 216);
    const auto r = f.table.record(1);
    EXPECT_EQ(r.steps(), 216);
    EXPECT_EQ(r.step(215), (MacroStep{A, 2, 30}));
}

TEST(MacroRecorder, ATenthHeldKeyIsRefusedWithoutWritingOutsideTheList) {
    Fixture f;
    f.rec.start(1, u"second");
    for (int i = 0; i < kMaxHeldKeys; ++i) {
        EXPECT_EQ(f.rec.recordKeyEvent(kKeyDown, static_cast<std::uint8_t>(0x41 + i)), i);
    }
    EXPECT_EQ(f.rec.heldCount(), 9);
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyDown, 0x5A), -1);
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyUp, 0x5A), -1);
    EXPECT_EQ(f.rec.heldCount(), 9);
    // Releasing one makes room again; the held list keeps its order.
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyUp, 0x45), 9);
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyDown, 0x5A), 10);
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyUp, 0x41), 11);
    EXPECT_EQ(f.rec.stop(), 12);
}

TEST(MacroRecorder, AKeyHeldAtTheLastStopStartsTheNextRecording) {
    Fixture f;
    f.rec.start(1, u"second");
    f.rec.recordKeyEvent(kKeyDown, A);
    f.rec.stop(); // A still held: its release never came
    f.rec.start(1, u"second");
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyDown, A), 0);
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyUp, A), 1);
    EXPECT_EQ(f.rec.stop(), 2);
}

TEST(MacroRecorder, NotRecordingRecordsNothing) {
    Fixture f;
    EXPECT_EQ(f.rec.recordKeyEvent(kKeyDown, A), -1);
    EXPECT_EQ(f.rec.stop(), 0);
    // The slot was not touched.
    EXPECT_EQ(f.table.record(1).steps(), 1);
    EXPECT_EQ(f.table.record(1).repeatCount(), 9);
}

// A recording cut short puts its macro back and leaves the table as much in need of saving as it
// was; a finished one is a change to save.
TEST(MacroRecorder, ACancelledRecordingLeavesNothingToSave) {
    Fixture f;
    f.table.markSaved();
    const auto before = f.table.record(1);
    f.rec.start(1, u"second");
    f.rec.recordKeyEvent(kKeyDown, A);
    EXPECT_TRUE(f.table.unsaved());
    f.rec.cancel();
    EXPECT_FALSE(f.table.unsaved());
    EXPECT_EQ(f.table.record(1).bytes, before.bytes);

    f.rec.start(1, u"second");
    f.rec.recordKeyEvent(kKeyDown, A);
    f.rec.stop();
    EXPECT_TRUE(f.table.unsaved());
}

TEST(MacroRecorder, PauseBetween) {
    const struct {
        std::uint32_t a, b;
        std::uint16_t want;
    } cases[] = {
        {0, 0, 0},         {1000, 1250, 250}, {hms(23, 59, 59, 900), hms(0, 0, 0, 150), 250},
        {0, 65535, 65535}, {0, 65536, 65535}, {5000, 0, 65535}, // almost a day
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pauseBetween(c.a, c.b), c.want) << c.a << " " << c.b;
    }
}

TEST(KeyKindTracker, SysKindsWhileAltIsHeldAndForF10) {
    KeyKindTracker t;
    const struct {
        std::uint8_t vk;
        bool down;
        std::uint32_t want;
    } steps[] = {
        {A, true, kKeyDown},
        {A, false, kKeyUp},
        {vk::kF10, true, kSysKeyDown},
        {vk::kF10, false, kSysKeyUp},
        {vk::kLMenu, true, kSysKeyDown},
        {A, true, kSysKeyDown},
        {A, false, kSysKeyUp},
        {vk::kLMenu, false, kSysKeyUp},
        {A, true, kKeyDown},
        {A, false, kKeyUp},
        {vk::kLControl, true, kKeyDown},
        {vk::kRMenu, true, kKeyDown}, // Control and Alt: ordinary kinds
        {B, true, kKeyDown},
        {B, false, kKeyUp},
        {vk::kLControl, false, kKeyUp},
        {B, true, kSysKeyDown}, // Alt alone again
        {B, false, kSysKeyUp},
        {vk::kRMenu, false, kSysKeyUp},
        {B, true, kKeyDown},
    };
    int i = 0;
    for (const auto& s : steps) {
        EXPECT_EQ(t.message(s.vk, s.down), s.want) << i;
        ++i;
    }
}

TEST(VkTable, CodeForKeysym) {
    const struct {
        std::uint32_t keysym;
        int want; // -1: none
    } cases[] = {
        {0x61, 0x41},       {0x41, 0x41},   {0x31, 0x31},     {0xff1b, 0x1B}, {0xff0d, 0x0D},
        {0xff8d, 0x0E},     {0xffe1, 0xA0}, {0xffe2, 0xA1},   {0xffe3, 0xA2}, {0xffe4, 0xA3},
        {0xffe9, 0xA4},     {0xffea, 0xA5}, {0xffc7, 0x79},   {0xff61, 0x2C}, {0xfe20, 0x09},
        {0xffb5, 0x65},     {0x003b, 0xBA}, {0x0060, 0xC0},   {0x002b, 0xBB}, {0xff95, 0x24},
        {0x1008ff12, 0xAD}, {0, -1},        {0x12345678, -1},
    };
    for (const auto& c : cases) {
        const auto got = vk::codeForKeysym(c.keysym);
        EXPECT_EQ(got ? int{*got} : -1, c.want) << std::hex << c.keysym;
    }
    // Every named key code that has a keysym is reached by some keysym.
    for (const auto& row : vk::keyRows()) {
        if (row.name == nullptr || row.keysym == 0) {
            continue;
        }
        const bool shared = row.code == 0x10 || row.code == 0x11 || row.code == 0x12 ||
                            row.code == 0x2A; // SHIFT, CONTROL, MENU, PRINT: the keyboard
                                              // reports their left/right or SNAPSHOT rows
        if (!shared) {
            EXPECT_EQ(vk::codeForKeysym(row.keysym), row.code) << row.name;
        }
    }
}

} // namespace
} // namespace rivelo
