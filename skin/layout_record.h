#pragma once
// Records of the skin's layout files: key "<index>" of a section holds up to seven
// comma-separated fields.
#include "settings/ini_file.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace rivelo {

class UiHost;

inline constexpr const char* kMsgIniRecordError = "加载ini错误！";

// One comma-separated record of a layout file: key "<index>" of the section (read limit 259).
using IniRecord = std::array<std::string, 7>;
// Nothing (after "找不到配置文件") when the file is missing; the caller then closes the program.
// More than six commas show "加载ini错误！" and the record is still split (field 7 keeps the rest).
std::optional<IniRecord> readIniRecord(const std::string& path, std::string_view section, int index,
                                       UiHost& ui);
// One layout file read once, for all its records.
class LayoutFile {
public:
    // Nothing (after "找不到配置文件") when the file is missing.
    static std::optional<LayoutFile> open(const std::string& path, UiHost& ui);
    // Key "<index>" of the section (read limit 259), split; more than six commas show
    // "加载ini错误！" and the record is still split.
    IniRecord record(std::string_view section, int index, UiHost& ui) const;

private:
    explicit LayoutFile(ini::Document doc) : doc_(std::move(doc)) {}
    ini::Document doc_;
};

// The same on a document already in memory (no messages; tooManyCommas tells).
IniRecord splitIniRecord(std::string_view value, bool* tooManyCommas = nullptr);

} // namespace rivelo
