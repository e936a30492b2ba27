#pragma once
// One running copy per user. The first copy holds an exclusive lock on a file in a folder private
// to the user and listens on a local socket beside it; a later copy finds the lock taken, asks
// the first through the socket to show its window, and ends.
//
// The lock, not the socket, decides which copy is first: it is released by the system when its
// holder ends in any way (a crash included), and two copies starting at once cannot both get it.
// The holder then removes whatever socket file a crashed copy left and listens on a fresh one.
//
// Where a session bus exists, its name decides instead (setBusClaim): the bus gives the name to
// one copy only and takes it back when that copy ends; the lock and the socket are the fallback
// without a bus.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSocketNotifier;

namespace rivelo {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True: this is the first copy (it now listens for later ones). False: another copy runs
    // and has been asked to show its window. When no private folder can be had, or the lock
    // cannot be taken for another reason than another copy, the reason goes to stderr and this
    // copy runs (true): a second window is better than none.
    bool claim();

    // Asks for the bus name: true, this copy holds it; false, another copy holds it (and has been
    // asked to show its window); nothing, no bus: the lock decides. Set before claim().
    void setBusClaim(std::function<std::optional<bool>()> claimName) {
        busClaim_ = std::move(claimName);
    }

    // The socket the first copy listens on ("" before claim() or when none could be set up).
    QString serverPath() const { return serverPath_; }
    bool listening() const;

    // The folder for the socket and the lock: $XDG_RUNTIME_DIR when it is a folder of this user
    // with mode 0700 (not a link), else $XDG_CACHE_HOME/rivelo (~/.cache/rivelo; created 0700,
    // checked the same way), where no other user can make the folder first. "" when neither is
    // safe.
    static QString privateFolder();

signals:
    // A later copy asked for the window.
    void showRequested();

private:
    void listen();
    void acceptConnections();
    void askFirstCopyToShow();

    QString key_;
    std::function<std::optional<bool>()> busClaim_;
    QString serverPath_;
    int listenFd_ = -1;
    QSocketNotifier* listenNotifier_ = nullptr;
    int lockFd_ = -1;
    bool claimed_ = false;
};

} // namespace rivelo
