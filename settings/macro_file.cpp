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

MacroLoad loadMacros(MacroTable& t, const ini::Document& doc, std::vector<int>* cut) {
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
    bool shortRecord = false;
    for (int i = 0; i < n; ++i) {
        const std::string key = std::to_string(i);
        const bool present = doc.find(kSection, key).has_value();
        const std::string value = doc.get(kSection, key, kMacroValueChars + 1);
        t.modify(i, [&](MacroRecord& r) {
            decodeMacroValue(value, r);
            // The fields of the header and of every step the record declares.
            const auto needed =
                static_cast<std::size_t>(3 * (MacroRecord::kStepKeyOffset + 4 * r.steps()));
            if (!present || value.size() < needed) {
                shortRecord = true;
                if (cut != nullptr) {
                    cut->push_back(i + 1);
                }
            }
        });
    }
    t.setCount(n);
    t.setSelected(n >= 1 ? n - 1 : 0);
    return status == MacroLoad::Ok && shortRecord ? MacroLoad::CutShort : status;
}

MacroLoadResult loadMacros(MacroTable& t, const std::string& path, UiHost& ui) {
    MacroLoadResult out = readMacroFile(t, path);
    if (!out.box.empty()) {
        ui.messageBox(out.box);
    }
    return out;
}

MacroLoadResult readMacroFile(MacroTable& t, const std::string& path) {
    const bool english = windowLanguage() == TextLanguage::English;
    ReadResult read;
    const auto doc = ini::Document::load(path, &read);
    MacroLoadResult out;
    if (read.status == ReadResult::Status::Missing) {
        out.box = std::string(kMsgFileMissing) + "\n" + path;
        loadMacros(t, ini::Document{});
        out.status = MacroLoad::FileMissing;
        out.notice = {fileNameOf(path) + (english ? " not found; no macros" : " 不存在，没有宏"),
                      path + ": not found; no macros until the first save"};
        return out;
    }
    if (!read.ok()) {
        const auto why = readFailureMessage(path, read);
        out.box = why;
        if (read.status == ReadResult::Status::TooLarge) {
            keepBeforeOverwrite(path, why);
        } else {
            neverOverwrite(path, why);
        }
        t.setCount(0);
        t.setSelected(0);
        out.status = MacroLoad::Unreadable;
        out.notice = {fileNameOf(path) +
                          (english ? " cannot be read; no macros loaded" : " 无法读取，没有载入宏"),
                      why};
        return out;
    }
    std::vector<int> cut;
    out.status = loadMacros(t, doc, &cut);
    if (out.status == MacroLoad::CutShort) {
        std::string numbers;
        for (const int n : cut) {
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
        }
        if (english) {
            out.notice.full = path + ": macro " + numbers +
                              " is cut short; its missing steps are empty (the file is kept "
                              "aside before it is next written)";
            out.notice.brief = fileNameOf(path) + ": macro " + numbers + " cut short";
        } else {
            out.notice.full =
                path + " 中第 " + numbers + " 个宏不完整，缺少的步骤为空（下次写入前保留原文件）";
            out.notice.brief = fileNameOf(path) + " 中第 " + numbers + " 个宏不完整";
        }
        keepBeforeOverwrite(path, out.notice.full);
    } else if (out.status != MacroLoad::Ok) {
        const auto raw = doc.find(kSection, "macroNum");
        const std::string count = std::to_string(t.count());
        const std::string stored = raw ? "=" + raw->substr(0, 20) : "";
        if (english) {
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
