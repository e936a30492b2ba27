// The rules that choose a profile for the focused window: matching, and their file.
#include "settings/focus_rules.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace rivelo {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// The order matters, since the first match wins. The closing 0 is the default profile and means
// none. Tests that need a change work on a copy.
const FocusRules kRules{{{RuleMatch::Class, "steam_app_730", 2},
                         {RuleMatch::Exe, "factorio", 3},
                         {RuleMatch::Title, "Civilization", 4},
                         {RuleMatch::Class, "firefox", 5}},
                        0};

TEST(FocusRulesTest, FirstMatchingRuleChoosesTheProfile) {
    struct Case {
        const char* what;
        FocusedWindow window;
        // No value means that no rule and no default applies, which is different from any profile
        // number.
        std::optional<int> profile;
    };
    // Class compares whole and in any case, executable whole and with case, title as a part in any
    // case. The window with both "firefox" and "factorio" gets 3, not 5: the executable rule
    // stands second in kRules and the class rule fourth, and the order of the window's own fields
    // plays no part.
    const Case cases[] = {
        {"class, any case", {"Steam_App_730", "hl2_linux", "Counter"}, 2},
        {"class whole only", {"steam_app_7300", "", ""}, std::nullopt},
        {"exe exactly", {"", "factorio", ""}, 3},
        {"exe case counts", {"", "Factorio", ""}, std::nullopt},
        {"exe is not a part", {"", "factorio2", ""}, std::nullopt},
        {"part of the title, any case", {"x", "y", "Sid Meier's CIVILIZATION VI"}, 4},
        {"first rule wins over a later one", {"firefox", "factorio", ""}, 3},
        {"nothing matches", {"xterm", "bash", "~"}, std::nullopt},
        {"a desktop that gives nothing", {"", "", ""}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(profileForWindow(kRules, c.window), c.profile) << c.what;
    }
}

TEST(FocusRulesTest, DefaultProfileWhenNoRuleMatches) {
    auto rules = kRules;
    rules.defaultProfile = 1;
    EXPECT_EQ(profileForWindow(rules, {"xterm", "bash", ""}), 1);
    // A default is only a fallback and must not displace a rule that matches.
    EXPECT_EQ(profileForWindow(rules, {"steam_app_730", "", ""}), 2);
}

// A picked window's rule: its class, else its executable (a wlroots compositor gives no
// process), never its title alone.
TEST(FocusRulesTest, PickedWindowGetsARuleOnItsClassElseItsExecutable) {
    struct Case {
        const char* what;
        FocusedWindow window;
        int profile;
        std::optional<FocusRule> rule;
    };
    // Profiles run from 1 to 5, so 0 and 6 give no rule even though the class is usable. A class
    // with a line break could not be kept on one line of the file, so the executable is taken as
    // if there were no class.
    const Case cases[] = {
        {"class",
         {"steam_app_730", "hl2_linux", "Counter"},
         2,
         {{RuleMatch::Class, "steam_app_730", 2}}},
        {"application ID, no process",
         {"org.gnome.Nautilus", "", "Home"},
         5,
         {{RuleMatch::Class, "org.gnome.Nautilus", 5}}},
        {"no class", {"", "factorio", "Factorio"}, 3, {{RuleMatch::Exe, "factorio", 3}}},
        {"a class that cannot be stored", {"a\nb", "game", ""}, 1, {{RuleMatch::Exe, "game", 1}}},
        {"only a title", {"", "", "Untitled"}, 1, std::nullopt},
        {"profile out of range", {"xterm", "", ""}, 6, std::nullopt},
        {"profile 0", {"xterm", "", ""}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ruleForWindow(c.window, c.profile), c.rule) << c.what;
    }
}

TEST(FocusRulesTest, SavedRulesReadBackTheSame) {
    TempDir dir;
    const auto path = rulesPathFor(dir.file("config.ini"));
    // The rules file lies in the same folder as the configuration file it is derived from.
    EXPECT_EQ(path, dir.file("rules.ini"));
    auto rules = kRules;
    rules.defaultProfile = 1;
    // Outer spaces and quotes are what an INI reader may strip, so the writer has to protect them.
    // The next rule does the same check for text outside ASCII.
    rules.rules.push_back({RuleMatch::Title, " spaced \"quoted\" ", 1});
    rules.rules.push_back({RuleMatch::Title, "游戏", 2});
    ASSERT_TRUE(saveFocusRules(path, rules));
    const auto loaded = loadFocusRules(path);
    EXPECT_EQ(loaded.status, RulesLoad::Ok) << loaded.problem;
    // Compares the order of the rules and the default too, not just the patterns.
    EXPECT_EQ(loaded.rules, rules);
    EXPECT_TRUE(loaded.notice.empty());
}

TEST(FocusRulesTest, MissingFileIsNoRulesAndNoMessage) {
    TempDir dir;
    const auto loaded = loadFocusRules(dir.file("rules.ini"));
    // Has its own status because having no file is normal and must not trouble the user, while a
    // file that exists but is empty counts as broken in the next test.
    EXPECT_EQ(loaded.status, RulesLoad::FileMissing);
    EXPECT_TRUE(loaded.rules.rules.empty());
    EXPECT_TRUE(loaded.problem.empty());
}

TEST(FocusRulesTest, BrokenFileGivesNoRulesAndSaysWhere) {
    struct Case {
        const char* text;
        const char* where;
    };
    // Each text breaks one thing, and where is the section and key the message must name. With
    // Count=2 and only [Rule1] present, the reader gets as far as [Rule2] and misses its Match.
    // Values must be whole numbers in range, so "3x" and 99999999999 are refused rather than cut
    // short.
    const Case cases[] = {
        {"", "[Rules] Count"},
        {"[Rules]\nCount=two\n", "[Rules] Count"},
        {"[Rules]\nCount=-1\n", "[Rules] Count"},
        {"[Rules]\nCount=99999999999\n", "[Rules] Count"},
        {"[Rules]\nCount=1\nDefault=6\n", "[Rules] Default"},
        {"[Rules]\nCount=2\n[Rule1]\nMatch=class\nPattern=a\nProfile=1\n", "[Rule2] Match"},
        {"[Rules]\nCount=1\n[Rule1]\nMatch=pid\nPattern=a\nProfile=1\n", "[Rule1] Match"},
        {"[Rules]\nCount=1\n[Rule1]\nMatch=exe\nPattern=\nProfile=1\n", "[Rule1] Pattern"},
        {"[Rules]\nCount=1\n[Rule1]\nMatch=exe\nPattern=a\nProfile=0\n", "[Rule1] Profile"},
        {"[Rules]\nCount=1\n[Rule1]\nMatch=exe\nPattern=a\nProfile=3x\n", "[Rule1] Profile"},
        {"\xff\xfe\x00\xd8garbage", "not UTF-8"},
        // Latin-1 would come back as something else at the next write.
        {"[Rules]\nCount=1\n[Rule1]\nMatch=title\nPattern=caf\xe9\nProfile=1\n", "not UTF-8"},
    };
    TempDir dir;
    const auto path = dir.file("rules.ini");
    for (const auto& c : cases) {
        writeFile(path, c.text);
        const auto loaded = loadFocusRules(path);
        EXPECT_EQ(loaded.status, RulesLoad::Broken) << c.text;
        // All or nothing: the valid [Rule1] in the Count=2 case is not kept either, so a damaged
        // file never applies half of its rules.
        EXPECT_TRUE(loaded.rules.rules.empty()) << c.text;
        EXPECT_NE(loaded.problem.find(c.where), std::string::npos) << loaded.problem;
        EXPECT_NE(loaded.problem.find(path), std::string::npos) << loaded.problem;
        EXPECT_FALSE(loaded.notice.brief.empty());
    }
}

TEST(FocusRulesTest, UnreadableFileGivesNoRulesAndTheReason) {
    TempDir dir;
    const auto pipe = dir.file("rules.ini");
    // Opening a pipe for reading waits until someone opens it for writing, so a loader that did
    // not look at the file type first would hang here. A pipe also fails for root, whom permission
    // bits would not stop.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto loaded = loadFocusRules(pipe); // a named pipe is never opened for a read
    EXPECT_EQ(loaded.status, RulesLoad::Unreadable);
    EXPECT_TRUE(loaded.rules.rules.empty());
    EXPECT_NE(loaded.problem.find("pipe"), std::string::npos) << loaded.problem;
}

TEST(FocusRulesTest, SaveRefusesWhatCannotBeReadBack) {
    TempDir dir;
    const auto path = dir.file("rules.ini");
    // Not a valid rules file, just a marker: a refused save has to make its checks before it
    // touches the file.
    writeFile(path, "kept");
    // These mirror what loading rejects: an empty pattern, a line break, bytes that are not UTF-8,
    // a rule's profile above 5 and a default above 5.
    const FocusRules bad[] = {
        {{{RuleMatch::Class, "", 1}}, 0},
        {{{RuleMatch::Class, "two\nlines", 1}}, 0},
        {{{RuleMatch::Title, "caf\xe9", 1}}, 0},
        {{{RuleMatch::Class, "a", 6}}, 0},
        {{}, 7},
    };
    for (const auto& rules : bad) {
        EXPECT_FALSE(saveFocusRules(path, rules));
    }
    EXPECT_EQ(readFile(path), "kept");
}

// More rules than the program uses: read whole (so that they can be removed), the first
// kMostRules used, said, and no rule added until there is room again.
TEST(FocusRulesTest, AFileOverTheLimitIsReadWholeAndTakesNoMoreRules) {
    TempDir dir;
    const auto path = dir.file("rules.ini");
    FocusRules many;
    for (int i = 1; i <= kMostRules + 5; ++i) {
        // i % 5 + 1 stays within the valid profiles: 1 gives 2, 4 gives 5, 5 gives 1.
        many.rules.push_back({RuleMatch::Title, "title " + std::to_string(i), i % 5 + 1});
    }
    // Saving has no upper limit, so a list that is too long can be shortened and stored step by
    // step.
    ASSERT_TRUE(saveFocusRules(path, many));
    const auto loaded = loadFocusRules(path);
    // The status is Ok although problem and notice are filled, so a caller must not take a message
    // as a sign of failure.
    ASSERT_EQ(loaded.status, RulesLoad::Ok);
    EXPECT_EQ(loaded.rules, many);
    // kMostRules is 1000 here, and with the 5 extra the message gives the full count found in the
    // file.
    EXPECT_NE(loaded.problem.find("1005 rules"), std::string::npos) << loaded.problem;
    EXPECT_FALSE(loaded.notice.brief.empty());
    EXPECT_EQ(usedFocusRules(loaded.rules).rules.size(), static_cast<std::size_t>(kMostRules));

    FocusRules rules = loaded.rules;
    EXPECT_FALSE(addFocusRule(rules, {RuleMatch::Class, "one more", 1}));
    // A refused add leaves the list exactly as it was.
    EXPECT_EQ(rules, many);
    // The boundary: at exactly 1000 there is still no room, while after pop_back 999 are left and
    // one more fits.
    rules.rules.resize(kMostRules);
    EXPECT_FALSE(addFocusRule(rules, {RuleMatch::Class, "one more", 1}));
    rules.rules.pop_back();
    EXPECT_TRUE(addFocusRule(rules, {RuleMatch::Class, "one more", 1}));
    ASSERT_TRUE(saveFocusRules(path, rules));
    const auto back = loadFocusRules(path);
    EXPECT_EQ(back.rules, rules);
    // A file with exactly kMostRules rules is within the limit and brings no warning.
    EXPECT_TRUE(back.problem.empty()) << back.problem;
}

TEST(FocusRulesTest, ListNamesEveryRuleAndTheDefault) {
    const auto text = describeFocusRules(kRules);
    // Numbers in the list start at 1, so the title rule, third in kRules, is shown as 3. The
    // default of 0 is put into words instead of being printed as a profile.
    EXPECT_NE(text.find("1  class  steam_app_730  -> profile 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("3  title  Civilization  -> profile 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("keep the current profile"), std::string::npos) << text;
}

} // namespace
} // namespace rivelo
