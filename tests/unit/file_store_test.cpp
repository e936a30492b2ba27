// The platform's file store (installed for every test by test_support.h's FileStoreEnvironment):
// permissions and owner kept, failures reported, no temporary file left behind.
#include "platform/fs/durable_file_store.h"
#include "settings/ini_file.h"
#include "tests/unit/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rivelo {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Not recursive, but a directory iterator leaves out only "." and "..", so a forgotten temporary
// file shows up even if its name starts with a dot.
std::set<std::string> namesIn(const std::filesystem::path& dir) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        out.insert(e.path().filename().string());
    }
    return out;
}

// The word struct is needed: the function stat hides the type of the same name.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(FileStore, KeepsTheOldFilesPermissionsAndOwner) {
    TempDir dir;
    const auto path = dir.file("config.ini");
    writeFile(path, "old");
    // 0640 is not what a new file gets under the common umask 022 (0644), so a replacement that
    // forgot to copy the mode would be noticed.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Another owner can only be given by root; otherwise the file keeps ours.
    const bool root = ::geteuid() == 0;
    // Numeric IDs need no account behind them, and they differ from root's own 0, so a file merely
    // created by root would fail the checks below.
    const uid_t uid = root ? 4321 : ::geteuid();
    const gid_t gid = root ? 4322 : ::getegid();
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);

    platform::DurableFileStore store;
    ASSERT_TRUE(store.replace(path, "new bytes"));
    EXPECT_EQ(readFile(path), "new bytes");
    const auto st = statOf(path);
    // 07777 drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"config.ini"});
}

TEST(FileStore, ANewFileGetsTheUsualModeLessTheUmask) {
    TempDir dir;
    const auto path = dir.file("new.ini");
    // The umask belongs to the whole process, so it is put back before the assertions, which may
    // leave the test early. 0666 less 027 gives the 0640 expected below.
    const mode_t before = ::umask(027);
    platform::DurableFileStore store;
    const auto r = store.replace(path, "x");
    ::umask(before);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(statOf(path).st_mode & 07777, 0640u);
}

TEST(FileStore, AFailureIsReportedAndLeavesNoTemporaryFile) {
    TempDir dir;
    writeFile(dir.file("plain"), "a file, not a folder");
    std::filesystem::create_directory(dir.path() / "sub");
    writeFile(dir.file("ro.ini"), "old");
    ASSERT_EQ(::chmod(dir.file("ro.ini").c_str(), 0444), 0);
    const auto names = namesIn(dir.path());
    // In order: no parent folder, a parent that is a file, a target that is a folder, a read-only
    // target. A rename asks for write permission on the folder, not on the file it replaces, so
    // mode 0444 alone would not stop a replace done that way.
    const char* const paths[] = {"no/such/folder/x.ini", "plain/x.ini", "sub", "ro.ini"};
    platform::DurableFileStore store;
    for (const char* p : paths) {
        const auto r = store.replace(dir.file(p), "new");
        EXPECT_FALSE(r) << p;
        EXPECT_NE(r.error.find(dir.file(p)), std::string::npos) << r.error;
    }
    EXPECT_EQ(namesIn(dir.path()), names);
    EXPECT_EQ(namesIn(dir.path() / "sub"), std::set<std::string>{});
    EXPECT_EQ(readFile(dir.file("ro.ini")), "old");
}

// A write that stops part way (here the process's file size limit; a full disk alike) keeps the
// old file whole and removes the temporary one.
TEST(FileStore, AWriteThatStopsPartWayKeepsTheOldFile) {
    TempDir dir;
    const auto path = dir.file("config.ini");
    writeFile(path, "old");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 4096;
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error the store can report, so this must come before the limit is
    // lowered. Only the soft limit changes, because raising it again needs no privilege.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    platform::DurableFileStore store;
    // 10000 bytes against a limit of 4096: the file can begin to fill but never be completed.
    const auto r = store.replace(path, std::string(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("write failed"), std::string::npos) << r.error;
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"config.ini"});
}

} // namespace
} // namespace rivelo
