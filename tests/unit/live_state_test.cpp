// The mouse's live state through every path that changes it: DPI presses, SetDpiLevel,
// ApplyProfile, NextProfile, rule switches and the window's apply, in random order with the
// once-a-second DPI save at random points. Afterwards the mouse, the bus and config.ini agree.
#include "device/simulated_mouse.h"
#include "services/live_state.h"
#include "services/profile_switcher.h"
#include "services/program_api.h"
#include "settings/function_table.h"
#include "settings/profile_file.h"
#include "tests/support/recording_shell.h"
#include "tests/unit/action_support.h"
#include "tests/unit/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace rivelo {
namespace {

using test::ManualClock;

const std::string kFactoryConfig = std::string(RIVELO_FIXTURES) + "/../../resources/config.ini";

std::string factoryConfig() {
    std::ifstream in(kFactoryConfig, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The files in memory: a thousand programs' worth of sends cost no disk syncs. The rules of the
// files themselves are the same engine's.
class MemoryFileStore final : public FileStore {
public:
    MemoryFileStore() : previous_(ini::fileStore()) { ini::setFileStore(this); }
    ~MemoryFileStore() override { ini::setFileStore(previous_); }
    MemoryFileStore(const MemoryFileStore&) = delete;
    MemoryFileStore& operator=(const MemoryFileStore&) = delete;

    ReadResult read(const std::string& path, std::size_t limit) override {
        ReadResult r;
        const auto it = files_.find(path);
        if (it == files_.end()) {
            return r;
        }
        r.status =
            it->second.size() > limit ? ReadResult::Status::TooLarge : ReadResult::Status::Ok;
        if (r.ok()) {
            r.bytes = it->second;
        }
        return r;
    }
    OpenResult open(const std::string&, std::size_t) override { return {}; }
    WriteResult keepCopy(const std::string& path, const std::string& copyPath) override {
        files_[copyPath] = files_[path];
        return {};
    }
    WriteResult replace(const std::string& path, std::string_view bytes) override {
        files_[path] = std::string(bytes);
        return {};
    }

private:
    FileStore* previous_;
    std::map<std::string, std::string> files_;
};

// The UI as the saver sees it: the deferred write waits until the test runs it.
class DeferringUi final : public UiHost {
public:
    void messageBox(const std::string& text) override { messages.push_back(text); }
    void invalidate() override { ++invalidations; }
    void runOnUi(std::function<void()> fn) override { fn(); }
    void runOnUiAfter(std::chrono::milliseconds, std::function<void()> fn) override {
        later.push_back(std::move(fn));
    }
    void runLater() {
        while (!later.empty()) {
            auto fn = std::move(later.front());
            later.pop_front();
            fn();
        }
    }
    std::deque<std::function<void()>> later;
    std::vector<std::string> messages;
    int invalidations = 0;
};

// The program around the live state, without a window: the bus's calls, the rules' switch and
// the executor's DPI step all reach the same LiveState, as in the program.
struct Program final : ProgramActions, ProfileTarget {
    explicit Program(const std::string& folder)
        : config(folder + "/config.ini"),
          saver(clock, ui,
                [this](int profile, int level) {
                    return ini::writeString(config, profileSection(profile), "DPI_LEVEL",
                                            std::to_string(level));
                }),
          live(settings, driver, sender, saver, ui, config),
          api(settings, driver, event, *this, "1.0"), switcher(clock, event, driver, *this) {
        EXPECT_TRUE(ini::fileStore()->replace(config, factoryConfig()));
        EXPECT_TRUE(link.open());
        FocusRules rules;
        for (int n = 1; n <= kProfileCount; ++n) {
            rules.rules.push_back({RuleMatch::Class, "game" + std::to_string(n), n});
        }
        switcher.setRules(rules);
        // The start-up: the profile config.ini names, sent.
        loadStartupProfile(settings, config);
        sender.sendSettings();
    }

    // ProgramActions (the bus) and ProfileTarget (the rules): what the window does for them.
    bool busy() const override { return false; }
    bool closing() const override { return false; }
    void applyProfile(int profile) override { live.sendProfile(profile); }
    void setDpiLevel(int level) override { live.useDpiLevel(level); }
    void showWindow() override {}
    void quit() override {}
    void focusReported(const FocusReport&) override {}
    bool canPick() const override { return false; }

    ActionContext actions() {
        ActionContext ctx{settings, driver, macros, event, input, shell, clock, ui, live, config};
        ctx.dpiSaver = &saver;
        return ctx;
    }

    std::string config;
    ManualClock clock;
    DeferringUi ui;
    SimulatedMouse mouse;
    DeviceLink link{mouse};
    SettingsState settings;
    DriverState driver;
    ButtonEvent event;
    MacroTable macros;
    test::RecordingShell shell;
    test::RecordingSink input;
    DeviceSender sender{settings, driver, link, ui, shell, config};
    DpiLevelSaver saver;
    LiveState live;
    ProgramApi api;
    ProfileSwitcher switcher;
};

std::string value(const std::string& config, int profile, const char* key) {
    return ini::getString(config, profileSection(profile), key);
}

// What each profile section holds, DPI_LEVEL left out.
ProfileValues withoutLevel(const std::string& config, int profile) {
    SettingsState s;
    loadProfile(s, config, profile);
    ProfileValues v = profileValues(s.profile);
    std::erase_if(v, [](const auto& kv) { return kv.first == "DPI_LEVEL"; });
    return v;
}

enum class Step { DpiPress, SetDpiLevel, ApplyProfile, NextProfile, RuleSwitch, WindowApply, Save };

TEST(LiveState, AnySequenceLeavesTheMouseTheBusAndTheFileInAgreement) {
    std::mt19937 random(20261218);
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    constexpr int kSequences = 1000;
    MemoryFileStore files;
    for (int sequence = 0; sequence < kSequences; ++sequence) {
        Program p("/sequence" + std::to_string(sequence));
        std::string trace;
        int lastFullSend = p.live.activeProfile();
        const int steps = pick(1, 14);
        for (int i = 0; i < steps; ++i) {
            switch (static_cast<Step>(pick(0, 6))) {
            case Step::DpiPress: {
                auto ctx = p.actions();
                const std::array<std::int32_t, 3> actions{kDpiUp, kDpiDown, kDpiCycle};
                const std::int32_t action = actions[static_cast<std::size_t>(pick(0, 2))];
                stepDpiLevel(ctx, action);
                trace += " press" + std::to_string(action);
                break;
            }
            case Step::SetDpiLevel: {
                const int level = pick(1, 4);
                p.api.setDpiLevel(static_cast<std::uint32_t>(level), true);
                trace += " dpi" + std::to_string(level);
                break;
            }
            case Step::ApplyProfile: {
                const int profile = pick(1, 5);
                ASSERT_TRUE(p.api.applyProfile(static_cast<std::uint32_t>(profile), true));
                lastFullSend = profile;
                trace += " apply" + std::to_string(profile);
                break;
            }
            case Step::NextProfile:
                ASSERT_TRUE(p.api.nextProfile(true));
                lastFullSend = p.live.activeProfile();
                trace += " next";
                break;
            case Step::RuleSwitch: {
                const int profile = pick(1, 5);
                p.switcher.focusChanged({"game" + std::to_string(profile), "", ""});
                p.clock.advance(ProfileSwitcher::kSettle);
                p.switcher.poll();
                lastFullSend = p.live.activeProfile();
                trace += " rule" + std::to_string(profile);
                break;
            }
            case Step::WindowApply: {
                const int profile = pick(1, 5);
                p.live.showProfile(profile);
                p.live.sendShown();
                lastFullSend = profile;
                trace += " window" + std::to_string(profile);
                break;
            }
            case Step::Save:
                p.clock.advance(kDpiSaveInterval);
                p.ui.runLater();
                trace += " save";
                break;
            }
            p.clock.advance(std::chrono::milliseconds(pick(0, 400)));
        }
        p.clock.advance(kDpiSaveInterval);
        p.ui.runLater();
        SCOPED_TRACE("sequence" + trace);

        const ApiState bus = p.api.snapshot(true);
        const int profile = p.live.activeProfile();
        const int level = p.live.dpiLevel();
        ASSERT_EQ(bus.activeProfile, static_cast<std::uint32_t>(profile));
        ASSERT_EQ(bus.dpiLevel, static_cast<std::uint32_t>(level + 1));
        // The mouse: the level of its last SetDpi, with the stop of that level in the profile.
        const auto log = p.mouse.featureLog();
        ASSERT_FALSE(log.empty());
        const auto& last = log.back().bytes;
        ASSERT_EQ(last[1], kCmdSetDpi);
        ASSERT_EQ(last[2], level);
        ASSERT_EQ(p.mouse.state().dpiLevel, level);
        ASSERT_EQ(std::to_string((last[3] >> 4) - 8),
                  value(p.config, profile, ("DPI_SET" + std::to_string(level + 1)).c_str()));
        // config.ini: the profile in use with the mouse's level, and the last-sent copy as the
        // last full send left it.
        ASSERT_EQ(ini::getString(p.config, "Init", "CurConfig"), std::to_string(profile));
        ASSERT_EQ(value(p.config, profile, "DPI_LEVEL"), std::to_string(level));
        ASSERT_EQ(lastFullSend, profile);
        ASSERT_EQ(withoutLevel(p.config, kLastSentProfile), withoutLevel(p.config, profile));
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// The bus reports the mouse, not the profile the window shows: choosing another profile in the
// window (no apply) changes neither ActiveProfile nor DpiLevel.
TEST(LiveState, TheBusReportsTheMouseNotTheProfileShown) {
    MemoryFileStore files;
    Program p("/program");
    p.live.sendProfile(3);
    p.live.useDpiLevel(0);
    const ApiState before = p.api.snapshot(true);
    EXPECT_EQ(before.activeProfile, 3u);
    EXPECT_EQ(before.dpiLevel, 1u);
    for (int shown = 1; shown <= kProfileCount; ++shown) {
        p.live.showProfile(shown);
        EXPECT_EQ(p.api.snapshot(true), before) << "profile " << shown << " shown";
    }
    // The DPI level chosen last is what profile 3 holds once it is shown again.
    p.live.showProfile(3);
    EXPECT_EQ(p.settings.profile.dpiLevel, 0);
}

// Quick DPI changes and a profile right after: the level chosen last is the one the profile is
// sent with, and the one the file keeps.
TEST(LiveState, AProfileSentRightAfterDpiChangesUsesTheLastLevel) {
    MemoryFileStore files;
    Program p("/program");
    ASSERT_EQ(p.live.activeProfile(), 1);
    ASSERT_TRUE(p.api.setDpiLevel(4, true)) << "the factory profile 1 enables level 4";
    ASSERT_TRUE(p.api.setDpiLevel(3, true));
    ASSERT_TRUE(p.api.applyProfile(1, true));
    EXPECT_EQ(p.mouse.featureLog().back().bytes[2], 2);
    EXPECT_EQ(p.api.snapshot(true).dpiLevel, 3u);
    p.clock.advance(kDpiSaveInterval);
    p.ui.runLater();
    EXPECT_EQ(value(p.config, 1, "DPI_LEVEL"), "2");
    EXPECT_EQ(value(p.config, kLastSentProfile, "DPI_LEVEL"), "2");
}

} // namespace
} // namespace rivelo
