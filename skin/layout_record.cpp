#include "skin/layout_record.h"

#include "ports/ui_host.h"
#include "settings/file_access.h"
#include "settings/ini_file.h"
#include "settings/profile_file.h"

namespace rivelo {
namespace {

constexpr std::size_t kRecordLimit = 259 + 1;

} // namespace

IniRecord splitIniRecord(std::string_view value, bool* tooManyCommas) {
    IniRecord r;
    std::size_t commas = 0;
    for (const char c : value) {
        commas += c == ',' ? 1 : 0;
    }
    if (tooManyCommas != nullptr) {
        *tooManyCommas = commas > 6;
    }
    std::size_t field = 0;
    std::size_t start = 0;
    while (field < 6) {
        const auto comma = value.find(',', start);
        if (comma == std::string_view::npos) {
            break;
        }
        r[field++] = std::string(value.substr(start, comma - start));
        start = comma + 1;
    }
    // The rest (all of it when there is no comma) is the last field filled; with fewer than six
    // commas the remaining fields stay empty.
    r[field] = std::string(value.substr(start));
    return r;
}

std::optional<LayoutFile> LayoutFile::open(const std::string& path, UiHost& ui) {
    ReadResult read;
    auto doc = ini::Document::load(path, &read);
    if (read.status == ReadResult::Status::Missing) {
        ui.messageBox(std::string(kMsgFileMissing) + "\n" + path);
        return std::nullopt;
    }
    if (!read.ok()) {
        ui.messageBox(readFailureMessage(path, read));
        return std::nullopt;
    }
    return LayoutFile(std::move(doc));
}

IniRecord LayoutFile::record(std::string_view section, int index, UiHost& ui) const {
    bool tooMany = false;
    auto r = splitIniRecord(doc_.get(section, std::to_string(index), kRecordLimit), &tooMany);
    if (tooMany) {
        ui.messageBox(kMsgIniRecordError);
    }
    return r;
}

std::optional<IniRecord> readIniRecord(const std::string& path, std::string_view section, int index,
                                       UiHost& ui) {
    const auto file = LayoutFile::open(path, ui);
    if (!file) {
        return std::nullopt;
    }
    return file->record(section, index, ui);
}

} // namespace rivelo
