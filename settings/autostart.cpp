/*
 * Builds the entry's path and its escaped Exec command once, in the constructor, and leaves both
 * empty when either cannot be had. The other methods test that empty path first, so enabled() is
 * then false and set() fails without touching a file. Whether autostart is on is not remembered
 * but looked up on disk at each call.
 */
#include "settings/autostart.h"

#include "settings/ini_file.h"
#include "settings/paths.h"

namespace rivelo {
namespace {

constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";

} // namespace

// For example, /opt/a b$1 contains a space, so it is quoted, and its dollar sign gains two
// backslashes: "/opt/a b\\$1". A percent sign alone is doubled without causing quotes.
std::string desktopExecArgument(std::string_view arg) {
    if (arg.empty() || arg.find_first_of("\n\r") != std::string_view::npos) {
        return {};
    }
    const bool quote = arg.find_first_of(kReserved) != std::string_view::npos;
    std::string out;
    if (quote) {
        out += '"';
    }
    for (const char c : arg) {
        if (c == '%') {
            out += "%%";
        } else if (quote && (c == '"' || c == '`' || c == '$')) {
            out += "\\\\"; // the quoting's backslash, escaped for the string value
            out += c;
        } else if (c == '\\') {
            out += "\\\\\\\\"; // a backslash always quotes; escaped twice as above
        } else {
            out += c;
        }
    }
    if (quote) {
        out += '"';
    }
    return out;
}

std::string autostartDesktopEntry(const std::string& command) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Rivelo\n"
           "Comment=Starts Rivelo hidden in the notification area\n"
           "Exec=" +
           command +
           "\n"
           "Icon=rivelo\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

Autostart::Autostart(PathSystem& system, const std::string& executable) : system_(system) {
    const auto config = userConfigHome(system);
    const std::string program = desktopExecArgument(executable);
    // An empty path also gives an empty program, so front() is never reached on an empty string.
    if (!config || program.empty() || executable.front() != '/') {
        return;
    }
    file_ = *config + "/autostart/rivelo.desktop";
    command_ = program + " --tray";
}

bool Autostart::enabled() const {
    // Only the file's existence counts; an entry holding another command still reads as enabled.
    return available() && system_.exists(file_);
}

WriteResult Autostart::set(bool on) {
    if (!available()) {
        return WriteResult::failure("no autostart folder: the user has no home folder");
    }
    std::string why;
    if (!on) {
        return system_.removeFile(file_, &why) ? WriteResult{} : WriteResult::failure(why);
    }
    const std::string folder = file_.substr(0, file_.rfind('/'));
    if (!system_.makePrivateFolders(folder, &why)) {
        return WriteResult::failure(why);
    }
    return ini::storeFile(file_, autostartDesktopEntry(command_));
}

} // namespace rivelo
