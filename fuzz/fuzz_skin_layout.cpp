// The skin layout reader on arbitrary bytes: the bytes become every layout file of a skins
// folder, which is loaded as at start-up. No crash; every file is found, so the load succeeds;
// the only message is the one for a record with too many commas; no record is longer than the
// 259-character read limit allows; and a split record joins back to the value it came from.
#include "platform/text/text_support.h"
#include "ports/ui_host.h"
#include "skin/layout_record.h"
#include "skin/skin_set.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include <stdlib.h>

using namespace rivelo;

namespace {

// Message boxes return at once; anything but the record error is a fault.
class SwallowingUiHost final : public UiHost {
public:
    void messageBox(const std::string& text) override {
        if (text != kMsgIniRecordError) {
            std::abort();
        }
    }
    void invalidate() override {}
    void runOnUi(std::function<void()> fn) override { fn(); }
};

// A record of at most 259 UTF-16 units holds at most three UTF-8 bytes per unit.
constexpr std::size_t kLongestRecordBytes = 259 * 3;

// Made once and never destroyed, so the exit handler that removes it can still read its name.
const std::string& skinsFolder() {
    static const std::string& folder = *[] {
        const char* tmp = std::getenv("TMPDIR");
        auto* pattern = new std::string(std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                                        "/rivelo-fuzz-skin-XXXXXX");
        if (mkdtemp(pattern->data()) == nullptr) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(skinsFolder(), ec);
        });
        return pattern;
    }();
    return folder;
}

void write(std::string_view name, std::string_view bytes) {
    std::ofstream out(skinsFolder() + "/" + std::string(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::abort();
    }
}

void checkLength(const std::string& text) {
    if (text.size() > kLongestRecordBytes) {
        std::abort();
    }
}

template <std::size_t N> void checkTexts(const std::array<SkinArea, N>& table) {
    for (const auto& a : table) {
        checkLength(a.text);
    }
}

void checkSplit(std::string_view value) {
    bool tooMany = false;
    const auto r = splitIniRecord(value, &tooMany);
    std::size_t commas = 0;
    for (const char c : value) {
        commas += c == ',' ? 1 : 0;
    }
    if (tooMany != (commas > 6)) {
        std::abort();
    }
    const std::size_t filled = commas < 6 ? commas + 1 : 7;
    std::string joined = r[0];
    for (std::size_t i = 1; i < filled; ++i) {
        joined += ',' + r[i];
    }
    if (joined != value) {
        std::abort();
    }
    for (std::size_t i = filled; i < r.size(); ++i) {
        if (!r[i].empty()) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool once = (platform::installTextSupport(), true);
    (void)once;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkSplit(bytes);

    for (const auto name : {skin_file::kMainLayout, skin_file::kColorLayout,
                            skin_file::kAdvancedLayout, skin_file::kWarningLayout}) {
        write(name, bytes);
    }
    SwallowingUiHost ui;
    SkinSet skin;
    if (!loadSkinLayout(skin, skinsFolder(), ui) || !loadWarningLayout(skin, skinsFolder(), ui)) {
        std::abort();
    }
    if (!skin.functionNames[0].empty()) {
        std::abort();
    }
    for (const auto& name : skin.functionNames) {
        checkLength(name);
    }
    checkTexts(skin.mainAreas);
    checkTexts(skin.colorAreas);
    checkTexts(skin.advancedAreas);
    checkTexts(skin.warningAreas);
    return 0;
}
