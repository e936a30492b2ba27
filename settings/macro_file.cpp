#include "settings/macro_file.h"

#include "ports/ui_host.h"
#include "settings/file_access.h"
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

namespace {

// Whether text is a decimal number as the program writes them: an optional sign and digits,
// blanks around them.
bool isPlainNumber(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return false;
    }
    const auto last = text.find_last_not_of(" \t");
    text = text.substr(first, last - first + 1);
    if (text.front() == '+' || text.front() == '-') {
        text.remove_prefix(1);
    }
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The slots up to the last record the file holds.
int recordsPresent(const ini::Document& doc) {
    int n = 0;
    for (int i = 0; i < kMacroSlots; ++i) {
        if (doc.find(kSection, std::to_string(i))) {
            n = i + 1;
        }
    }
    return n;
}

} // namespace

MacroLoad loadMacros(MacroTable& t, const ini::Document& doc) {
    const auto raw = doc.find(kSection, "macroNum");
    const int stored = ini::toNumber(doc.get(kSection, "macroNum", kCountLimit));
    MacroLoad status = MacroLoad::Ok;
    int n = stored;
    if (!raw || !isPlainNumber(*raw)) {
        status = MacroLoad::CountUnreadable;
        n = recordsPresent(doc);
    } else if (stored < 0 || stored > kMacroSlots) {
        status = MacroLoad::CountOutOfRange;
        n = stored > kMacroSlots ? kMacroSlots : recordsPresent(doc);
    }
    for (int i = 0; i < n; ++i) {
        t.modify(i, [&](MacroRecord& r) {
            decodeMacroValue(doc.get(kSection, std::to_string(i), kMacroValueChars + 1), r);
        });
    }
    t.setCount(n);
    t.setSelected(n >= 1 ? n - 1 : 0);
    return status;
}

MacroLoadResult loadMacros(MacroTable& t, const std::string& path, UiHost& ui) {
    ReadResult read;
    const auto doc = ini::Document::load(path, &read);
    MacroLoadResult out;
    if (read.status == ReadResult::Status::Missing) {
        ui.messageBox(std::string(kMsgFileMissing) + "\n" + path);
        loadMacros(t, ini::Document{});
        out.status = MacroLoad::FileMissing;
        return out;
    }
    if (!read.ok()) {
        const auto why = readFailureMessage(path, read);
        ui.messageBox(why);
        if (read.status == ReadResult::Status::TooLarge) {
            keepBeforeOverwrite(path, why);
        } else {
            neverOverwrite(path, why);
        }
        t.setCount(0);
        t.setSelected(0);
        out.status = MacroLoad::Unreadable;
        out.notice = {fileNameOf(path) + (windowLanguage() == TextLanguage::English
                                              ? " cannot be read; no macros loaded"
                                              : " 无法读取，没有载入宏"),
                      why};
        return out;
    }
    out.status = loadMacros(t, doc);
    if (out.status != MacroLoad::Ok) {
        const auto raw = doc.find(kSection, "macroNum");
        const std::string count = std::to_string(t.count());
        const std::string stored = raw ? "=" + raw->substr(0, 20) : "";
        if (windowLanguage() == TextLanguage::English) {
            const std::string loaded = "the file's " + count + " macros loaded";
            out.notice.full =
                path + ": the number of macros (macroNum" + stored + ") is unusable; " + loaded;
            out.notice.brief = fileNameOf(path) + ": number of macros unusable; " + loaded;
        } else {
            const std::string loaded = "已载入文件中的 " + count + " 个宏";
            out.notice.full = path + " 中的宏数量（macroNum" + stored + "）无法使用，" + loaded;
            out.notice.brief = fileNameOf(path) + " 的宏数量不可用，" + loaded;
        }
        keepBeforeOverwrite(path, out.notice.full);
    }
    return out;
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
