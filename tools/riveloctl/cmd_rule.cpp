// riveloctl rule: the rules that choose a profile for the focused window (rules.ini beside
// config.ini).
#include "settings/focus_rules.h"
#include "settings/profile_settings.h"
#include "tools/riveloctl/command.h"

#include <cstdio>
#include <optional>

namespace rivelo::ctl {
namespace {

int run(const std::vector<std::string>& args);

const Command kCommand{"rule",
                       "rule list\n"
                       "rule add --class NAME|--exe NAME|--title TEXT PROFILE\n"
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
        rules->rules.push_back({*match, args[2], *profile});
        return save(path, *rules);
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
