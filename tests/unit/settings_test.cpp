#include "settings/macro_table.h"
#include "settings/profile_file.h"
#include "settings/profile_settings.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace rivelo {
namespace {

using test::readFile;
using test::RecordingUiHost;
using test::TempDir;
using test::writeFile;

void fill(MacroTable& t, int n) {
    for (int i = 0; i < n; ++i) {
        std::u16string name = u"M" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        t.addMacro(name);
        t.modify(i, [&](MacroRecord& r) {
            r.setStepCount(1);
            r.setStep(0, MacroStep{static_cast<std::uint8_t>(0x41 + i), 1, 10});
        });
    }
}

TEST(MacroTable, AddFindAndLimits) {
    MacroTable t;
    t.addMacro(u"Macro");
    t.addMacro(u"macro"); // case-sensitive: a second macro
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.findMacroByName(u"Macro"), 0);
    EXPECT_EQ(t.findMacroByName(u"nope"), 2);
    t.addMacro(u"Macro"); // existing name: selects it
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.selected(), 0);
    t.addMacro(u"");
    EXPECT_EQ(t.count(), 2);

    MacroTable full;
    fill(full, 12);
    full.addMacro(u"thirteenth");
    EXPECT_EQ(full.count(), 12);
    EXPECT_EQ(full.findMacroByName(u"thirteenth"), 12);
}

TEST(MacroTable, AddAfterSmallerTableStartsFresh) {
    MacroTable t;
    fill(t, 5);
    t.modify(3, [](MacroRecord& r) {
        r.setRepeatMode(1);
        r.setRepeatCount(9);
    });
    t.setCount(3); // a smaller file was loaded; slots 3, 4 keep stale bytes
    t.addMacro(u"new");
    const auto r = t.record(3);
    EXPECT_EQ(r.name(), u"new");
    EXPECT_EQ(r.repeatMode(), 0);
    EXPECT_EQ(r.repeatCount(), 1);
    EXPECT_EQ(r.stepCount(), 0);
}

TEST(MacroTable, DeleteMovesLaterSlotsDown) {
    MacroTable t;
    fill(t, 5);
    t.deleteMacro(2);
    EXPECT_EQ(t.count(), 4);
    EXPECT_EQ(t.selected(), 1);
    EXPECT_EQ(t.record(2).name(), u"M3");
    EXPECT_EQ(t.record(3).name(), u"M4");
    const auto last = t.record(4);
    EXPECT_EQ(last.repeatMode(), 0);
    EXPECT_EQ(last.repeatCount(), 1);
    EXPECT_EQ(last.stepCount(), 0);

    MacroTable one;
    fill(one, 1);
    one.deleteMacro(0);
    EXPECT_EQ(one.count(), 0);
    EXPECT_EQ(one.selected(), 0);
    EXPECT_EQ(one.record(0).stepCount(), 0);
    one.deleteMacro(0); // nothing left to delete
    EXPECT_EQ(one.count(), 0);
}

TEST(MacroRecord, FieldBytes) {
    MacroRecord r;
    r.setRepeatCount(65535);
    EXPECT_EQ(r.bytes[41], 0xFF);
    EXPECT_EQ(r.bytes[42], 0xFF);

    r.bytes.fill(0xAA);
    r.setName(u"0123456789012345678"); // 19 characters: terminator in the last unit
    EXPECT_EQ(r.bytes[38], 0);
    EXPECT_EQ(r.bytes[39], 0);
    EXPECT_EQ(r.bytes[40], 0xAA);
    r.setName(u"0123456789012345678LONGER");
    EXPECT_EQ(r.name().size(), 19u);
    EXPECT_EQ(r.bytes[40], 0xAA);

    r.bytes.fill(0x41); // no terminator anywhere: the name stops at the field's end
    EXPECT_EQ(r.name().size(), 20u);
}

TEST(MacroTable, InsertAndDeleteSteps) {
    MacroTable t;
    t.addMacro(u"m");
    auto codes = [&] {
        std::vector<int> out;
        const auto r = t.record(0);
        for (int k = 0; k < r.steps(); ++k) {
            out.push_back(r.step(k).code);
        }
        return out;
    };
    ASSERT_TRUE(t.insertStep(0, 0, 1, 1));
    ASSERT_TRUE(t.insertStep(0, 1, 3, 1));
    t.modify(0, [](MacroRecord& r) { r.setStep(0, {1, 1, 77}); });
    ASSERT_TRUE(t.insertStep(0, 1, 2, 2)); // between: keeps step 0's pause, new one gets 30
    EXPECT_EQ(codes(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(t.record(0).step(0).delayMs, 77);
    EXPECT_EQ(t.record(0).step(1), (MacroStep{2, 2, 30}));
    ASSERT_TRUE(t.insertStep(0, 99, 4, 1)); // beyond the end: appended
    EXPECT_EQ(codes(), (std::vector<int>{1, 2, 3, 4}));

    t.deleteStep(0, 1);
    EXPECT_EQ(codes(), (std::vector<int>{1, 3, 4}));
    t.deleteStep(0, 2); // the last step: only the count drops
    EXPECT_EQ(codes(), (std::vector<int>{1, 3}));

    t.modify(0, [](MacroRecord& r) { r.setStepCount(254); });
    EXPECT_FALSE(t.insertStep(0, 0, 9, 1));
    EXPECT_EQ(t.record(0).stepCount(), 254);
    t.modify(0, [](MacroRecord& r) { r.setStepCount(255); }); // as a damaged file may hold it
    EXPECT_FALSE(t.insertStep(0, 0, 9, 1));
    t.deleteStep(0, 0);
    EXPECT_EQ(t.record(0).stepCount(), 254);
}

// A name is compared as the record stores it: cut to 19 units, never inside a surrogate pair.
TEST(MacroTable, ANameLongerThanTheFieldIsAddedOnce) {
    const std::u16string longName = u"0123456789012345678 and more";
    const std::u16string pairAtCut = std::u16string(18, u'a') + u"\U0001F3AEb";
    MacroTable t;
    for (int round = 0; round < 2; ++round) {
        t.addMacro(longName);
        t.addMacro(pairAtCut);
    }
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.selected(), 1);
    EXPECT_EQ(t.record(0).name(), u"0123456789012345678");
    EXPECT_EQ(t.record(1).name(), std::u16string(18, u'a'));
    EXPECT_EQ(t.findMacroByName(longName), 0);
    EXPECT_EQ(t.findMacroByName(u"0123456789012345678"), 0);
    t.addMacro(longName);
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.selected(), 0);
}

TEST(MacroTable, DeletingAStepOutsideTheMacroChangesNothing) {
    MacroTable t;
    t.addMacro(u"m");
    for (std::uint8_t code = 1; code <= 3; ++code) {
        ASSERT_TRUE(t.insertStep(0, 99, code, 1));
    }
    const auto before = t.record(0).bytes;
    for (const int c : {3, 4, 254, 255, 1000, -1}) {
        t.deleteStep(0, c);
        EXPECT_EQ(t.record(0).bytes, before) << c;
    }
    t.addMacro(u"empty");
    const auto empty = t.record(1).bytes;
    t.deleteStep(1, 0);
    EXPECT_EQ(t.record(1).bytes, empty);
}

TEST(MacroTable, ClearKeepsTheName) {
    MacroTable t;
    fill(t, 3);
    t.modify(1, [](MacroRecord& r) { r.bytes.fill(7); });
    t.clearMacro(1, u"again");
    const auto r = t.record(1);
    EXPECT_EQ(r.name(), u"again");
    EXPECT_EQ(r.repeatCount(), 1);
    EXPECT_EQ(r.stepCount(), 0);
    EXPECT_EQ(r.bytes[600], 0);
    EXPECT_EQ(t.selected(), 1);
}

// Whether the macros need saving is the table's answer: what changes a record's bytes or the
// count is a change, what changes only the selection or nothing at all is none.
TEST(MacroTable, CountsTheChangesSinceItWasSaved) {
    const struct {
        const char* name;
        std::function<void(MacroTable&)> op;
        bool changes;
    } cases[] = {
        {"add", [](MacroTable& t) { t.addMacro(u"new"); }, true},
        {"add an existing name", [](MacroTable& t) { t.addMacro(u"M1"); }, false},
        {"select", [](MacroTable& t) { t.setSelected(0); }, false},
        {"modify", [](MacroTable& t) { t.modify(1, [](MacroRecord& r) { r.setRepeatMode(2); }); },
         true},
        {"modify to the same bytes",
         [](MacroTable& t) { t.modify(1, [](MacroRecord& r) { r.setRepeatCount(1); }); }, false},
        {"the same record", [](MacroTable& t) { t.setRecord(2, t.record(2)); }, false},
        {"the same count", [](MacroTable& t) { t.setCount(3); }, false},
        {"another count", [](MacroTable& t) { t.setCount(2); }, true},
        {"insert a step", [](MacroTable& t) { t.insertStep(0, 0, 0x41, 1); }, true},
        {"delete a step", [](MacroTable& t) { t.deleteStep(0, 0); }, true},
        {"delete no step", [](MacroTable& t) { t.deleteStep(0, 5); }, false},
        {"delete a macro", [](MacroTable& t) { t.deleteMacro(1); }, true},
        {"delete no macro", [](MacroTable& t) { t.deleteMacro(7); }, false},
        {"clear", [](MacroTable& t) { t.clearMacro(0, u"M0"); }, true},
        {"reset", [](MacroTable& t) { t.reset(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MacroTable t;
        fill(t, 3);
        EXPECT_TRUE(t.unsaved());
        t.markSaved();
        EXPECT_FALSE(t.unsaved());
        const auto before = t.revision();
        c.op(t);
        EXPECT_EQ(t.unsaved(), c.changes);
        EXPECT_EQ(t.revision() != before, c.changes);
        t.markSaved();
        EXPECT_FALSE(t.unsaved());
    }
}

// A slot put back as it was (a recording cut short) leaves nothing to save when nothing else
// changed since; the revision it returns to is never given to another state.
TEST(MacroTable, RestoringASlotReturnsToItsRevision) {
    MacroTable t;
    fill(t, 3);
    t.markSaved();
    const auto saved = t.revision();
    const MacroRecord before = t.record(1);

    t.clearMacro(1, u"M1");
    t.insertStep(1, 0, 0x42, 1);
    const auto recorded = t.revision();
    t.restore(1, before, saved);
    EXPECT_FALSE(t.unsaved());
    EXPECT_EQ(t.revision(), saved);
    EXPECT_EQ(t.record(1).bytes, before.bytes);
    t.insertStep(1, 0, 0x43, 1);
    EXPECT_GT(t.revision(), recorded); // a new number, not one the recording had
    EXPECT_TRUE(t.unsaved());

    // Another slot or the count changed meanwhile: that change is still to be saved.
    const struct {
        const char* name;
        std::function<void(MacroTable&)> other;
    } others[] = {
        {"another slot", [](MacroTable& m) { m.insertStep(2, 0, 0x44, 1); }},
        {"the count", [](MacroTable& m) { m.addMacro(u"new"); }},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.name);
        MacroTable m;
        fill(m, 3);
        m.markSaved();
        const auto at = m.revision();
        const MacroRecord r = m.record(1);
        m.clearMacro(1, u"M1");
        o.other(m);
        m.restore(1, r, at);
        EXPECT_TRUE(m.unsaved());
        EXPECT_EQ(m.record(1).bytes, r.bytes);
    }

    // Saved while the slot was changed: the file holds the change, so the restored slot is
    // to be saved.
    MacroTable m;
    fill(m, 2);
    const auto at = m.revision();
    const MacroRecord r = m.record(0);
    m.clearMacro(0, u"M0");
    m.markSaved();
    m.restore(0, r, at);
    EXPECT_TRUE(m.unsaved());
}

TEST(IndexRule, ClampsIntoTheTable) {
    EXPECT_EQ(indexIn(-1, 4), 0u);
    EXPECT_EQ(indexIn(7, 4), 3u);
    EXPECT_EQ(indexIn(2, 4), 2u);
    SettingsState s;
    s.dpiApplied[3] = 4;
    s.profile.dpiLevel = 7;
    EXPECT_EQ(s.appliedStopAtLevel(), 4);
}

} // namespace
} // namespace rivelo
