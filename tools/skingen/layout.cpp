/*
 * Turns the layout files into records for the painters and, separately, runs the same files
 * through the program's own reader. readLayouts loads the documents first, then sends each entry
 * through splitIniRecord and recordFrom, which uses the program's areaFromRecord so that both
 * readings agree on the numbers. Problems go to fail and reading continues with empty records, so
 * a caller gets a filled Layouts even from a faulty folder and must ask failed() for the verdict.
 */
#include "tools/skingen/layout.h"

#include "ports/ui_host.h"
#include "settings/function_table.h"
#include "skin/layout_record.h"
#include "skin/skin_set.h"
#include "tools/skingen/failure.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace rivelo::skingen {

namespace {

// Fields 2..6 as the program reads them, with the style and the caption around them.
Rec recordFrom(const IniRecord& r, int index) {
    SkinArea area = areaFromRecord(r);
    Rec rec;
    // Indexes count from 0 while the fields are numbered from 1, so r[0] is field 1 and r[6] is
    // field 7.
    rec.style = r[0];
    rec.x = area.x;
    rec.y = area.y;
    rec.w = area.width;
    rec.h = area.height;
    rec.text = std::move(area.text);
    rec.caption = r[6];
    rec.index = index;
    return rec;
}

// Entries "0", "1", ... of a section, up to the first missing key (or exactly count entries).
std::vector<Rec> readSection(const ini::Document& doc, std::string_view section, int count = -1) {
    std::vector<Rec> out;
    // With a negative count the first gap ends the section: of the keys 0, 1 and 3 only 0 and 1
    // are read. With a count of 5 the same section gives five records, those at 2 and 4 being
    // empty.
    for (int i = 0; count < 0 || i < count; ++i) {
        const auto v = doc.find(section, std::to_string(i));
        if (!v) {
            if (count >= 0) {
                // The empty record keeps each position equal to its key; callers index the area
                // lists by area number, and skipping a gap would shift all later areas.
                out.push_back(recordFrom(IniRecord{}, i));
                continue;
            }
            break;
        }
        bool tooMany = false;
        // The record is stored even when it has too many commas, again to keep positions and keys
        // in step.
        out.push_back(recordFrom(splitIniRecord(*v, &tooMany), i));
        if (tooMany) {
            fail("record " + std::string(section) + "/" + std::to_string(i) +
                 " has too many commas");
        }
    }
    return out;
}

// A record read by key (for EDIT and MACRODISPLAY).
Rec readKey(const ini::Document& doc, std::string_view section, int key) {
    const auto v = doc.find(section, std::to_string(key));
    if (!v) {
        fail("missing " + std::string(section) + "/" + std::to_string(key));
        // The caller stores this empty record too, so a missing control does not move the ones
        // after it.
        return {};
    }
    return recordFrom(splitIniRecord(*v), key);
}

// Collects the program reader's messages as failures.
class CollectingUi final : public UiHost {
public:
    void messageBox(const std::string& text) override { fail("layout: " + text); }
    void invalidate() override {}
    // Runs fn at once on the calling thread, so a message sent this way is counted before runOnUi
    // returns.
    void runOnUi(std::function<void()> fn) override { fn(); }
};

} // namespace

Layouts readLayouts(const std::string& src) {
    Layouts l;
    l.main = ini::Document::load(src + "/" + std::string(skin_file::kMainLayout));
    l.advanced = ini::Document::load(src + "/" + std::string(skin_file::kAdvancedLayout));
    l.color = ini::Document::load(src + "/" + std::string(skin_file::kColorLayout));
    l.warning = ini::Document::load(src + "/" + std::string(skin_file::kWarningLayout));
    // The area sections are read with the program's own counts; the art and panel sections below
    // have none and end at their first gap.
    l.mainAreas = readSection(l.main, kAreaSection, kMainAreaCount);
    l.advancedAreas = readSection(l.advanced, kAreaSection, kAdvancedAreaCount);
    l.colorAreas = readSection(l.color, kAreaSection, kColorAreaCount);
    l.warningAreas = readSection(l.warning, kAreaSection, kWarningAreaCount);
    l.frameArt = readSection(l.main, "FRAME_ART");
    l.mainArt = readSection(l.main, "ART");
    l.panels = readSection(l.main, "PANELS");
    l.advancedArt = readSection(l.advanced, "ART");
    l.colorArt = readSection(l.color, "ART");
    l.warningArt = readSection(l.warning, "ART");
    // Control rectangles: left, top, right, bottom.
    for (const auto& [section, key] :
         std::vector<std::pair<std::string_view, int>>{{kEditSection, 3},
                                                       {kEditSection, 4},
                                                       {kMacroDisplaySection, 1},
                                                       {kMacroDisplaySection, 2}}) {
        Rec r = readKey(l.advanced, section, key);
        // The file gives two corners, so w and h hold the right and bottom edges until here. The
        // record 20, 30, 220, 130 becomes 200 wide and 100 high, and a missing one stays all zero.
        r.w -= r.x;
        r.h -= r.y;
        // The order of the list above fixes the positions: EDIT 3 and 4 are controls 0 and 1,
        // MACRODISPLAY 1 and 2 are controls 2 and 3.
        l.controls.push_back(r);
    }
    return l;
}

void checkWithProgramReader(const std::string& src) {
    CollectingUi ui;
    SkinSet skin;
    // The warning layout is not read once the first load has failed.
    if (!loadSkinLayout(skin, src, ui) || !loadWarningLayout(skin, src, ui)) {
        fail("the program cannot read the layout files");
    }
    // Every function the menus offer shows its name in them and in the button field.
    for (const FunctionRow& f : kButtonFunctions) {
        // The panel is tested first, so a function outside the menus needs no name and its code is
        // not used as an index.
        if (f.place.panel != kNoPanel &&
            skin.functionNames[static_cast<std::size_t>(f.code)].empty()) {
            fail("skin_main.ini [" + std::string(kFunctionNameSection) + "] names no function " +
                 std::to_string(f.code) + ", which the function menus offer");
        }
    }
}

} // namespace rivelo::skingen
