/*
 * Checks the text form of a macro record and the table file that carries it. A record becomes a
 * run of three-digit decimal fields, one per byte, and is read back; whole tables then go through
 * saveMacros and loadMacros, or through readMacroFile where the result is checked without a UI
 * host. kWorkedValue is the shared reference: it is first compared with a record built through the
 * setters, then reused as the valid record in files put together by hand. Those files get a wrong
 * macroNum or a shortened record, and the tests check what is still loaded.
 */
#include "settings/macro_file.h"
#include "settings/macro_table.h"
#include "settings/profile_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace rivelo {
namespace {

using test::readFile;
using test::RecordingUiHost;
using test::TempDir;
using test::writeFile;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

MacroRecord workedExample() {
    MacroRecord r;
    r.setName(u"A");
    r.resetHeader();
    r.setStepCount(2);
    r.setStep(0, {0x41, 1, 30});
    r.setStep(1, {0x41, 2, 150});
    return r;
}

// Three digits stand for one byte. 065 000 is u"A" with the low byte first, and 38 zero fields
// follow up to byte 39. Bytes 40 to 43 are 0, 1, 0, 2, the last from setStepCount(2). Steps take
// four bytes each from byte 44: 065 001 030 000 is 0x41, 1, then 30 as low and high byte. With 253
// zero steps there are 255 in all, so the record has 44 + 255 * 4 = 1064 bytes.
const std::string kWorkedValue = "065000" + repeat("000", 38) + "000001000002" + "065001030000" +
                                 "065002150000" + repeat("000000000000", 253);

TEST(MacroFile, WorkedExample) {
    EXPECT_EQ(encodeMacroValue(workedExample()), kWorkedValue);
    MacroRecord back;
    // Filled with a value the text does not hold, so a byte the decoder left alone would fail the
    // comparison.
    back.bytes.fill(0x55);
    decodeMacroValue(kWorkedValue, back);
    EXPECT_EQ(back.bytes, workedExample().bytes);

    // 300 is 0x012C: low byte 44, high byte 1. They are the last two bytes of step 0, bytes 46 and
    // 47 of the record, so their text starts at 3 * 46.
    MacroRecord r;
    r.setStep(0, {0, 0, 300});
    EXPECT_EQ(encodeMacroValue(r).substr(3 * 46, 6), "044001");
}

TEST(MacroFile, FieldsOutOfShape) {
    MacroRecord r;
    // 999 - 3 * 256 = 231. Byte 2 has no text at all and is 0.
    decodeMacroValue("999"
                     "7",
                     r); // 999 keeps its low 8 bits; a field cut short reads as its digits
    EXPECT_EQ(r.bytes[0], 231);
    EXPECT_EQ(r.bytes[1], 7);
    EXPECT_EQ(r.bytes[2], 0);
    std::string s;
    // The leading zeros keep fields the same width, which is what lets byte n be found at
    // character 3 * n.
    appendByteField(s, 5);
    appendByteField(s, 42);
    appendByteField(s, 255);
    EXPECT_EQ(s, "005042255");
}

TEST(MacroFile, SaveLoadRestoresEveryByte) {
    TempDir dir;
    const auto path = dir.file("Macro.dat");
    MacroTable t;
    t.addMacro(u"连发宏");
    t.addMacro(u"B");
    MacroRecord noisy;
    for (int i = 0; i < kRecordSize; ++i) {
        // The pattern also runs through the header and the steps, so a load that tidied up any of
        // them would be noticed.
        noisy.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    noisy.setName(u"连发宏"); // bytes after the terminator stay noisy
    t.setRecord(0, noisy);
    ASSERT_TRUE(saveMacros(t, path));
    const auto firstSave = readFile(path);

    MacroTable back;
    RecordingUiHost ui;
    EXPECT_EQ(loadMacros(back, path, ui).status, MacroLoad::Ok);
    EXPECT_EQ(back.count(), 2);
    EXPECT_EQ(back.selected(), 1);
    EXPECT_EQ(back.record(0).bytes, noisy.bytes);
    EXPECT_EQ(back.record(0).name(), u"连发宏");
    EXPECT_EQ(back.record(1).bytes, t.record(1).bytes);
    // Loading and saving again must not change the file by a single byte.
    ASSERT_TRUE(saveMacros(back, path));
    EXPECT_EQ(readFile(path), firstSave);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(MacroFile, SmallerFileLeavesStaleSlotsAndKeys) {
    TempDir dir;
    MacroTable five;
    for (const auto* n : {u"a", u"b", u"c", u"d", u"e"}) {
        five.addMacro(n);
    }
    ASSERT_TRUE(saveMacros(five, dir.file("five.dat")));
    MacroTable t;
    RecordingUiHost ui;
    loadMacros(t, dir.file("five.dat"), ui);
    // The last one goes first, so that index 3 still means "d" in the second call.
    t.deleteMacro(4);
    t.deleteMacro(3);
    ASSERT_TRUE(saveMacros(t, dir.file("five.dat")));
    // macroNum alone says how many records count; the keys present in the file may be more.
    EXPECT_EQ(ini::getString(dir.file("five.dat"), "Macros", "macroNum"), "3");
    EXPECT_FALSE(ini::getString(dir.file("five.dat"), "Macros", "4").empty()); // stale key stays

    loadMacros(t, dir.file("five.dat"), ui);
    EXPECT_EQ(t.count(), 3);
    // Slots past count() are not cleared, so callers must stop at count() and not look for an
    // empty record.
    EXPECT_EQ(t.record(3).name(), u"d"); // bytes of slot 3 kept from before the load... moved
}

TEST(MacroFile, MissingFileAndEmptyTable) {
    TempDir dir;
    MacroTable t;
    t.addMacro(u"x");
    RecordingUiHost ui;
    EXPECT_EQ(loadMacros(t, dir.file("none.dat"), ui).status, MacroLoad::FileMissing);
    EXPECT_EQ(ui.takeMessages(),
              std::vector<std::string>{"找不到配置文件\n" + dir.file("none.dat")});
    // The macro added before the failed load is gone too: a missing file leaves an empty table.
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.selected(), 0);

    ASSERT_TRUE(saveMacros(t, dir.file("empty.dat")));
    EXPECT_EQ(readFile(dir.file("empty.dat")), "[Macros]\r\nmacroNum=0\r\n");
}

TEST(MacroFile, CountOutsideTheTableNeverWritesPastIt) {
    TempDir dir;
    std::string file = "[Macros]\r\nmacroNum=99\r\n";
    // Keys 0 to 13 exceed the 12 slots as well, so neither the count nor the data may set the
    // limit.
    for (int i = 0; i < 14; ++i) {
        file += std::to_string(i) + "=" + kWorkedValue + "\r\n";
    }
    writeFile(dir.file("big.dat"), file);
    MacroTable t;
    RecordingUiHost ui;
    EXPECT_EQ(loadMacros(t, dir.file("big.dat"), ui).status, MacroLoad::CountOutOfRange);
    EXPECT_EQ(t.count(), 12);
    EXPECT_EQ(t.record(11).name(), u"A");

    // Below 0: the records the file holds, never an empty table.
    writeFile(dir.file("neg.dat"), "[Macros]\r\nmacroNum=-5\r\n0=" + kWorkedValue + "\r\n");
    EXPECT_EQ(loadMacros(t, dir.file("neg.dat"), ui).status, MacroLoad::CountOutOfRange);
    EXPECT_EQ(t.count(), 1);
}

// A record cut off in its steps, or missing below macroNum, is said with its number and the file
// is kept aside before the next save makes the loss permanent.
TEST(MacroFile, ARecordCutShortIsSaidAndTheFileKeptAside) {
    struct Case {
        std::string file;
        const char* numbers;
    };
    // 132 characters of header, 12 for step 1 and 5 of step 2 make 149: the cut falls inside a
    // field.
    const std::string cutInSteps = kWorkedValue.substr(0, 3 * 44 + 12 + 5); // step 2 cut off
    // Keys count from 0 but the notice counts from 1: a short key 1 is reported as 2, and
    // macroNum=3 with keys 0 and 1 only reports 3.
    const Case cases[] = {
        {"[Macros]\r\nmacroNum=2\r\n0=" + kWorkedValue + "\r\n1=" + cutInSteps + "\r\n", "2"},
        {"[Macros]\r\nmacroNum=3\r\n0=" + kWorkedValue + "\r\n1=" + kWorkedValue + "\r\n", "3"},
        {"[Macros]\r\nmacroNum=2\r\n0=" + cutInSteps + "\r\n", "1, 2"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir.file("Macro.dat");
        writeFile(path, c.file);
        MacroTable t;
        const auto loaded = readMacroFile(t, path);
        EXPECT_EQ(loaded.status, MacroLoad::CutShort) << c.numbers;
        EXPECT_TRUE(loaded.box.empty());
        // The spaces keep a number from matching as part of a longer one.
        EXPECT_NE(loaded.notice.full.find(std::string(" ") + c.numbers + " "), std::string::npos)
            << loaded.notice.full;
        EXPECT_NE(loaded.notice.full.find(path), std::string::npos) << loaded.notice.full;
        ASSERT_TRUE(saveMacros(t, path));
        std::size_t kept = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            // Only the start of the copy's name is fixed here, so the folder is searched. The copy
            // must hold the damaged text as it was, not the records rewritten.
            if (e.path().filename().string().starts_with("Macro.dat.unreadable-")) {
                EXPECT_EQ(readFile(e.path().string()), c.file);
                ++kept;
            }
        }
        EXPECT_EQ(kept, 1u) << c.numbers;
    }
    // Whole records load as before.
    TempDir dir;
    writeFile(dir.file("Macro.dat"), "[Macros]\r\nmacroNum=1\r\n0=" + kWorkedValue + "\r\n");
    MacroTable t;
    EXPECT_EQ(readMacroFile(t, dir.file("Macro.dat")).status, MacroLoad::Ok);
}

TEST(MacroFile, CommitRepeatCount) {
    struct Case {
        const char* field;
        std::uint16_t count;
        const char* shown;
    } cases[] = {{"0", 1, "1"},
                 {"", 1, "1"},
                 {"-4", 1, "1"},
                 {"300", 300, "300"},
                 {"65535", 65535, "65535"},
                 {"70000", 65535, "65535"}};
    // The count is held within 1 to 65535: -4 becomes 1 and 70000 becomes 65535. The record and
    // the text shown must both get the corrected number.
    for (const auto& c : cases) {
        MacroTable t;
        t.addMacro(u"m");
        std::string shown;
        EXPECT_EQ(commitRepeatCount(t, 0, c.field, shown), c.count) << c.field;
        EXPECT_EQ(shown, c.shown) << c.field;
        EXPECT_EQ(t.record(0).repeatCount(), c.count);
    }
}

} // namespace
} // namespace rivelo
