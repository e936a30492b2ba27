// The program's interface for other programs: argument checks, errors, what an accepted call asks
// of the window side, the property snapshot and which properties changed.
#include "services/program_api.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rivelo {
namespace {

// Records what the window side was asked to do.
class RecordingActions final : public ProgramActions {
public:
    bool busy() const override { return busyNow; }
    bool closing() const override { return closingNow; }
    void applyProfile(int profile) override { done.push_back("apply " + std::to_string(profile)); }
    void setDpiLevel(int level) override { done.push_back("level " + std::to_string(level)); }
    void showWindow() override { done.push_back("show"); }
    void quit() override { done.push_back("quit"); }
    void focusReported(const FocusReport& r) override {
        // The bars keep empty fields visible: class xterm with no title and process ID 0 gives
        // "focus xterm||0".
        done.push_back("focus " + r.windowClass + "|" + r.title + "|" + std::to_string(r.pid));
    }

    bool canPick() const override { return canPickNow; }

    bool busyNow = false;
    bool closingNow = false;
    bool canPickNow = true;
    // One list for all requests, so comparing it whole also proves that nothing else was asked and
    // in what order.
    std::vector<std::string> done;
};

struct ApiFixture : ::testing::Test {
    ApiFixture() {
        // NextProfile starts from this value, which is why the table below expects "apply 3".
        settings.currentProfile = 2;
        // Every level is switched on first, so that the one switched off next is the only reason
        // for LevelDisabled.
        for (auto& e : settings.profile.dpiSetEnabled) {
            e = 1;
        }
        // Callers count levels from 1 and the profile's arrays from 0, so index 2 is the caller's
        // level 3.
        settings.profile.dpiSetEnabled[2] = 0; // level 3 is switched off
    }
    SettingsState settings;
    DriverState driver;
    ButtonEvent event;
    RecordingActions actions;
    // Declared last because it is built from the members above. Tests change those afterwards and
    // expect the next call or snapshot to see it.
    ProgramApi api{settings, driver, event, actions, "1.0"};
};

struct CallCase {
    const char* method;
    const char* signature;
    // Numbers only; strings go to call() in a parameter of their own, so the "s" row leaves this
    // empty.
    std::vector<std::uint32_t> args;
    ApiError error;
    const char* done; // what the window side was asked ("" for nothing)
};

TEST_F(ApiFixture, CallsAreCheckedAndPerformed) {
    // Profiles are tried at both ends of 1 to 5 and just outside. 4294967295 is the largest 32-bit
    // number and would be -1 as an int, so it must be refused as the unsigned number it came as.
    // Levels come out one lower than they went in: 1 asks for "level 0", 4 for "level 3". Method
    // names must match in case as well.
    const std::vector<CallCase> cases{
        {"ApplyProfile", "u", {3}, ApiError::None, "apply 3"},
        {"ApplyProfile", "u", {1}, ApiError::None, "apply 1"},
        {"ApplyProfile", "u", {5}, ApiError::None, "apply 5"},
        {"ApplyProfile", "u", {0}, ApiError::InvalidProfile, ""},
        {"ApplyProfile", "u", {6}, ApiError::InvalidProfile, ""},
        {"ApplyProfile", "u", {9}, ApiError::InvalidProfile, ""},
        {"ApplyProfile", "u", {4294967295u}, ApiError::InvalidProfile, ""},
        {"ApplyProfile", "", {}, ApiError::InvalidArgs, ""},
        {"ApplyProfile", "s", {}, ApiError::InvalidArgs, ""},
        {"ApplyProfile", "uu", {1, 2}, ApiError::InvalidArgs, ""},
        {"NextProfile", "", {}, ApiError::None, "apply 3"},
        {"NextProfile", "u", {1}, ApiError::InvalidArgs, ""},
        {"SetDpiLevel", "u", {1}, ApiError::None, "level 0"},
        {"SetDpiLevel", "u", {4}, ApiError::None, "level 3"},
        {"SetDpiLevel", "u", {3}, ApiError::LevelDisabled, ""},
        {"SetDpiLevel", "u", {0}, ApiError::InvalidLevel, ""},
        {"SetDpiLevel", "u", {5}, ApiError::InvalidLevel, ""},
        {"StopMacro", "", {}, ApiError::None, ""},
        {"ShowWindow", "", {}, ApiError::None, "show"},
        {"Quit", "", {}, ApiError::None, "quit"},
        {"Reboot", "", {}, ApiError::UnknownMethod, ""},
        {"applyprofile", "u", {1}, ApiError::UnknownMethod, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + "(" + c.signature + ")");
        // The recorder lives as long as the test, so without this a row would also see the
        // requests of the rows before it.
        actions.done.clear();
        const ApiResult r = api.call(c.method, c.signature, c.args, true);
        EXPECT_EQ(r.error, c.error);
        // The result counts as true exactly when there is no error, which lets other tests write
        // ASSERT_TRUE on a call.
        EXPECT_EQ(static_cast<bool>(r), c.error == ApiError::None);
        EXPECT_EQ(r.message.empty(), c.error == ApiError::None) << r.message;
        // *c.done is the first character, which is zero for "". Such a row expects an empty list,
        // not a list holding one empty string.
        const std::vector<std::string> expected =
            *c.done ? std::vector<std::string>{c.done} : std::vector<std::string>{};
        EXPECT_EQ(actions.done, expected);
    }
}

struct ReportCase {
    const char* name;
    std::vector<std::string> texts;
    bool fromFocusSource;
    ApiError error;
    std::string done;
};

// A focus report is taken only from the desktop's reporting part and only with fields that can
// be a window's; it names no profile, so nothing else than the rules decides what follows.
TEST_F(ApiFixture, FocusReportsAreCheckedAndTakenOnlyFromTheFocusSource) {
    // One byte over the limit. A class that long is refused, while a title that is too long is
    // shortened and the report still accepted.
    const std::string longClass(kFocusClassMax + 1, 'c');
    // The last byte allowed would be the first half of the two-byte letter, so the cut must fall
    // one byte earlier. The x after \xA9 also ends the escape; a letter from a to f there would be
    // read as part of it.
    const std::string longTitle = std::string(kFocusTitleMax - 1, 't') + "\xC3\xA9xyz";
    // Process IDs arrive as text. An empty one and "0" both become 0, and 4194304 is the last
    // accepted. The 20-digit text is refused although its value is only 1.
    const std::vector<ReportCase> cases{
        {"a window",
         {"steam_app_570", "Dota 2", "4242"},
         true,
         ApiError::None,
         "focus steam_app_570|Dota 2|4242"},
        {"no process ID",
         {"org.kde.dolphin", "Home", ""},
         true,
         ApiError::None,
         "focus org.kde.dolphin|Home|0"},
        {"process ID 0", {"xterm", "", "0"}, true, ApiError::None, "focus xterm||0"},
        {"the highest process ID", {"x", "", "4194304"}, true, ApiError::None, "focus x||4194304"},
        {"another client", {"steam_app_570", "Dota 2", "4242"}, false, ApiError::NotAccepted, ""},
        {"a process ID beyond Linux's", {"x", "", "4194305"}, true, ApiError::InvalidArgs, ""},
        {"a process ID of letters", {"x", "", "12ab"}, true, ApiError::InvalidArgs, ""},
        {"a negative process ID", {"x", "", "-1"}, true, ApiError::InvalidArgs, ""},
        {"a process ID of 20 digits",
         {"x", "", "00000000000000000001"},
         true,
         ApiError::InvalidArgs,
         ""},
        {"a class too long", {longClass, "", "1"}, true, ApiError::InvalidArgs, ""},
        // Cut before the two-byte letter that would straddle the limit.
        {"a title too long",
         {"x", longTitle, "1"},
         true,
         ApiError::None,
         "focus x|" + std::string(kFocusTitleMax - 1, 't') + "|1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        actions.done.clear();
        const ApiResult r =
            api.call("ReportFocusedWindow", "sss", {}, true, c.texts, c.fromFocusSource);
        EXPECT_EQ(r.error, c.error) << r.message;
        const std::vector<std::string> expected =
            c.done.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.done};
        EXPECT_EQ(actions.done, expected);
    }
    // Other argument types, and a program that ends takes none.
    EXPECT_EQ(api.call("ReportFocusedWindow", "ssu", {1}, true, {"a", "b"}, true).error,
              ApiError::InvalidArgs);
    EXPECT_EQ(api.call("ReportFocusedWindow", "", {}, true, {}, true).error, ApiError::InvalidArgs);
    // Set after the rows, since it would turn every later report away. The report below is
    // otherwise acceptable, so Closing can come only from this flag.
    actions.closingNow = true;
    EXPECT_EQ(api.call("ReportFocusedWindow", "sss", {}, true, {"a", "b", "1"}, true).error,
              ApiError::Closing);
}

struct StateCase {
    const char* name;
    bool connected;
    bool busy;
    bool closing;
    bool eventPending;
    bool macroPlaying;
    // One expected error for all three, because they must pass the same checks before anything is
    // sent.
    ApiError sendError; // ApplyProfile, NextProfile, SetDpiLevel
    ApiError showError;
};

// Calls that send refuse when nothing may be sent now; the others mostly go through.
TEST_F(ApiFixture, SendsAreRefusedWhileSomethingElseRuns) {
    // Each row differs from the idle one by a single reason to refuse; a playing macro comes with
    // its event still pending.
    const std::vector<StateCase> cases{
        {"idle", true, false, false, false, false, ApiError::None, ApiError::None},
        {"no mouse", false, false, false, false, false, ApiError::NoMouse, ApiError::None},
        {"send in progress", true, true, false, false, false, ApiError::Busy, ApiError::None},
        {"button function", true, false, false, true, false, ApiError::Busy, ApiError::None},
        {"macro playing", true, false, false, true, true, ApiError::Busy, ApiError::None},
        {"closing", true, false, true, false, false, ApiError::Closing, ApiError::Closing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The state comes from two places: busy and closing are asked of the window side, the
        // button's event and the macro are read from the shared ButtonEvent.
        actions.busyNow = c.busy;
        actions.closingNow = c.closing;
        event.eventPending = c.eventPending;
        event.macroPlaying = c.macroPlaying;
        actions.done.clear();
        EXPECT_EQ(api.applyProfile(4, c.connected).error, c.sendError);
        EXPECT_EQ(api.nextProfile(c.connected).error, c.sendError);
        EXPECT_EQ(api.setDpiLevel(2, c.connected).error, c.sendError);
        EXPECT_EQ(api.showWindow().error, c.showError);
        // Stopping and quitting succeed in every row, also while closing and with no macro to
        // stop.
        EXPECT_TRUE(api.stopMacro());
        EXPECT_TRUE(api.quit());
        std::size_t sends = 0;
        for (const auto& d : actions.done) {
            // rfind from position 0 tests for a prefix. The list also holds "show" and "quit",
            // which are no sends and must not be counted.
            sends += d.rfind("apply", 0) == 0 || d.rfind("level", 0) == 0;
        }
        // When sends are allowed there are three: "apply 4", "apply 3" (the recorder leaves the
        // current profile at 2) and "level 1". A refused call must leave no trace in the list.
        EXPECT_EQ(sends, c.sendError == ApiError::None ? 3u : 0u);
        // Bad arguments are named as such whatever the state.
        EXPECT_EQ(api.applyProfile(0, c.connected).error, ApiError::InvalidProfile);
        // stopMacro() raised this in the row with a playing macro; the next row must not start
        // with it.
        event.stopRequested = false;
    }
}

TEST_F(ApiFixture, NextProfileFollowsTheProfileInUse) {
    // After 5 comes 1 again. A current profile outside 1 to 5, as 0, 9 or -1, also leads to 1.
    const std::vector<std::pair<int, int>> cases{{1, 2}, {4, 5}, {5, 1}, {0, 1}, {9, 1}, {-1, 1}};
    for (const auto& [current, next] : cases) {
        EXPECT_EQ(profileAfter(current), next) << current;
        settings.currentProfile = current;
        actions.done.clear();
        ASSERT_TRUE(api.nextProfile(true));
        EXPECT_EQ(actions.done, std::vector<std::string>{"apply " + std::to_string(next)});
    }
}

TEST_F(ApiFixture, StopMacroAsksOnlyAPlayingMacro) {
    ASSERT_TRUE(api.stopMacro());
    EXPECT_FALSE(event.stopRequested.load()) << "a stop with nothing playing would end the next";
    event.macroPlaying = true;
    ASSERT_TRUE(api.stopMacro());
    EXPECT_TRUE(event.stopRequested.load());
    // The stop goes through the flag in ButtonEvent alone; the window side is not asked for
    // anything.
    EXPECT_TRUE(actions.done.empty());
}

TEST_F(ApiFixture, SnapshotNamesWhatTheMouseWasToldAndChangesAreAnnounced) {
    // The tracker compares each snapshot with the one it was given before, so the order of the
    // update() calls below is part of the test.
    ApiChangeTracker tracker;
    ApiState s = api.snapshot(true);
    EXPECT_EQ(s.activeProfile, 0u) << "nothing sent yet";
    EXPECT_EQ(s.profileCount, 5u);
    EXPECT_EQ(s.version, "1.0");
    EXPECT_TRUE(tracker.update(s).empty()) << "the first look announces nothing";

    // Sent levels count from 0, so the 2 set below is reported as level 3.
    driver.sentProfile = 3;
    driver.sentDpiLevel = 2;
    settings.profile.dpiLevel = 0; // the profile the window shows: not what the bus reports
    // The vectors are compared in order too: the changes must come in the order written here.
    EXPECT_EQ(tracker.update(api.snapshot(true)),
              (std::vector<ApiProperty>{ApiProperty::ActiveProfile, ApiProperty::DpiLevel}));
    EXPECT_TRUE(tracker.update(api.snapshot(true)).empty()) << "announced once";

    driver.settingsConfirmed = false;
    event.macroPlaying = true;
    // Several changes in one update are told together. The mouse is gone by the argument, the
    // macro flag was raised above, and Running falls with them.
    const std::vector<ApiProperty> changed = tracker.update(api.snapshot(false));
    EXPECT_EQ(changed, (std::vector<ApiProperty>{ApiProperty::Connected, ApiProperty::Running,
                                                 ApiProperty::MacroPlaying}));

    // With the mouse gone, the profile and level it was last told are still reported.
    s = api.snapshot(false);
    EXPECT_EQ(s.activeProfile, 3u);
    EXPECT_EQ(s.dpiLevel, 3u);
    EXPECT_FALSE(s.running);
    // A level or profile a broken file gave is shown inside the ranges (before a send the level
    // is the profile's).
    settings.profile.dpiLevel = 17;
    driver.sentProfile = 42;
    s = api.snapshot(true);
    // sentDpiLevel is still 2 and would read as 3. With 42 no valid sent profile, the level is
    // taken from the profile instead, and its 17 is held to the highest level, 4.
    EXPECT_EQ(s.dpiLevel, 4u);
    // A sent profile out of range reads as 0, the same as nothing sent; it is not moved to the
    // nearest valid one.
    EXPECT_EQ(s.activeProfile, 0u);
}

// A pick waits 1 to 60 s, only where the desktop tells the focused window, and never while the
// program ends; the checks do nothing else.
TEST_F(ApiFixture, PickWindowChecks) {
    struct Case {
        std::uint32_t seconds;
        bool canPick;
        bool closing;
        ApiError error;
    };
    // Both limits are tried with their neighbours outside. In the last row picking is possible and
    // the time valid, so only the closing can refuse it.
    for (const Case& c :
         std::vector<Case>{{10, true, false, ApiError::None},
                           {1, true, false, ApiError::None},
                           {kPickMostSeconds, true, false, ApiError::None},
                           {0, true, false, ApiError::InvalidArgs},
                           {kPickMostSeconds + 1, true, false, ApiError::InvalidArgs},
                           {10, false, false, ApiError::NoFocusSource},
                           {10, true, true, ApiError::Closing}}) {
        actions.canPickNow = c.canPick;
        actions.closingNow = c.closing;
        EXPECT_EQ(api.call("PickWindow", "u", {c.seconds}, true).error, c.error)
            << c.seconds << " s, " << c.canPick << ", " << c.closing;
    }
    // This covers the accepted rows too: passing the checks must not by itself ask the window side
    // for anything.
    EXPECT_TRUE(actions.done.empty());
}

// An error repeats what the caller sent only up to a bound: a megabyte of name gets a line back.
TEST_F(ApiFixture, ErrorsRepeatTheCallersTextBounded) {
    // 1 << 20 is 1048576 bytes, far more than a message may carry back.
    const std::string huge(1 << 20, 'x');
    const std::string chinese = std::string(100, 'a') + "配置";
    // Three ways for the caller's text to get into a message: an unknown name, a wrong signature,
    // and a signature whose last character starts at byte 64 and so crosses the bound.
    for (const auto& [method, signature] : std::vector<std::pair<std::string, std::string>>{
             {huge, ""}, {"ApplyProfile", huge}, {"ApplyProfile", std::string(63, 'u') + "配"}}) {
        const ApiResult r = api.call(method, signature, {}, true);
        EXPECT_FALSE(r);
        // Counted in bytes: room for the message's own words and the shortened text, but not for
        // the text as it was sent.
        EXPECT_LT(r.message.size(), 200u);
    }
    EXPECT_EQ(echoed("short"), "short");
    // 64 bytes are kept and the ellipsis is added after them, so the result is a little longer
    // than the bound.
    EXPECT_EQ(echoed(chinese), std::string(64, 'a') + "…");
    // Never half a character.
    const std::string cut = echoed(std::string(63, 'a') + "配置");
    // The character after the 63 letters takes three bytes in UTF-8, and only one would fit within
    // 64. It is dropped whole, leaving 63.
    EXPECT_EQ(cut, std::string(63, 'a') + "…");
}

TEST(ProgramApiSpec, NamesAndValues) {
    ASSERT_EQ(apiProperties().size(), static_cast<std::size_t>(kApiPropertyCount));
    for (std::size_t i = 0; i < apiProperties().size(); ++i) {
        // The table's order must be that of the enum, so that a property's value is also its
        // index. A property inserted in only one of them fails here.
        EXPECT_EQ(static_cast<std::size_t>(apiProperties()[i].property), i);
    }
    ApiState s;
    s.activeProfile = 4;
    s.version = "2.5";
    s.macroPlaying = true;
    // kind tells which field holds the value: u for numbers, s for text, b for yes or no.
    EXPECT_EQ(apiValue(s, ApiProperty::ActiveProfile).kind, ApiValue::Kind::Uint);
    EXPECT_EQ(apiValue(s, ApiProperty::ActiveProfile).u, 4u);
    EXPECT_EQ(apiValue(s, ApiProperty::Version).s, "2.5");
    EXPECT_TRUE(apiValue(s, ApiProperty::MacroPlaying).b);
    EXPECT_STREQ(apiErrorName(ApiError::LevelDisabled), "LevelDisabled");
    // No error has an empty name, not a null pointer; EXPECT_STREQ compares the text and would
    // fail on null.
    EXPECT_STREQ(apiErrorName(ApiError::None), "");
}

// The introspection file that is installed names every method and property of the model with
// its type, and nothing else.
TEST(ProgramApiSpec, IntrospectionFileMatchesTheModel) {
    std::ifstream in(RIVELO_DBUS_INTERFACE_FILE);
    // Stops here if the file cannot be opened, since every search below would otherwise run on an
    // empty text.
    ASSERT_TRUE(in) << RIVELO_DBUS_INTERFACE_FILE;
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::size_t methods = 0;
    std::size_t properties = 0;
    // The space after the word keeps longer tag names out, and closing tags do not match because
    // of their slash. Searching on from at + 1 finds the next tag instead of the same one.
    for (std::size_t at = xml.find("<method "); at != std::string::npos;
         at = xml.find("<method ", at + 1)) {
        ++methods;
    }
    for (std::size_t at = xml.find("<property "); at != std::string::npos;
         at = xml.find("<property ", at + 1)) {
        ++properties;
    }
    // The counts catch what the loops below cannot: those find each name of the model in the file,
    // but would not notice an extra one there.
    EXPECT_EQ(methods, apiMethods().size());
    EXPECT_EQ(properties, apiProperties().size());
    for (const auto& m : apiMethods()) {
        // The quote after the name matters: without it a name would also match a longer one that
        // begins the same way.
        const std::string open = std::string("<method name=\"") + m.name + "\"";
        const std::size_t at = xml.find(open);
        ASSERT_NE(at, std::string::npos) << m.name;
        // "<method name=.../>" has no body; else it ends at "</method>".
        const std::size_t tagEnd = xml.find('>', at);
        // A slash before the > means the tag closes itself. Looking for "</method>" even then
        // would run into the next method and count its arguments here.
        const std::size_t end = xml[tagEnd - 1] == '/' ? tagEnd : xml.find("</method>", at);
        const std::string body = xml.substr(at, end - at);
        // One input <arg> per letter of the signature, in its order (answers are out).
        std::string types;
        for (std::size_t a = body.find("<arg "); a != std::string::npos;
             a = body.find("<arg ", a + 1)) {
            // Each argument is read up to its "/>", so the file has to write them as self-closing
            // tags.
            const std::string arg = body.substr(a, body.find("/>", a) - a);
            if (arg.find("direction=\"out\"") != std::string::npos) {
                continue;
            }
            EXPECT_NE(arg.find("direction=\"in\""), std::string::npos) << m.name;
            // 6 is the length of type=" and moves the position to the first letter of the type.
            const std::size_t type = arg.find("type=\"") + 6;
            types += arg.substr(type, arg.find('"', type) - type);
        }
        // For ReportFocusedWindow the three string arguments add up to "sss". A missing, extra or
        // reordered argument gives another text.
        EXPECT_EQ(types, m.inSignature) << m.name;
    }
    for (const auto& p : apiProperties()) {
        // Searched as one piece of text, so the file must give name, type and access in this order
        // with single spaces. The access is read for every property.
        EXPECT_NE(xml.find(std::string("<property name=\"") + p.name + "\" type=\"" + p.signature +
                           "\" access=\"read\""),
                  std::string::npos)
            << p.name;
    }
}

// No window leaves the program in a broadcast: the interface has no signal but the properties'
// own, and the pick answers with its three strings.
TEST(ProgramApiSpec, IntrospectionFileBroadcastsNoWindow) {
    std::ifstream in(RIVELO_DBUS_INTERFACE_FILE);
    ASSERT_TRUE(in) << RIVELO_DBUS_INTERFACE_FILE;
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    const std::size_t interface = xml.find("<interface name=\"");
    // Only the text up to this interface's end is searched, so a signal declared after it would
    // not count.
    const std::string ours = xml.substr(interface, xml.find("</interface>", interface) - interface);
    // One signal only: the request to raise the program's own window (its title is the program's
    // own, never another window's).
    const std::size_t signal = ours.find("<signal");
    ASSERT_NE(signal, std::string::npos);
    const std::string raise = "<signal name=\"RaiseRequested\">";
    // The first signal must start with exactly this tag. With the next check, which looks for
    // another one behind it, no second signal can be added unnoticed.
    EXPECT_EQ(ours.compare(signal, raise.size(), raise), 0);
    EXPECT_EQ(ours.find("<signal", signal + 1), std::string::npos);
    const std::size_t at = ours.find("<method name=\"PickWindow\">");
    ASSERT_NE(at, std::string::npos);
    // Cut to this one method, so that an argument of the same name in another method cannot
    // satisfy the checks below.
    const std::string body = ours.substr(at, ours.find("</method>", at) - at);
    for (const char* arg : {"window_class", "exe", "title"}) {
        // The whole tag is compared, direction included: an input argument of the same name would
        // not pass as an answer.
        EXPECT_NE(
            body.find(std::string("<arg name=\"") + arg + "\" type=\"s\" direction=\"out\"/>"),
            std::string::npos)
            << arg;
    }
}

} // namespace
} // namespace rivelo
