// What the user is told when the GNOME Shell extension that reports the focused window cannot.
#include "desktop/desktop_focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivelo {
namespace {

using State = GnomeFocusSource::ExtensionState;

struct AdviceCase {
    State state;
    std::string folder;
    std::vector<std::string> says;
};

TEST(GnomeExtensionAdvice, SaysWhatToDoForEachState) {
    const std::string built =
        "/home/ann/rivelo/build/bin/focus/gnome-shell/rivelo-focus@rivelo.org";
    const std::string packaged =
        "/usr/share/rivelo/../gnome-shell/extensions/rivelo-focus@rivelo.org";
    const std::vector<AdviceCase> cases{
        {State::Enabled, built, {}},
        {State::Disabled,
         built,
         {"switched off", "`gnome-extensions enable rivelo-focus@rivelo.org`"}},
        {State::Broken,
         packaged,
         {"does not run", "`gnome-extensions info rivelo-focus@rivelo.org`"}},
        // From a build tree: where to copy it from and to.
        {State::Missing,
         built,
         {"not installed: copy " + built + " into ~/.local/share/gnome-shell/extensions/",
          "log in again and run `gnome-extensions enable rivelo-focus@rivelo.org`"}},
        // Installed by the package: nothing to copy, the Shell reads it at the next login.
        {State::Missing,
         packaged,
         {"not known to GNOME Shell yet (the package put it in " + packaged + ")",
          "log in again and run `gnome-extensions enable rivelo-focus@rivelo.org`"}},
        {State::Unknown, built, {"not installed", "gnome-extensions enable"}},
    };
    for (const auto& c : cases) {
        const std::string advice = gnomeExtensionAdvice(c.state, c.folder);
        SCOPED_TRACE(advice);
        EXPECT_EQ(advice.empty(), c.says.empty());
        for (const auto& part : c.says) {
            EXPECT_NE(advice.find(part), std::string::npos) << part;
        }
        if (c.state == State::Missing && c.folder == packaged) {
            EXPECT_EQ(advice.find("copy"), std::string::npos);
        }
    }
}

} // namespace
} // namespace rivelo
