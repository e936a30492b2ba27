#pragma once
// The program: its command line, its folder, the one running copy, the ports it talks to the
// world through (the real mouse or the simulated one), and the main window's life.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rivelo {

inline constexpr const char* kProgramVersion = "1.0";

struct CommandLine {
    bool help = false;
    bool version = false;
    bool startInTray = false;             // --tray: start hidden in the tray
    std::optional<std::string> simulated; // --simulated-mouse[=DIR]: "" without a folder
    bool simulatedUnplugged = false;      // --unplugged: the simulated mouse starts unplugged
    std::string error;                    // an argument not understood ("" when all were)
};
// The program's own arguments (argv[0] excluded; Qt's own options are taken out before).
CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

class RiveloApplication {
public:
    // argc and argv as main() got them; the application object is made here.
    RiveloApplication(int& argc, char** argv);
    ~RiveloApplication();
    RiveloApplication(const RiveloApplication&) = delete;
    RiveloApplication& operator=(const RiveloApplication&) = delete;

    // Runs the program; returns the process's exit code.
    int run();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace rivelo
