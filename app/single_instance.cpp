#include "app/single_instance.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rivelo {
namespace {

// What a later copy sends, and the most a connection may send before it is dropped.
constexpr char kShowRequest[] = "show";
constexpr qint64 kMaxRequest = 64;
// How long a later copy tries to reach the first (which may still be starting up), and how long
// the first copy keeps a connection that sends nothing.
constexpr int kReachFirstMs = 3000;
constexpr int kRetryMs = 50;
constexpr int kIdleConnectionMs = 5000;

// A folder of this user, not a link, that no one else may enter (mode 0700).
bool isPrivateFolder(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// Makes path and the folders above it that are missing (the last one 0700).
void makeFolders(const QByteArray& path) {
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        ::mkdir(path.left(slash).constData(), 0700);
    }
    ::mkdir(path.constData(), 0700);
}

// Letters, digits, '.', '-' and '_' of the key; everything else becomes '_'.
QString fileNameOf(const QString& key) {
    QString name;
    for (const QChar c : key) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
        name += plain ? c : QChar(u'_');
    }
    if (name.isEmpty() || name.startsWith(u'.')) {
        name.prepend(u'_');
    }
    return name;
}

void warn(const QString& text) {
    std::fprintf(stderr, "rivelo: %s\n", text.toLocal8Bit().constData());
}

} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstance::~SingleInstance() {
    if (server_ != nullptr) {
        server_->close(); // removes the socket file
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

QString SingleInstance::privateFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime)) {
        return QFile::decodeName(runtime);
    }
    // Without a private runtime folder: a folder of the user's own cache, which no other user can
    // make first (a shared folder such as /tmp would let another user take the name).
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/')) {
            return {};
        }
        cache = home + "/.cache";
    }
    const QByteArray fallback = cache + "/rivelo";
    makeFolders(fallback);
    return isPrivateFolder(fallback) ? QFile::decodeName(fallback) : QString();
}

bool SingleInstance::listening() const {
    return server_ != nullptr && server_->isListening();
}

bool SingleInstance::claim() {
    if (claimed_) {
        return true;
    }
    if (busClaim_) {
        if (const std::optional<bool> first = busClaim_()) {
            claimed_ = *first;
            return *first;
        }
    }
    const QString folder = privateFolder();
    if (folder.isEmpty()) {
        warn(QStringLiteral("no private folder for the single-instance lock ($XDG_RUNTIME_DIR "
                            "and $XDG_CACHE_HOME/rivelo are missing or not private); running "
                            "anyway"));
        claimed_ = true;
        return true;
    }
    const QString base = folder + u'/' + fileNameOf(key_);
    const QString lockPath = base + QStringLiteral(".lock");
    serverPath_ = base + QStringLiteral(".socket");

    // Close-on-exec: a program started by a button must not keep the lock after this copy ends.
    lockFd_ = ::open(QFile::encodeName(lockPath).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        warn(QStringLiteral("cannot open %1: %2; running anyway")
                 .arg(lockPath, QString::fromLocal8Bit(std::strerror(errno))));
        serverPath_.clear();
        claimed_ = true;
        return true;
    }
    int rc;
    do {
        rc = ::flock(lockFd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        if (err == EWOULDBLOCK) {
            askFirstCopyToShow();
            return false;
        }
        warn(QStringLiteral("cannot lock %1: %2; running anyway")
                 .arg(lockPath, QString::fromLocal8Bit(std::strerror(err))));
        serverPath_.clear();
        claimed_ = true;
        return true;
    }

    claimed_ = true;
    // This copy is the first: a socket file left here belongs to a copy that has ended.
    QLocalServer::removeServer(serverPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!server_->listen(serverPath_)) {
        warn(QStringLiteral("cannot listen on %1: %2; a second copy will not find this one")
                 .arg(serverPath_, server_->errorString()));
    }
    return true;
}

void SingleInstance::askFirstCopyToShow() {
    // The first copy may hold the lock but not listen yet: try again for a while.
    QElapsedTimer elapsed;
    elapsed.start();
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(serverPath_);
        if (socket.waitForConnected(kReachFirstMs)) {
            break;
        }
        socket.abort();
        if (elapsed.elapsed() >= kReachFirstMs) {
            return; // it runs but does not answer; this copy still ends
        }
        QThread::msleep(kRetryMs);
    }
    socket.write(kShowRequest);
    socket.write("\n");
    socket.waitForBytesWritten(kReachFirstMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kReachFirstMs);
    }
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        QPointer<QLocalSocket> guard(s);
        // Reads what has come; a full line ends the connection, too much data drops it.
        auto consume = [this, guard] {
            if (!guard) {
                return;
            }
            if (guard->canReadLine()) {
                const QByteArray line = guard->readLine(kMaxRequest).trimmed();
                guard->disconnectFromServer();
                guard->deleteLater();
                if (line == kShowRequest) {
                    emit showRequested();
                }
            } else if (guard->bytesAvailable() > kMaxRequest) {
                guard->abort();
                guard->deleteLater();
            }
        };
        connect(s, &QLocalSocket::readyRead, this, consume);
        connect(s, &QLocalSocket::disconnected, this, [consume, guard] {
            consume();
            if (guard) {
                guard->deleteLater();
            }
        });
        QTimer::singleShot(kIdleConnectionMs, s, [guard] {
            if (guard) {
                guard->abort();
                guard->deleteLater();
            }
        });
        consume(); // the request may have arrived with the connection
    }
}

} // namespace rivelo
