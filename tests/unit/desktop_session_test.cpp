// The session is decided once, by one rule, and every part that depends on it agrees.
#include "base/desktop_session.h"
#include "platform/input/sinks.h"
#include "platform/shell/desktop_services.h"
#include "services/focus_desktop.h"

#include <gtest/gtest.h>

namespace rivelo {
namespace {

TEST(DesktopSession, OneRuleDecidesWaylandForInputFocusAndPointerSpeed) {
    struct Case {
        const char* type;
        bool waylandSocket;
        bool wayland;
    };
    const Case cases[] = {
        {"wayland", false, true}, {"wayland", true, true},
        {"", true, true},     // no word from the session: the socket decides
        {"tty", true, true},  // started from a console into a compositor
        {"x11", true, false}, // the session says X11 though a socket is there
        {"x11", false, false},    {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.waylandSocket ? " + socket" : ""));
        DesktopFacts facts;
        facts.sessionType = c.type;
        facts.waylandDisplay = c.waylandSocket;
        facts.x11Display = true;
        facts.currentDesktop = "GNOME";
        const DesktopSession session = desktopSessionOf(facts);
        EXPECT_EQ(session.wayland, c.wayland);
        // Synthetic input tries the portal first on Wayland only.
        platform::InputPathFacts input;
        input.wayland = session.wayland;
        input.portalDesktop = session.gnome();
        input.uinputAllowed = true;
        EXPECT_EQ(platform::inputPathOrder(input).front() == platform::InputPath::Portal,
                  c.wayland);
        EXPECT_EQ(focusDesktopFor(session, false) == FocusDesktop::GnomeShell, c.wayland);
        EXPECT_EQ(platform::pointerDesktopFor(session) == platform::PointerDesktop::Gnome,
                  c.wayland);
    }
}

TEST(DesktopSession, DesktopsOnGnomeSettingsAndKde) {
    const auto sessionOf = [](const char* desktop) {
        DesktopFacts facts;
        facts.currentDesktop = desktop;
        return desktopSessionOf(facts);
    };
    EXPECT_TRUE(sessionOf("ubuntu:GNOME").gnome());
    EXPECT_TRUE(sessionOf("Budgie:GNOME").gnomeSettings());
    EXPECT_TRUE(sessionOf("Pantheon").gnomeSettings());
    EXPECT_FALSE(sessionOf("Pantheon").gnome());
    EXPECT_TRUE(sessionOf("kde").kde());
    EXPECT_FALSE(sessionOf("GNOMEish").gnomeSettings());
    EXPECT_FALSE(sessionOf("").kde());
}

} // namespace
} // namespace rivelo
