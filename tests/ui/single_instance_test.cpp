// One running copy per user: a later copy asks the first to show its window and ends, a socket
// left by a crashed copy is taken over, and copies started one after another or all at once end
// with exactly one first copy. The lock decides, whatever the bus says; a later copy that cannot
// reach the first says why and fails. The first copy reads requests as they come, in any pieces,
// and no connection holds it up; both ends deal only with this user.
#include "desktop/single_instance.h"

#include "tests/ui/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rivelo {
namespace {

using test::waitUntil;
constexpr int kWaitMs = 20000; // a deadline for conditions, not a measure

// A connection to the first copy's socket that sends whatever a test gives it.
class Client {
public:
    explicit Client(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (fd_ < 0 || static_cast<size_t>(name.size()) >= sizeof addr.sun_path) {
            return;
        }
        std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Client() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    bool send(const QByteArray& data) {
        return ::send(fd_, data.constData(), static_cast<size_t>(data.size()), MSG_NOSIGNAL) ==
               data.size();
    }
    void endSending() { ::shutdown(fd_, SHUT_WR); }
    // The first copy has answered or closed its end.
    bool closedByServer() {
        char c;
        const ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT);
        return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

private:
    int fd_;
    bool connected_ = false;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        key_ = QStringLiteral("rivelo-test-%1").arg(::getpid());
    }
    void TearDown() override {
        if (hadRuntime_) {
            qputenv("XDG_RUNTIME_DIR", saved_);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }

    // Runs the probe program to its end and returns what it printed. A first copy in this
    // process answers it meanwhile.
    QString runProbe(const QStringList& extra = {}, int exitCode = 0) {
        QProcess p;
        p.start(QStringLiteral(RIVELO_SINGLE_INSTANCE_PROBE), QStringList{key_} + extra);
        EXPECT_TRUE(waitUntil([&] { return p.state() == QProcess::NotRunning; }, kWaitMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), exitCode);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QString socketPath() const { return runtime_.path() + u'/' + key_ + QStringLiteral(".socket"); }
    QString lockPath() const { return runtime_.path() + u'/' + key_ + QStringLiteral(".lock"); }

    // Takes the lock as a first copy would, without listening; -1 when it could not.
    int holdLock() const {
        const int fd =
            ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    QTemporaryDir runtime_;
    QByteArray saved_;
    bool hadRuntime_ = false;
    QString key_;
};

TEST_F(SingleInstanceTest, SecondCopyAsksTheFirstToShowAndEnds) {
    SingleInstance first(key_);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
    EXPECT_TRUE(first.holdsLock());
    EXPECT_TRUE(first.listening());
    EXPECT_EQ(first.serverPath(), socketPath());
    QSignalSpy shows(&first, &SingleInstance::showRequested);

    EXPECT_EQ(runProbe(), QStringLiteral("second"));
    ASSERT_TRUE(waitUntil([&] { return shows.count() == 1; }));

    // Only this user may reach the socket.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & (S_IRWXG | S_IRWXO), 0u);
}

TEST_F(SingleInstanceTest, SocketOfACrashedCopyIsTakenOver) {
    EXPECT_EQ(runProbe({QStringLiteral("--crash")}), QStringLiteral("first"));
    ASSERT_TRUE(QFileInfo::exists(socketPath())); // left behind, nobody listens on it

    SingleInstance next(key_);
    ASSERT_EQ(next.claim(), SingleInstance::Claim::First);
    EXPECT_TRUE(next.listening());
    QSignalSpy shows(&next, &SingleInstance::showRequested);
    EXPECT_EQ(runProbe(), QStringLiteral("second"));
    EXPECT_TRUE(waitUntil([&] { return shows.count() == 1; }));
}

TEST_F(SingleInstanceTest, TwentyCopiesInARowLeaveTheFirstServing) {
    SingleInstance first(key_);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runProbe(), QStringLiteral("second"));
    }
    EXPECT_TRUE(waitUntil([&] { return shows.count() >= 20; }));
    EXPECT_EQ(shows.count(), 20);
    EXPECT_TRUE(first.listening());
    EXPECT_EQ(QDir(runtime_.path()).entryList(QDir::System | QDir::Files).filter(".socket").size(),
              1);
}

TEST_F(SingleInstanceTest, CopiesStartedAtOnceEndWithOneFirst) {
    constexpr int kCopies = 20;
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < kCopies; ++i) {
        copies.push_back(std::make_unique<QProcess>());
        copies.back()->start(QStringLiteral(RIVELO_SINGLE_INSTANCE_PROBE),
                             {key_, QStringLiteral("--hold")});
    }
    QProcess* first = nullptr;
    int seconds = 0;
    for (auto& p : copies) {
        ASSERT_TRUE(p->waitForStarted(kWaitMs));
        while (!p->canReadLine() && p->waitForReadyRead(kWaitMs)) {
        }
        const QString answer = QString::fromUtf8(p->readLine()).trimmed();
        if (answer == QStringLiteral("first")) {
            EXPECT_EQ(first, nullptr) << "two copies claimed to be first";
            first = p.get();
        } else {
            EXPECT_EQ(answer, QStringLiteral("second"));
            EXPECT_TRUE(p->waitForFinished(kWaitMs));
            EXPECT_EQ(p->exitCode(), 0);
            ++seconds;
        }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(seconds, kCopies - 1);
    // Every later copy reached the first one.
    int shows = 0;
    while (shows < kCopies - 1) {
        if (!first->canReadLine() && !first->waitForReadyRead(kWaitMs)) {
            break;
        }
        while (first->canReadLine()) {
            EXPECT_EQ(QString::fromUtf8(first->readLine()).trimmed(), QStringLiteral("show"));
            ++shows;
        }
    }
    EXPECT_EQ(shows, kCopies - 1);
    first->closeWriteChannel();
    EXPECT_TRUE(first->waitForFinished(kWaitMs));
    EXPECT_FALSE(QFileInfo::exists(socketPath())); // the first copy removed its socket
}

TEST_F(SingleInstanceTest, StrayDataOnTheSocketAsksForNothing) {
    SingleInstance first(key_);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    for (const QByteArray& junk : {QByteArray(1000, 'x'), QByteArray("hide\n"), QByteArray()}) {
        Client s(first.serverPath());
        ASSERT_TRUE(s.connected());
        s.send(junk);
    }
    // A real request after the junk is still heard, and is the only one.
    EXPECT_EQ(runProbe(), QStringLiteral("second"));
    ASSERT_TRUE(waitUntil([&] { return shows.count() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(shows.count(), 1);
}

// Each connection is read as its data comes: a request in pieces is heard once it is whole, one
// connection asks once at most, and what ends without a full "show" line asks for nothing.
TEST_F(SingleInstanceTest, RequestsAreReadInWhateverPiecesTheyCome) {
    SingleInstance first(key_);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    const struct {
        QList<QByteArray> pieces;
        int shows;
    } cases[] = {
        {{"show\n"}, 1},
        {{"s", "ho", "w", "\n"}, 1},
        {{" show \r\n"}, 1},
        {{"show\nshow\n"}, 1},
        {{"show"}, 0},
        {{"sh", "ow\n"}, 1},
        {{QByteArray(40, 'x'), QByteArray(40, 'x')}, 0},
        {{QByteArray(70, ' ') + "show\n"}, 0},
    };
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pieces.join('|').toStdString());
        Client client(first.serverPath());
        ASSERT_TRUE(client.connected());
        for (const QByteArray& piece : c.pieces) {
            ASSERT_TRUE(client.send(piece));
            QCoreApplication::processEvents(); // the first copy reads what has come so far
        }
        client.endSending();
        ASSERT_TRUE(waitUntil([&] { return client.closedByServer(); }));
        expected += c.shows;
        EXPECT_EQ(shows.count(), expected);
    }
}

// A connection that sends nothing, or half a request, keeps no later copy waiting, and the first
// copy closes it after a while.
TEST_F(SingleInstanceTest, SilentConnectionsHoldNoOneUpAndAreClosed) {
    SingleInstance first(key_);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    Client silent(first.serverPath());
    Client half(first.serverPath());
    ASSERT_TRUE(silent.connected());
    ASSERT_TRUE(half.connected());
    ASSERT_TRUE(half.send("sh"));

    EXPECT_EQ(runProbe(), QStringLiteral("second"));
    EXPECT_TRUE(waitUntil([&] { return shows.count() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return silent.closedByServer() && half.closedByServer(); }));
    EXPECT_EQ(shows.count(), 1);
}

// Something other than a socket where the socket goes is not this program's: it stays, and the
// copy runs without listening.
TEST_F(SingleInstanceTest, AFileInTheSocketsPlaceIsLeftAlone) {
    QFile file(socketPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes\n");
    file.close();
    {
        SingleInstance first(key_);
        EXPECT_EQ(first.claim(), SingleInstance::Claim::First);
        EXPECT_FALSE(first.listening());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("notes\n"));
}

// A runtime folder that is missing, open to others or not a folder is not used: the socket goes
// to a private folder in the user's own cache instead, which no other user can make first.
TEST_F(SingleInstanceTest, UnsafeRuntimeFolderFallsBackToAPrivateOne) {
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path() + QStringLiteral("/deep/cache")));
    const QByteArray fallback =
        QFile::encodeName(cache.path() + QStringLiteral("/deep/cache/rivelo"));
    const QString file = runtime_.filePath(QStringLiteral("plain-file"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString open = runtime_.filePath(QStringLiteral("open"));
    const QString readable = runtime_.filePath(QStringLiteral("readable"));
    for (const auto& [dir, mode] : {std::pair{open, 0777}, std::pair{readable, 0755}}) {
        ASSERT_TRUE(QDir().mkdir(dir));
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), static_cast<mode_t>(mode)), 0);
    }

    for (const QString& runtime : {QString(), QStringLiteral("relative"), open, readable, file}) {
        SCOPED_TRACE(runtime.toStdString());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        EXPECT_EQ(SingleInstance::privateFolder(), QFile::decodeName(fallback));
        struct stat st {};
        ASSERT_EQ(::lstat(fallback.constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }

    // A link in the fallback's place, or a folder someone opened, is never used.
    qputenv("XDG_RUNTIME_DIR", QByteArray());
    ASSERT_EQ(::chmod(fallback.constData(), 0755), 0);
    EXPECT_EQ(SingleInstance::privateFolder(), QString());
    ASSERT_TRUE(QDir(QFile::decodeName(fallback)).removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(runtime_.path()).constData(), fallback.constData()), 0);
    EXPECT_EQ(SingleInstance::privateFolder(), QString());

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    EXPECT_EQ(SingleInstance::privateFolder(), runtime_.path());
    qunsetenv("XDG_CACHE_HOME");
}

// The lock alone decides which copy is first. The first copy asks for the bus name only once it
// holds the lock and listens, and keeps both whatever the bus answers (a name of its own, one
// that another process holds, no bus); a later copy never asks for the name.
TEST_F(SingleInstanceTest, TheLockDecidesWhateverTheBusSays) {
    using BusName = SingleInstance::BusName;
    for (const BusName answer : {BusName::Owned, BusName::HeldByOther, BusName::NoBus}) {
        SCOPED_TRACE(static_cast<int>(answer));
        SingleInstance first(key_);
        int asked = 0;
        bool lockedWhenAsked = false;
        first.setBusClaim([&] {
            ++asked;
            lockedWhenAsked = first.holdsLock() && first.listening();
            return answer;
        });
        ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(lockedWhenAsked);
        EXPECT_EQ(first.busName(), answer);
        EXPECT_TRUE(first.holdsLock());
        QSignalSpy shows(&first, &SingleInstance::showRequested);
        EXPECT_EQ(runProbe({QStringLiteral("--bus-claim")}), QStringLiteral("second"));
        EXPECT_TRUE(waitUntil([&] { return shows.count() == 1; }));
        EXPECT_EQ(first.claim(), SingleInstance::Claim::First);
        EXPECT_EQ(asked, 1);
    }
}

// A later copy that finds the lock taken but no socket of the first copy in its place says why,
// naming the path, and the caller ends with a failure; what is in the socket's place stays, also
// when the first copy ends.
TEST_F(SingleInstanceTest, ALaterCopyThatCannotReachTheFirstSaysWhyAndFails) {
    const QByteArray path = QFile::encodeName(socketPath());
    {
        SingleInstance first(key_);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
        ASSERT_TRUE(first.listening());
        const struct {
            const char* name;
            std::function<bool()> make; // puts it in the socket's place
            const char* said;
        } cases[] = {
            {"missing", [] { return true; }, "No such file or directory"},
            {"FIFO", [&] { return ::mkfifo(path.constData(), 0600) == 0; }, "is a FIFO"},
            {"folder", [&] { return ::mkdir(path.constData(), 0700) == 0; }, "is a folder"},
            {"regular file",
             [&] {
                 QFile file(socketPath());
                 return file.open(QIODevice::WriteOnly) && file.write("notes\n") == 6;
             },
             "is a regular file"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(::unlink(path.constData()) == 0 || ::rmdir(path.constData()) == 0 ||
                        errno == ENOENT);
            ASSERT_TRUE(c.make());
            SingleInstance later(key_);
            EXPECT_EQ(later.claim(), SingleInstance::Claim::Unreachable);
            EXPECT_FALSE(later.holdsLock());
            EXPECT_TRUE(later.reason().contains(socketPath())) << later.reason().toStdString();
            EXPECT_TRUE(later.reason().contains(QLatin1String(c.said)))
                << later.reason().toStdString();
            EXPECT_FALSE(later.reason().contains(u'\n'));
        }
        // A program sees it in the claim's answer and ends with 1.
        EXPECT_EQ(runProbe({}, 1), QStringLiteral("unreachable"));
    }
    QFile file(socketPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("notes\n"));
}

// A socket where the copy holding the lock takes the connection but never answers the request.
TEST_F(SingleInstanceTest, APeerThatDoesNotAnswerIsUnreachable) {
    const int lock = holdLock();
    ASSERT_GE(lock, 0);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath());
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    std::thread mute([server] {
        const int fd = ::accept(server, nullptr, nullptr);
        if (fd >= 0) {
            ::close(fd);
        }
    });
    SingleInstance later(key_);
    EXPECT_EQ(later.claim(), SingleInstance::Claim::Unreachable);
    EXPECT_TRUE(later.reason().contains(QLatin1String("without answering")))
        << later.reason().toStdString();
    mute.join();
    ::close(server);
    ::close(lock);
}

TEST(SingleInstancePeer, OnlyThisUsersPeerIsTrusted) {
    const uid_t own = ::geteuid();
    const struct {
        std::optional<uid_t> peer;
        uid_t own;
        bool trusted;
    } cases[] = {
        {own, own, true},   {own + 1, own, false}, {std::nullopt, own, false},
        {0u, 1000u, false}, {1000u, 0u, false},    {1000u, 1000u, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer ? static_cast<long>(*c.peer) : -1L);
        EXPECT_EQ(peerIsOwnUser(c.peer, c.own), c.trusted);
    }
}

// Runs fn in a child process as another user (its effective user; file access stays this user's,
// so the private folder is open to it) and returns the child's exit status; 77 when the user
// cannot be changed here. fn runs after a fork of a threaded process: system calls only.
constexpr uid_t kOtherUser = 65534;
constexpr int kCannotChangeUser = 77;
template <class Fn> pid_t asOtherUser(Fn fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::seteuid(kOtherUser) != 0 || ::geteuid() != kOtherUser) {
            ::_exit(kCannotChangeUser);
        }
        ::setfsuid(0);
        if (static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != 0) {
            ::_exit(kCannotChangeUser);
        }
        ::_exit(fn());
    }
    return pid;
}

// The child's exit status; -1 when it did not end normally before the deadline.
int exitStatusOf(pid_t pid) {
    int status = 0;
    if (pid <= 0 || !waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, kWaitMs)) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both ends deal only with this user: the first copy closes a connection of another user
// unanswered, and a later copy sends nothing to a socket another user serves.
TEST_F(SingleInstanceTest, AnotherUsersPeerIsRefusedOnBothEnds) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "changing the user needs root";
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath());
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const auto* sa = reinterpret_cast<const sockaddr*>(&addr);
    {
        SingleInstance first(key_);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
        QSignalSpy shows(&first, &SingleInstance::showRequested);
        // 0: closed with no answer; 1: answered; 2: could not connect.
        const pid_t asker = asOtherUser([sa] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, sa, sizeof(sockaddr_un)) != 0) {
                return 2;
            }
            ::send(fd, "show\n", 5, MSG_NOSIGNAL);
            char c;
            return ::read(fd, &c, 1) > 0 ? 1 : 0; // closed, or reset with the request unread
        });
        const int status = exitStatusOf(asker);
        if (status == kCannotChangeUser) {
            GTEST_SKIP() << "the user cannot be changed here";
        }
        EXPECT_EQ(status, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(shows.count(), 0);
        EXPECT_TRUE(first.listening());
    }

    // Another user's socket in the place of the first copy's: the lock is held (by this test).
    const int lock = holdLock();
    ASSERT_GE(lock, 0);
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
    // 0: the connection came and sent nothing; 1: it sent something; 2: no socket; 3: none came.
    const pid_t server = asOtherUser([&] {
        ::close(ready[0]);
        ::close(done[1]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, sa, sizeof(sockaddr_un)) != 0 || ::listen(fd, 4) != 0) {
            return 2;
        }
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1) {
            return 2;
        }
        while (::read(done[0], &c, 1) > 0) { // until the test has claimed
        }
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        const int conn = ::accept(fd, nullptr, nullptr);
        if (conn < 0) {
            return 3;
        }
        return ::recv(conn, &c, 1, MSG_DONTWAIT) == 0 ? 0 : 1;
    });
    ::close(ready[1]);
    ::close(done[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    SingleInstance later(key_);
    EXPECT_EQ(later.claim(), SingleInstance::Claim::Unreachable);
    EXPECT_TRUE(later.reason().contains(QStringLiteral("user %1").arg(kOtherUser)))
        << later.reason().toStdString();
    ::close(done[1]);
    EXPECT_EQ(exitStatusOf(server), 0);
    ::close(ready[0]);
    ::close(lock);
}

} // namespace
} // namespace rivelo
