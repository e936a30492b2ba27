#pragma once
// Starting the program with the desktop: a desktop entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, ~/.config/autostart by default) that starts the program hidden in
// the notification area ("--tray"), where it sends the settings as every start does.
#include "ports/file_store.h"
#include "ports/path_system.h"

#include <string>
#include <string_view>

namespace rivelo {

class Autostart {
public:
    // executable: the program's full path. Without a home folder or with an executable path the
    // desktop cannot start, the entry is unavailable.
    Autostart(PathSystem& system, const std::string& executable);

    bool available() const { return !file_.empty(); }
    const std::string& file() const { return file_; }       // .../autostart/rivelo.desktop
    const std::string& command() const { return command_; } // its Exec value
    bool enabled() const;
    // Writes the entry (making the autostart folder when needed) or removes it.
    WriteResult set(bool on);

private:
    PathSystem& system_;
    std::string file_;
    std::string command_;
};

// An argument as the Exec key of a desktop entry holds it: quoted where the desktop entry rules
// ask for it, '%' doubled, and the backslashes of the quoting escaped once more for the key's
// string value. "" for an argument no desktop entry can hold (a line break).
std::string desktopExecArgument(std::string_view arg);
// The whole entry for an Exec value.
std::string autostartDesktopEntry(const std::string& command);

} // namespace rivelo
