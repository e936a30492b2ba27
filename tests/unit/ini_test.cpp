/*
 * Checks how INI text is parsed, looked up, changed and stored, down to single bytes and line
 * ends. Some tests stay in memory and go through parse, set and serialize of a Document; others
 * use writeString or a Batch, which go through the file store set for the whole process, and read
 * the file back. Tests with GBK text must install the platform's text support first. Number
 * conversion, the UTF-8 and UTF-16 codec and two threads writing one file are covered as well.
 */
#include "base/text_codec.h"
#include "platform/fs/durable_file_store.h"
#include "platform/text/text_support.h"
#include "settings/ini_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

namespace rivelo {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Shared by the lookup test and the first write test, so a changed line affects both. The order
// counts: k1=99 has to follow K1, and the second config1 section has to follow the first.
const char* kSample = "; comment line\r\n"
                      "stray=before any section\r\n"
                      "[Config1]\r\n"
                      "  K1 = 12  \r\n"
                      "k1=99\r\n"
                      "Quoted=\"a b\"\r\n"
                      "Single='x'\r\n"
                      "Half=\"open\r\n"
                      "Inline=5 ; not a comment\r\n"
                      "Empty=\r\n"
                      "no equals sign\r\n"
                      "[ config1 ]\r\n"
                      "K2=dup section\r\n"
                      "[Other]\r\n"
                      "K1=7\r\n";

// The rules hold for a lookup through the lines and through the index read in one pass alike.
TEST(IniRead, LookupRules) {
    const auto d = ini::Document::parse(kSample);
    const auto index = d.index();
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"Config1", "K1", "12"},      // trimmed, first duplicate wins
        {"CONFIG1", "k1", "12"},      // case-insensitive names
        {"Config1", "Quoted", "a b"}, // matching quotes dropped
        {"Config1", "Single", "x"},
        {"Config1", "Half", "\"open"}, // unmatched quote kept
        {"Config1", "Inline", "5 ; not a comment"},
        {"Config1", "Empty", ""},
        {"Config1", "no equals sign", ""}, // not a key
        {"Config1", "K2", ""},             // only the first of duplicate sections is seen
        {"Other", "K1", "7"},
        {"Missing", "K1", ""},
        {"Config1", "stray", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d.get(c.section, c.key), c.want) << c.section << "/" << c.key;
        EXPECT_EQ(index.get(c.section, c.key), c.want) << "index: " << c.section << "/" << c.key;
    }
    // get returns an empty string both for a missing key and for an empty value; only find tells
    // them apart.
    EXPECT_FALSE(d.find("Config1", "no equals sign").has_value());
    EXPECT_TRUE(d.find("Config1", "Empty").has_value());
    EXPECT_FALSE(index.find("Config1", "no equals sign").has_value());
    EXPECT_TRUE(index.find("Config1", "Empty").has_value());
}

TEST(IniRead, ReadLimitCountsUtf16Units) {
    // The limit works like a buffer size with room for a terminator: 5 gives four characters, 1
    // gives none, and 0 means no limit. W with limit 3 gives two Chinese characters, which are six
    // bytes in UTF-8, so bytes are not what is counted.
    const auto d = ini::Document::parse("[S]\nN=12345\nW=宏定义ab\n");
    EXPECT_EQ(d.get("S", "N", 5), "1234"); // buffer of 5 holds 4 characters
    EXPECT_EQ(d.get("S", "N", 1), "");
    EXPECT_EQ(d.get("S", "N", 0), "12345");
    EXPECT_EQ(d.get("S", "W", 3), "宏定");
}

TEST(IniRead, Encodings) {
    platform::installTextSupport();
    const std::string gbkName = "\xBA\xEA\xB6\xA8\xD2\xE5"; // 宏定义 in GBK
    struct Case {
        std::string bytes;
        ini::Encoding enc;
    } cases[] = {
        {test::utf16le("[Main]\r\n0=1,2,3\r\n"), ini::Encoding::Utf16Le},
        {"\xEF\xBB\xBF[Main]\r\n0=1,2,3\r\n", ini::Encoding::Utf8Bom},
        {"[Main]\n0=1,2,3\n", ini::Encoding::Utf8},
        {"[Main]\r\n0=1,2,3\r\n", ini::Encoding::Utf8},
    };
    for (const auto& c : cases) {
        const auto d = ini::Document::parse(c.bytes);
        EXPECT_EQ(d.encoding(), c.enc);
        // Asks for "main" where the file has [Main], so names ignore case in each of these
        // encodings.
        EXPECT_EQ(d.get("main", "0"), "1,2,3");
    }
    // 0xBA cannot start a UTF-8 character, so the file is taken as legacy text, and the value
    // comes back converted to UTF-8.
    const auto gbk = ini::Document::parse("[Main]\r\nname=" + gbkName + "\r\n");
    EXPECT_EQ(gbk.encoding(), ini::Encoding::Ansi);
    EXPECT_EQ(gbk.get("Main", "name"), "宏定义");
}

TEST(IniWrite, ReplacesOnlyTheValueAndKeepsEveryOtherLine) {
    TempDir dir;
    const auto path = dir.file("config.ini");
    writeFile(path, kSample);
    ASSERT_TRUE(ini::writeString(path, "config1", "k1", "5"));
    std::string want = kSample;
    // The 11 characters are the whole padded line. It is written anew without its spaces but keeps
    // the file's spelling K1, though the call says k1; the duplicate k1=99 stays.
    want.replace(want.find("  K1 = 12  "), 11, "K1=5");
    EXPECT_EQ(readFile(path), want);

    // A new key goes to the end of the first matching section, so it lands before the duplicate [
    // config1 ], where a lookup would not see it. A new section goes to the end of the file.
    ASSERT_TRUE(ini::writeString(path, "Config1", "New", "1"));
    EXPECT_NE(readFile(path).find("no equals sign\r\nNew=1\r\n[ config1 ]"), std::string::npos);
    ASSERT_TRUE(ini::writeString(path, "Fresh", "A", "b"));
    EXPECT_NE(readFile(path).find("K1=7\r\n[Fresh]\r\nA=b\r\n"), std::string::npos);
}

TEST(IniWrite, NewFileIsPlainTextWithCrlf) {
    TempDir dir;
    const auto path = dir.file("new.ini");
    // Both keys are gathered and stored by one commit, and the section header is written once. A
    // file that did not exist gets CRLF and no byte order mark.
    ASSERT_TRUE(ini::Batch(path).set("Init", "CurConfig", "1").set("Init", "B", "2").commit());
    EXPECT_EQ(readFile(path), "[Init]\r\nCurConfig=1\r\nB=2\r\n");
}

TEST(IniWrite, KeepsTheFileEncoding) {
    platform::installTextSupport();
    TempDir dir;
    const auto u16 = dir.file("u16.ini");
    writeFile(u16, test::utf16le("[Config1]\r\nK1=1\r\n"));
    // Changing a value and adding a section must both come out in UTF-16; plain bytes in between
    // would ruin the file.
    ASSERT_TRUE(ini::writeString(u16, "Config1", "K1", "41"));
    ASSERT_TRUE(ini::writeString(u16, "Config2", "K1", "2"));
    EXPECT_EQ(readFile(u16), test::utf16le("[Config1]\r\nK1=41\r\n[Config2]\r\nK1=2\r\n"));

    const auto bom = dir.file("bom.ini");
    // The last line has no line end and the file uses LF: A=1 has to get its missing LF before B
    // is added, or the two would run together. The key before the first section and the byte order
    // mark stay.
    writeFile(bom, "\xEF\xBB\xBFK=stray\n[S]\nA=1");
    ASSERT_TRUE(ini::writeString(bom, "S", "B", "宏"));
    EXPECT_EQ(readFile(bom), "\xEF\xBB\xBFK=stray\n[S]\nA=1\nB=宏\n");

    const auto gbk = dir.file("gbk.ini");
    writeFile(gbk, "[S]\r\nname=\xBA\xEA\r\n");
    // The value is passed as UTF-8 and has to be stored as the two GBK bytes B6 A8.
    ASSERT_TRUE(ini::writeString(gbk, "S", "other", "定"));
    EXPECT_EQ(readFile(gbk), "[S]\r\nname=\xBA\xEA\r\nother=\xB6\xA8\r\n");
    EXPECT_FALSE(ini::writeString(gbk, "S", "other", "\xF0\x9F\x8E\xAE")); // no such GBK character
}

// A file's encoding is found from all of its bytes. A write whose bytes would make the file read
// in another encoding would change keys it never touched: it is refused and changes nothing.
TEST(IniWrite, NeverChangesHowTheOtherLinesRead) {
    platform::installTextSupport();
    struct Case {
        const char* name;
        std::string bytes;
        const char* key;
        const char* value;
        bool stored;
    } cases[] = {
        // \xFF is no GBK byte, so the file reads as Latin-1; without it, K1 would read as GBK.
        {"the byte that made the file Latin-1", "[S]\r\nK1=\xBA\xEA\r\nV=\xFF\r\n", "V", "3",
         false},
        // Without \xFF the file would be valid UTF-8 and K1 would read as "\u00E9".
        {"the byte that made the file legacy text", "[S]\r\nK1=\xC3\xA9\r\nV=\xFF\r\n", "V", "3",
         false},
        {"a byte that would make a UTF-8 file legacy text", "[S]\r\nK1=\xC3\xA9\r\n", "V", "\xFF",
         false},
        {"only ASCII around the byte", "[S]\r\nK1=1\r\nV=\xFF\r\n", "V", "3", true},
    };
    for (const auto& c : cases) {
        auto d = ini::Document::parse(c.bytes);
        // K1 as it reads before the change; every case has to end with the same value, stored or
        // not.
        const auto k1 = d.get("S", "K1");
        const auto result = d.set("S", c.key, c.value);
        EXPECT_EQ(static_cast<bool>(result), c.stored) << c.name;
        // Parses the written bytes afresh, because the encoding is found from the bytes, and only
        // a new parse shows how the next reader would see K1.
        const auto again = ini::Document::parse(d.serialize());
        EXPECT_EQ(again.get("S", "K1"), k1) << c.name;
        // In the one stored case the change also removes the odd byte, but K1 is plain ASCII and
        // reads as 1 either way.
        if (c.stored) {
            EXPECT_EQ(again.get("S", c.key), c.value) << c.name;
        } else {
            // A refused set must leave the document as it was, not half changed, and give a
            // reason.
            EXPECT_EQ(d.serialize(), c.bytes) << c.name;
            EXPECT_FALSE(result.error.empty()) << c.name;
        }
    }
    TempDir dir;
    const auto path = dir.file("mixed.ini");
    // The same refusal through a file: nothing may be written.
    writeFile(path, cases[0].bytes);
    EXPECT_FALSE(ini::writeString(path, "S", "V", "3"));
    EXPECT_EQ(readFile(path), cases[0].bytes);
}

// CR, LF and CRLF each end a line, also mixed in one file. A write changes the one value and
// keeps every other byte, every line end included.
TEST(IniLineEnds, CrLfAndCrlfEndLinesAlike) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<const char*, const char*>> reads; // key of [S], value
        const char* key;                                        // set to "9"
        // The whole text expected after the write. An added line takes the first line end of the
        // file: after "[S]\r" the new N=9 ends in CR, although A=1 ends in CRLF. A last line
        // without an end stays so when its value changes, but gets one when a line is added after
        // it.
        std::string written;
    } cases[] = {
        {"CR only", "[S]\rA=1\rB=2\r", {{"A", "1"}, {"B", "2"}}, "A", "[S]\rA=9\rB=2\r"},
        {"CR inside a CRLF file",
         "[S]\r\nA=1\rB=2",
         {{"A", "1"}, {"B", "2"}},
         "A",
         "[S]\r\nA=9\rB=2"},
        {"the line after a CR", "[S]\r\nA=1\rB=2", {{"B", "2"}}, "B", "[S]\r\nA=1\rB=9"},
        {"mixed",
         "; c\r[S]\nA=1\r\nB=2\rC=3\n\r\nD=4",
         {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}},
         "B",
         "; c\r[S]\nA=1\r\nB=9\rC=3\n\r\nD=4"},
        {"CR CR LF", "[S]\r\rA=1\r\r\n", {{"A", "1"}}, "A", "[S]\r\rA=9\r\r\n"},
        {"LF CR", "[S]\n\rA=1\n\r", {{"A", "1"}}, "A", "[S]\n\rA=9\n\r"},
        {"new key takes the first line end",
         "[S]\rA=1\r\n",
         {{"A", "1"}},
         "N",
         "[S]\rA=1\r\nN=9\r"},
        {"new key after a last line without end", "[S]\rA=1", {{"A", "1"}}, "N", "[S]\rA=1\rN=9\r"},
        {"UTF-16 CR only",
         test::utf16le("[S]\rA=1\rB=2\r"),
         {{"A", "1"}, {"B", "2"}},
         "B",
         test::utf16le("[S]\rA=1\rB=9\r")},
    };
    for (const auto& c : cases) {
        auto d = ini::Document::parse(c.bytes);
        // Before any change, parsing and serializing must give back the same bytes, blank lines
        // and mixed line ends included.
        EXPECT_EQ(d.serialize(), c.bytes) << c.name;
        for (const auto& [key, want] : c.reads) {
            EXPECT_EQ(d.get("S", key), want) << c.name << " " << key;
        }
        ASSERT_TRUE(d.set("S", c.key, "9")) << c.name;
        EXPECT_EQ(d.serialize(), c.written) << c.name;
    }
}

TEST(IniWrite, RefusesWhatWouldChangeTheFileStructure) {
    TempDir dir;
    const auto path = dir.file("c.ini");
    writeFile(path, "[S]\r\nA=1\r\n");
    // A value with a line break would add lines of its own, here a second section; "A=B" would
    // read back as key A; "[A" would look like a section header; an empty key could not be looked
    // up.
    const std::pair<const char*, const char*> bad[] = {
        {"A", "1\r\n[Init]\r\nCurConfig=9"}, {"A=B", "1"}, {"", "1"}, {"[A", "1"}};
    for (const auto& [key, value] : bad) {
        EXPECT_FALSE(ini::writeString(path, "S", key, value)) << key;
    }
    // The bracket inside the name would close the section header too early.
    EXPECT_FALSE(ini::writeString(path, "S]x", "A", "1"));
    EXPECT_EQ(readFile(path), "[S]\r\nA=1\r\n");
}

TEST(IniWrite, FailuresAreReportedAndTheOldFileStays) {
    TempDir dir;
    const auto path = dir.file("ro.ini");
    writeFile(path, "[S]\r\nA=1\r\n");
    // Replacing a file by rename needs rights on the folder only, so the file's own read-only mode
    // has to be respected expressly.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    const auto r = ini::writeString(path, "S", "A", "2");
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(readFile(path), "[S]\r\nA=1\r\n");

    // A missing parent folder is an error; it is not created.
    EXPECT_FALSE(ini::writeString(dir.file("no/such/folder/x.ini"), "S", "A", "1"));
    // No temporary files are left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++files;
    }
    // Only ro.ini may be there. As folders count too, this also shows that "no" was not created.
    EXPECT_EQ(files, 1);
}

// A program that set no file store writes nothing and is told so.
TEST(IniWrite, WithoutAFileStoreAWriteFailsAndSaysSo) {
    TempDir dir;
    const auto path = dir.file("c.ini");
    // The store is shared by the whole process, so taking it away affects every later write until
    // it is installed again.
    ini::setFileStore(nullptr);
    const auto r = ini::writeString(path, "S", "A", "1");
    // Put back before the checks, because the write at the end and the tests that run later need
    // it.
    platform::installFileStore();
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("no file store"), std::string::npos) << r.error;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(ini::writeString(path, "S", "A", "1"));
}

TEST(IniWrite, FollowsSymbolicLinksAndKeepsPermissions) {
    TempDir dir;
    const auto real = dir.file("real.ini");
    const auto link = dir.file("link.ini");
    writeFile(real, "[S]\r\nA=1\r\n");
    // Reading and writing for the owner alone: a replacement file made with wider default rights
    // would show in the last check.
    std::filesystem::permissions(real, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(ini::writeString(link, "S", "A", "2"));
    // The link has to stay a link, with the change made in the file it points to; a rename over
    // the link's own name would replace it with a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(real), "[S]\r\nA=2\r\n");
    EXPECT_EQ(std::filesystem::status(real).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Leading blanks are skipped, a sign is taken, and digits are read up to the first other
// character: "\t-7x" gives -7. Text without a number gives 0, and values too large stop at the
// limits of int. The lowest int is written as -2147483647 - 1, because 2147483648 does not fit an
// int.
TEST(IniNumber, ConversionRules) {
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"abc", 0},
        {"  42", 42},
        {"\t-7x", -7},
        {"+3", 3},
        {"12 34", 12},
        {"-", 0},
        {"0099", 99},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(ini::toNumber(text), want) << text;
    }
}

TEST(TextCodec, Utf8Utf16RoundTrip) {
    const std::string s = "A宏\xF0\x9F\x8E\xAE";
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(s)), s);
    // A and the Chinese character take one unit each, the last character a surrogate pair: 1 + 1 +
    // 2 = 4.
    EXPECT_EQ(utf8ToUtf16(s).size(), 4u);
    // C0 80 is an overlong form of the zero character, and ED A0 80 encodes a lone surrogate;
    // UTF-8 forbids both.
    EXPECT_FALSE(isValidUtf8("\xC0\x80"));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));
}

} // namespace
} // namespace rivelo

namespace rivelo {
namespace {

TEST(IniWrite, DamagedUtf16FileIsReadButNotRewritten) {
    test::TempDir dir;
    const auto path = dir.file("odd.ini");
    const auto damaged = test::readFile(RIVELO_FIXTURES "/odd_utf16.ini");
    // Works on a copy, so a write that does go through cannot change the fixture.
    test::writeFile(path, damaged);
    EXPECT_FALSE(ini::writeString(path, "Config1", "DPI_LEVEL", "3"));
    EXPECT_EQ(test::readFile(path), damaged);
}

} // namespace
} // namespace rivelo

namespace rivelo {
namespace {

// The UI thread and the action executor both rewrite config.ini: neither loses the other's keys.
TEST(IniWrite, ConcurrentWritersKeepEachOthersKeys) {
    test::TempDir dir;
    const auto path = dir.file("config.ini");
    // Each commit has to read the file, change one key and store it as one step. If the two
    // threads could interleave, one would put back an older text and undo the other's last value.
    auto writer = [&](const char* section) {
        for (int i = 0; i < 50; ++i) {
            // A failed ASSERT only leaves this lambda, so that thread stops early; the other one
            // and the test go on.
            ASSERT_TRUE(ini::Batch(path).set(section, "N", std::to_string(i)).commit());
        }
    };
    std::thread a(writer, "Config1");
    std::thread b(writer, "Config6");
    // Both threads use path by reference, so they have to end before the test reads the file and
    // its locals go away.
    a.join();
    b.join();
    const auto doc = ini::Document::load(path);
    // The loop runs from 0 to 49, so 49 is the last value each thread stored.
    EXPECT_EQ(doc.get("Config1", "N"), "49");
    EXPECT_EQ(doc.get("Config6", "N"), "49");
}

} // namespace
} // namespace rivelo
