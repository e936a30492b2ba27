#pragma once
// Macro.dat (and defMacro.dat, exported macro files): an INI file with section "Macros", key
// "macroNum" and one key per macro whose value spells the record's 1064 bytes as three-digit
// decimal fields, the four bytes of each step side by side.
#include "settings/file_access.h"
#include "settings/ini_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rivelo {

class MacroTable;
class UiHost;
struct MacroRecord;

inline constexpr int kMacroValueChars = 3 * 1064;
inline constexpr const char* kMacroSection = "Macros";

// Appends the byte as three decimal digits ("007", "065", "255").
void appendByteField(std::string& text, std::uint8_t byte);
// The file value of one record, and a record from a value: missing fields read as 0, a field cut
// short as the digits it has, values above 255 keep their low 8 bits.
std::string encodeMacroValue(const MacroRecord& r);
void decodeMacroValue(std::string_view value, MacroRecord& into);

enum class MacroLoad {
    Ok,
    FileMissing,     // no file: no macros
    Unreadable,      // not a regular file, too large, no permission: no macros
    CountOutOfRange, // "macroNum" a number outside 0..12
    CountUnreadable, // "macroNum" missing or not a number
    CutShort,        // a record shorter than its steps, or fewer records than "macroNum"
};

struct MacroLoadResult {
    MacroLoad status = MacroLoad::Ok;
    FileNotice notice; // what the user is told about a file not usable as it stands
    std::string box;   // the message box a missing or unreadable file calls for ("": none)
};

// Replaces the table from a macro file. A missing file shows "找不到配置文件" (and the path) and
// leaves no macros; a file that cannot be read shows why and leaves no macros. A "macroNum" that
// is not a number in 0..12 never empties the table or reaches past it: the macros are the
// records the file holds (keys "0".."11", up to the last one present). A file not read whole,
// or whose count was not usable, is kept aside before it is next overwritten.
MacroLoadResult loadMacros(MacroTable& t, const std::string& path, UiHost& ui);
// The same without the box: its text is in box, for the caller to show when it may (the start
// shows it only after the mouse has its profile). The notice says every problem, in the window's
// language.
MacroLoadResult readMacroFile(MacroTable& t, const std::string& path);
// The same from a file already in memory (Ok, CountOutOfRange, CountUnreadable or CutShort);
// cut, when given, receives the numbers (1-based) of the records cut short.
MacroLoad loadMacros(MacroTable& t, const ini::Document& doc, std::vector<int>* cut = nullptr);
// True when the file is a macro file: it has the key "macroNum".
bool isMacroFile(const ini::Document& doc);
// Writes "macroNum" and one key per macro as one atomic replacement of the file. Keys of slots
// beyond the count that an earlier save wrote stay.
ini::WriteResult saveMacros(const MacroTable& t, const std::string& path);

// The repeat-count field of the editor turned into a stored count: below 1 gives 1, above
// 65535 gives 65535. Returns the count; shown is set to the text the field must show afterwards
// (unchanged when the text already was the number).
std::uint16_t commitRepeatCount(MacroTable& t, int slot, std::string_view fieldText,
                                std::string& shown);

} // namespace rivelo
