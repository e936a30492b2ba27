#pragma once
// Host-played input through the desktop's remote-desktop portal (GNOME, KDE): the keys of the
// session's layout as evdev key codes, the buttons as BTN_* codes.
//
// The portal is asked at the first press that needs it, never at start, and at most once per run
// for an answer: a refusal or a failure is remembered until the program ends and told once, never
// asked again. A session the desktop ends later is asked for again at the next press.
//
// While the portal asks the user (its consent dialog may stay up for as long as the user likes),
// the playing thread never waits: every event that finds no session is dropped, the press that
// started the asking included. Nothing is queued, so keys never land late in whatever window has
// the focus once the dialog closes; the user presses the button again.
//
// The restore token the portal hands back lets the next start skip the dialog. Each token serves
// one start, so the one stored is replaced by every new one; it is kept in tokenPath (mode 0600,
// replaced atomically through the file store).
#include "macro/key_layout.h"
#include "ports/file_store.h"
#include "ports/input_sink.h"
#include "ports/remote_desktop_portal.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace rivelo::platform {

enum class PortalState {
    Unasked, // not asked yet in this run (or the desktop ended the session)
    Asking,  // waiting for the portal's answer: the consent dialog may be up
    Ready,   // the session runs: events go through it
    Refused, // the user said no: remembered until the program ends
    Failed,  // the portal could not give a session: remembered until the program ends
};
const char* portalStateName(PortalState state);

class PortalInputSink final : public InputSink {
public:
    using Layout = std::function<vk::KeyLayout()>;
    // Told of each change of state, with the reason for Failed; called on whatever thread made
    // the change (the playing thread, or the portal's).
    using Listener = std::function<void(PortalState, const std::string& detail)>;

    PortalInputSink(std::unique_ptr<RemoteDesktopPortal> portal, FileStore& store,
                    std::string tokenPath, Layout layout = {}, Listener listener = {});
    // Releases what is still pressed and ends the session.
    ~PortalInputSink() override;
    PortalInputSink(const PortalInputSink&) = delete;
    PortalInputSink& operator=(const PortalInputSink&) = delete;

    void key(std::uint8_t vk, bool down) override;
    void mouseButton(MouseButton button, bool down) override;

    PortalState state() const;
    // Releases every key and button pressed through the portal and not released yet.
    void releaseAll();

    // The longest token read back from the file; a longer file is taken for no token.
    static constexpr std::size_t kMaxTokenBytes = 4096;

private:
    // Whether a press may go out now; starts the asking when the portal was not asked yet.
    bool readyOrAsk();
    void answered(unsigned asking, const RemoteDesktopPortal::Answer& answer);
    void closed();
    void tell(PortalState state, const std::string& detail) const;
    std::string loadToken();
    void saveToken(const std::string& token);

    std::unique_ptr<RemoteDesktopPortal> portal_;
    FileStore& store_;
    std::string tokenPath_;
    Layout layout_;
    Listener listener_;
    mutable std::mutex mu_;
    PortalState state_ = PortalState::Unasked;
    // What went out pressed: the key code each virtual key was pressed as (a release goes to the
    // same key even when the layout changed meanwhile), and the buttons by their BTN_* code.
    std::map<std::uint8_t, int> pressedKeys_;
    std::set<int> pressedButtons_;
    // Bumped by each asking: an answer to an older one (after a close) is ignored.
    unsigned asking_ = 0;
};

} // namespace rivelo::platform
