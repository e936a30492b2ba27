/*
 * Starts programs through posix_spawnp and tells the caller how they ended. Both public functions
 * go through startChild and differ in who waits for the child: spawnDetached gives the pid to a
 * background thread at once, while runTool polls it and hands it over only when the deadline
 * passes first. A pid needs exactly one waiter at a time, since a successful waitpid consumes the
 * exit status.
 */
#include "platform/shell/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace rivelo::platform {
namespace {

// Returns the child's pid, or -1 with *error set. With outFd >= 0 the child's standard output goes
// there and its standard error to /dev/null.
pid_t startChild(const std::vector<std::string>& argv, std::string* error, int outFd = -1) {
    if (argv.empty() || argv[0].empty()) {
        if (error != nullptr) {
            *error = "no program given";
        }
        return -1;
    }
    // The pointers borrow the strings in argv, which must stay unchanged until the spawn returns.
    // The closing null marks the end of the list.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Blocked and ignored signals survive an exec, so both are reset here; otherwise a caller that
    // blocks SIGTERM would pass that block on to the program.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
        // The duplicate loses close-on-exec, so descriptor 1 stays open in the program while the
        // original pipe ends close.
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawnp returns its error number instead of reporting it through errno.
    if (rc != 0) {
        if (error != nullptr) {
            *error = argv[0] + ": " + std::strerror(rc);
        }
        return -1;
    }
    return pid;
}

void reapInBackground(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        // EINTR means the child has not been reaped yet, so the wait is repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

bool spawnDetached(const std::vector<std::string>& argv, std::string* error) {
    const pid_t pid = startChild(argv, error);
    if (pid < 0) {
        return false;
    }
    reapInBackground(pid);
    return true;
}

RunOutcome runTool(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                   std::string* error, std::string* output) {
    int pipeFds[2] = {-1, -1};
    if (output != nullptr) {
        output->clear();
        if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
            if (error != nullptr) {
                *error = std::string("pipe: ") + std::strerror(errno);
            }
            return RunOutcome::NotStarted;
        }
    }
    const pid_t pid = startChild(argv, error, pipeFds[1]);
    if (pipeFds[1] >= 0) {
        ::close(pipeFds[1]);
    }
    struct Reader { // drains the pipe as the tool writes, so it never blocks on a full pipe
        int fd;
        std::string* out;
        // Runs on every return below, so bytes written between the last drain in the loop and the
        // tool's exit are still collected.
        ~Reader() {
            drain();
            if (fd >= 0) {
                ::close(fd);
            }
        }
        void drain() {
            char buf[4096];
            ssize_t n = 0;
            // The read end is non-blocking: an empty pipe gives -1 and ends the loop, which keeps
            // the deadline check on time.
            while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0) {
                // Once the cap is reached, bytes are still read but discarded, so the pipe keeps
                // emptying.
                if (out->size() < 65536) {
                    out->append(buf, static_cast<std::size_t>(n));
                }
            }
        }
    } reader{pipeFds[0], output};
    if (pid < 0) {
        return RunOutcome::NotStarted;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        reader.drain();
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                return RunOutcome::Succeeded;
            }
            if (error != nullptr) {
                *error = argv[0] + (WIFEXITED(status) ? " ended with status " +
                                                            std::to_string(WEXITSTATUS(status))
                                                      : std::string(" was killed by a signal"));
            }
            return RunOutcome::Failed;
        }
        if (r < 0 && errno != EINTR) {
            return RunOutcome::StillRunning; // reaped elsewhere; it did start
        }
        // Tested after waitpid, so even a zero timeout checks the child once. With 12 ms, the
        // checks fall at roughly 0, 5, 10 and 15 ms, and the last one gives up.
        if (std::chrono::steady_clock::now() >= deadline) {
            reapInBackground(pid);
            return RunOutcome::StillRunning;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace rivelo::platform
