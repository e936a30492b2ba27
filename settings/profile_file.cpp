#include "settings/profile_file.h"

#include "ports/ui_host.h"
#include "settings/file_access.h"
#include "settings/macro_file.h"
#include "settings/macro_table.h"
#include "settings/profile_keys.h"

#include <string>

namespace rivelo {
namespace {

constexpr std::size_t kCurConfigLimit = kShortReadLimit + 1; // a buffer of 5: 4 characters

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

namespace {

std::int32_t storedNumber(const ini::Document& doc, const std::string& section,
                          const ProfileKey& k) {
    return ini::toNumber(doc.get(section, k.name, k.readLimit + 1));
}

void setField(SettingsState& s, const ProfileKey& k, std::int32_t v) {
    auto& p = s.profile;
    const auto byte = static_cast<std::uint8_t>(v & 0xFF);
    switch (k.field) {
    case ProfileField::Button:
        p.buttonFunction[indexIn(k.index, kButtonCount)] = v;
        break;
    case ProfileField::DpiLevel:
        p.dpiLevel = v;
        break;
    case ProfileField::Wheel:
        p.wheelStatus = v;
        break;
    case ProfileField::LoopMode:
        p.loopMode = v;
        break;
    case ProfileField::DpiStop:
        s.setDpiStop(k.index, byte);
        s.dpiApplied[indexIn(k.index, kDpiLevels)] = byte;
        break;
    case ProfileField::DpiEnabled:
        p.dpiSetEnabled[indexIn(k.index, kDpiLevels)] = v != 0 ? 1 : 0;
        break;
    case ProfileField::Lighting:
        p.ledStatus = byte;
        break;
    case ProfileField::PointerSpeed:
        p.dpiSpeed = byte;
        break;
    }
}

std::int32_t fieldValue(const ProfileSettings& p, const ProfileKey& k) {
    switch (k.field) {
    case ProfileField::Button:
        return p.buttonFunction[indexIn(k.index, kButtonCount)];
    case ProfileField::DpiLevel:
        return p.dpiLevel;
    case ProfileField::Wheel:
        return p.wheelStatus;
    case ProfileField::LoopMode:
        return p.loopMode;
    case ProfileField::DpiStop:
        return p.dpiSet[indexIn(k.index, kDpiLevels)];
    case ProfileField::DpiEnabled:
        return p.dpiSetEnabled[indexIn(k.index, kDpiLevels)].load() != 0 ? 1 : 0;
    case ProfileField::Lighting:
        return p.ledStatus;
    case ProfileField::PointerSpeed:
        return p.dpiSpeed;
    }
    return 0;
}

bool isProfileNumber(int n) {
    return n >= 1 && n <= kProfileCount;
}

// Where the values of a profile come from, in the order its factory values are looked for.
enum class Origin { Stored, FileFactory, ShippedFactory };

// The factory values of profile n (1..5), key by key: "CfgReset<n>" of the file (the one read,
// config.ini for an imported profile), else of the shipped config.ini (read only when asked), else
// the built-in profile 1; a source whose value of the key is out of range gives way to the next.
// Profile 1 has the built-in values only.
class FactoryValues {
public:
    FactoryValues(const ini::Document& file, int n) : file_(file), n_(n) {}

    int profile() const { return n_; }
    // The source's document, when it has the profile's factory section.
    const ini::Document* source(Origin o) {
        if (n_ < 2 || !isProfileNumber(n_)) {
            return nullptr;
        }
        const ini::Document* doc = nullptr;
        if (o == Origin::FileFactory) {
            doc = &file_;
        } else if (o == Origin::ShippedFactory && !factoryConfig().empty()) {
            if (!shipped_) {
                shipped_ = ini::Document::load(factoryConfig());
            }
            doc = &*shipped_;
        }
        return doc != nullptr && doc->hasSection(profileSection(n_, true)) ? doc : nullptr;
    }
    // The key's factory value from the sources after `from`.
    std::int32_t value(const ProfileKey& k, Origin from) {
        for (const Origin o : {Origin::FileFactory, Origin::ShippedFactory}) {
            if (o <= from) {
                continue;
            }
            if (const ini::Document* doc = source(o)) {
                const std::int32_t v = storedNumber(*doc, profileSection(n_, true), k);
                if (k.range.holds(v)) {
                    return v;
                }
            }
        }
        return k.builtIn;
    }

private:
    const ini::Document& file_;
    int n_;
    std::optional<ini::Document> shipped_;
};

// A value out of its key's range and the factory value put in its place.
struct Replaced {
    const ProfileKey* key;
    std::optional<std::string> stored; // as the file has it; nothing when the key is missing
    std::int32_t used;
};

// Where a load took its values from, and what it replaced.
struct Loaded {
    std::string path;
    std::string section; // "" for the built-in values
    std::vector<Replaced> replaced;
};

// Reads an existing section into the live settings, with dpiApplied; a value out of its key's
// range gets the profile's factory value from the sources after `origin`.
std::vector<Replaced> loadSection(SettingsState& s, const ini::Document& doc,
                                  const std::string& section, FactoryValues& factory,
                                  Origin origin) {
    std::vector<Replaced> replaced;
    for (const ProfileKey& k : kProfileKeys) {
        std::int32_t v = storedNumber(doc, section, k);
        if (!k.range.holds(v)) {
            const std::int32_t used = factory.value(k, origin);
            replaced.push_back({&k, doc.find(section, k.name), used});
            v = used;
        }
        setField(s, k, v);
    }
    ensureDpiLevelEnabled(s.profile);
    return replaced;
}

// The profile's factory values into the live settings, from the first source that has its
// factory section, else the built-in profile 1, which keeps the live loop mode and pointer speed
// (as the factory reset does) where they are in range.
Loaded loadFactoryProfile(SettingsState& s, const std::string& path, FactoryValues& factory) {
    const auto section = profileSection(factory.profile(), true);
    for (const Origin o : {Origin::FileFactory, Origin::ShippedFactory}) {
        if (const ini::Document* doc = factory.source(o)) {
            return {o == Origin::FileFactory ? path : factoryConfig(), section,
                    loadSection(s, *doc, section, factory, o)};
        }
    }
    s.applyFactoryProfile();
    for (int i = 0; i < kDpiLevels; ++i) {
        s.dpiApplied[i] = s.profile.dpiSet[i].load();
    }
    if (!kOffOrOn.holds(s.profile.loopMode)) {
        s.profile.loopMode = kFactoryLoopMode;
    }
    if (!kPointerSpeedRange.holds(s.profile.dpiSpeed)) {
        s.profile.dpiSpeed = kFactoryPointerSpeed;
    }
    return {path, {}, {}};
}

// "profile 3" for a profile's own section, else the section's name.
std::string sectionName(const std::string& section, bool english) {
    for (int n = 1; n <= kProfileCount; ++n) {
        if (section == profileSection(n)) {
            return (english ? "profile " : "配置") + std::to_string(n);
        }
    }
    return "[" + section + "]";
}

// Which values of the section were out of range and what took their place: the file, the
// profile and the keys.
FileNotice replacedNotice(const Loaded& loaded, int factoryProfile, TextLanguage language) {
    FileNotice notice;
    if (loaded.replaced.empty()) {
        return notice;
    }
    const bool en = language == TextLanguage::English;
    const std::string between = en ? ", " : "、";
    constexpr std::size_t kBriefKeys = 3; // the status line names the first few
    std::string keys;
    std::string stored;
    std::string used;
    for (std::size_t i = 0; i < loaded.replaced.size(); ++i) {
        const Replaced& r = loaded.replaced[i];
        const std::string name(r.key->name);
        const std::string sep = i == 0 ? "" : between;
        if (i < kBriefKeys) {
            keys += sep + name;
        } else if (i == kBriefKeys) {
            keys += between + "…";
        }
        stored +=
            sep + name + (r.stored ? "=" + r.stored->substr(0, 20) : (en ? " missing" : "缺失"));
        used += sep + name + "=" + std::to_string(r.used);
    }
    const std::string what = sectionName(loaded.section, en);
    const bool ownProfile = what.front() != '[';
    const std::string owner = std::to_string(factoryProfile);
    if (en) {
        notice.brief = fileNameOf(loaded.path) + ", " + what + ": " + keys +
                       " out of range; factory value" + (loaded.replaced.size() > 1 ? "s" : "") +
                       " used";
        notice.full = loaded.path + ", " + what +
                      (ownProfile ? " ([" + loaded.section + "])" : "") +
                      ": out of range: " + stored + "; replaced by the factory values of profile " +
                      owner + ": " + used;
    } else {
        notice.brief =
            fileNameOf(loaded.path) + " " + what + "的 " + keys + " 超出范围，已改用出厂值";
        notice.full = loaded.path + " 中" +
                      (ownProfile ? what + "（[" + loaded.section + "]）" : " " + what + " ") +
                      "的值超出范围：" + stored + "；已改用配置" + owner + "的出厂值：" + used;
    }
    return notice;
}

// The profile whose factory values stand in for those of section n: profile n, and for the
// last-sent copy and an imported profile the profile in the window (profile 1 when none).
int factoryProfileFor(const SettingsState& s, int n) {
    if (isProfileNumber(n)) {
        return n;
    }
    const int current = s.currentProfile;
    return isProfileNumber(current) ? current : 1;
}

// Says what a load replaced and holds the writes of config.ini: to the caller when it asks for
// the notice, else through fileNotice.
void tellReplaced(SettingsState& s, const Loaded& loaded, int factoryProfile, FileNotice* replaced,
                  TextLanguage language) {
    if (loaded.replaced.empty()) {
        return;
    }
    // The profile in memory is not what the file holds: nothing writes it back unasked.
    s.holdConfigWrites = true;
    FileNotice notice = replacedNotice(loaded, factoryProfile, language);
    if (replaced != nullptr) {
        *replaced = std::move(notice);
    } else {
        fileNotice(notice);
    }
}

} // namespace

ProfileSource loadProfile(SettingsState& s, const std::string& path, int n, bool factory,
                          FileNotice* replaced, TextLanguage language) {
    const auto doc = ini::Document::load(path);
    const auto section = profileSection(n, factory);
    FactoryValues values(doc, factoryProfileFor(s, n));
    Loaded loaded;
    ProfileSource source = ProfileSource::Stored;
    if (doc.hasSection(section)) {
        loaded = {
            path, section,
            loadSection(s, doc, section, values, factory ? Origin::FileFactory : Origin::Stored)};
    } else if (!isProfileNumber(n)) {
        return ProfileSource::Kept;
    } else {
        loaded = loadFactoryProfile(s, path, values);
        source = ProfileSource::Factory;
    }
    tellReplaced(s, loaded, values.profile(), replaced, language);
    return source;
}

void loadImportedProfile(SettingsState& s, const std::string& path, const std::string& configPath) {
    const auto doc = ini::Document::load(path);
    const auto section = profileSection(kExportProfile);
    if (!doc.hasSection(section)) {
        return;
    }
    const auto config = ini::Document::load(configPath);
    FactoryValues values(config, factoryProfileFor(s, kExportProfile));
    const Loaded loaded{path, section, loadSection(s, doc, section, values, Origin::Stored)};
    tellReplaced(s, loaded, values.profile(), nullptr, windowLanguage());
}

ProfileValues profileValues(const ProfileSettings& p) {
    ProfileValues out;
    out.reserve(kProfileKeyCount);
    for (const ProfileKey& k : kProfileKeys) {
        out.emplace_back(std::string(k.name), std::to_string(fieldValue(p, k)));
    }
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
    return ini::toNumber(ini::getString(path, "Init", "CurConfig", kCurConfigLimit));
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
        const int named = ini::toNumber(doc.get("Init", "CurConfig", kCurConfigLimit));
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
    FactoryValues values(doc, n);
    const Loaded loaded =
        factory ? loadFactoryProfile(s, path, values)
                : Loaded{path, profileSection(n),
                         loadSection(s, doc, profileSection(n), values, Origin::Stored)};
    if (!out.notice.empty()) {
        const std::string what =
            en ? "profile " + std::to_string(n) +
                     (factory ? " loaded with its factory settings" : " loaded")
               : "已载入配置" + std::to_string(n) + (factory ? "的出厂设置" : "");
        out.notice.full += (en ? "; " : "，") + what;
        out.notice.brief = name + (en ? " unusable; " : " 不可用，") + what;
    }
    out.notice.add(replacedNotice(loaded, n, windowLanguage()));
    s.currentProfile = n;
    s.holdConfigWrites = !out.notice.empty();
    return out;
}

std::string profileSectionProblem(const std::string& path, std::optional<int> n) {
    ReadResult read;
    const auto doc = ini::Document::load(path, &read);
    if (!read.ok()) {
        return readFailureMessage(path, read, TextLanguage::English);
    }
    if (!n) {
        const int named = ini::toNumber(doc.get("Init", "CurConfig", kCurConfigLimit));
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

std::string profileFileProblem(const std::string& path, std::optional<int> n) {
    if (auto problem = profileSectionProblem(path, n); !problem.empty()) {
        return problem;
    }
    SettingsState scratch;
    FileNotice replaced;
    loadProfile(scratch, path, n ? *n : readCurrentProfile(path), false, &replaced,
                TextLanguage::English);
    return replaced.full;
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
    // Asked for by the user: its send writes config.ini, whatever the factory sections held.
    s.holdConfigWrites = false;
    sender.sendSettings();
    return result;
}

} // namespace rivelo
