#pragma once
// One running copy per user. The first copy holds an exclusive lock on a file in a folder private
// to the user for its whole life and listens on a local socket beside it; a later copy finds the
// lock taken, asks the first through the socket to show its window, and ends.
//
// The lock, and nothing else, decides which copy is first: it is released by the system when its
// holder ends in any way (a crash included), and two copies starting at once cannot both get it.
// The holder then removes whatever socket file a crashed copy left and listens on a fresh one.
// The session bus name is an extra that the first copy asks for once it holds the lock: a bus
// that was restarted, or another process that owns the name, never makes a second first copy.
//
// Both ends of the socket check that the other runs as this user (SO_PEERCRED): the first copy
// closes connections of other users, and a later copy sends nothing to a socket another user
// serves.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

class QSocketNotifier;

namespace rivelo {

// Whether a peer of the socket is this user: its user, as SO_PEERCRED gives it (nothing when it
// could not be read), is ownUid.
bool peerIsOwnUser(std::optional<uid_t> peerUid, uid_t ownUid);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Claim {
        First,       // this copy holds the lock (and listens for later ones): it runs
        Shown,       // another copy holds the lock and has shown its window: end with 0
        Unreachable, // another copy holds the lock but could not be asked (reason()): end with 1
    };
    // Takes the lock, or asks the copy that holds it to show its window. When no private folder
    // can be had, or the lock cannot be taken for another reason than another copy, the reason
    // goes to stderr and this copy runs (First): a second window is better than none.
    Claim claim();

    // What the session bus answered the first copy's request for the program's name.
    enum class BusName {
        NoBus,       // no session bus, or the name could not be requested
        Owned,       // this copy owns the name
        HeldByOther, // another process owns it: this copy runs without it
    };
    // The request for the bus name, made by claim() once this copy holds the lock and listens
    // (never by a later copy). Its answer changes nothing about which copy is first. Set before
    // claim().
    void setBusClaim(std::function<BusName()> claimName) { busClaim_ = std::move(claimName); }
    BusName busName() const { return busName_; }

    // The lock is held by this copy.
    bool holdsLock() const { return lockFd_ >= 0; }
    // The socket the first copy listens on, or a later copy asked ("" when there is none).
    QString serverPath() const { return serverPath_; }
    bool listening() const;
    // Why the copy that holds the lock could not be asked (after Claim::Unreachable; also
    // written to stderr).
    QString reason() const { return reason_; }

    // The folder for the socket and the lock: $XDG_RUNTIME_DIR when it is a folder of this user
    // with mode 0700 (not a link), else $XDG_CACHE_HOME/rivelo (~/.cache/rivelo; created 0700,
    // checked the same way), where no other user can make the folder first. "" when neither is
    // safe.
    static QString privateFolder();

signals:
    // A later copy asked for the window.
    void showRequested();

private:
    Claim takeLock();
    void listen();
    void acceptConnections();
    // Asks the copy that holds the lock at lockPath to show its window; false, with reason_, when
    // it cannot be reached.
    bool askFirstCopyToShow(const QString& lockPath);

    QString key_;
    std::function<BusName()> busClaim_;
    BusName busName_ = BusName::NoBus;
    QString serverPath_;
    QString reason_;
    int listenFd_ = -1;
    // The socket file this copy made (removed at the end only while it is still that file).
    dev_t listenDev_ = 0;
    ino_t listenIno_ = 0;
    QSocketNotifier* listenNotifier_ = nullptr;
    int lockFd_ = -1;
    std::optional<Claim> claimed_;
};

} // namespace rivelo
