// riveloctl rule: the rules that choose a profile for the focused window (rules.ini beside
// config.ini). `rule add --pick` takes the window the running program reports focused next.
#include "settings/focus_rules.h"
#include "settings/profile_settings.h"
#include "tools/riveloctl/bus_client.h"
#include "tools/riveloctl/command.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace rivelo::ctl {
namespace {

int run(const std::vector<std::string>& args);

const Command kCommand{"rule",
                       "rule list\n"
                       "rule add --class NAME|--exe NAME|--title TEXT PROFILE\n"
                       "rule add --pick PROFILE   (the next window focused within 10 s)\n"
                       "rule remove NUMBER\n"
                       "rule default PROFILE|keep",
                       &run};
const Registrar kRegistrar{kCommand};

std::optional<int> number(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// The rules as they are, or nothing (said on stderr) when the file cannot be used: a change is
// never written over rules that could not be read.
std::optional<FocusRules> current(const std::string& path) {
    const auto loaded = loadFocusRules(path);
    if (loaded.status == RulesLoad::Unreadable || loaded.status == RulesLoad::Broken) {
        std::fprintf(stderr, "riveloctl: %s\n", loaded.problem.c_str());
        return std::nullopt;
    }
    if (!loaded.problem.empty()) {
        std::fprintf(stderr, "riveloctl: %s\n", loaded.problem.c_str()); // too many rules
    }
    return loaded.rules;
}

int save(const std::string& path, const FocusRules& rules) {
    const auto written = saveFocusRules(path, rules);
    if (!written) {
        std::fprintf(stderr, "riveloctl: %s: %s\n", path.c_str(), written.error.c_str());
        return 1;
    }
    std::printf("%s", describeFocusRules(rules).c_str());
    return 0;
}

// Adds rule and writes the file; nothing is written when there is no room for it.
int add(const std::string& path, FocusRules rules, FocusRule rule) {
    if (const auto added = addFocusRule(rules, std::move(rule)); !added) {
        std::fprintf(stderr, "riveloctl: %s: %s\n", path.c_str(), added.error.c_str());
        return 1;
    }
    return save(path, rules);
}

// How long the picker waits for the user to focus the window.
constexpr int kPickSeconds = 10;

// The next window the running program sees focused gets a rule for the profile.
int pick(const std::string& path, int profile) {
    if (!current(path)) {
        return 1; // said; no use waiting for a window when the rules cannot be written
    }
    BusClient bus;
    std::optional<FocusedWindow> window;
    std::fprintf(stderr, "riveloctl: within %d s, focus a window of the program the rule is for\n",
                 kPickSeconds);
    const BusAnswer a = bus.pickWindow(kPickSeconds, window);
    if (!a.ok && a.errorName.ends_with(".Error.NothingFocused")) {
        window.reset();
    } else if (!a.ok) {
        std::fprintf(stderr, "riveloctl: %s%s\n", a.error.c_str(),
                     a.notRunning ? " (the picker needs the running program: start rivelo)" : "");
        return 1;
    }
    if (!window) {
        std::fprintf(stderr,
                     "riveloctl: no window was focused within %d s; nothing added (where the "
                     "desktop does not tell Rivelo the focused window, nothing is seen: see "
                     "rivelo(1))\n",
                     kPickSeconds);
        return 1;
    }
    const auto rule = ruleForWindow(*window, profile);
    if (!rule) {
        std::fprintf(stderr,
                     "riveloctl: the desktop gave no class, application ID or executable for "
                     "the window \"%s\"; add a rule with --title instead\n",
                     window->title.c_str());
        return 1;
    }
    std::printf("picked: %s \"%s\" (title \"%s\")\n", ruleMatchName(rule->match),
                rule->pattern.c_str(), window->title.c_str());
    // Read again: the file may have changed while the picker waited.
    auto rules = current(path);
    if (!rules) {
        return 1;
    }
    return add(path, std::move(*rules), *rule);
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) {
        return usageError(kCommand);
    }
    const auto& verb = args[0];
    const PathDecision d = programPaths(verb != "list");
    if (!d.ok()) {
        if (verb == "list") {
            std::fprintf(stderr, "riveloctl: %s\n", d.error.c_str());
        }
        return 1;
    }
    const auto path = rulesPathFor(d.paths.configPath);
    if (verb == "list" && args.size() == 1) {
        const auto rules = current(path);
        if (!rules) {
            return 1;
        }
        std::printf("%s", describeFocusRules(*rules).c_str());
        return 0;
    }
    if (verb == "add" && args.size() == 3 && args[1] == "--pick") {
        const auto profile = number(args[2], 1, kProfileCount);
        if (!profile) {
            return usageError(kCommand);
        }
        return pick(path, *profile);
    }
    if (verb == "add" && args.size() == 4 && args[1].starts_with("--")) {
        const auto match = parseRuleMatch(std::string_view(args[1]).substr(2));
        const auto profile = number(args[3], 1, kProfileCount);
        if (!match || !profile || args[2].empty()) {
            return usageError(kCommand);
        }
        auto rules = current(path);
        if (!rules) {
            return 1;
        }
        return add(path, std::move(*rules), {*match, args[2], *profile});
    }
    if (verb == "remove" && args.size() == 2) {
        auto rules = current(path);
        if (!rules) {
            return 1;
        }
        const auto n = number(args[1], 1, static_cast<int>(rules->rules.size()));
        if (!n) {
            std::fprintf(stderr, "riveloctl: no rule %s (there are %zu)\n", args[1].c_str(),
                         rules->rules.size());
            return 1;
        }
        rules->rules.erase(rules->rules.begin() + (*n - 1));
        return save(path, *rules);
    }
    if (verb == "default" && args.size() == 2) {
        const auto profile =
            args[1] == "keep" ? std::optional<int>(0) : number(args[1], 1, kProfileCount);
        if (!profile) {
            return usageError(kCommand);
        }
        auto rules = current(path);
        if (!rules) {
            return 1;
        }
        rules->defaultProfile = *profile;
        return save(path, *rules);
    }
    return usageError(kCommand);
}

} // namespace
} // namespace rivelo::ctl
