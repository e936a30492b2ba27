/*
 * Fills the SkinSet from the layout files and names what is unusable in it. loadSkinLayout and
 * loadWarningLayout fail only when a file cannot be opened; a file that opens but holds nothing
 * usable is found by skinLayoutProblem. That check covers the warning areas too, so it belongs
 * after both loaders.
 */
#include "skin/skin_set.h"

#include "base/text_language.h"
#include "settings/ini_file.h"
#include "settings/profile_file.h"
#include "skin/layout_record.h"

namespace rivelo {

SkinArea areaFromRecord(const IniRecord& r) {
    SkinArea a;
    a.style = r[0];
    a.x = ini::toNumber(r[1]);
    a.y = ini::toNumber(r[2]);
    a.width = ini::toNumber(r[3]);
    a.height = ini::toNumber(r[4]);
    a.text = r[5];
    a.caption = r[6];
    return a;
}

// Takes the same columns 1 to 4 as areaFromRecord; the other fields of the record are ignored.
SkinRect rectFromRecord(const IniRecord& r) {
    return SkinRect{ini::toNumber(r[1]), ini::toNumber(r[2]), ini::toNumber(r[3]),
                    ini::toNumber(r[4])};
}

namespace {

std::string join(const std::string& folder, std::string_view name) {
    return folder + "/" + std::string(name);
}

// The table's size decides how many keys are read, from 0 to N - 1, and each entry is overwritten.
// Enlarging a table therefore makes the loader ask for more records.
template <std::size_t N>
void readAreas(std::array<SkinArea, N>& table, const LayoutFile& file, UiHost& ui) {
    for (std::size_t i = 0; i < N; ++i) {
        table[i] = areaFromRecord(file.record(kAreaSection, static_cast<int>(i), ui));
    }
}

} // namespace

bool loadSkinLayout(SkinSet& skin, const std::string& skinsFolder, UiHost& ui) {
    // Each file is read once; a missing one stops the loading after its one message.
    const auto main = LayoutFile::open(join(skinsFolder, skin_file::kMainLayout), ui);
    if (!main) {
        return false;
    }
    readAreas(skin.mainAreas, *main, ui);
    // Entry 0 is no function and keeps its empty name whatever the file holds.
    skin.functionNames[0].clear();
    // Only the first field of a name record is used, so a name ends at its first comma.
    for (int code = 1; code < kFunctionNameCount; ++code) {
        skin.functionNames[static_cast<std::size_t>(code)] =
            main->record(kFunctionNameSection, code, ui)[0];
    }
    const auto color = LayoutFile::open(join(skinsFolder, skin_file::kColorLayout), ui);
    // By now the main areas and function names are already replaced, so a false result leaves the
    // skin partly filled.
    if (!color) {
        return false;
    }
    readAreas(skin.colorAreas, *color, ui);
    const auto advanced = LayoutFile::open(join(skinsFolder, skin_file::kAdvancedLayout), ui);
    if (!advanced) {
        return false;
    }
    readAreas(skin.advancedAreas, *advanced, ui);
    // These rectangles come from fixed keys of their sections, so their numbers must match the
    // layout file.
    skin.repeatCountRect = rectFromRecord(advanced->record(kEditSection, 3, ui));
    skin.macroNameRect = rectFromRecord(advanced->record(kEditSection, 4, ui));
    skin.macroListRect = rectFromRecord(advanced->record(kMacroDisplaySection, 1, ui));
    skin.stepListRect = rectFromRecord(advanced->record(kMacroDisplaySection, 2, ui));
    return true;
}

namespace {

// One area with pixels is enough. The test is the one copyArea applies before it plans a copy.
template <std::size_t N> bool hasSizedArea(const std::array<SkinArea, N>& table) {
    for (const auto& a : table) {
        if (a.width > 0 && a.height > 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// An empty result means no problem. Only the first one found is reported, with the four layouts
// checked before the function names.
std::string skinLayoutProblem(const SkinSet& skin) {
    const bool chinese = windowLanguage() == TextLanguage::Chinese;
    const struct {
        bool ok;
        std::string_view file;
    } checks[] = {
        {hasSizedArea(skin.mainAreas), skin_file::kMainLayout},
        {hasSizedArea(skin.colorAreas), skin_file::kColorLayout},
        {hasSizedArea(skin.advancedAreas), skin_file::kAdvancedLayout},
        {hasSizedArea(skin.warningAreas), skin_file::kWarningLayout},
    };
    for (const auto& c : checks) {
        if (!c.ok) {
            return chinese ? std::string(c.file) + " 中没有可用的界面布局（[" +
                                 std::string(kAreaSection) + "]）"
                           : std::string(c.file) + " has no usable layout ([" +
                                 std::string(kAreaSection) + "])";
        }
    }
    // One name is enough to pass. Entry 0 is cleared on loading, so the name has to come from code
    // 1 or above.
    for (const auto& name : skin.functionNames) {
        if (!name.empty()) {
            return {};
        }
    }
    return chinese ? std::string(skin_file::kMainLayout) + " 中没有功能名称（[" +
                         std::string(kFunctionNameSection) + "]）"
                   : std::string(skin_file::kMainLayout) + " has no function names ([" +
                         std::string(kFunctionNameSection) + "])";
}

// Leaves the other tables untouched, and on failure the warning areas keep their earlier content.
bool loadWarningLayout(SkinSet& skin, const std::string& skinsFolder, UiHost& ui) {
    const auto warning = LayoutFile::open(join(skinsFolder, skin_file::kWarningLayout), ui);
    if (!warning) {
        return false;
    }
    readAreas(skin.warningAreas, *warning, ui);
    return true;
}

} // namespace rivelo
