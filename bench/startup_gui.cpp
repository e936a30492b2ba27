// Start-up, memory and idle wake-ups of the program on the simulated mouse under a private Xvfb,
// each beside a bare Qt window (bench/bare_qt_window.cpp) measured in the same run. Prints:
//   startup_first_paint_ms       process start to the main window's first painted frame (median)
//   startup_bare_qt_ms           the same for the bare Qt window (median)
//   startup_vs_bare_qt_ratio
//   startup_bare_qt_text_ms      the bare Qt window drawing one line in the Song face (median): the
//                                part of the start-up that any window with the program's font pays
//   startup_vs_bare_qt_text_ratio  startup_first_paint_ms / startup_bare_qt_text_ms (target 1.3)
//   idle_rss_mb                  VmRSS 2 s after the first paint, nothing happening (median)
//   bare_qt_rss_mb               the same for the bare Qt window (median)
//   idle_rss_vs_bare_qt_ratio
//   bare_qt_text_rss_mb          the same for the bare Qt window with its line of text (median)
//   idle_rss_vs_bare_qt_text_ratio idle_rss_mb / bare_qt_text_rss_mb (target 1.3)
// A summary on stderr puts each figure beside its floor, with the ratio and its target, and lists
// when each phase of the program's start-up began.
//   idle_wakeups_gui_per_s       started hidden in the tray (trayer as the tray; without it the
//                                window is minimised), nothing happening: the context switches
//                                of all its threads over 10 s, per second
//   bare_qt_idle_wakeups_per_s   the same for the bare Qt window, shown
// The starts alternate between the two programs so that a busy spell of the machine hits both.
// Each start has its own copy of bin/, HOME and XDG_RUNTIME_DIR; the build's files are not
// touched. The wake-ups of each thread go to stderr.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Starts of each program; the median of nine stands still on a machine whose other work comes and
// goes.
constexpr int kStarts = 9;
constexpr auto kSettle = 2s;      // after the first paint, before the memory is read
constexpr auto kIdleWindow = 10s; // wake-ups are counted over this long
constexpr auto kStartDeadline = 60s;
// The program's start-up and idle memory, each at most this many times the bare window's with its
// line of text.
constexpr double kTargetRatio = 1.3;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "bench_startup_gui: %s\n", why.c_str());
    std::exit(1);
}

long long realtimeUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A started process; stderr goes to a file.
struct Process {
    pid_t pid = -1;
    fs::path errFile;
};

Process spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
              const fs::path& errFile) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Process p;
    p.errFile = errFile;
    const int rc = posix_spawnp(&p.pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        die(args[0] + ": " + std::strerror(rc));
    }
    return p;
}

bool running(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// SIGTERM, then SIGKILL when it has not ended within 15 s (said on stderr).
void stop(Process& p) {
    if (p.pid <= 0) {
        return;
    }
    kill(p.pid, SIGTERM);
    const auto deadline = Clock::now() + 15s;
    int status = 0;
    while (waitpid(p.pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "bench_startup_gui: pid %d did not end on SIGTERM\n", p.pid);
            kill(p.pid, SIGKILL);
            waitpid(p.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    p.pid = -1;
}

// The wall-clock time of the first paint the process reported, in microseconds.
long long waitFirstPaint(const Process& p) {
    const auto deadline = Clock::now() + kStartDeadline;
    constexpr std::string_view kMark = "first_paint_realtime_us ";
    while (Clock::now() < deadline) {
        const std::string err = readFile(p.errFile);
        if (const auto at = err.find(kMark); at != std::string::npos) {
            return std::atoll(err.c_str() + at + kMark.size());
        }
        if (!running(p.pid)) {
            die("the program ended before its first paint:\n" + err);
        }
        std::this_thread::sleep_for(2ms);
    }
    die("no first paint within 60 s:\n" + readFile(p.errFile));
}

double rssMb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    die("no VmRSS for pid " + std::to_string(pid));
}

// Context switches (voluntary + involuntary) of each thread, by thread id, with its name.
std::map<std::string, std::pair<std::string, long long>> contextSwitches(pid_t pid) {
    std::map<std::string, std::pair<std::string, long long>> out;
    std::error_code ec;
    for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(t.path() / "status");
        std::string line;
        std::string name;
        long long n = 0;
        while (std::getline(in, line)) {
            if (line.rfind("Name:", 0) == 0) {
                name = line.substr(line.find_first_not_of(" \t", 5));
            } else if (line.find("ctxt_switches:") != std::string::npos) {
                n += std::atoll(line.c_str() + line.find(':') + 1);
            }
        }
        out[t.path().filename().string()] = {name, n};
    }
    return out;
}

// Wake-ups per second of the whole process over kIdleWindow; each thread's share on stderr.
double wakeupsPerSecond(pid_t pid, const char* what) {
    const auto before = contextSwitches(pid);
    std::this_thread::sleep_for(kIdleWindow);
    const auto after = contextSwitches(pid);
    const double seconds = std::chrono::duration<double>(kIdleWindow).count();
    long long total = 0;
    std::fprintf(stderr, "%s, idle wake-ups per thread over %.0f s:\n", what, seconds);
    for (const auto& [tid, v] : after) {
        const auto b = before.find(tid);
        const long long n = v.second - (b == before.end() ? 0 : b->second.second);
        total += n;
        std::fprintf(stderr, "  %-8s %-16s %lld%s\n", tid.c_str(), v.first.c_str(), n,
                     b == before.end() ? " (started meanwhile)" : "");
    }
    for (const auto& [tid, v] : before) {
        if (after.find(tid) == after.end()) {
            std::fprintf(stderr, "  %-8s %-16s ended meanwhile\n", tid.c_str(), v.first.c_str());
        }
    }
    return static_cast<double>(total) / seconds;
}

// A private X server: Xvfb picks a free display number and reports it on a pipe.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) {
            die("pipe");
        }
        const std::string fd = std::to_string(fds[1]);
        Process p =
            spawn({"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1920x1080x24"},
                  environment(), "/dev/null");
        pid_ = p.pid;
        close(fds[1]);
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        const auto deadline = Clock::now() + 20s;
        while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
            if (poll(&pfd, 1, 100) > 0) {
                char buf[16];
                const ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0) {
                    break;
                }
                number.append(buf, static_cast<std::size_t>(n));
            }
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            die("Xvfb did not start (is it installed? scripts/setup installs it)");
        }
        display_ = ":" + number.substr(0, number.find('\n'));
    }
    ~Xvfb() {
        Process p{pid_, {}};
        stop(p);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }

    // This process's environment with the given variables replaced (and WAYLAND_DISPLAY gone).
    static std::vector<std::string>
    environment(const std::map<std::string, std::string>& set = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string s = *e;
            const std::string key = s.substr(0, s.find('='));
            if (set.find(key) == set.end() && key != "WAYLAND_DISPLAY") {
                env.push_back(s);
            }
        }
        for (const auto& [k, v] : set) {
            env.push_back(k + "=" + v);
        }
        return env;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A folder of its own for the measured programs: a copy of bin/, a home and a runtime folder.
class Sandbox {
public:
    Sandbox() {
        char tmpl[] = "/tmp/rivelo-bench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            die("mkdtemp");
        }
        root_ = tmpl;
        const fs::path from = RIVELO_BIN_DIR;
        fs::create_directories(root_ / "bin");
        for (const char* f : {"rivelo", "config.ini", "Macro.dat"}) {
            fs::copy(from / f, root_ / "bin" / f);
        }
        fs::copy(from / "skins", root_ / "bin" / "skins", fs::copy_options::recursive);
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    fs::path program() const { return root_ / "bin" / "rivelo"; }
    fs::path file(const std::string& name) const { return root_ / name; }
    std::vector<std::string> environment(const std::string& display) const {
        return Xvfb::environment({{"DISPLAY", display},
                                  {"QT_QPA_PLATFORM", "xcb"},
                                  {"HOME", (root_ / "home").string()},
                                  {"XDG_CONFIG_HOME", (root_ / "home" / ".config").string()},
                                  {"XDG_DATA_HOME", (root_ / "home" / ".local").string()},
                                  {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
                                  {"RIVELO_REPORT_FIRST_PAINT", "1"}});
    }

private:
    fs::path root_;
};

struct StartFigures {
    double startupMs = 0;
    double rssMb = 0;
    // The start-up's phases the program reported (start_phase_realtime_us), each with the time
    // from the start of the process to its beginning, in the order they came.
    std::vector<std::pair<std::string, double>> phases;
};

std::vector<std::pair<std::string, double>> startPhases(const std::string& err, long long t0) {
    std::vector<std::pair<std::string, double>> out;
    std::istringstream in(err);
    std::string line;
    constexpr std::string_view kMark = "start_phase_realtime_us ";
    while (std::getline(in, line)) {
        if (line.rfind(kMark, 0) != 0) {
            continue;
        }
        std::istringstream fields(line.substr(kMark.size()));
        std::string name;
        long long us = 0;
        if (fields >> name >> us) {
            out.emplace_back(name, static_cast<double>(us - t0) / 1000.0);
        }
    }
    return out;
}

// Where a start-up went: for each phase, the median time from the start of the process to its
// beginning, and to the first paint.
void printPhases(const char* what, const std::vector<StartFigures>& starts) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> at;
    for (const auto& s : starts) {
        for (const auto& [name, ms] : s.phases) {
            if (at.find(name) == at.end()) {
                order.push_back(name);
            }
            at[name].push_back(ms);
        }
        at["first_paint"].push_back(s.startupMs);
    }
    order.emplace_back("first_paint");
    std::fprintf(stderr, "%s: start-up phases (median ms from the process's start):\n", what);
    for (const auto& name : order) {
        std::fprintf(stderr, "  %-16s %7.1f\n", name.c_str(), median(at[name]));
    }
}

StartFigures measureStart(const std::vector<std::string>& args, const Sandbox& box,
                          const std::string& display) {
    const fs::path err = box.file("start.err");
    const long long t0 = realtimeUs();
    Process p = spawn(args, box.environment(display), err);
    const long long painted = waitFirstPaint(p);
    std::this_thread::sleep_for(kSettle);
    StartFigures f{static_cast<double>(painted - t0) / 1000.0, rssMb(p.pid),
                   startPhases(readFile(err), t0)};
    stop(p);
    return f;
}

bool haveProgram(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

} // namespace

int main() {
    Xvfb x;
    Sandbox box;
    const std::vector<std::string> rivelo{box.program().string(), "--simulated-mouse"};
    const std::vector<std::string> bare{RIVELO_BARE_QT};
    const std::vector<std::string> bareText{RIVELO_BARE_QT, "--text"};

    std::vector<double> startRivelo, startBare, startText, rssRivelo, rssBare, rssText;
    std::vector<StartFigures> riveloStarts, textStarts;
    for (int i = 0; i < kStarts; ++i) {
        const StartFigures b = measureStart(bare, box, x.display());
        const StartFigures r = measureStart(rivelo, box, x.display());
        const StartFigures t = measureStart(bareText, box, x.display());
        startBare.push_back(b.startupMs);
        rssBare.push_back(b.rssMb);
        riveloStarts.push_back(r);
        startRivelo.push_back(r.startupMs);
        rssRivelo.push_back(r.rssMb);
        textStarts.push_back(t);
        startText.push_back(t.startupMs);
        rssText.push_back(t.rssMb);
        std::fprintf(stderr,
                     "start %d: rivelo %.1f ms %.1f MB, bare Qt %.1f ms %.1f MB, bare Qt with text "
                     "%.1f ms %.1f MB\n",
                     i + 1, r.startupMs, r.rssMb, b.startupMs, b.rssMb, t.startupMs, t.rssMb);
    }
    const double startup = median(startRivelo);
    const double startupBare = median(startBare);
    const double rss = median(rssRivelo);
    const double rssBareMb = median(rssBare);
    const double startupText = median(startText);
    const double rssTextMb = median(rssText);
    std::printf("startup_first_paint_ms %.1f\n", startup);
    std::printf("startup_bare_qt_ms %.1f\n", startupBare);
    std::printf("startup_vs_bare_qt_ratio %.2f\n", startup / startupBare);
    std::printf("startup_bare_qt_text_ms %.1f\n", startupText);
    std::printf("startup_vs_bare_qt_text_ratio %.2f\n", startup / startupText);
    std::printf("idle_rss_mb %.1f\n", rss);
    std::printf("bare_qt_rss_mb %.1f\n", rssBareMb);
    std::printf("idle_rss_vs_bare_qt_ratio %.2f\n", rss / rssBareMb);
    std::printf("bare_qt_text_rss_mb %.1f\n", rssTextMb);
    std::printf("idle_rss_vs_bare_qt_text_ratio %.2f\n", rss / rssTextMb);
    std::fflush(stdout);
    const auto summary = [](const char* what, double value, double floor, const char* unit) {
        const double ratio = value / floor;
        std::fprintf(stderr, "%-22s %7.1f %s  floor %7.1f %s  ratio %.2f  (target <= %.1f: %s)\n",
                     what, value, unit, floor, unit, ratio, kTargetRatio,
                     ratio <= kTargetRatio ? "holds" : "missed");
    };
    summary("start-up to first paint", startup, startupText, "ms");
    summary("idle memory (RSS)", rss, rssTextMb, "MB");
    printPhases("rivelo", riveloStarts);
    printPhases("bare Qt with text", textStarts);

    // Hidden in the tray, nothing happening.
    std::optional<Process> tray;
    if (haveProgram("trayer")) {
        tray = spawn({"trayer"}, box.environment(x.display()), box.file("trayer.err"));
        std::this_thread::sleep_for(1s);
    } else {
        std::fprintf(stderr, "no trayer: the hidden program is minimised instead\n");
    }
    {
        std::vector<std::string> args = rivelo;
        args.emplace_back("--tray");
        Process p = spawn(args, box.environment(x.display()), box.file("idle.err"));
        std::this_thread::sleep_for(3s);
        if (!running(p.pid)) {
            die("the program ended:\n" + readFile(p.errFile));
        }
        std::printf("idle_wakeups_gui_per_s %.2f\n", wakeupsPerSecond(p.pid, "rivelo in the tray"));
        std::fflush(stdout);
        stop(p);
    }
    if (tray) {
        stop(*tray);
    }
    {
        Process p = spawn(bare, box.environment(x.display()), box.file("idle.err"));
        waitFirstPaint(p);
        std::this_thread::sleep_for(1s);
        std::printf("bare_qt_idle_wakeups_per_s %.2f\n", wakeupsPerSecond(p.pid, "bare Qt window"));
        stop(p);
    }
    return 0;
}
