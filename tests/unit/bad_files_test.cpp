// Broken and hostile files: what is read, what is loaded, what is written and what is kept.
#include "action_support.h"
#include "services/dpi_level_saver.h"
#include "settings/file_access.h"
#include "settings/macro_file.h"
#include "settings/macro_table.h"
#include "settings/profile_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace rivelo {
namespace {

using test::readFile;
using test::RecordingUiHost;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

// K7=41 is the telltale value: the built-in factory profile gives button 7 the value 6, so that
// one button shows whether this section or the fallback was loaded.
const std::string kProfile3 =
    "[Config3]\r\nK1=1\r\nK2=2\r\nK3=3\r\nK4=5\r\nK5=4\r\nK6=13\r\nK7=41\r\n"
    "DPI_LEVEL=1\r\nDPI_SET1=1\r\nDPI_SET_EN1=1\r\nDPI_SET2=3\r\n"
    "DPI_SET_EN2=1\r\nDPI_SPEED=9\r\n";

// The fixed seed gives the same bytes on each run, so a failure on a file filled with them can be
// repeated. Masking with 0xFF keeps the low byte of each 32-bit draw.
std::string randomBytes(std::size_t n) {
    std::mt19937 gen(7);
    std::string s(n, '\0');
    for (auto& c : s) {
        c = static_cast<char>(gen() & 0xFF);
    }
    return s;
}

// The kinds of file a user's folder can hold in place of a settings file.
enum class Kind { Fifo, Folder, DevZeroLink, Huge };

// Must stay void, since ASSERT_EQ leaves the function with a bare return. That return ends make()
// and not the calling test, which goes on with the failure recorded.
void make(Kind kind, const std::string& path) {
    switch (kind) {
    case Kind::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Kind::Folder:
        fs::create_directory(path);
        break;
    case Kind::DevZeroLink:
        fs::create_symlink("/dev/zero", path);
        break;
    case Kind::Huge:
        // 10 * 1024 * 1024 is 10485760 bytes. The start-up test below compares the size of the
        // kept copy with the same product, so the two must change together.
        writeFile(path, randomBytes(10 * 1024 * 1024));
        break;
    }
}

// Sorted because directory_iterator gives no fixed order, and the tests index the result. A name
// that extends another sorts after it, so "config.ini" is names[0] and its kept copy
// "config.ini.unreadable-..." is names[1].
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Runs four kinds of unusable path through both ways of reading, whole and opened, and expects the
// same status from each. The fifo has no writer and /dev/zero has no end, so a plain
// open-and-read-to-end would hang on them.
TEST(FileRead, OnlyRegularFilesOfASaneSizeAreRead) {
    TempDir dir;
    const struct {
        Kind kind;
        ReadResult::Status status;
    } cases[] = {
        {Kind::Fifo, ReadResult::Status::Fifo},
        {Kind::Folder, ReadResult::Status::Folder},
        {Kind::DevZeroLink, ReadResult::Status::Device},
        {Kind::Huge, ReadResult::Status::TooLarge},
    };
    for (const auto& c : cases) {
        // The enum's number makes the name, f0 to f3, so the four entries can share one folder.
        const auto path = dir.file("f" + std::to_string(static_cast<int>(c.kind)));
        make(c.kind, path);
        // Through the installed store and through the fallback of tools that install none.
        for (const bool withStore : {true, false}) {
            SCOPED_TRACE(path + (withStore ? " store" : " plain"));
            // The installed store is shared by the whole program, so it is remembered here and put
            // back right after the two reads, before the results are checked. Otherwise later
            // rounds and tests would run without it.
            FileStore* store = ini::fileStore();
            if (!withStore) {
                ini::setFileStore(nullptr);
            }
            const ReadResult r = readWholeFile(path);
            const OpenResult opened = openForReading(path, kSettingsFileLimit);
            ini::setFileStore(store);
            EXPECT_EQ(r.status, c.status);
            // No bytes come back even for the 10 MiB file: a caller of readWholeFile gets the
            // status and not a cut-off text that could pass for the settings.
            EXPECT_TRUE(r.bytes.empty());
            EXPECT_EQ(opened.result.status, c.status);
            EXPECT_EQ(opened.file, nullptr);
            EXPECT_NE(readFailureMessage(path, r).find(path), std::string::npos);
        }
    }
    // An absent file has a status of its own, apart from the unreadable kinds, and an ordinary
    // file still comes back byte for byte with its \r\n kept.
    EXPECT_EQ(readWholeFile(dir.file("none")).status, ReadResult::Status::Missing);
    writeFile(dir.file("ok"), "[Init]\r\n");
    EXPECT_EQ(readWholeFile(dir.file("ok")).bytes, "[Init]\r\n");
}

// A file opened to read a part of it (an image's header) reads from any place in it, through the
// store as without one.
TEST(FileRead, AnOpenedFileReadsAnyPartOfIt) {
    TempDir dir;
    writeFile(dir.file("ok"), "0123456789");
    for (const bool withStore : {true, false}) {
        SCOPED_TRACE(withStore ? "store" : "plain");
        FileStore* store = ini::fileStore();
        if (!withStore) {
            ini::setFileStore(nullptr);
        }
        // The limit is inclusive: the file holds 10 bytes, so a limit of 10 opens it and a limit
        // of 9 reports TooLarge.
        const OpenResult opened = openForReading(dir.file("ok"), 10);
        const OpenResult tooLarge = openForReading(dir.file("ok"), 9);
        const OpenResult missing = openForReading(dir.file("none"), 10);
        // Put back before the ASSERT_TRUE below, which can leave the test early. The reads
        // therefore run with the store installed again, also for the file that was opened without
        // it.
        ini::setFileStore(store);
        EXPECT_EQ(tooLarge.result.status, ReadResult::Status::TooLarge);
        EXPECT_EQ(missing.result.status, ReadResult::Status::Missing);
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(opened.file->size(), 10u);
        const struct {
            std::uint64_t offset;
            std::size_t n;
            const char* bytes;
        } reads[] = {{0, 3, "012"}, {7, 3, "789"}, {8, 5, "89"}, {10, 4, ""}, {30, 4, ""}};
        // A read past the end is short and no error. Offset 8 with 5 bytes asked yields "89",
        // offsets 10 and 30 yield nothing, and each returns 0, so the caller must look at how much
        // was appended.
        for (const auto& r : reads) {
            std::string out = ">"; // what is read is appended
            EXPECT_EQ(opened.file->readAt(r.offset, r.n, out), 0);
            EXPECT_EQ(out, std::string(">") + r.bytes);
        }
    }
}

// Start-up never gives the mouse a profile the user did not make, and touches no file.
TEST(StartupProfile, UnusableValuesLoadProfileOneOrFactoryValues) {
    const struct {
        const char* name;
        // A std::string because the "nul" case starts with two zero bytes, which a plain C string
        // would end at. Its explicit length is 2 + 8 for "[Init]\r\n" + 13 for "CurConfig=3\r\n" =
        // 23.
        std::string file;
        // The number and the values fall back separately. CurConfig=2 without a [Config2] section
        // keeps profile 2 and takes factory values, while a number outside the range, such as 0, 6
        // or 999, becomes profile 1.
        int profile;
        int button7; // 41: the stored profile 3; 6: the built-in factory profile
        bool notice;
    } cases[] = {
        {"good", "[Init]\r\nCurConfig=3\r\n" + kProfile3, 3, 41, false},
        {"0", "[Init]\r\nCurConfig=0\r\n" + kProfile3, 1, 6, true},
        {"6", "[Init]\r\nCurConfig=6\r\n" + kProfile3, 1, 6, true},
        {"999", "[Init]\r\nCurConfig=999\r\n" + kProfile3, 1, 6, true},
        {"-2147483649", "[Init]\r\nCurConfig=-2147483649\r\n" + kProfile3, 1, 6, true},
        {"huge", "[Init]\r\nCurConfig=99999999999999999999\r\n" + kProfile3, 1, 6, true},
        {"missing", kProfile3, 1, 6, true},
        {"empty", "", 1, 6, true},
        {"nul", std::string("\0\0[Init]\r\nCurConfig=3\r\n", 23) + kProfile3, 1, 6, true},
        {"no section", "[Init]\r\nCurConfig=2\r\n", 2, 6, true},
        {"factory section", "[Init]\r\nCurConfig=4\r\n[CfgReset4]\r\nK7=42\r\nDPI_SET_EN1=1\r\n", 4,
         42, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir.file("config.ini");
        writeFile(path, c.file);
        SettingsState s;
        const auto loaded = loadStartupProfile(s, path);
        EXPECT_EQ(s.currentProfile, c.profile);
        // The array counts from 0, so index 6 is button 7, the K7 key of the file.
        EXPECT_EQ(s.profile.buttonFunction[6], c.button7);
        EXPECT_EQ(loaded.notice.empty(), !c.notice) << loaded.notice.full;
        // Writes are held in exactly the cases that give a notice, so that a fallback profile does
        // not replace the user's file unasked.
        EXPECT_EQ(s.holdConfigWrites.load(), c.notice);
        // Whatever the source, one of the first two DPI levels must be enabled; the mouse is not
        // left without a usable level.
        EXPECT_TRUE(s.profile.dpiSetEnabled[0] != 0 || s.profile.dpiSetEnabled[1] != 0);
        if (c.notice) {
            EXPECT_NE(loaded.notice.full.find(path), std::string::npos);
            EXPECT_NE(loaded.notice.brief.find("config.ini"), std::string::npos);
        }
        // The bytes are compared and not the parsed values, so a mere rewrite in a tidier form
        // would fail here too.
        EXPECT_EQ(readFile(path), c.file);
        // The separate check of the file must agree with the loader: it has something to say
        // exactly when start-up gave a notice.
        EXPECT_EQ(profileFileProblem(path, std::nullopt).empty(), !c.notice);
    }
}

// A file that cannot be read is said to be unreadable and never rewritten; one read only in
// part (too large) is kept aside before the first write over it.
TEST(StartupProfile, UnreadableFilesAreNeverRewrittenAndHugeOnesKeptAside) {
    for (const Kind kind : {Kind::Fifo, Kind::Folder, Kind::DevZeroLink, Kind::Huge}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TempDir dir;
        const auto path = dir.file("config.ini");
        make(kind, path);
        // The listing before the load is the reference for the refused write: no temporary file
        // and no kept copy may be left beside the path.
        const auto before = namesIn(dir.path());
        SettingsState s;
        const auto loaded = loadStartupProfile(s, path);
        EXPECT_EQ(s.currentProfile, 1);
        EXPECT_EQ(s.profile.buttonFunction[0], 1);
        EXPECT_NE(loaded.notice.full.find("无法读取文件 " + path), std::string::npos);
        EXPECT_FALSE(profileFileProblem(path, 1).empty());

        std::vector<FileNotice> notices;
        // The handler holds a reference to the local vector, so it is removed straight after the
        // save, before the vector goes out of scope at the end of the round.
        setFileNoticeHandler([&](const FileNotice& n) { notices.push_back(n); });
        const auto written = saveProfile(s, path, 1);
        setFileNoticeHandler({});
        // For a fifo, a folder and a device link the save has to fail and leave the folder as it
        // was. The large regular file is the one kind that is moved aside and replaced.
        if (kind != Kind::Huge) {
            EXPECT_FALSE(written);
            EXPECT_EQ(namesIn(dir.path()), before);
            EXPECT_TRUE(notices.empty());
        } else {
            ASSERT_TRUE(written) << written.error;
            const auto names = namesIn(dir.path());
            ASSERT_EQ(names.size(), 2u);
            EXPECT_EQ(names[1].rfind("config.ini.unreadable-", 0), 0u);
            // The full size shows that the whole original was kept, not just the part that was
            // read.
            EXPECT_EQ(fs::file_size(dir.path() / names[1]), 10u * 1024 * 1024);
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_NE(notices[0].full.find(names[1]), std::string::npos);
            // Said once: the next write is an ordinary one.
            ASSERT_TRUE(saveProfile(s, path, 2));
            EXPECT_EQ(namesIn(dir.path()).size(), 2u);
        }
        // The call takes only the path, so the marks live outside the SettingsState and would
        // outlast this round if they were not cleared.
        clearFileMarks(path);
    }
}

// Profiles chosen later fall back the same way: a missing section is never a blank profile.
TEST(StartupProfile, MissingSectionsLoadFactoryValues) {
    TempDir dir;
    const auto path = dir.file("config.ini");
    const auto shipped = dir.file("factory.ini");
    // [Config6] is the section the last-sent profile is read from. Both of its levels are off,
    // which sets up the final check, where level 1 has to be switched on.
    writeFile(path, "[Config6]\r\nK1=1\r\nDPI_SET_EN1=0\r\nDPI_SET_EN2=0\r\n");
    writeFile(shipped, "[CfgReset5]\r\nK1=1\r\nK2=31\r\nDPI_SET_EN3=1\r\n");
    setFactoryConfigPath(shipped);
    SettingsState s;
    // Profile 5 has no [Config5], so the values come from [CfgReset5] of the shipped file, where
    // K2 is 31. Profile 2 is in neither file and ends at the built-in values, with 6 on button 7.
    EXPECT_EQ(loadProfile(s, path, 5), ProfileSource::Factory);
    EXPECT_EQ(s.profile.buttonFunction[1], 31);
    EXPECT_EQ(loadProfile(s, path, 2), ProfileSource::Factory);
    EXPECT_EQ(s.profile.buttonFunction[6], 6);
    // The last-sent copy has no factory values: without it the live values stay.
    s.profile.buttonFunction[6] = 44;
    EXPECT_EQ(loadProfile(s, dir.file("none.ini"), kLastSentProfile), ProfileSource::Kept);
    EXPECT_EQ(s.profile.buttonFunction[6], 44);
    // A section with every level disabled gets level 1 enabled.
    EXPECT_EQ(loadProfile(s, path, kLastSentProfile), ProfileSource::Stored);
    EXPECT_EQ(s.profile.dpiSetEnabled[0], 1);
    // The shipped path is program-wide and points into this test's temporary folder, so it is
    // reset before the folder goes.
    setFactoryConfigPath({});
}

// Encodes a one-letter macro without steps through the real encoder, so the test's files follow
// the stored format without spelling it out. The cast to char16_t is enough for ASCII letters.
std::string macroValue(char letter) {
    MacroTable t;
    t.addMacro(std::u16string(1, static_cast<char16_t>(letter)));
    return encodeMacroValue(t.record(0));
}

TEST(MacroStore, AnUnusableCountNeverEmptiesTheTable) {
    // Record 3 is left out on purpose. A count of 3 loads records 0 to 2 and ignores record 4;
    // when the count is unusable, the highest record decides, and index 4 gives a table of 5.
    const std::string records = "0=" + macroValue('a') + "\r\n1=" + macroValue('b') +
                                "\r\n2=" + macroValue('c') + "\r\n4=" + macroValue('e') + "\r\n";
    const struct {
        // The entry with odd bytes is written as two literals because a hex escape takes in each
        // hex digit that follows: "\x28" and "5" in one literal would be read as \x285.
        const char* count;
        MacroLoad status;
        int macros;
    } cases[] = {
        {"macroNum=3\r\n", MacroLoad::Ok, 3},
        {"macroNum=\xC3\x28"
         "5\r\n",
         MacroLoad::CountUnreadable, 5},
        {"macroNum=x\r\n", MacroLoad::CountUnreadable, 5},
        {"", MacroLoad::CountUnreadable, 5},
        {"macroNum=999\r\n", MacroLoad::CountOutOfRange, 12},
        {"macroNum=-1\r\n", MacroLoad::CountOutOfRange, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        TempDir dir;
        const auto path = dir.file("Macro.dat");
        const std::string file = std::string("[Macros]\r\n") + c.count + records;
        writeFile(path, file);
        MacroTable t;
        RecordingUiHost ui;
        const auto loaded = loadMacros(t, path, ui);
        EXPECT_EQ(loaded.status, c.status);
        EXPECT_EQ(t.count(), c.macros);
        EXPECT_EQ(t.record(0).name(), u"a");
        EXPECT_EQ(t.record(2).name(), u"c");
        EXPECT_EQ(loaded.notice.empty(), c.status == MacroLoad::Ok);
        // A bad count is reported through the returned notice; the loader itself must not open a
        // message box.
        EXPECT_TRUE(ui.takeMessages().empty());
        if (c.status == MacroLoad::Ok) {
            continue;
        }
        EXPECT_EQ(t.record(4).name(), u"e");
        // A new macro goes after the records, and the file is kept before it is rewritten.
        if (t.count() < kMacroSlots) {
            // With 5 macros loaded the new one takes slot 5, so record 4 must still be there after
            // the save. A full table skips this step.
            t.addMacro(u"new");
        }
        ASSERT_TRUE(saveMacros(t, path));
        const auto names = namesIn(dir.path());
        ASSERT_EQ(names.size(), 2u);
        // names[1] is the copy set aside, and it must equal the damaged file byte for byte,
        // including the bad count.
        EXPECT_EQ(readFile(dir.file(names[1])), file);
        MacroTable back;
        EXPECT_EQ(loadMacros(back, path, ui).status, MacroLoad::Ok);
        EXPECT_EQ(back.record(0).name(), u"a");
        EXPECT_EQ(back.record(4).name(), u"e");
        clearFileMarks(path);
    }
}

TEST(MacroStore, FilesThatAreNoFilesLeaveNoMacrosAndAMessage) {
    for (const Kind kind : {Kind::Fifo, Kind::Folder, Kind::DevZeroLink, Kind::Huge}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TempDir dir;
        const auto path = dir.file("Macro.dat");
        make(kind, path);
        MacroTable t;
        // Gives the table something to lose: a count of 0 afterwards shows that the load emptied
        // it.
        t.addMacro(u"x");
        RecordingUiHost ui;
        EXPECT_EQ(loadMacros(t, path, ui).status, MacroLoad::Unreadable);
        EXPECT_EQ(t.count(), 0);
        const auto messages = ui.takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        // rfind with position 0 tests for a prefix, so the message has to start with this text and
        // may go on with a reason.
        EXPECT_EQ(messages[0].rfind("无法读取文件 " + path, 0), 0u);
        // Saving works over the large regular file, while a fifo, a folder or a device link must
        // not be replaced.
        EXPECT_EQ(saveMacros(t, path).ok, kind == Kind::Huge);
        clearFileMarks(path);
    }
}

// A chattering DPI button: the first level at once, then at most one write a second.
TEST(DpiLevelSaver, WritesAtMostOnceASecondAndFlushesTheLast) {
    // Stands in for the UI thread's timer: deferred calls are stored with their delay, and the
    // test runs them by hand when the manual clock says so.
    struct DelayedUi final : UiHost {
        void messageBox(const std::string&) override {}
        void invalidate() override {}
        void runOnUi(std::function<void()> fn) override { fn(); }
        void runOnUiAfter(std::chrono::milliseconds d, std::function<void()> fn) override {
            delays.push_back(d);
            later.push_back(std::move(fn));
        }
        std::vector<std::chrono::milliseconds> delays;
        std::vector<std::function<void()>> later;
    } ui;
    test::ManualClock clock;
    std::vector<std::pair<int, int>> writes;
    DpiLevelSaver saver(clock, ui, [&](int profile, int level) {
        writes.emplace_back(profile, level);
        // A default WriteResult counts as success, which the ASSERT_TRUE on flush() relies on.
        return ini::WriteResult{};
    });
    saver.levelChanged(2, 1);
    EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{{2, 1}}));
    // The burst lasts 100 * 5 = 500 ms and stays inside the second after the first write. Its last
    // level is 99 % 4 = 3, the one the deferred write must store.
    for (int i = 0; i < 100; ++i) {
        clock.advance(std::chrono::milliseconds(5));
        saver.levelChanged(2, i % 4);
    }
    EXPECT_EQ(writes.size(), 1u);
    ASSERT_EQ(ui.later.size(), 1u); // one deferred write for the whole burst
    // The first change of the burst comes 5 ms after the write, which leaves 1000 - 5 = 995 ms.
    // The 99 changes after it must not ask for another timer.
    EXPECT_EQ(ui.delays[0], std::chrono::milliseconds(995));
    clock.advance(std::chrono::seconds(1));
    ui.later[0]();
    EXPECT_EQ(writes.back(), (std::pair<int, int>{2, 3}));
    // No time has passed since the deferred write, so this change has to wait as well, and the
    // write count stays at 2 until flush().
    saver.levelChanged(3, 2);
    EXPECT_EQ(writes.size(), 2u);
    EXPECT_TRUE(saver.pending());
    ASSERT_TRUE(saver.flush());
    EXPECT_EQ(writes.back(), (std::pair<int, int>{3, 2}));
    // The timer asked for before flush() still fires, since it cannot be called back. It must find
    // nothing pending and write nothing.
    ui.later[1](); // nothing left for the deferred write
    EXPECT_EQ(writes.size(), 3u);
}

} // namespace
} // namespace rivelo
