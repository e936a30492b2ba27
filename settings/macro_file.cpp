#include "settings/macro_file.h"

#include "ports/ui_host.h"
#include "settings/macro_table.h"
#include "settings/profile_file.h"

namespace rivelo {
namespace {

constexpr const char* kSection = kMacroSection;
constexpr std::size_t kCountLimit = 2 + 1;

// Record offset of file field d.
int recordOffsetOfField(int d) {
    if (d < MacroRecord::kStepKeyOffset) {
        return d;
    }
    const int k = (d - MacroRecord::kStepKeyOffset) / 4;
    switch ((d - MacroRecord::kStepKeyOffset) % 4) {
    case 0:
        return MacroRecord::kStepKeyOffset + 2 * k;
    case 1:
        return MacroRecord::kStepKeyOffset + 2 * k + 1;
    case 2:
        return MacroRecord::kStepDelayOffset + 2 * k;
    default:
        return MacroRecord::kStepDelayOffset + 2 * k + 1;
    }
}

} // namespace

void appendByteField(std::string& text, std::uint8_t byte) {
    text.push_back(static_cast<char>('0' + byte / 100));
    text.push_back(static_cast<char>('0' + byte / 10 % 10));
    text.push_back(static_cast<char>('0' + byte % 10));
}

std::string encodeMacroValue(const MacroRecord& r) {
    std::string v;
    v.reserve(kMacroValueChars);
    for (int d = 0; d < kRecordSize; ++d) {
        appendByteField(v, r.bytes[static_cast<std::size_t>(recordOffsetOfField(d))]);
    }
    return v;
}

void decodeMacroValue(std::string_view value, MacroRecord& into) {
    for (int d = 0; d < kRecordSize; ++d) {
        const auto pos = static_cast<std::size_t>(3 * d);
        const auto field = pos < value.size() ? value.substr(pos, 3) : std::string_view();
        into.bytes[static_cast<std::size_t>(recordOffsetOfField(d))] =
            static_cast<std::uint8_t>(ini::toNumber(field) & 0xFF);
    }
}

MacroLoad loadMacros(MacroTable& t, const ini::Document& doc) {
    const int stored = ini::toNumber(doc.get(kSection, "macroNum", kCountLimit));
    const int n = stored < 0 ? 0 : (stored > kMacroSlots ? kMacroSlots : stored);
    for (int i = 0; i < n; ++i) {
        t.modify(i, [&](MacroRecord& r) {
            decodeMacroValue(doc.get(kSection, std::to_string(i), kMacroValueChars + 1), r);
        });
    }
    t.setCount(n);
    t.setSelected(n >= 1 ? n - 1 : 0);
    return n == stored ? MacroLoad::Ok : MacroLoad::CountOutOfRange;
}

MacroLoad loadMacros(MacroTable& t, const std::string& path, UiHost& ui) {
    bool exists = false;
    const auto doc = ini::Document::load(path, &exists);
    if (!exists) {
        ui.messageBox(kMsgFileMissing);
    }
    const auto result = loadMacros(t, doc);
    return exists ? result : MacroLoad::FileMissing;
}

bool isMacroFile(const ini::Document& doc) {
    return doc.find(kSection, "macroNum").has_value();
}

ini::WriteResult saveMacros(const MacroTable& t, const std::string& path) {
    ini::Batch b(path);
    const int n = t.count();
    b.set(kSection, "macroNum", std::to_string(n));
    for (int i = 0; i < n; ++i) {
        b.set(kSection, std::to_string(i), encodeMacroValue(t.record(i)));
    }
    return b.commit();
}

std::uint16_t commitRepeatCount(MacroTable& t, int slot, std::string_view fieldText,
                                std::string& shown) {
    int r = ini::toNumber(fieldText);
    shown = std::string(fieldText);
    if (r < 1) {
        r = 1;
        shown = "1";
    } else if (r > 65535) {
        r = 65535;
        shown = "65535";
    }
    const auto count = static_cast<std::uint16_t>(r);
    t.modify(slot, [&](MacroRecord& rec) { rec.setRepeatCount(count); });
    return count;
}

} // namespace rivelo
