/*
 * Carries requests to the running program over the user's session bus and turns the outcome into a
 * BusAnswer. The constructor opens the one connection that the methods share, and a null bus_
 * marks that it failed. A request builds its message in a Call, passes rc from step to step so
 * that the first failure skips the rest, and hands rc and the bus error to answerOf. Text in a
 * reply belongs to the message, so it must be copied before the Call ends.
 */
#include "tools/riveloctl/bus_client.h"

#include "rivelo_app_id.h"
#include "services/program_api.h"

#include <cerrno>
#include <cstring>

#include <systemd/sd-bus.h>

namespace rivelo::ctl {
namespace {

// Long enough for a start through activation (the bus itself gives up on a start after 25 s).
constexpr std::uint64_t kCallTimeoutUs = 30'000'000;

bool isNotRunningError(const char* name) {
    return name != nullptr && (std::strcmp(name, SD_BUS_ERROR_SERVICE_UNKNOWN) == 0 ||
                               std::strcmp(name, SD_BUS_ERROR_NAME_HAS_NO_OWNER) == 0);
}

// A failure before the call was sent leaves e empty, so the text then comes from rc, a negative
// errno: -ENOMEM gives strerror(ENOMEM). The strings are copied because the caller's Call frees e.
BusAnswer answerOf(int rc, const sd_bus_error& e) {
    BusAnswer a;
    if (rc >= 0) {
        a.ok = true;
        return a;
    }
    a.errorName = e.name != nullptr ? e.name : "";
    a.notRunning = isNotRunningError(e.name);
    if (a.notRunning) {
        a.error = "Rivelo is not running";
    } else if (e.message != nullptr) {
        a.error = e.message;
    } else {
        a.error = std::strerror(-rc);
    }
    return a;
}

// Frees an sd-bus message and error at scope end.
struct Call {
    sd_bus_message* msg = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    Call() = default;
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    // sd-bus accepts null in these calls, so a request that stopped halfway is freed the same way.
    ~Call() {
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(msg);
    }
};

} // namespace

BusClient::BusClient() {
    const int rc = sd_bus_open_user(&bus_);
    if (rc < 0) {
        bus_ = nullptr;
        connectError_ = std::string("no session bus: ") + std::strerror(-rc);
    }
}

BusClient::~BusClient() {
    sd_bus_flush_close_unref(bus_);
}

bool BusClient::programRunning() {
    if (bus_ == nullptr) {
        return false;
    }
    Call c;
    // sd-bus stores a "b" as an int, so a bool would be too small for the read.
    int has = 0;
    // The bus itself answers this, so the program is not started; a failed question also gives
    // false.
    if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &c.error, &c.reply, "s",
                           kBusName) < 0 ||
        sd_bus_message_read(c.reply, "b", &has) < 0) {
        return false;
    }
    return has != 0;
}

BusAnswer BusClient::call(const char* method, std::optional<std::uint32_t> arg, bool start) {
    if (bus_ == nullptr) {
        // No bus counts as not running, with the connection's own error as the reason.
        return BusAnswer{false, true, connectError_, ""};
    }
    Call c;
    int rc =
        sd_bus_message_new_method_call(bus_, &c.msg, kBusName, kBusPath, kBusInterface, method);
    if (rc >= 0) {
        // Set before sd_bus_call, which seals the message against further changes.
        rc = sd_bus_message_set_auto_start(c.msg, start ? 1 : 0);
    }
    if (rc >= 0 && arg) {
        rc = sd_bus_message_append(c.msg, "u", *arg);
    }
    if (rc >= 0) {
        rc = sd_bus_call(bus_, c.msg, kCallTimeoutUs, &c.error, &c.reply);
    }
    return answerOf(rc, c.error);
}

// Entries are appended to out, and those read before a malformed one stay there, so callers check
// ok first.
BusAnswer BusClient::properties(std::vector<std::pair<std::string, std::string>>& out) {
    if (bus_ == nullptr) {
        return BusAnswer{false, true, connectError_, ""};
    }
    Call c;
    int rc = sd_bus_message_new_method_call(bus_, &c.msg, kBusName, kBusPath,
                                            "org.freedesktop.DBus.Properties", "GetAll");
    if (rc >= 0) {
        rc = sd_bus_message_set_auto_start(c.msg, 0);
    }
    if (rc >= 0) {
        rc = sd_bus_message_append(c.msg, "s", kBusInterface);
    }
    if (rc >= 0) {
        rc = sd_bus_call(bus_, c.msg, kCallTimeoutUs, &c.error, &c.reply);
    }
    if (rc < 0) {
        return answerOf(rc, c.error);
    }
    BusAnswer bad{false, false, "the program's answer could not be read", ""};
    if (sd_bus_message_enter_container(c.reply, 'a', "{sv}") < 0) {
        return bad;
    }
    // A result of 0 is the end of the array and below 0 a read error, which the check after the
    // loop tells apart.
    while ((rc = sd_bus_message_enter_container(c.reply, 'e', "sv")) > 0) {
        const char* name = nullptr;
        const char* contents = nullptr;
        // Entering a variant needs its signature, so the type is peeked first.
        if (sd_bus_message_read(c.reply, "s", &name) < 0 ||
            sd_bus_message_peek_type(c.reply, nullptr, &contents) < 0 || contents == nullptr ||
            sd_bus_message_enter_container(c.reply, 'v', contents) < 0) {
            return bad;
        }
        std::string value;
        if (std::strcmp(contents, "b") == 0) {
            int b = 0;
            rc = sd_bus_message_read(c.reply, "b", &b);
            value = b != 0 ? "yes" : "no";
        } else if (std::strcmp(contents, "u") == 0) {
            std::uint32_t u = 0;
            rc = sd_bus_message_read(c.reply, "u", &u);
            value = std::to_string(u);
        } else if (std::strcmp(contents, "s") == 0) {
            const char* s = nullptr;
            rc = sd_bus_message_read(c.reply, "s", &s);
            value = s != nullptr ? s : "";
        } else {
            // The unknown value must still be consumed, since a container cannot be left with
            // unread content.
            rc = sd_bus_message_skip(c.reply, contents);
            value = "?";
        }
        if (rc < 0 || sd_bus_message_exit_container(c.reply) < 0 ||
            sd_bus_message_exit_container(c.reply) < 0) {
            return bad;
        }
        out.emplace_back(name, value);
    }
    if (rc < 0) {
        return bad;
    }
    return answerOf(0, c.error);
}

BusAnswer BusClient::pickWindow(std::uint32_t seconds, std::optional<FocusedWindow>& window) {
    if (bus_ == nullptr) {
        return BusAnswer{false, true, connectError_, ""};
    }
    // The program answers this caller alone: when a window is focused, or when its time ran out.
    Call c;
    int rc = sd_bus_message_new_method_call(bus_, &c.msg, kBusName, kBusPath, kBusInterface,
                                            "PickWindow");
    if (rc >= 0) {
        rc = sd_bus_message_set_auto_start(c.msg, 0);
    }
    if (rc >= 0) {
        rc = sd_bus_message_append(c.msg, "u", seconds);
    }
    if (rc >= 0) {
        // Ten seconds more than the time given to the program, so that its own answer can arrive
        // before the call times out: 10 s gives 20,000,000 µs. In 32 bits the product would
        // overflow from 4285 seconds on.
        const std::uint64_t timeoutUs = (std::uint64_t{seconds} + 10) * 1'000'000;
        rc = sd_bus_call(bus_, c.msg, timeoutUs, &c.error, &c.reply);
    }
    const char* windowClass = nullptr;
    const char* exe = nullptr;
    const char* title = nullptr;
    if (rc >= 0) {
        rc = sd_bus_message_read(c.reply, "sss", &windowClass, &exe, &title);
    }
    if (rc >= 0) {
        window = FocusedWindow{windowClass, exe, title};
    }
    return answerOf(rc, c.error);
}

} // namespace rivelo::ctl
