// The simulated mouse's folder: reports.log and the control FIFO.
#include "device/device_link.h"
#include "device/report_encoder.h"
#include "platform/hid/simulated_mouse_dir.h"
#include "tests/unit/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace rivelo {
namespace {

// The result has three outcomes: a path after the equals sign, an empty string when the bare
// option is given without a folder, and nullopt for an unrelated option or an equals sign with no
// path behind it.
TEST(SimulatedMouseDir, Option) {
    EXPECT_EQ(simulatedMouseOption("--simulated-mouse"), std::string());
    EXPECT_EQ(simulatedMouseOption("--simulated-mouse=/tmp/sim"), std::string("/tmp/sim"));
    EXPECT_EQ(simulatedMouseOption("--simulated-mouse="), std::nullopt);
    EXPECT_EQ(simulatedMouseOption("--simulated-mousex"), std::nullopt);
    EXPECT_EQ(simulatedMouseOption("--profile"), std::nullopt);
}

// All lines act on the same mouse in table order, so "plug" has to follow "unplug" for the final
// plugged check to hold. Buttons run from 1 to 7, which makes 0, 8 and 12 refusals.
TEST(SimulatedMouseDir, ControlLines) {
    SimulatedMouse mouse;
    struct Case {
        const char* line;
        bool understood;
    };
    const Case cases[] = {{"press 7", true},    {"release 7", true}, {"  press 1 \r", true},
                          {"unplug", true},     {"plug", true},      {"press 8", false},
                          {"press 0", false},   {"press", false},    {"press 12", false},
                          {"push 1", false},    {"", false},         {"press -1", false},
                          {"unplug now", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(SimulatedMouseDir::applyControlLine(mouse, c.line), c.understood) << c.line;
    }
    // Also shows that the refused "unplug now", which comes after "plug", did not take the mouse
    // out.
    EXPECT_TRUE(mouse.state().plugged);
}

TEST(SimulatedMouseDir, LogsReportsAndObeysTheFifo) {
    test::TempDir tmp;
    const std::string dir = tmp.file("sim");
    SimulatedMouse mouse;
    SimulatedMouseDir simDir(mouse, dir);
    ASSERT_TRUE(simDir.ok()) << simDir.error();

    DeviceLink link(mouse);
    ASSERT_TRUE(link.open());
    // Button 7 goes out as 06 in the third byte, and its function code 6 as 1F in the fourth.
    const CommandReport button7 = *encodeButton(7, 6).report;
    link.writeFeature(std::vector<std::uint8_t>(button7.begin(), button7.end()));
    const CommandReport exit = encodeExit();
    link.writeFeature(std::vector<std::uint8_t>(exit.begin(), exit.end()));
    // Read with no wait, so each line must be in the file by the time writeFeature returns. The
    // four command bytes are logged padded to nine.
    EXPECT_EQ(test::readFile(simDir.logPath()),
              "07 10 06 1F 00 00 00 00 00\n07 20 00 00 00 00 00 00 00\n");

    // Configure again (HostExit silenced the mouse) and press button 7 through the FIFO.
    link.writeFeature(std::vector<std::uint8_t>(button7.begin(), button7.end()));
    // A blocking write-only open of a FIFO waits until a reader has it open.
    const int fifo = ::open(simDir.controlPath().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    // The refused first line must not stop the ones behind it from being applied.
    const std::string lines = "bogus\npress 7\nrelease 7\n";
    ASSERT_EQ(::write(fifo, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(fifo);
    std::vector<std::uint8_t> buffer(link.inputLength());
    ASSERT_TRUE(link.readInput(buffer)); // blocks until the control thread has pressed
    EXPECT_EQ(toHex(buffer.data(), 2), "06 00");

    // unplug and plug reach the mouse too.
    const int again = ::open(simDir.controlPath().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(again, 0);
    ASSERT_EQ(::write(again, "unplug\n", 7), 7);
    ::close(again);
    EXPECT_FALSE(link.readInput(buffer)); // woken by the removal
    // Checked only after readInput has failed, because the unplug is applied on another thread.
    EXPECT_FALSE(mouse.state().plugged);
}

// A regular file already occupies the control name. The constructor reports this through ok() and
// error().
TEST(SimulatedMouseDir, RefusesAControlPathThatIsNotAFifo) {
    test::TempDir tmp;
    test::writeFile(tmp.file("control"), "not a fifo");
    SimulatedMouse mouse;
    SimulatedMouseDir simDir(mouse, tmp.path().string());
    EXPECT_FALSE(simDir.ok());
    EXPECT_NE(simDir.error().find("not a FIFO"), std::string::npos);
}

} // namespace
} // namespace rivelo
