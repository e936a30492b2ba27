// The X11 focus source's decisions on a server of the test's own: which property changes it
// follows, the window it watches, what it reports (never the same window twice in a row), and the
// lines it says, when the window manager comes late, is replaced or restarts.
#include "platform/focus/x11_focus_tracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rivelo::platform {
namespace {

// Scripted scenarios run the tracker against an in-memory server, with no X connection. A step
// changes the server's state first and then hands the tracker the matching property events,
// because the tracker reads that state back through the server interface as soon as a batch asks
// for it. Reports, messages and watches pile up in one world per scenario and are compared as
// whole lists at the end, so an extra or missing entry anywhere fails the case. A second test
// checks the event filter by itself, without any reads.
constexpr X11FocusAtoms kAtoms{1, 100, 101, 102, 103, 39, 67};
// Must differ from every atom in kAtoms, or the cases that expect it to be ignored would fail.
constexpr std::uint32_t kClientList = 104; // a root property the source has no use for
constexpr std::uint32_t kGame = 0x200001, kGameTwin = 0x200002, kEditor = 0x300001;

// The X server as the source sees it: the root's properties, the windows and the watches. Each
// change sends its PropertyNotify events to the tracker, which reads as the source does after a
// batch of them.
class FakeServer final : public X11FocusServer {
public:
    // True as soon as a window is named, even with supportsActive false, which is how a property
    // set by hand counts without a manager.
    bool activeWindowKept() override { return supportsActive || active != 0; }
    std::uint32_t activeWindow() override { return active; }
    // An erased window gives nullopt even while active still names it, as when a window closes
    // before the read.
    std::optional<FocusedWindow> window(std::uint32_t id) override {
        const auto it = windows.find(id);
        if (it == windows.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    // A window the tracker forgets to release stays in the set and fails the final comparison.
    // Being a set, it does not show a repeated watch of the same window.
    void watch(std::uint32_t id, bool on) override {
        if (on) {
            watched.insert(id);
        } else {
            watched.erase(id);
        }
    }

    bool supportsActive = false;
    std::uint32_t active = 0;
    std::map<std::uint32_t, FocusedWindow> windows{
        {kGame, {"RiveloGame", "game", "Game"}},
        {kGameTwin, {"RiveloGame", "game", "Game"}}, // another window, said the same of
        {kEditor, {"RiveloEditor", "editor", "notes"}},
    };
    std::set<std::uint32_t> watched;
};

struct World {
    // Member order matters: the tracker holds on to the server and its message callback writes to
    // said, so both are declared before it and outlive it. The callbacks capture this, so a World
    // must stay where it was built; steps take it by reference.
    FakeServer server;
    std::vector<std::string> reports, said;
    X11FocusTracker tracker{kAtoms, server, [this](const char* line) { said.push_back(line); }};

    // May run more than once in a scenario; reports is not cleared, so what a restart reports is
    // added to the earlier entries.
    void start() {
        tracker.start([this](const FocusedWindow& w) {
            reports.push_back(w.windowClass + "|" + w.title + "|" + w.exe);
        });
    }
    void notify(std::vector<std::pair<std::uint32_t, std::uint32_t>> events) {
        bool read = false;
        for (const auto& [window, atom] : events) {
            // The call stands left of || so that every event reaches the tracker; the other way
            // round, the first true would skip the rest of the batch.
            read = tracker.propertyChanged(window, atom) || read;
        }
        // One read for the whole batch: the three events of managerStarts lead to a single
        // readFocus, hence at most one expected report.
        if (read) {
            tracker.readFocus();
        }
    }
};

using Step = std::function<void(World&)>;

Step start() {
    return [](World& w) { w.start(); };
}
// The manager (or a script standing in for one) names the active window.
Step activate(std::uint32_t id) {
    // The state is set before the event, since notify may read at once. An id of 0 means that no
    // window is active.
    return [id](World& w) {
        w.server.active = id;
        w.notify({{kAtoms.root, kAtoms.activeWindow}});
    };
}
// A manager starts (or restarts in place, or replaces the one before): it lists what it keeps,
// marks the root with its check window and names the window it makes active.
Step managerStarts(std::uint32_t active) {
    return [active](World& w) {
        w.server.supportsActive = true;
        w.server.active = active;
        w.notify({{kAtoms.root, kAtoms.supported},
                  {kAtoms.root, kAtoms.managerCheck},
                  {kAtoms.root, kAtoms.activeWindow}});
    };
}
// Sends the event alone and leaves the server's state as it was.
Step rootProperty(std::uint32_t atom) {
    return [atom](World& w) { w.notify({{kAtoms.root, atom}}); };
}
Step retitle(std::uint32_t id, std::string title, std::uint32_t atom) {
    // Captures by copy, because the step runs long after the title parameter is gone. The index
    // operator would create a missing window, so retitling a destroyed one brings it back.
    return [=](World& w) {
        w.server.windows[id].title = title;
        w.notify({{id, atom}});
    };
}
Step reclass(std::uint32_t id, std::string windowClass) {
    return [=](World& w) {
        w.server.windows[id].windowClass = windowClass;
        w.notify({{id, kAtoms.wmClass}});
    };
}
// Sends no event and leaves the watch in place, so the tracker learns of the loss only at its next
// read and has to drop the watch itself.
Step destroy(std::uint32_t id) {
    return [id](World& w) { w.server.windows.erase(id); };
}
// The manager is there from the start, with the game active.
Step managed() {
    return [](World& w) {
        w.server.supportsActive = true;
        w.server.active = kGame;
    };
}

// The expected lists cover the whole scenario in order, while watched is the state after the last
// step.
struct TrackerCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> reports;
    std::vector<std::string> said;
    std::set<std::uint32_t> watched;
};

// Title comes before executable here, the reverse of the FocusedWindow initialisers above:
// {"RiveloGame", "game", "Game"} becomes "RiveloGame|Game|game".
const std::string kGameSeen = "RiveloGame|Game|game";
const std::string kEditorSeen = "RiveloEditor|notes|editor";

TEST(X11FocusTracker, FollowsTheManagerAndTheActiveWindow) {
    const std::vector<std::string> waitingThenReported{kX11FocusWaiting, kX11FocusReported};
    const std::vector<std::string> reported{kX11FocusReported};
    const std::vector<TrackerCase> cases{
        {"a manager that starts after the source reports its active window at once",
         {start(), rootProperty(kClientList), managerStarts(kGame)},
         {kGameSeen},
         waitingThenReported,
         {kGame}},
        {"a manager that starts with nothing active, then a focus change",
         {start(), managerStarts(0), activate(kEditor)},
         {kEditorSeen},
         waitingThenReported,
         {kEditor}},
        {"focus changes with a manager from the start",
         {managed(), start(), activate(kEditor), activate(kGame)},
         {kGameSeen, kEditorSeen, kGameSeen},
         reported,
         {kGame}},
        {"the same class, title and executable twice in a row is reported once",
         {managed(), start(), activate(kGameTwin), activate(0), activate(kGame),
          retitle(kGame, "Game", kAtoms.netWmName)},
         {kGameSeen},
         reported,
         {kGame}},
        {"the active window's title and class changes, not another window's",
         {managed(), start(), retitle(kGame, "Lobby", kAtoms.netWmName),
          retitle(kGame, "Match", kAtoms.wmName), activate(kEditor),
          retitle(kGame, "Menu", kAtoms.netWmName), reclass(kEditor, "RiveloNotes")},
         {kGameSeen, "RiveloGame|Lobby|game", "RiveloGame|Match|game", kEditorSeen,
          "RiveloNotes|notes|editor"},
         reported,
         {kEditor}},
        {"a manager replaced or restarted reports the same window again",
         {managed(), start(), managerStarts(kGame), rootProperty(kAtoms.supported),
          rootProperty(kClientList), managerStarts(kGame)},
         {kGameSeen, kGameSeen, kGameSeen},
         reported,
         {kGame}},
        {"a window gone before it is read is skipped, and the next one reported",
         {managed(), start(), destroy(kEditor), activate(kEditor),
          retitle(kGame, "Lobby", kAtoms.netWmName), activate(kGame)},
         {kGameSeen, "RiveloGame|Lobby|game"},
         reported,
         {kGame}},
        {"a window gone while watched, then another focused",
         {managed(), start(), destroy(kGame), activate(kEditor)},
         {kGameSeen, kEditorSeen},
         reported,
         {kEditor}},
        {"a restart of the source reports the active window again, said once",
         {managed(), start(), start()},
         {kGameSeen, kGameSeen},
         reported,
         {kGame}},
        {"no manager: waiting said once, and a root property set by hand still counts",
         {start(), start(), activate(kGame)},
         {kGameSeen},
         waitingThenReported,
         {kGame}},
        {"nothing active ever: nothing reported, nothing watched",
         {start(), managerStarts(0), rootProperty(kAtoms.activeWindow)},
         {},
         {kX11FocusWaiting},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case, so no watch or last reported window carries over.
        World w;
        for (const auto& step : c.steps) {
            step(w);
        }
        EXPECT_EQ(w.reports, c.reports);
        EXPECT_EQ(w.said, c.said);
        EXPECT_EQ(w.server.watched, c.watched);
        // The tracker's own idea of its window must agree with the server's set, which holds at
        // most one id in these cases; 0 stands for none.
        EXPECT_EQ(w.tracker.watched(), c.watched.empty() ? 0 : *c.watched.begin());
    }
}

// No readFocus runs between the rows, so they are all judged with kGame as the active window that
// start() found. The same atom can give either answer depending on the window: netWmName counts on
// kGame but not on the root, kEditor or 0.
TEST(X11FocusTracker, OnlyTheWatchedPropertiesCallForARead) {
    World w;
    w.server.supportsActive = true;
    w.server.active = kGame;
    w.start();
    struct Change {
        std::uint32_t window, atom;
        bool read;
    };
    for (const auto& c : std::vector<Change>{
             {kAtoms.root, kAtoms.activeWindow, true},
             {kAtoms.root, kAtoms.managerCheck, true},
             {kAtoms.root, kAtoms.supported, true},
             {kAtoms.root, kAtoms.netWmName, false},
             {kAtoms.root, kClientList, false},
             {kGame, kAtoms.netWmName, true},
             {kGame, kAtoms.wmName, true},
             {kGame, kAtoms.wmClass, true},
             {kGame, kAtoms.activeWindow, false},
             {kEditor, kAtoms.netWmName, false},
             {0, kAtoms.netWmName, false},
         }) {
        SCOPED_TRACE(testing::Message() << c.window << " " << c.atom);
        EXPECT_EQ(w.tracker.propertyChanged(c.window, c.atom), c.read);
    }
}

} // namespace
} // namespace rivelo::platform
