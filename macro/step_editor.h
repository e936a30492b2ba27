#pragma once
// Editing the steps of a macro through the step list: the line under the pointer when the context
// menu is asked for, the lines and the macro the menu's commands act on, inserting mouse-button
// steps before or after a line, deleting a line's step, and storing a pause typed into a delay
// line. Every change goes to the macro table; the list is then rebuilt from it (step_text.h), and
// the line it selects afterwards is currentLine.
#include <cstdint>
#include <string_view>

namespace rivelo {

class MacroTable;

// The context menu's commands.
enum class StepCommand : std::uint8_t {
    InsertBefore, // a mouse-button step in front of the line's step
    InsertAfter,  // a mouse-button step after the line's step
    ModifyDelay,  // open the in-place editor on a delay line
    Delete,       // remove the line's step with its pause
};

// Identifiers of the menu's items, as the menu resource numbers them.
inline constexpr int kCmdModifyDelay = 32780;
inline constexpr int kCmdDelete = 32781;
inline constexpr int kCmdInsertBeforeFirst = 32802; // 32802..32807
inline constexpr int kCmdInsertAfterFirst = 32809;  // 32809..32814

// The step an insert command adds: left, right, middle button, each pressed then released, in the
// order of the menu's ids.
struct InsertCommand {
    bool after = false;
    std::uint8_t code = 0;
    std::uint8_t action = 0;
};
// The insert command of a menu id; nothing (code 0) for any other id.
InsertCommand insertCommandFor(int id);

// The list line under a pointer: (scroll * h - top + y) / h, truncated toward zero; 0 when the
// line height h is 0. scroll is the list's top line, top the top edge of its client area and y the
// pointer, both on the screen.
int lineUnderPointer(int scroll, int lineHeight, int top, int y);

// A delay typed into the editor: the text before a first "ms", its leading number (blanks, a sign,
// digits; none gives 0), limited to 0..65535.
std::uint16_t parseDelayText(std::string_view text);

class StepEditor {
public:
    explicit StepEditor(MacroTable& macros) : macros_(macros) {}

    // The line the list selects after it is rebuilt while no recording runs.
    int currentLine = 0;
    // Set when the menu is asked for and when it has closed; read by its commands.
    int lineCount = 0;
    int menuLine = -1;
    int menuMacro = -1;
    int menuStep = 0;

    // Start-up, and after a whole table is replaced: the last line of the macro shown.
    void showMacro(int slot);

    // The right button came up over the list at line (lineUnderPointer) with lineCount lines;
    // inside: the pointer lies in the list's client area. Returns whether the menu opens: inside
    // and on a line, or anywhere inside an empty list.
    bool menuRequested(int line, int lines, bool inside);
    // The menu has closed (or was not opened): the list's selected line (-1 none) and the macro
    // list's (-1 none).
    void menuClosed(int selectedLine, int macroListLine);

    enum class Result : std::uint8_t {
        Ignored,  // recording, or no macro selected: nothing changed
        Changed,  // the table changed: rebuild the list
        Overflow, // the macro already holds 254 steps: say "Overflow!!!", nothing changed
        Unchanged // nothing changed, the list is rebuilt all the same
    };
    Result insert(const InsertCommand& c, bool recording);
    Result remove(bool recording);
    // True when the in-place editor opens: not recording, the list has lines and currentLine is a
    // delay line.
    bool mayEditDelay(bool recording) const;
    // Whether the menu, asked for over currentLine of lineCount lines, offers "Change delay": only
    // over a delay line of the list, since a key line has no pause to edit.
    bool delayCommandEnabled() const;
    // The edit ended (kept or discarded): lineText is what line currentLine of the list now shows.
    // The pause it names is stored for menuStep of menuMacro.
    Result commitDelay(std::string_view lineText);

private:
    bool macroChosen() const { return menuMacro >= 0; }
    MacroTable& macros_;
};

} // namespace rivelo
