#include "settings/profile_file.h"

#include "ports/ui_host.h"
#include "settings/file_access.h"
#include "settings/macro_file.h"
#include "settings/macro_table.h"

#include <string>

namespace rivelo {
namespace {

constexpr std::size_t kShortLimit = 4 + 1; // buffer of 5: at most 4 characters
constexpr std::size_t kDpiLimit = 9 + 1;

std::string key(const char* prefix, int i) {
    return prefix + std::to_string(i);
}

void mergeFailure(ini::WriteResult& first, const ini::WriteResult& r) {
    if (first && !r) {
        first = r;
    }
}

} // namespace

std::string profileSection(int n, bool factory) {
    return (factory ? "CfgReset" : "Config") + std::to_string(n);
}

namespace {

std::string& factoryConfig() {
    static std::string path;
    return path;
}

} // namespace

void setFactoryConfigPath(std::string path) {
    factoryConfig() = std::move(path);
}

bool loadProfileSection(SettingsState& s, const ini::Document& doc, const std::string& section) {
    if (!doc.hasSection(section)) {
        return false;
    }
    auto num = [&](const std::string& k, std::size_t limit) {
        return ini::toNumber(doc.get(section, k, limit));
    };
    auto& p = s.profile;
    for (int i = 1; i <= kButtonCount; ++i) {
        p.buttonFunction[i - 1] = num(key("K", i), kShortLimit);
    }
    p.wheelStatus = num("WHEEL_STATUS", kShortLimit);
    p.macroMode2 = num("MACRO_MODE2", kShortLimit);
    p.dpiLevel = num("DPI_LEVEL", kShortLimit);
    for (int i = 1; i <= kDpiLevels; ++i) {
        const auto stop = static_cast<std::uint8_t>(num(key("DPI_SET", i), kDpiLimit) & 0xFF);
        s.setDpiStop(i - 1, stop);
        s.dpiApplied[i - 1] = stop;
        p.dpiSetEnabled[i - 1] = num(key("DPI_SET_EN", i), kDpiLimit) != 0 ? 1 : 0;
    }
    p.ledStatus = static_cast<std::uint8_t>(num("LED_STATUS", kShortLimit) & 0xFF);
    p.dpiSpeed = static_cast<std::uint8_t>(num("DPI_SPEED", kShortLimit) & 0xFF);
    ensureDpiLevelEnabled(p);
    return true;
}

namespace {

// The factory values of profile n (1..5): "CfgReset<n>" of the user's file, else of the shipped
// file, else (and always for profile 1) the built-in profile 1.
void loadFactoryProfile(SettingsState& s, const ini::Document& doc, int n) {
    const auto section = profileSection(n, true);
    if (n >= 2 && loadProfileSection(s, doc, section)) {
        return;
    }
    if (n >= 2 && !factoryConfig().empty() &&
        loadProfileSection(s, ini::Document::load(factoryConfig()), section)) {
        return;
    }
    s.applyFactoryProfile();
    for (int i = 0; i < kDpiLevels; ++i) {
        s.dpiApplied[i] = s.profile.dpiSet[i].load();
    }
}

bool isProfileNumber(int n) {
    return n >= 1 && n <= kProfileCount;
}

} // namespace

ProfileSource loadProfile(SettingsState& s, const std::string& path, int n, bool factory) {
    const auto doc = ini::Document::load(path);
    if (loadProfileSection(s, doc, profileSection(n, factory))) {
        return ProfileSource::Stored;
    }
    if (!isProfileNumber(n)) {
        return ProfileSource::Kept;
    }
    loadFactoryProfile(s, doc, n);
    return ProfileSource::Factory;
}

ProfileValues profileValues(const ProfileSettings& p) {
    ProfileValues out;
    out.reserve(kButtonCount + 3 + 2 * kDpiLevels + 2);
    for (int i = 1; i <= kButtonCount; ++i) {
        out.emplace_back(key("K", i), std::to_string(p.buttonFunction[i - 1].load()));
    }
    out.emplace_back("DPI_LEVEL", std::to_string(p.dpiLevel.load()));
    out.emplace_back("WHEEL_STATUS", std::to_string(p.wheelStatus.load()));
    out.emplace_back("MACRO_MODE2", std::to_string(p.macroMode2.load()));
    for (int i = 1; i <= kDpiLevels; ++i) {
        out.emplace_back(key("DPI_SET", i), std::to_string(p.dpiSet[i - 1].load()));
        out.emplace_back(key("DPI_SET_EN", i), p.dpiSetEnabled[i - 1].load() != 0 ? "1" : "0");
    }
    out.emplace_back("LED_STATUS", std::to_string(p.ledStatus.load()));
    out.emplace_back("DPI_SPEED", std::to_string(p.dpiSpeed.load()));
    return out;
}

void setProfile(ini::Batch& b, int n, const ProfileValues& values) {
    const auto section = profileSection(n);
    for (const auto& [k, v] : values) {
        b.set(section, k, v);
    }
}

void setCurrentProfile(ini::Batch& b, int n) {
    b.set("Init", "CurConfig", std::to_string(n));
}

ini::WriteResult saveProfile(const SettingsState& s, const std::string& path, int n) {
    ini::Batch b(path);
    setProfile(b, n, profileValues(s.profile));
    return b.commit();
}

ini::WriteResult saveDpiLevel(const SettingsState& s, const std::string& path, int n) {
    return ini::writeString(path, profileSection(n), "DPI_LEVEL",
                            std::to_string(s.profile.dpiLevel.load()));
}

int readCurrentProfile(const std::string& path) {
    return ini::toNumber(ini::getString(path, "Init", "CurConfig", kShortLimit));
}

ini::WriteResult writeCurrentProfile(const std::string& path, int n) {
    ini::Batch b(path);
    setCurrentProfile(b, n);
    return b.commit();
}

StartupProfile loadStartupProfile(SettingsState& s, const std::string& path) {
    StartupProfile out;
    const std::string name = fileNameOf(path);
    ReadResult read;
    const auto doc = ini::Document::load(path, &read);
    int n = 1;
    bool factory = false;
    const bool en = windowLanguage() == TextLanguage::English;
    if (!read.ok()) {
        const auto why = readFailureMessage(path, read);
        out.notice.full = why;
        if (read.status == ReadResult::Status::TooLarge) {
            keepBeforeOverwrite(path, why);
        } else if (read.status != ReadResult::Status::Missing) {
            neverOverwrite(path, why);
        }
        factory = true;
    } else {
        const auto stored = doc.find("Init", "CurConfig");
        const int named = ini::toNumber(doc.get("Init", "CurConfig", kShortLimit));
        if (!stored) {
            out.notice.full = en ? path + " has no profile in use (CurConfig)"
                                 : path + " 中没有当前配置（CurConfig）";
        } else if (!isProfileNumber(named)) {
            const std::string shown = stored->substr(0, 20);
            out.notice.full =
                en ? path + ": the profile in use (CurConfig=" + shown + ") is not 1 to 5"
                   : path + " 中的当前配置（CurConfig=" + shown + "）不是1到5";
        } else {
            n = named;
        }
        if (!doc.hasSection(profileSection(n))) {
            const std::string section = "[" + profileSection(n) + "]";
            out.notice.full +=
                (out.notice.full.empty() ? "" : (en ? "; " : "，")) +
                (en ? path + " has no profile " + std::to_string(n) + " (" + section + ")"
                    : path + " 中没有配置" + std::to_string(n) + "（" + section + "）");
            factory = true;
        }
    }
    if (factory) {
        loadFactoryProfile(s, doc, n);
    } else {
        loadProfileSection(s, doc, profileSection(n));
    }
    if (!out.notice.empty()) {
        const std::string loaded =
            en ? "profile " + std::to_string(n) +
                     (factory ? " loaded with its factory settings" : " loaded")
               : "已载入配置" + std::to_string(n) + (factory ? "的出厂设置" : "");
        out.notice.full += (en ? "; " : "，") + loaded;
        out.notice.brief = name + (en ? " unusable; " : " 不可用，") + loaded;
    }
    s.currentProfile = n;
    s.holdConfigWrites = !out.notice.empty();
    return out;
}

std::string profileFileProblem(const std::string& path, std::optional<int> n) {
    ReadResult read;
    const auto doc = ini::Document::load(path, &read);
    if (!read.ok()) {
        return readFailureMessage(path, read, TextLanguage::English);
    }
    if (!n) {
        const int named = ini::toNumber(doc.get("Init", "CurConfig", kShortLimit));
        if (!isProfileNumber(named)) {
            return path + ": CurConfig does not name a profile 1..5 (give --profile N)";
        }
        n = named;
    }
    if (!doc.hasSection(profileSection(*n))) {
        return path + ": there is no section [" + profileSection(*n) + "]";
    }
    return {};
}

ini::WriteResult factoryReset(SettingsState& s, MacroTable& macros, const FactoryResetPaths& paths,
                              UiHost& ui, SettingsSender& sender) {
    s.applyFactoryProfile();
    ini::WriteResult result = saveProfile(s, paths.configPath, 1);
    for (int n = kProfileCount; n >= 2; --n) {
        loadProfile(s, paths.configPath, n, true);
        mergeFailure(result, saveProfile(s, paths.configPath, n));
    }
    loadProfile(s, paths.configPath, s.currentProfile);
    loadMacros(macros, paths.defMacroPath, ui);
    ui.invalidate();
    mergeFailure(result, saveMacros(macros, paths.macroPath));
    sender.sendSettings();
    return result;
}

} // namespace rivelo
