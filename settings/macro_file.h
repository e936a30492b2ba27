#pragma once
// Macro.dat (and defMacro.dat, exported macro files): an INI file with section "Macros", key
// "macroNum" and one key per macro whose value spells the record's 1064 bytes as three-digit
// decimal fields, the four bytes of each step side by side.
#include "settings/private_profile.h"

#include <cstdint>
#include <string>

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

enum class MacroLoad { Ok, FileMissing, CountOutOfRange };

// Replaces the table from a macro file. A missing file shows "找不到配置文件" and leaves no macros.
// A "macroNum" outside 0..12 never reaches past the table: above 12 the first 12 macros are
// taken, below 0 none.
MacroLoad loadMacros(MacroTable& t, const std::string& path, UiHost& ui);
// The same from a file already in memory (Ok or CountOutOfRange).
MacroLoad loadMacros(MacroTable& t, const ini::Document& doc);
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
