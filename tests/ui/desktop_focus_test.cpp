// What the user is told when the GNOME Shell extension that reports the focused window cannot.
#include "desktop/desktop_focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivelo {
namespace {

using State = GnomeFocusSource::ExtensionState;

// One row of the table: the state, the uuid and the folder handed to the advice, and the pieces of
// text it must contain. An empty list means that no advice may be given.
struct AdviceCase {
    State state;
    std::string uuid;
    std::string folder;
    std::vector<std::string> says;
};

TEST(GnomeExtensionAdvice, SaysWhatToDoForEachState) {
    const std::string old = "rivelo-focus@rivelo.org";
    const std::string modules = "rivelo-focus-45@rivelo.org";
    // The folder decides what a missing extension needs: one in a build tree has to be copied by
    // the user, one under the system's extensions is already in place. The packaged paths keep
    // their ".." because the advice quotes the folder as it was passed.
    const std::string built = "/home/ann/rivelo/build/bin/focus/gnome-shell/" + old;
    const std::string packaged = "/usr/share/rivelo/../gnome-shell/extensions/" + old;
    const std::string packaged45 = "/usr/share/rivelo/../gnome-shell/extensions/" + modules;
    const std::vector<AdviceCase> cases{
        {State::Enabled, old, built, {}},
        {State::Disabled,
         old,
         built,
         {"switched off", "`gnome-extensions enable rivelo-focus@rivelo.org`"}},
        {State::Disabled,
         modules,
         packaged45,
         {"extension rivelo-focus-45@rivelo.org that",
          "`gnome-extensions enable rivelo-focus-45@rivelo.org`"}},
        {State::Broken,
         old,
         packaged,
         {"does not run", "`gnome-extensions info rivelo-focus@rivelo.org`"}},
        // From a build tree: where to copy it from and to.
        {State::Missing,
         old,
         built,
         {"not installed: copy " + built + " into ~/.local/share/gnome-shell/extensions/",
          "log in again and run `gnome-extensions enable rivelo-focus@rivelo.org`"}},
        // Installed by the package: nothing to copy, the Shell reads it at the next login.
        {State::Missing,
         old,
         packaged,
         {"not known to GNOME Shell yet (the package put it in " + packaged + ")",
          "log in again and run `gnome-extensions enable rivelo-focus@rivelo.org`"}},
        {State::Missing,
         modules,
         packaged45,
         {"not known to GNOME Shell yet (the package put it in " + packaged45 + ")",
          "log in again and run `gnome-extensions enable rivelo-focus-45@rivelo.org`"}},
        {State::Unknown, old, built, {"not installed", "gnome-extensions enable"}},
    };
    for (const auto& c : cases) {
        const std::string advice = gnomeExtensionAdvice(c.state, c.uuid, c.folder);
        // The full advice is printed with a failure in this round, which also tells the cases
        // apart.
        SCOPED_TRACE(advice);
        // Checked in both directions: an enabled extension must give an empty text, and the other
        // states must say something. The loop below cannot show this, as it does nothing for an
        // empty list.
        EXPECT_EQ(advice.empty(), c.says.empty());
        for (const auto& part : c.says) {
            EXPECT_NE(advice.find(part), std::string::npos) << part;
        }
        // Finding the right sentence is not enough for a packaged extension; the instruction to
        // copy must be absent too.
        if (c.state == State::Missing && c.folder != built) {
            EXPECT_EQ(advice.find("copy"), std::string::npos);
        }
        // Only the build that fits is named.
        const std::string& other = c.uuid == old ? modules : old;
        EXPECT_EQ(advice.find(other), std::string::npos);
    }
}

TEST(GnomeExtensionAdvice, EachBuildHasItsOwnUuid) {
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses. The uuids also stand in the commands expected above, so they must change
    // together.
    EXPECT_STREQ(gnomeExtensionUuid(GnomeExtensionBuild::Imports), "rivelo-focus@rivelo.org");
    EXPECT_STREQ(gnomeExtensionUuid(GnomeExtensionBuild::Modules), "rivelo-focus-45@rivelo.org");
}

} // namespace
} // namespace rivelo
