/*
 * Reads, checks, applies and writes the rules that pick a profile for a focused window.
 * loadFocusRules reads the file whole and hands the bytes to parseFocusRules, which returns either
 * all the rules or a result with none and a message; usedFocusRules then cuts an overlong list,
 * and profileForWindow walks it in order until ruleMatches accepts one. In the other direction
 * ruleForWindow makes a rule from a window, addFocusRule appends it in memory, and saveFocusRules
 * checks the list and writes it out. Nothing is kept between calls, so the caller owns the list.
 */
#include "settings/focus_rules.h"

#include "base/text_codec.h"
#include "settings/ini_file.h"
#include "settings/profile_settings.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace rivelo {
namespace {

constexpr const char* kRulesSection = "Rules";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The bytes of characters beyond ASCII pass unchanged, so an accented letter matches only in its
// own case, whatever the locale.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

bool containsNoCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char x, char y) { return lowerAscii(x) == lowerAscii(y); }) != text.end();
}

// A whole decimal number in [low, high], nothing else.
std::optional<int> strictNumber(std::string_view text, int low, int high) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars accepts no leading blank or plus sign, ec reports overflow, and the ptr test
    // refuses trailing text. For 1..5, "2" and "02" give 2, while "+2", "2 ", "2x" and "6" give
    // nothing.
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

RulesLoadResult failed(RulesLoad status, const std::string& path, const std::string& english) {
    RulesLoadResult r;
    r.status = status;
    r.problem = path + ": " + english + "; no rules are used";
    // Short enough for the status line; the whole story goes to the log.
    r.notice.brief = windowLanguage() == TextLanguage::English
                         ? "The rules file " + fileNameOf(path) + " is wrong; no rule is used"
                         : "规则文件 " + fileNameOf(path) + " 有误，未用任何规则";
    r.notice.full = r.problem;
    return r;
}

// For section Rule2, key Profile and value 9 the problem reads: path: [Rule2] Profile is "9", not
// a profile 1..5; no rules are used.
RulesLoadResult broken(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& value, const char* expected) {
    const auto where = "[" + section + "] " + key;
    return failed(RulesLoad::Broken, path, where + " is \"" + value + "\", not " + expected);
}

bool storable(const std::string& text) {
    // A line break would end the Pattern line in the file and turn the rest into a line of its
    // own. NUL needs its own search, because the set given to find_first_of is a C string and ends
    // at its first NUL.
    return text.find_first_of("\r\n") == std::string::npos && text.find('\0') == std::string::npos;
}

} // namespace

bool ruleMatches(const FocusRule& rule, const FocusedWindow& window) {
    // Without this, an empty pattern would equal an empty window class and be found in every title
    // that has text.
    if (rule.pattern.empty()) {
        return false;
    }
    switch (rule.match) {
    case RuleMatch::Class:
        return equalsNoCase(window.windowClass, rule.pattern);
    case RuleMatch::Exe:
        return window.exe == rule.pattern;
    case RuleMatch::Title:
        return containsNoCase(window.title, rule.pattern);
    }
    return false;
}

std::optional<int> profileForWindow(const FocusRules& rules, const FocusedWindow& window) {
    for (const auto& rule : rules.rules) {
        if (ruleMatches(rule, window)) {
            return rule.profile;
        }
    }
    // 0, and any number out of range, means that the current profile stays.
    if (rules.defaultProfile >= 1 && rules.defaultProfile <= kProfileCount) {
        return rules.defaultProfile;
    }
    return std::nullopt;
}

std::optional<FocusRule> ruleForWindow(const FocusedWindow& window, int profile) {
    if (profile < 1 || profile > kProfileCount) {
        return std::nullopt;
    }
    if (!window.windowClass.empty() && storable(window.windowClass)) {
        return FocusRule{RuleMatch::Class, window.windowClass, profile};
    }
    if (!window.exe.empty() && storable(window.exe)) {
        return FocusRule{RuleMatch::Exe, window.exe, profile};
    }
    return std::nullopt;
}

const char* ruleMatchName(RuleMatch match) {
    switch (match) {
    case RuleMatch::Class:
        return "class";
    case RuleMatch::Exe:
        return "exe";
    case RuleMatch::Title:
        return "title";
    }
    return "class";
}

std::optional<RuleMatch> parseRuleMatch(std::string_view name) {
    // Compares with ruleMatchName, so reading and writing share one spelling. A new kind of match
    // must be added to this list as well as to the switches in ruleMatchName and ruleMatches.
    for (auto m : {RuleMatch::Class, RuleMatch::Exe, RuleMatch::Title}) {
        if (equalsNoCase(name, ruleMatchName(m))) {
            return m;
        }
    }
    return std::nullopt;
}

std::string rulesPathFor(const std::string& configPath) {
    const auto slash = configPath.rfind('/');
    if (slash == std::string::npos) {
        return kRulesFileName;
    }
    return configPath.substr(0, slash + 1) + kRulesFileName;
}

RulesLoadResult parseFocusRules(std::string_view bytes, const std::string& path) {
    // The file is the program's own and UTF-8; other bytes would be read as another encoding and
    // come back changed at the next write.
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        bytes.remove_prefix(kUtf8Bom.size());
    }
    if (!isValidUtf8(bytes)) {
        return failed(RulesLoad::Broken, path, "the file is not UTF-8 text");
    }
    // Read in one pass: a lookup per key through the lines would cost the square of the rules.
    const auto doc = ini::Document::parse(bytes).index();
    RulesLoadResult r;
    const auto countText = doc.get(kRulesSection, "Count");
    // Bounded only by int and not by kMostRules, so that a file with too many rules still loads.
    const auto count = strictNumber(countText, 0, std::numeric_limits<int>::max());
    if (!count) {
        return broken(path, kRulesSection, "Count", countText, "a number of rules");
    }
    // A missing Default counts as 0, but one that is there must be a valid number.
    const auto defaultText = doc.find(kRulesSection, "Default").value_or("0");
    const auto def = strictNumber(defaultText, 0, kProfileCount);
    if (!def) {
        return broken(path, kRulesSection, "Default", defaultText, "a profile 1..5 or 0");
    }
    r.rules.defaultProfile = *def;
    // Sections are numbered from 1, and those past Count are not looked at. Each failed check
    // returns a fresh result from broken, so the rules gathered in r so far are dropped with it.
    for (int i = 1; i <= *count; ++i) {
        const auto section = "Rule" + std::to_string(i);
        FocusRule rule;
        const auto matchText = doc.get(section, "Match");
        const auto match = parseRuleMatch(matchText);
        if (!match) {
            return broken(path, section, "Match", matchText, "class, exe or title");
        }
        rule.match = *match;
        rule.pattern = doc.get(section, "Pattern");
        if (rule.pattern.empty()) {
            return broken(path, section, "Pattern", rule.pattern, "a name or a part of a title");
        }
        const auto profileText = doc.get(section, "Profile");
        const auto profile = strictNumber(profileText, 1, kProfileCount);
        if (!profile) {
            return broken(path, section, "Profile", profileText, "a profile 1..5");
        }
        rule.profile = *profile;
        r.rules.rules.push_back(std::move(rule));
    }
    if (*count > kMostRules) {
        // Read whole, so that `riveloctl rule remove` can bring it back under the limit.
        r.problem = path + ": " + std::to_string(*count) + " rules, more than the " +
                    std::to_string(kMostRules) + " there may be; only the first " +
                    std::to_string(kMostRules) + " are used";
        r.notice.brief = windowLanguage() == TextLanguage::English
                             ? "The rules file " + fileNameOf(path) + " has too many rules"
                             : "规则文件 " + fileNameOf(path) + " 规则过多";
        // status stays Ok and r.rules keeps every rule, so a caller must look at problem or notice
        // too, not just at status.
        r.notice.full = r.problem;
    }
    return r;
}

// Works on its own copy. With 1002 rules it returns the first 1000 and the caller's list still has
// 1002; save that full list, since saving the cut one would remove the last two from the file.
FocusRules usedFocusRules(FocusRules rules) {
    if (rules.rules.size() > static_cast<std::size_t>(kMostRules)) {
        rules.rules.resize(static_cast<std::size_t>(kMostRules));
    }
    return rules;
}

WriteResult addFocusRule(FocusRules& rules, FocusRule rule) {
    // Not a test for equality, because a loaded list may already be over the limit: with 1002
    // rules, three must go before one can be added. The rule itself is checked only in
    // saveFocusRules.
    if (rules.rules.size() >= static_cast<std::size_t>(kMostRules)) {
        return WriteResult::failure("there are " + std::to_string(rules.rules.size()) +
                                    " rules already, the most there may be is " +
                                    std::to_string(kMostRules) + "; remove one first");
    }
    rules.rules.push_back(std::move(rule));
    return {};
}

RulesLoadResult loadFocusRules(const std::string& path) {
    const auto read = readWholeFile(path);
    if (read.status == ReadResult::Status::Missing) {
        // A missing file is normal, so problem and notice stay empty, unlike in every result from
        // failed.
        RulesLoadResult r;
        r.status = RulesLoad::FileMissing;
        return r;
    }
    if (!read.ok()) {
        // Always English, because it goes into problem; failed picks the window's language for the
        // brief text itself.
        return failed(RulesLoad::Unreadable, path, readFailureReason(read, TextLanguage::English));
    }
    return parseFocusRules(read.bytes, path);
}

// The text is built in full before storeFile is called, so a rule refused halfway leaves the file
// as it was. The number of rules is not limited here: a list of 1002 cut to 1001 can still be
// saved.
WriteResult saveFocusRules(const std::string& path, const FocusRules& rules) {
    if (rules.defaultProfile < 0 || rules.defaultProfile > kProfileCount) {
        return WriteResult::failure("the default profile must be 1..5 or 0");
    }
    // Written line by line: the file is the program's own, UTF-8 with CRLF line ends.
    std::string text;
    // Copies both parts at once, so views of temporary strings are fine as arguments.
    const auto line = [&text](std::string_view a, std::string_view b = {}) {
        text.append(a).append(b).append("\r\n");
    };
    line("[Rules]");
    line("Count=", std::to_string(rules.rules.size()));
    line("Default=", std::to_string(rules.defaultProfile));
    for (std::size_t i = 0; i < rules.rules.size(); ++i) {
        const auto& rule = rules.rules[i];
        if (rule.pattern.empty() || !storable(rule.pattern) || !isValidUtf8(rule.pattern)) {
            return WriteResult::failure("a rule needs a pattern of one line of UTF-8 text");
        }
        if (rule.profile < 1 || rule.profile > kProfileCount) {
            return WriteResult::failure("a rule's profile must be 1..5");
        }
        // Numbered by position, so the sections stay without gaps after a removal, as
        // parseFocusRules needs.
        line("[Rule" + std::to_string(i + 1) + "]");
        line("Match=", ruleMatchName(rule.match));
        // Quoted, so blanks at either end stay part of the pattern.
        line("Pattern=\"" + rule.pattern + "\"");
        line("Profile=", std::to_string(rule.profile));
    }
    return ini::storeFile(path, text);
}

// The number in front is the rule's place from 1, the same N that its [RuleN] section gets when
// this list is saved.
std::string describeFocusRules(const FocusRules& rules) {
    std::string text;
    for (std::size_t i = 0; i < rules.rules.size(); ++i) {
        const auto& rule = rules.rules[i];
        text += std::to_string(i + 1) + "  " + ruleMatchName(rule.match) + "  " + rule.pattern +
                "  -> profile " + std::to_string(rule.profile) + "\n";
    }
    text += rules.defaultProfile == 0
                ? std::string("otherwise: keep the current profile\n")
                : "otherwise: profile " + std::to_string(rules.defaultProfile) + "\n";
    return text;
}

} // namespace rivelo
