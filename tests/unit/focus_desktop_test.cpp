// Which desktop reports the focused window, from what the session says of itself.
#include "services/focus_desktop.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace rivelo {
namespace {

struct DesktopCase {
    const char* name;
    // In order: desktop name, session type, whether there is a Wayland socket, whether there is an
    // X server, whether KWin was found on the bus.
    DesktopFacts facts;
    FocusDesktop expected;
};

TEST(FocusDesktop, TheSessionDecidesTheSource) {
    // The cases pin an order of precedence. KWin wins by desktop name or by its presence on the
    // bus, on Wayland and X11 alike. GNOME Shell is chosen only off X11. A stated session type
    // outweighs the socket: "x11" with a socket present gives X11, while an empty type with the
    // same socket gives OtherWayland.
    const std::vector<DesktopCase> cases{
        {"Plasma on Wayland", {"KDE", "wayland", true, true, true}, FocusDesktop::KWin},
        {"Plasma on X11", {"KDE", "x11", false, true, true}, FocusDesktop::KWin},
        {"Plasma, the bus not asked", {"KDE", "wayland", true, false, false}, FocusDesktop::KWin},
        {"KWin under another desktop name", {"", "x11", false, true, true}, FocusDesktop::KWin},
        {"kde in lower case", {"kde", "", false, true, false}, FocusDesktop::KWin},
        {"GNOME on Wayland", {"GNOME", "wayland", true, true, false}, FocusDesktop::GnomeShell},
        {"Ubuntu's GNOME",
         {"ubuntu:GNOME", "wayland", true, true, false},
         FocusDesktop::GnomeShell},
        {"GNOME, no session type", {"GNOME", "", true, false, false}, FocusDesktop::GnomeShell},
        {"GNOME on X11", {"GNOME", "x11", false, true, false}, FocusDesktop::X11},
        {"GNOME Classic on X11",
         {"GNOME-Classic:GNOME", "x11", false, true, false},
         FocusDesktop::X11},
        {"a name that only starts with GNOME",
         {"GNOMEish", "wayland", true, false, false},
         FocusDesktop::OtherWayland},
        {"Sway", {"sway", "wayland", true, true, false}, FocusDesktop::OtherWayland},
        {"a Wayland socket, no session type",
         {"", "", true, false, false},
         FocusDesktop::OtherWayland},
        {"X11 says so though a socket is there",
         {"XFCE", "x11", true, true, false},
         FocusDesktop::X11},
        {"Xfce", {"XFCE", "x11", false, true, false}, FocusDesktop::X11},
        {"a bare X server", {"", "", false, true, false}, FocusDesktop::X11},
        {"a console", {"", "tty", false, false, false}, FocusDesktop::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(focusDesktopFor(c.facts), c.expected)
            << focusDesktopName(focusDesktopFor(c.facts));
    }
}

// Parts are compared whole and in any case, and an empty part between two colons does no harm.
// "KDEX:XKDE" holds the letters KDE twice, so a plain substring search would wrongly accept it.
TEST(FocusDesktop, DesktopNamesAreTheColonSeparatedParts) {
    EXPECT_TRUE(desktopNamed("ubuntu:GNOME", "gnome"));
    EXPECT_TRUE(desktopNamed("GNOME", "GNOME"));
    EXPECT_TRUE(desktopNamed("a::KDE", "KDE"));
    EXPECT_FALSE(desktopNamed("", "KDE"));
    EXPECT_FALSE(desktopNamed("KDEX:XKDE", "KDE"));
}

TEST(FocusDesktop, TheKWinScriptReportsToTheProgramsOwnConnection) {
    const std::string script = "// reports\nvar riveloDestination = \"org.rivelo.Rivelo1\";\n"
                               "callDBus(riveloDestination);\n";
    // Only the text between the quotes changes; the comment above it and the call below it must
    // come through untouched.
    EXPECT_EQ(kwinScriptFor(script, ":1.42"),
              "// reports\nvar riveloDestination = \":1.42\";\ncallDBus(riveloDestination);\n");
    // Anything that is no bus name, or a script without the line, leaves the script as installed.
    for (const std::string& bad :
         std::vector<std::string>{"", "\"; evil(); \"", ":1.4\n2", std::string(300, 'a')}) {
        SCOPED_TRACE(bad);
        // The name is put inside a quoted JavaScript string, where a quote or a line break would
        // end the string and let the rest run as code. The 300 letters are over the 255 that D-Bus
        // allows for a name.
        EXPECT_EQ(kwinScriptFor(script, bad), script);
    }
    EXPECT_EQ(kwinScriptFor("callDBus(x);\n", ":1.42"), "callDBus(x);\n");
    // The opening quote is never closed, so there is no value to replace.
    EXPECT_EQ(kwinScriptFor("var riveloDestination = \"open\n", ":1.42"),
              "var riveloDestination = \"open\n");
}

TEST(FocusDesktop, TheShellsMajorVersionPicksTheExtensionBuild) {
    using Build = GnomeExtensionBuild;
    // The number before the first dot decides, and 45 is the first to take Modules, since GNOME
    // Shell 45 moved extensions to ES modules. What follows the dot need not be a number, as in
    // "48.alpha". A front part that is empty, signed, mixed with letters or too large for an
    // integer falls back to Imports.
    const std::vector<std::pair<std::string_view, Build>> cases{
        {"43.9", Build::Imports},
        {"44.1", Build::Imports},
        {"44", Build::Imports},
        {"45.0", Build::Modules},
        {"45", Build::Modules},
        {"48.alpha", Build::Modules},
        {"50.1", Build::Modules},
        {"51.rc", Build::Modules},
        {"3.38.4", Build::Imports},
        {"", Build::Imports},
        {"GNOME", Build::Imports},
        {"45beta", Build::Imports},
        {".45", Build::Imports},
        {"-45.0", Build::Imports},
        {"99999999999999999999.0", Build::Imports},
    };
    for (const auto& [version, build] : cases) {
        // The quotes in the message keep the empty version visible when it fails.
        EXPECT_EQ(gnomeExtensionBuildFor(version), build) << '"' << version << '"';
    }
}

} // namespace
} // namespace rivelo
