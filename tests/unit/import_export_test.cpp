/*
 * Exports profiles and macro tables to files, imports them again and compares the two sides, then
 * gives the importers files of the wrong kind. The profile tests fill the settings with setOdd, so
 * that a value lost on the way shows up, and flatten them with values to compare them at once. A
 * refused import has to tell NotOfKind from Missing and leave its target as it was. Each test
 * works in a temporary folder of its own.
 */
#include "settings/import_export.h"
#include "settings/macro_file.h"
#include "settings/macro_table.h"
#include "settings/profile_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace rivelo {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Settings that differ from the factory's in every value an export carries.
void setOdd(SettingsState& s) {
    // The factory profile comes first as a known base; the lines below then overwrite it.
    s.applyFactoryProfile();
    auto& p = s.profile;
    for (int b = 0; b < kButtonCount; ++b) {
        // A different code for each button, 41 for the first, 42 for the second, so that swapped
        // buttons are noticed. The config file test relies on the 41.
        p.buttonFunction[static_cast<std::size_t>(b)] = 41 + b;
    }
    p.dpiLevel = 2;
    p.wheelStatus = 1;
    p.loopMode = 1;
    for (int i = 0; i < kDpiLevels; ++i) {
        s.setDpiStop(i, static_cast<std::uint8_t>(4 - i));
        // Alternates 0 and 1, so neighbouring levels cannot be mixed up unseen.
        p.dpiSetEnabled[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 2);
    }
    p.ledStatus = 3;
    p.dpiSpeed = 10;
}

// Flattens the exported settings in a fixed order, with each DPI stop next to its enabled flag. A
// setting added to the export has to be added here and in setOdd, or the round trip does not cover
// it.
std::vector<int> values(const SettingsState& s) {
    std::vector<int> v;
    const auto& p = s.profile;
    for (const auto& b : p.buttonFunction) {
        v.push_back(b.load());
    }
    v.push_back(p.dpiLevel.load());
    v.push_back(p.wheelStatus.load());
    v.push_back(p.loopMode.load());
    for (int i = 0; i < kDpiLevels; ++i) {
        v.push_back(p.dpiSet[static_cast<std::size_t>(i)].load());
        v.push_back(p.dpiSetEnabled[static_cast<std::size_t>(i)].load());
    }
    v.push_back(p.ledStatus.load());
    v.push_back(p.dpiSpeed.load());
    return v;
}

TEST(ImportExport, ProfileRoundTrip) {
    TempDir dir;
    SettingsState out;
    setOdd(out);
    const auto path = dir.file("mine.ini");
    ASSERT_TRUE(exportProfileFile(out, path));
    SettingsState in;
    in.applyFactoryProfile();
    // Any number will do as long as the import leaves it alone: loading a profile must not switch
    // the current one.
    in.currentProfile = 3;
    EXPECT_EQ(importProfileFile(in, path, dir.file("config.ini")), ImportResult::Imported);
    EXPECT_EQ(values(in), values(out));
    for (std::size_t i = 0; i < kDpiLevels; ++i) {
        EXPECT_EQ(in.dpiApplied[i].load(), out.profile.dpiSet[i].load()) << i; // the stops loaded
    }
    EXPECT_EQ(in.currentProfile.load(), 3);
}

TEST(ImportExport, ProfileExportIntoAConfigFileKeepsItsProfiles) {
    TempDir dir;
    const auto path = dir.file("config.ini");
    // The export belongs in [Config7], so only that section may change; its K1 goes from 9 to 41,
    // the first button's code from setOdd.
    writeFile(path, "[Init]\r\nCurConfig=2\r\n[Config1]\r\nK1=1\r\n[Config7]\r\nK1=9\r\n");
    SettingsState s;
    setOdd(s);
    ASSERT_TRUE(exportProfileFile(s, path));
    const auto text = readFile(path);
    // Position 0 makes this a prefix check: everything up to the new K1 must match byte for byte,
    // while the other exported keys may follow.
    EXPECT_EQ(text.find("[Init]\r\nCurConfig=2\r\n[Config1]\r\nK1=1\r\n[Config7]\r\nK1=41\r\n"),
              0u);
}

TEST(ImportExport, AFileWithoutAProfileIsRefusedAndTheSettingsStay) {
    TempDir dir;
    const struct {
        const char* name;
        const char* bytes; // nullptr: no file
        ImportResult want;
    } cases[] = {
        {"config.ini without Config7", "[Init]\r\nCurConfig=1\r\n[Config1]\r\nK1=1\r\n",
         ImportResult::NotOfKind},
        {"a macro file", "[Macros]\r\nmacroNum=0\r\n", ImportResult::NotOfKind},
        {"an empty file", "", ImportResult::NotOfKind},
        {"no file", nullptr, ImportResult::Missing},
    };
    for (const auto& c : cases) {
        const auto path = dir.file("other.ini");
        // All cases share one file name, so the file of the case before has to go; otherwise "no
        // file" would find the empty one and give NotOfKind.
        std::filesystem::remove(path);
        if (c.bytes != nullptr) {
            writeFile(path, c.bytes);
        }
        SettingsState s;
        setOdd(s);
        const auto before = values(s);
        EXPECT_EQ(importProfileFile(s, path, dir.file("config.ini")), c.want) << c.name;
        EXPECT_EQ(values(s), before) << c.name;
        // values does not cover the applied stops, so they need a check of their own.
        EXPECT_EQ(s.dpiApplied[0].load(), kFactoryDpiStops[0]) << c.name;
    }
}

TEST(ImportExport, MacroTableRoundTrip) {
    TempDir dir;
    MacroTable out;
    out.addMacro(u"连发");
    out.addMacro(u"second");
    out.modify(1, [](MacroRecord& r) {
        r.setRepeatMode(1);
        // 300 does not fit in one byte, and the 65535 below is the largest 16-bit value, so a
        // field cut short on the way is noticed.
        r.setRepeatCount(300);
        r.setSteps({{0x41, 1, 120}, {0x41, 2, 30}, {0xF0, 1, 65535}});
    });
    const auto path = dir.file("mine.dat");
    ASSERT_TRUE(exportMacroFile(out, path));
    MacroTable in;
    // Six macros, a to f, are already in the target: the import has to replace them, not add to
    // them, which leaves 2 and not 8.
    for (int i = 0; i < 6; ++i) {
        in.addMacro(std::u16string(1, static_cast<char16_t>(u'a' + i)));
    }
    EXPECT_EQ(importMacroFile(in, path), ImportResult::Imported);
    EXPECT_EQ(in.count(), 2);
    // The selection has to fall inside the new, shorter table; here it is the last record.
    EXPECT_EQ(in.selected(), 1);
    for (int i = 0; i < 2; ++i) {
        // Compares the raw records, so names, repeat settings and steps are all covered.
        EXPECT_EQ(in.record(i).bytes, out.record(i).bytes) << i;
    }
}

TEST(ImportExport, AFileThatIsNoMacroFileIsRefusedAndTheTableStays) {
    TempDir dir;
    // The section decides, not the key alone: macroNum under [Other] is refused. A table of 0
    // macros is valid and does replace the old one.
    const struct {
        const char* name;
        const char* bytes;
        ImportResult want;
    } cases[] = {
        {"a profile file", "[Config7]\r\nK1=1\r\n", ImportResult::NotOfKind},
        {"another section's macroNum", "[Other]\r\nmacroNum=3\r\n", ImportResult::NotOfKind},
        {"binary bytes", "\x01\x02\x03", ImportResult::NotOfKind},
        {"no file", nullptr, ImportResult::Missing},
        {"an empty table is a macro file", "[Macros]\r\nmacroNum=0\r\n", ImportResult::Imported},
    };
    for (const auto& c : cases) {
        const auto path = dir.file("other.dat");
        std::filesystem::remove(path);
        if (c.bytes != nullptr) {
            writeFile(path, c.bytes);
        }
        MacroTable t;
        t.addMacro(u"keep");
        // Gives the kept record one step, so a refusal that clears the contents but keeps the name
        // is noticed.
        t.modify(0, [](MacroRecord& r) { r.setSteps({{0x42, 1, 7}}); });
        EXPECT_EQ(importMacroFile(t, path), c.want) << c.name;
        if (c.want == ImportResult::Imported) {
            EXPECT_EQ(t.count(), 0) << c.name;
        } else {
            EXPECT_EQ(t.count(), 1) << c.name;
            EXPECT_EQ(t.record(0).name(), u"keep") << c.name;
            EXPECT_EQ(t.record(0).steps(), 1) << c.name;
        }
    }
}

TEST(ImportExport, AFailedExportIsReported) {
    TempDir dir;
    SettingsState s;
    MacroTable t;
    // The parent folders do not exist and are not created for the export; the failure comes back
    // as false.
    EXPECT_FALSE(exportProfileFile(s, dir.file("no/such/folder/a.ini")));
    EXPECT_FALSE(exportMacroFile(t, dir.file("no/such/folder/a.dat")));
}

} // namespace
} // namespace rivelo
