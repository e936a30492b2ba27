#pragma once
// The remote-desktop portal over the session bus (org.freedesktop.portal.RemoteDesktop):
// CreateSession, SelectDevices (keyboard and pointer; from the interface's version 2 on,
// persist_mode 2 with the restore token offered), Start, each answered by the Response signal of
// its org.freedesktop.portal.Request object; then NotifyKeyboardKeycode and NotifyPointerButton
// into the session.
//
// The asking runs on the thread that made the object, by its Qt event loop (start() hands it
// over from any thread and returns at once); the events are sent from the calling thread without
// waiting for a reply.
#include "ports/remote_desktop_portal.h"

#include <QDBusConnection>

#include <memory>

namespace rivelo {

class RemoteDesktopDBus final : public RemoteDesktopPortal {
public:
    // The portal on this connection (tests run a bus of their own).
    explicit RemoteDesktopDBus(const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~RemoteDesktopDBus() override;
    RemoteDesktopDBus(const RemoteDesktopDBus&) = delete;
    RemoteDesktopDBus& operator=(const RemoteDesktopDBus&) = delete;

    bool available() override;
    void start(const std::string& restoreToken, Done done) override;
    void onClosed(std::function<void()> closed) override;
    void keyboardKeycode(int evdevKey, bool down) override;
    void pointerButton(int evdevButton, bool down) override;
    void close() override;

    class Runner;

private:
    std::unique_ptr<Runner> runner_;
};

} // namespace rivelo
