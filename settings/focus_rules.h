#pragma once
// The rules that choose a profile for the focused window, and their file.
//
// A rule says "a window of this program focused: profile N". It matches on the window's class (or
// application ID), on the name of its executable, or on a part of its title; the first rule that
// matches wins. When none matches, the default profile is used, or the current one is kept.
//
// The rules live in rules.ini beside config.ini (never in config.ini itself):
//
//   [Rules]
//   Count=2
//   Default=0            ; 1..5, or 0: keep the current profile
//   [Rule1]
//   Match=class          ; class, exe or title
//   Pattern=steam_app_730
//   Profile=2
//
// A file that cannot be read or does not read as rules gives no rules and a message that says
// what is wrong where; it is never half used.
#include "ports/focus_source.h"
#include "settings/file_access.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivelo {

inline constexpr const char* kRulesFileName = "rules.ini";
// The most rules the program uses; more than anyone keeps by hand. A file with more is read whole
// (so that rules can be removed from it) but only its first kMostRules are used, and no rule is
// added to it.
inline constexpr int kMostRules = 1000;

enum class RuleMatch { Class, Exe, Title };

struct FocusRule {
    RuleMatch match = RuleMatch::Class;
    std::string pattern; // not empty
    int profile = 1;     // 1..5
    bool operator==(const FocusRule&) const = default;
};

struct FocusRules {
    std::vector<FocusRule> rules;
    int defaultProfile = 0; // 1..5, or 0: keep the current profile
    bool operator==(const FocusRules&) const = default;
};

// A class matches whole and without regard to ASCII case, an executable whole and exactly, a title
// when it holds the pattern, without regard to ASCII case.
bool ruleMatches(const FocusRule& rule, const FocusedWindow& window);
// The profile for the window: the first matching rule's, else the default; nothing when the
// current profile is to be kept.
std::optional<int> profileForWindow(const FocusRules& rules, const FocusedWindow& window);

// The rule a picked window gets: on its class (or application ID), else on its executable;
// nothing when the desktop gave neither, or only text that cannot be stored.
std::optional<FocusRule> ruleForWindow(const FocusedWindow& window, int profile);

// "class", "exe", "title"; parseRuleMatch takes them in any ASCII case.
const char* ruleMatchName(RuleMatch match);
std::optional<RuleMatch> parseRuleMatch(std::string_view name);

// rules.ini in the folder of config.ini.
std::string rulesPathFor(const std::string& configPath);

enum class RulesLoad {
    Ok,
    FileMissing, // no rules yet: no rules, nothing to say
    Unreadable,  // not a regular file, too large, no permission
    Broken,      // a value that is no rule (the problem names the section and key)
};

struct RulesLoadResult {
    RulesLoad status = RulesLoad::Ok;
    FocusRules rules; // empty unless Ok
    // English: the path and what is wrong; "" for Ok and FileMissing (and for Ok also: a file
    // with more than kMostRules rules).
    std::string problem;
    FileNotice notice; // the same for the window's status line
};

// rules.ini's bytes: UTF-8 (a BOM is allowed), read in one pass, so the cost grows with the
// number of rules, not its square.
RulesLoadResult parseFocusRules(std::string_view bytes, const std::string& path);
RulesLoadResult loadFocusRules(const std::string& path);
// The rules the program goes by: the first kMostRules.
FocusRules usedFocusRules(FocusRules rules);
// Appends rule; refused (nothing added) when there are kMostRules rules or more already.
WriteResult addFocusRule(FocusRules& rules, FocusRule rule);

// The whole file written anew in one atomic replacement, UTF-8 with CRLF line ends. Rules with an
// empty pattern, a pattern with a line break or bytes that are not UTF-8, or a profile outside
// 1..5 are refused before anything is written.
WriteResult saveFocusRules(const std::string& path, const FocusRules& rules);

// One line per rule as the command line lists them: "1  class  steam_app_730  -> profile 2", then
// the default.
std::string describeFocusRules(const FocusRules& rules);

} // namespace rivelo
