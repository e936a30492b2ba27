/*
 * Turns requests and live state into plain values, without touching a bus itself. Two tables name
 * the properties and methods; snapshot() copies the state, and ApiChangeTracker compares
 * successive copies. A request enters at call(), is matched against the method table and goes to
 * its method, which checks arguments and state before it hands the work to ProgramActions.
 * Refusals come back as an ApiResult with an error and a readable message.
 */
#include "services/program_api.h"

#include "base/cell.h"

#include <algorithm>

namespace rivelo {

// The entries must stand in the order of the ApiProperty enumerators, because apiPropertyName uses
// the enumerator's value as an index. The last column is the D-Bus type: b a boolean, u an
// unsigned 32-bit number, s a string; apiValue has to deliver the same kind. The table is built on
// first use and lives until the program ends, so the references and names handed out stay valid.
const std::vector<ApiPropertySpec>& apiProperties() {
    static const std::vector<ApiPropertySpec> specs{
        {ApiProperty::Connected, "Connected", "b"},
        {ApiProperty::ProfileCount, "ProfileCount", "u"},
        {ApiProperty::ActiveProfile, "ActiveProfile", "u"},
        {ApiProperty::DpiLevel, "DpiLevel", "u"},
        {ApiProperty::Running, "Running", "b"},
        {ApiProperty::MacroPlaying, "MacroPlaying", "b"},
        {ApiProperty::Version, "Version", "s"},
        {ApiProperty::InputPath, "InputPath", "s"},
        {ApiProperty::InputState, "InputState", "s"},
        {ApiProperty::InputAdvice, "InputAdvice", "s"},
    };
    return specs;
}

const char* apiPropertyName(ApiProperty p) {
    return apiProperties()[static_cast<std::size_t>(p)].name;
}

// Fills just the one member that belongs to the property's type and leaves the others at their
// defaults, which changedProperties relies on. The boolean cases set no kind: they keep the one a
// fresh ApiValue has.
ApiValue apiValue(const ApiState& state, ApiProperty p) {
    ApiValue v;
    const auto uintValue = [&v](std::uint32_t u) {
        v.kind = ApiValue::Kind::Uint;
        v.u = u;
    };
    switch (p) {
    case ApiProperty::Connected:
        v.b = state.connected;
        break;
    case ApiProperty::ProfileCount:
        uintValue(state.profileCount);
        break;
    case ApiProperty::ActiveProfile:
        uintValue(state.activeProfile);
        break;
    case ApiProperty::DpiLevel:
        uintValue(state.dpiLevel);
        break;
    case ApiProperty::Running:
        v.b = state.running;
        break;
    case ApiProperty::MacroPlaying:
        v.b = state.macroPlaying;
        break;
    case ApiProperty::Version:
        v.kind = ApiValue::Kind::String;
        v.s = state.version;
        break;
    case ApiProperty::InputPath:
        v.kind = ApiValue::Kind::String;
        v.s = state.inputPath;
        break;
    case ApiProperty::InputState:
        v.kind = ApiValue::Kind::String;
        v.s = state.inputState;
        break;
    case ApiProperty::InputAdvice:
        v.kind = ApiValue::Kind::String;
        v.s = state.inputAdvice;
        break;
    }
    return v;
}

std::vector<ApiProperty> changedProperties(const ApiState& before, const ApiState& after) {
    std::vector<ApiProperty> changed;
    for (const auto& entry : apiProperties()) {
        const ApiValue a = apiValue(before, entry.property);
        const ApiValue b = apiValue(after, entry.property);
        // All three members can be compared without looking at the kind, since the two values
        // belong to the same property and their unused members are equal.
        if (a.b != b.b || a.u != b.u || a.s != b.s) {
            changed.push_back(entry.property);
        }
    }
    return changed;
}

// The first call only records a baseline and returns nothing. Active profiles 1, 2, 2 in three
// calls thus give an empty list, then ActiveProfile, then an empty list again.
std::vector<ApiProperty> ApiChangeTracker::update(const ApiState& now) {
    std::vector<ApiProperty> changed;
    if (started_) {
        changed = changedProperties(last_, now);
    }
    last_ = now;
    started_ = true;
    return changed;
}

// Only the two errors that D-Bus itself defines carry their full name; the program's own are bare
// words that still need a prefix to be valid D-Bus error names.
const char* apiErrorName(ApiError e) {
    switch (e) {
    case ApiError::None:
        return "";
    case ApiError::InvalidProfile:
        return "InvalidProfile";
    case ApiError::InvalidLevel:
        return "InvalidLevel";
    case ApiError::LevelDisabled:
        return "LevelDisabled";
    case ApiError::NoMouse:
        return "NoMouse";
    case ApiError::Busy:
        return "Busy";
    case ApiError::Closing:
        return "Closing";
    case ApiError::UnknownMethod:
        return "org.freedesktop.DBus.Error.UnknownMethod";
    case ApiError::InvalidArgs:
        return "org.freedesktop.DBus.Error.InvalidArgs";
    case ApiError::NotAccepted:
        return "NotAccepted";
    case ApiError::NoFocusSource:
        return "NoFocusSource";
    case ApiError::NothingFocused:
        return "NothingFocused";
    }
    return "";
}

// One letter per argument, in order: "sss" is three texts, "" no argument. call() refuses whatever
// does not match, so a changed signature here also needs its branch there changed.
const std::vector<ApiMethodSpec>& apiMethods() {
    static const std::vector<ApiMethodSpec> specs{
        {"ApplyProfile", "u"},
        {"NextProfile", ""},
        {"SetDpiLevel", "u"},
        {"StopMacro", ""},
        {"ShowWindow", ""},
        {"Quit", ""},
        {"ReportFocusedWindow", "sss"},
        {"PickWindow", "u"},
    };
    return specs;
}

namespace {

ApiResult fail(ApiError e, std::string message) {
    return ApiResult{e, std::move(message)};
}

} // namespace

ProgramApi::ProgramApi(const SettingsState& settings, const DriverState& driver, ButtonEvent& event,
                       ProgramActions& actions, std::string version)
    : settings_(settings), driver_(driver), event_(event), actions_(actions),
      version_(std::move(version)) {}

// Copies the state at one moment into a value that can be kept and compared later. The three input
// texts are not filled in here and keep their defaults.
ApiState ProgramApi::snapshot(bool connected) const {
    ApiState s;
    s.connected = connected;
    s.profileCount = kProfileCount;
    // The mouse's, never the profile the window merely shows.
    s.activeProfile = static_cast<std::uint32_t>(activeProfile(driver_));
    // Levels count from 0 inside the program and from 1 in the API: the mouse's level 2 is told as
    // 3.
    s.dpiLevel = static_cast<std::uint32_t>(mouseDpiLevel(settings_, driver_)) + 1;
    s.running = driver_.settingsConfirmed.load();
    s.macroPlaying = event_.macroPlaying.load();
    s.version = version_;
    return s;
}

// The checks shared by the methods that send to the mouse. Their order decides which error is told
// when several apply: a program that is ending says Closing even with the mouse unplugged.
ApiResult ProgramApi::checkSend(bool connected) const {
    if (actions_.closing()) {
        return fail(ApiError::Closing, "the program is ending");
    }
    if (!connected) {
        return fail(ApiError::NoMouse, "the mouse is not connected");
    }
    // A button's function (a macro, a DPI step, the next profile) is being performed: a send now
    // would run beside it.
    if (event_.eventPending.load() || event_.macroPlaying.load()) {
        return fail(ApiError::Busy, "a button's function is in progress on the mouse");
    }
    if (actions_.busy()) {
        return fail(ApiError::Busy, "a send is in progress or the window waits for an answer");
    }
    return {};
}

ApiResult ProgramApi::applyProfile(std::uint32_t profile, bool connected) {
    // Compared while still unsigned, before the cast to int: 4294967295 is refused here and cannot
    // turn into a negative profile.
    if (profile < 1 || profile > static_cast<std::uint32_t>(kProfileCount)) {
        return fail(ApiError::InvalidProfile, "there is no profile " + std::to_string(profile) +
                                                  " (profiles are 1 to " +
                                                  std::to_string(kProfileCount) + ")");
    }
    if (ApiResult r = checkSend(connected); !r) {
        return r;
    }
    actions_.applyProfile(static_cast<int>(profile));
    return {};
}

ApiResult ProgramApi::nextProfile(bool connected) {
    if (ApiResult r = checkSend(connected); !r) {
        return r;
    }
    // Counts from the profile in use, not from the one the window shows, so browsing profiles in
    // the window does not shift the step.
    actions_.applyProfile(profileAfter(profileInUse(settings_, driver_)));
    return {};
}

ApiResult ProgramApi::setDpiLevel(std::uint32_t level, bool connected) {
    if (level < 1 || level > static_cast<std::uint32_t>(kDpiLevels)) {
        return fail(ApiError::InvalidLevel, "there is no DPI level " + std::to_string(level) +
                                                " (levels are 1 to " + std::to_string(kDpiLevels) +
                                                ")");
    }
    // Level 3 becomes index 2. The range check above has to come first, as level 0 would wrap
    // round to a huge index.
    const auto index = static_cast<std::size_t>(level - 1);
    if (settings_.profile.dpiSetEnabled[index].load() == 0) {
        return fail(ApiError::LevelDisabled,
                    "DPI level " + std::to_string(level) + " is switched off in this profile");
    }
    if (ApiResult r = checkSend(connected); !r) {
        return r;
    }
    actions_.setDpiLevel(static_cast<int>(index));
    return {};
}

// Raises a flag and returns without waiting, so success does not mean that the playback has
// already ended. With no macro playing it succeeds too and raises nothing.
ApiResult ProgramApi::stopMacro() {
    if (event_.macroPlaying.load()) {
        event_.stopRequested.store(true, std::memory_order_release);
        // The playback ended meanwhile: a stop left standing would end the next one at once.
        if (!event_.macroPlaying.load()) {
            event_.stopRequested.store(false);
        }
    }
    return {};
}

// Needs neither the mouse nor an idle program, so checkSend is not asked; only the program's end
// refuses it.
ApiResult ProgramApi::showWindow() {
    if (actions_.closing()) {
        return fail(ApiError::Closing, "the program is ending");
    }
    actions_.showWindow();
    return {};
}

// A repeated request while the program is closing succeeds without starting the close again.
ApiResult ProgramApi::quit() {
    if (!actions_.closing()) {
        actions_.quit();
    }
    return {};
}

// Cuts at a byte count but keeps UTF-8 characters whole. For "aé" (bytes 61 C3 A9) and a limit of
// 2, the first byte left out is A9, a continuation byte, so the cut moves back to 1 and "a"
// remains. The result is a view into the caller's text and is valid only as long as that text.
std::string_view utf8Prefix(std::string_view text, std::size_t most) {
    std::size_t keep = std::min(text.size(), most);
    while (keep < text.size() && keep > 0 &&
           (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) {
        --keep; // not in the middle of a character
    }
    return text.substr(0, keep);
}

// Writes to out only after every check has passed, so a refused report leaves it as it was. An
// empty process ID runs through no loop step and gives 0.
ApiResult checkFocusReport(std::string_view windowClass, std::string_view title,
                           std::string_view pid, FocusReport& out) {
    if (windowClass.size() > kFocusClassMax) {
        return fail(ApiError::InvalidArgs,
                    "the window class is longer than " + std::to_string(kFocusClassMax) + " bytes");
    }
    std::uint64_t number = 0;
    for (const char c : pid) {
        // The limit of seven characters keeps the sum at 9999999 at most, so it cannot overflow;
        // kFocusPidMax then sets the real bound. The message quotes no more than 16 characters of
        // what was sent.
        if (c < '0' || c > '9' || pid.size() > 7) {
            return fail(ApiError::InvalidArgs,
                        "the process ID \"" + std::string(pid.substr(0, 16)) + "\" is no number");
        }
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (number > kFocusPidMax) {
        return fail(ApiError::InvalidArgs, "there is no process " + std::string(pid));
    }
    out.windowClass = std::string(windowClass);
    // A long title is cut, not refused (browsers put whole page names in theirs).
    out.title = std::string(utf8Prefix(title, kFocusTitleMax));
    out.pid = static_cast<std::uint32_t>(number);
    return {};
}

ApiResult ProgramApi::reportFocusedWindow(std::string_view windowClass, std::string_view title,
                                          std::string_view pid, bool fromFocusSource) {
    if (actions_.closing()) {
        return fail(ApiError::Closing, "the program is ending");
    }
    // Asked before the report is looked at, so a sender that is not accepted learns nothing about
    // its arguments and changes nothing.
    if (!fromFocusSource) {
        return fail(ApiError::NotAccepted,
                    "focus reports are taken only from the desktop's window manager");
    }
    FocusReport report;
    if (ApiResult r = checkFocusReport(windowClass, title, pid, report); !r) {
        return r;
    }
    actions_.focusReported(report);
    return {};
}

// Numbers and texts arrive in separate lists, each in the order of its own arguments, and the
// signature ties them together.
ApiResult ProgramApi::call(std::string_view method, std::string_view signature,
                           const std::vector<std::uint32_t>& args, bool connected,
                           const std::vector<std::string>& texts, bool fromFocusSource) {
    const ApiMethodSpec* entry = nullptr;
    for (const auto& m : apiMethods()) {
        if (method == m.name) {
            entry = &m;
        }
    }
    if (entry == nullptr) {
        return fail(ApiError::UnknownMethod, "no method " + echoed(method));
    }
    const auto count = [signature](char type) {
        return static_cast<std::size_t>(std::count(signature.begin(), signature.end(), type));
    };
    // The lists are counted against the signature as well as the signature against the table. That
    // makes the indexing of texts below valid: "sss" guarantees three entries. A text given to
    // ApplyProfile is answered with "ApplyProfile takes (u), not (s)".
    if (signature != entry->inSignature || args.size() != count('u') ||
        texts.size() != count('s')) {
        return fail(ApiError::InvalidArgs, std::string(method) + " takes (" + entry->inSignature +
                                               "), not (" + echoed(signature) + ")");
    }
    // The 0 is only a filler for methods without a number; those with one have been checked to
    // have it.
    const std::uint32_t arg = args.empty() ? 0 : args.front();
    if (method == "ApplyProfile") {
        return applyProfile(arg, connected);
    }
    if (method == "NextProfile") {
        return nextProfile(connected);
    }
    if (method == "SetDpiLevel") {
        return setDpiLevel(arg, connected);
    }
    if (method == "StopMacro") {
        return stopMacro();
    }
    if (method == "ShowWindow") {
        return showWindow();
    }
    if (method == "ReportFocusedWindow") {
        return reportFocusedWindow(texts[0], texts[1], texts[2], fromFocusSource);
    }
    if (method == "PickWindow") {
        return pickWindow(arg);
    }
    // Quit is the only name of the table left at this point. A method added to apiMethods() needs
    // its own branch above, or calling it would end the program.
    return quit();
}

// Limits how much of a caller's text goes into an error message. The ellipsis is added only when
// something was cut, and comes on top of kEchoMax bytes.
std::string echoed(std::string_view text) {
    const std::string_view kept = utf8Prefix(text, kEchoMax);
    return kept.size() == text.size() ? std::string(text) : std::string(kept) + "…";
}

// Decides only whether a pick may begin and starts nothing: success tells the caller to go ahead.
// The time is checked before the desktop, so 0 seconds gives InvalidArgs even where no pick is
// possible.
ApiResult ProgramApi::pickWindow(std::uint32_t seconds) const {
    if (actions_.closing()) {
        return fail(ApiError::Closing, "the program is ending");
    }
    if (seconds < 1 || seconds > kPickMostSeconds) {
        return fail(ApiError::InvalidArgs, "a pick waits 1 to " + std::to_string(kPickMostSeconds) +
                                               " seconds, not " + std::to_string(seconds));
    }
    if (!actions_.canPick()) {
        return fail(ApiError::NoFocusSource,
                    "this desktop does not tell the program which window has the focus");
    }
    return {};
}

} // namespace rivelo
