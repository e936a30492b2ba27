// Starting programs without a shell, the order of the desktop tools, and the pointer-speed scale.
#include "platform/shell/linux_host_shell.h"
#include "platform/shell/pointer_speed.h"
#include "platform/shell/spawn.h"
#include "settings/function_table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace rivelo {
namespace {

using namespace std::chrono_literals;
using platform::LinuxHostShell;
using platform::ShellTools;
using test::readFile;
using test::TempDir;

bool waitForFile(const std::string& path) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// An executable script that writes each of its arguments after the first, bracketed, one per
// line, into the file named by the first (renamed into place, so a reader never sees half).
std::string argvWriter(const TempDir& dir, const std::string& name) {
    const auto path = dir.file(name);
    test::writeFile(path, "#!/bin/sh\nout=$1\nshift\nprintf '[%s]\\n' \"$@\" > \"$out.tmp\"\n"
                          "mv \"$out.tmp\" \"$out\"\nexit ${RIVELO_TEST_STATUS:-0}\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST(Launch, ArgumentsWithSpacesAndQuotesArriveIntact) {
    TempDir dir;
    const auto program = argvWriter(dir, "show args");
    const auto out = dir.file("out");
    LinuxHostShell shell;
    ASSERT_TRUE(shell.launch({program, out, "a b", "\"quoted\"", "it's", "", "$HOME", "x; rm -rf y",
                              "`id`", "$(touch pwned)", "line\nbreak", "*"}));
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ(readFile(out), "[a b]\n[\"quoted\"]\n[it's]\n[]\n[$HOME]\n[x; rm -rf y]\n[`id`]\n"
                             "[$(touch pwned)]\n[line\nbreak]\n[*]\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(Launch, AFileNameWithShellCharactersIsJustAName) {
    TempDir dir;
    const auto weird = dir.file("a \"b\" 'c' $(d) ;e|f&.txt");
    ASSERT_TRUE(LinuxHostShell().launch({"touch", weird}));
    ASSERT_TRUE(waitForFile(weird));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Launch, AMissingProgramIsReportedNotFatal) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LinuxHostShell().launch({"rivelo-no-such-program", "x"}));
    EXPECT_FALSE(LinuxHostShell().launch({}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("rivelo-no-such-program"),
              std::string::npos);
}

TEST(Launch, ToolOutcomes) {
    TempDir dir;
    const auto tool = argvWriter(dir, "tool");
    EXPECT_EQ(platform::runTool({tool, dir.file("ok")}, 5s), platform::RunOutcome::Succeeded);
    EXPECT_EQ(platform::runTool({"false"}, 5s), platform::RunOutcome::Failed);
    EXPECT_EQ(platform::runTool({"rivelo-no-such-tool"}, 5s), platform::RunOutcome::NotStarted);
    EXPECT_EQ(platform::runTool({"sleep", "5"}, 20ms), platform::RunOutcome::StillRunning);
}

TEST(DesktopTools, TheFirstThatWorksWins) {
    TempDir dir;
    const auto tool = argvWriter(dir, "tool");
    ShellTools tools;
    // Launchers count only when they end successfully: "false" runs and fails.
    tools.roles = {
        {.role = "computer",
         .purpose = "open the Computer folder",
         .tried = {{dir.file("missing")}, {"false"}, {tool, dir.file("computer"), "/"}},
         .launchers = true},
        {.role = "lock",
         .purpose = "lock the session",
         .tried = {{tool, dir.file("lock"), "first"}, {tool, dir.file("lock2")}},
         .launchers = true},
        {.role = "calculator",
         .purpose = "start a calculator",
         .tried = {{dir.file("missing")}, {tool, dir.file("calc")}, {tool, dir.file("c2")}}},
        {.role = "terminal",
         .purpose = "start a terminal",
         .tried = {{"rivelo-no-terminal"}, {"rivelo-no-terminal-either"}}},
    };
    LinuxHostShell shell(tools);

    EXPECT_TRUE(shell.startProgram("computer"));
    EXPECT_EQ(readFile(dir.file("computer")), "[/]\n"); // waited for
    EXPECT_TRUE(shell.startProgram("lock"));
    EXPECT_EQ(readFile(dir.file("lock")), "[first]\n");
    EXPECT_TRUE(shell.startProgram("calculator"));
    ASSERT_TRUE(waitForFile(dir.file("calc")));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shell.startProgram("terminal")); // none there: logged
    EXPECT_FALSE(shell.startProgram("rivelo-no-such-role"));
    const auto err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot start a terminal"), std::string::npos);
    EXPECT_NE(err.find("rivelo-no-terminal-either"), std::string::npos);
    EXPECT_NE(err.find("rivelo-no-such-role"), std::string::npos);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(std::filesystem::exists(dir.file("lock2")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("c2")));
}

TEST(DesktopTools, EveryRoleTheFunctionTableNamesHasPrograms) {
    const ShellTools tools = ShellTools::defaults();
    int roles = 0;
    for (const FunctionRow& f : kButtonFunctions) {
        if (const auto* p = std::get_if<StartProgram>(&f.host)) {
            SCOPED_TRACE(std::string(p->role));
            const auto* programs = tools.find(p->role);
            ASSERT_NE(programs, nullptr);
            EXPECT_FALSE(programs->tried.empty());
            EXPECT_FALSE(programs->purpose.empty());
            ++roles;
        }
    }
    EXPECT_GE(roles, 4);
}

TEST(PointerSpeed, TheScaleMapsBothWays) {
    EXPECT_DOUBLE_EQ(platform::pointerMultiplier(1), 1.0 / 32);
    EXPECT_DOUBLE_EQ(platform::pointerMultiplier(10), 1.0);
    EXPECT_DOUBLE_EQ(platform::pointerMultiplier(20), 3.5);
    for (int s = 1; s <= 20; ++s) {
        SCOPED_TRACE(s);
        const auto c = platform::coreAccelerationForSpeed(s);
        EXPECT_EQ(platform::speedForCoreAcceleration(c.numerator, c.denominator), s);
        EXPECT_EQ(platform::speedForAccelSpeed(platform::accelSpeedForSpeed(s)), s);
        EXPECT_GE(platform::accelSpeedForSpeed(s), -1.0);
        EXPECT_LE(platform::accelSpeedForSpeed(s), 1.0);
        if (s > 1) {
            EXPECT_GT(platform::pointerMultiplier(s), platform::pointerMultiplier(s - 1));
        }
    }
    EXPECT_DOUBLE_EQ(platform::accelSpeedForSpeed(10), 0.0);
    // The X server's default acceleration (2/1) reads as the speed with that multiplier.
    EXPECT_EQ(platform::speedForCoreAcceleration(2, 1), 14);
    EXPECT_EQ(platform::speedForCoreAcceleration(0, 0), 10);
}

TEST(PointerSpeed, WithoutADisplayNothingChanges) {
    testing::internal::CaptureStderr();
    platform::X11PointerSpeed speed(":rivelo-none");
    EXPECT_EQ(speed.get(), std::nullopt);
    EXPECT_FALSE(speed.set(10));
    EXPECT_FALSE(speed.set(0));
    EXPECT_FALSE(speed.set(21));
    speed.restore();
    testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace rivelo
