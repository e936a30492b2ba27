#include "skin/skin_set.h"

#include "settings/private_profile.h"
#include "settings/profile_file.h"
#include "skin/layout_record.h"

namespace rivelo {

SkinArea areaFromRecord(const IniRecord& r) {
    SkinArea a;
    a.x = ini::toNumber(r[1]);
    a.y = ini::toNumber(r[2]);
    a.width = ini::toNumber(r[3]);
    a.height = ini::toNumber(r[4]);
    a.text = r[5];
    return a;
}

SkinRect rectFromRecord(const IniRecord& r) {
    return SkinRect{ini::toNumber(r[1]), ini::toNumber(r[2]), ini::toNumber(r[3]),
                    ini::toNumber(r[4])};
}

namespace {

std::string join(const std::string& folder, std::string_view name) {
    return folder + "/" + std::string(name);
}

template <std::size_t N>
bool readAreas(std::array<SkinArea, N>& table, const std::string& path, UiHost& ui) {
    for (std::size_t i = 0; i < N; ++i) {
        const auto r = readIniRecord(path, kAreaSection, static_cast<int>(i), ui);
        if (!r) {
            return false;
        }
        table[i] = areaFromRecord(*r);
    }
    return true;
}

bool readRect(SkinRect& rect, const std::string& path, std::string_view section, int key,
              UiHost& ui) {
    const auto r = readIniRecord(path, section, key, ui);
    if (!r) {
        return false;
    }
    rect = rectFromRecord(*r);
    return true;
}

} // namespace

bool loadSkinLayout(SkinSet& skin, const std::string& skinsFolder, UiHost& ui) {
    const auto mainPath = join(skinsFolder, skin_file::kMainLayout);
    if (!readAreas(skin.mainAreas, mainPath, ui)) {
        return false;
    }
    // Entry 0 is no function and keeps its empty name whatever the file holds.
    skin.functionNames[0].clear();
    for (int code = 1; code < kFunctionNameCount; ++code) {
        const auto r = readIniRecord(mainPath, kFunctionNameSection, code, ui);
        if (!r) {
            return false;
        }
        skin.functionNames[static_cast<std::size_t>(code)] = (*r)[0];
    }
    if (!readAreas(skin.colorAreas, join(skinsFolder, skin_file::kColorLayout), ui)) {
        return false;
    }
    const auto advancedPath = join(skinsFolder, skin_file::kAdvancedLayout);
    return readAreas(skin.advancedAreas, advancedPath, ui) &&
           readRect(skin.repeatCountRect, advancedPath, kEditSection, 3, ui) &&
           readRect(skin.macroNameRect, advancedPath, kEditSection, 4, ui) &&
           readRect(skin.macroListRect, advancedPath, kMacroDisplaySection, 1, ui) &&
           readRect(skin.stepListRect, advancedPath, kMacroDisplaySection, 2, ui);
}

bool loadWarningLayout(SkinSet& skin, const std::string& skinsFolder, UiHost& ui) {
    return readAreas(skin.warningAreas, join(skinsFolder, skin_file::kWarningLayout), ui);
}

} // namespace rivelo
