#pragma once
// The desktop's remote-desktop portal, as the input sink sees it: one session asked for (the
// desktop may show its consent dialog), then keyboard and pointer events into it. The sink owns
// the rules (when to ask, the restore token, what a refusal means); an implementation only speaks
// the protocol, and never blocks the caller: start() answers later, on the implementation's own
// thread, and the events are sent without waiting for a reply.
#include <functional>
#include <string>

namespace rivelo {

class RemoteDesktopPortal {
public:
    enum class Outcome {
        Granted, // the session runs; restoreToken is the token for the next start ("" for none)
        Refused, // the user (or the desktop's policy) said no: the portal's response 1
        Failed,  // the portal answered 2 or not at all, or is not there; error says why
    };
    struct Answer {
        Outcome outcome = Outcome::Failed;
        std::string restoreToken;
        std::string error;
    };
    using Done = std::function<void(const Answer&)>;

    virtual ~RemoteDesktopPortal() = default;
    // Whether the portal is there to be asked (its service is on the session bus or can be
    // started). Asks nothing of the user.
    virtual bool available() = 0;
    // Asks for a session with the keyboard and the pointer, offering restoreToken ("" for none)
    // and asking for a token that lasts until it is revoked. done is called once, with the
    // answer. Callable from any thread.
    virtual void start(const std::string& restoreToken, Done done) = 0;
    // The session ended from the desktop's side (the user stopped it) after a Granted answer.
    virtual void onClosed(std::function<void()> closed) = 0;
    // One key of the session's keyboard (an evdev key code) or pointer button (an evdev BTN_*
    // code), pressed or released. Callable from any thread; nothing happens without a session.
    virtual void keyboardKeycode(int evdevKey, bool down) = 0;
    virtual void pointerButton(int evdevButton, bool down) = 0;
    // Ends the session, if there is one.
    virtual void close() = 0;
};

} // namespace rivelo
