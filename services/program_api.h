#pragma once
// What the running program offers to other programs of the user (its session-bus interface and
// riveloctl through it), free of the bus itself: the properties and their snapshot, which of them
// changed, the methods with their argument checks, and the errors a call may end with. The
// window side performs an accepted call through ProgramActions; the bus adaptor (desktop/) only
// marshals.
#include "device/button_event.h"
#include "device/driver_state.h"
#include "settings/profile_settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rivelo {

// ---- Properties

enum class ApiProperty {
    Connected,     // b: the mouse is there
    ProfileCount,  // u: profiles 1..ProfileCount exist
    ActiveProfile, // u: 1..5, the profile last sent to the mouse; 0 before the first send
    DpiLevel,      // u: 1..4, the DPI level in use
    Running,       // b: no confirmation from the mouse is awaited
    MacroPlaying,  // b: a macro plays
    Version,       // s: the program's version
    InputPath,     // s: how host-played keys go out: "xtest", "portal", "uinput" or "none"
    InputState,    // s: that path's state ("ready"; the portal's: "not asked yet", "allowed" …)
    InputAdvice,   // s: what to install or allow where the path misses native Wayland programs
};
inline constexpr int kApiPropertyCount = 10;

struct ApiPropertySpec {
    ApiProperty property;
    const char* name;
    const char* signature; // "b", "u" or "s"
};
// Every property, in the order above.
const std::vector<ApiPropertySpec>& apiProperties();
const char* apiPropertyName(ApiProperty p);

// The values of every property at one moment.
struct ApiState {
    bool connected = false;
    std::uint32_t profileCount = kProfileCount;
    std::uint32_t activeProfile = 0;
    std::uint32_t dpiLevel = 1;
    bool running = true;
    bool macroPlaying = false;
    std::string version;
    std::string inputPath;
    std::string inputState;
    std::string inputAdvice;

    bool operator==(const ApiState&) const = default;
};

// A property's value as the bus carries it.
struct ApiValue {
    enum class Kind { Bool, Uint, String } kind = Kind::Bool;
    bool b = false;
    std::uint32_t u = 0;
    std::string s;
};
ApiValue apiValue(const ApiState& state, ApiProperty p);

// The properties whose values differ, in the order of apiProperties().
std::vector<ApiProperty> changedProperties(const ApiState& before, const ApiState& after);

// Remembers the values last announced; update() returns what changed since and remembers the new
// values. The first update announces nothing (there was nothing to compare with).
class ApiChangeTracker {
public:
    std::vector<ApiProperty> update(const ApiState& now);

private:
    ApiState last_;
    bool started_ = false;
};

// ---- Methods and errors

enum class ApiError {
    None,
    InvalidProfile, // a profile outside 1..ProfileCount
    InvalidLevel,   // a DPI level outside 1..4
    LevelDisabled,  // a DPI level switched off in the profile
    NoMouse,        // the mouse is not there
    Busy,           // a send or a button's function is in progress, or a dialog waits
    Closing,        // the program is ending
    UnknownMethod,  // no such method (the bus's own error name)
    InvalidArgs,    // arguments of other types than the method's (the bus's own error name)
    NotAccepted,    // a focus report from a client that is not the desktop's reporting part
    NoFocusSource,  // a pick where nothing on this desktop tells the program the focused window
    NothingFocused, // a pick whose time ran out before a window was focused
};
// The error's name within the interface ("InvalidProfile"); "" for None. UnknownMethod and
// InvalidArgs are the bus's own: "org.freedesktop.DBus.Error.UnknownMethod" and "...InvalidArgs".
const char* apiErrorName(ApiError e);

struct ApiResult {
    ApiError error = ApiError::None;
    std::string message; // for the user, English, one sentence
    explicit operator bool() const { return error == ApiError::None; }
};

struct ApiMethodSpec {
    const char* name;
    const char* inSignature; // "", "u" or "sss"
};
// Every method: ApplyProfile(u), NextProfile(), SetDpiLevel(u), StopMacro(), ShowWindow(),
// Quit(), ReportFocusedWindow(sss), PickWindow(u).
const std::vector<ApiMethodSpec>& apiMethods();

// The focused window as the desktop's reporting part (the KWin script, the Shell extension) tells
// it, checked: the class or application ID, the title (cut to kFocusTitleMax bytes) and the
// process ID (0: not given).
struct FocusReport {
    std::string windowClass;
    std::string title;
    std::uint32_t pid = 0;
};
inline constexpr std::size_t kFocusClassMax = 512;
inline constexpr std::size_t kFocusTitleMax = 1024;
// Process IDs above this do not exist on Linux (PID_MAX_LIMIT).
inline constexpr std::uint32_t kFocusPidMax = 4194304;

// What the window side does for an accepted call, on the thread that owns the window.
class ProgramActions {
public:
    virtual ~ProgramActions() = default;
    // Another send, a dialog of the window or anything else that an accepted call must not run
    // beside.
    virtual bool busy() const = 0;
    virtual bool closing() const = 0;
    // Chooses profile 1..5 and sends it, as choosing it in the window and releasing on the apply
    // area do.
    virtual void applyProfile(int profile) = 0;
    // Level 0..3 (enabled) becomes the level in use: sent to the mouse and kept in the profile,
    // as a DPI press does.
    virtual void setDpiLevel(int level) = 0;
    virtual void showWindow() = 0;
    // Starts the close sequence (after the reply has gone out).
    virtual void quit() = 0;
    // The desktop reported the focused window; the rules decide what follows.
    virtual void focusReported(const FocusReport& report) = 0;
    // Something on this desktop tells the program the focused window (a pick can be waited for).
    virtual bool canPick() const = 0;
};

// The longest a PickWindow call waits for a window, in seconds.
inline constexpr std::uint32_t kPickMostSeconds = 60;

// The calls, checked and performed. Every reference outlives the object.
class ProgramApi {
public:
    ProgramApi(const SettingsState& settings, const DriverState& driver, ButtonEvent& event,
               ProgramActions& actions, std::string version);

    // The current values; connected is passed in (the link's state).
    ApiState snapshot(bool connected) const;

    ApiResult applyProfile(std::uint32_t profile, bool connected);
    // The profile after the one in use (after 5, and from none, profile 1), as the next-profile
    // button does.
    ApiResult nextProfile(bool connected);
    // Level 1..4.
    ApiResult setDpiLevel(std::uint32_t level, bool connected);
    // Asks a playing macro to stop; nothing to do is not an error.
    ApiResult stopMacro();
    ApiResult showWindow();
    ApiResult quit();
    // A report of the focused window: the window's class or application ID, its title and its
    // process ID as decimal text ("" or "0": not given). Taken only from the desktop's reporting
    // part (fromFocusSource, which the bus side decides from the caller); nothing in it names a
    // profile, so a caller can at most claim a window is focused.
    ApiResult reportFocusedWindow(std::string_view windowClass, std::string_view title,
                                  std::string_view pid, bool fromFocusSource);

    // The checks of PickWindow(seconds): 1..kPickMostSeconds, a focus source on this desktop, the
    // program not ending. The wait itself and its answer (the window's class, executable and
    // title, sent to the caller alone) are the bus side's.
    ApiResult pickWindow(std::uint32_t seconds) const;

    // Calls by name, with the signature of the arguments the bus delivered and their values:
    // args holds the unsigned integers and texts the strings, each in the order of the signature.
    ApiResult call(std::string_view method, std::string_view signature,
                   const std::vector<std::uint32_t>& args, bool connected,
                   const std::vector<std::string>& texts = {}, bool fromFocusSource = false);

private:
    ApiResult checkSend(bool connected) const;

    const SettingsState& settings_;
    const DriverState& driver_;
    ButtonEvent& event_;
    ProgramActions& actions_;
    std::string version_;
};

// What a caller sent, as an error message may repeat it: at most kEchoMax bytes (cut at a
// character's start), "…" where it was cut. An answer is never larger than a name.
inline constexpr std::size_t kEchoMax = 64;
// The longest start of text of at most `most` bytes that ends between two characters.
std::string_view utf8Prefix(std::string_view text, std::size_t most);
std::string echoed(std::string_view text);

// The report's fields checked and the title cut; an error for a class that is too long or a
// process ID that is not one.
ApiResult checkFocusReport(std::string_view windowClass, std::string_view title,
                           std::string_view pid, FocusReport& out);

} // namespace rivelo
