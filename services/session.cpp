/*
 * Wires the ports and the shared state (settings, driver, event) into the parts that drive the
 * mouse, and takes them down again. The parts hold references to one another, so the members'
 * order in the class is the order they are built in and must follow these dependencies. The
 * threads start only in start(), on a complete object; the destructor goes through stop(), so they
 * end before the members they use.
 */
#include "services/session.h"

#include "settings/profile_file.h"

#include <cstdio>

namespace rivelo {

Session::Session(SessionPorts ports, std::string configPath)
    : ports_(std::move(ports)), configPath_(std::move(configPath)), workerUi_(ports_.ui),
      link_(ports_.hid), sender_(settings, driver, link_, workerUi_, ports_.shell, configPath_),
      animations_(
          driver, animation, settings, ports_.ui, ports_.clock,
          ports_.mainViewShown ? ports_.mainViewShown : [] { return false; },
          ports_.colorViewShown ? ports_.colorViewShown : [] { return false; }),
      dpiSaver_(
          ports_.clock, workerUi_,
          [this](int profile, int level) {
              return ini::writeString(configPath_, profileSection(profile), "DPI_LEVEL",
                                      std::to_string(level));
          },
          [](const ini::WriteResult& r) { std::fprintf(stderr, "rivelo: %s\n", r.error.c_str()); }),
      live_(settings, driver, sender_, dpiSaver_, workerUi_, configPath_),
      executor_(
          [this] {
              ActionContext ctx{settings,     driver,       macros,    event, ports_.input,
                                ports_.shell, ports_.clock, workerUi_, live_, configPath_};
              // The saver is not among the braced values, so it is added before the context
              // reaches the executor.
              ctx.dpiSaver = &dpiSaver_;
              return ctx;
          }(),
          ports_.onWorkerStart),
      listener_(link_, event, driver, settings, workerUi_, ports_.onWorkerStart) {
    // Set here and not passed in above, because sender_ is built before animations_, whose wait
    // blinker it starts.
    sender_.setWaitBlinkerStarter([this] { animations_.startWaitBlinker(); });
}

Session::~Session() {
    stop();
}

void Session::start() {
    listener_.start();
    executor_.start();
}

void Session::stopActions() {
    // Must come before the executor's stop, which could otherwise wait for a worker still held in
    // a message box.
    workerUi_.close();
    executor_.stop();
}

bool Session::mousePresent() const {
    return link_.usable();
}

std::string Session::whyNoMouse() const {
    if (link_.usable()) {
        return {};
    }
    if (link_.devicePath().empty() || !link_.connected()) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "no mouse found (vendor %04x, product %04x): plug it in; riveloctl devices "
                      "lists the HID devices there are",
                      unsigned{kMouseVendorId}, unsigned{kMouseProductId});
        return line;
    }
    return link_.status() +
           "\nthe mouse is there but cannot be opened: the udev rule 70-rivelo.rules is not "
           "installed, or not yet in effect (plug the mouse in again, or log in again after "
           "installing it); riveloctl devices says more";
}

void Session::mouseGone() {
    event.buttonHeld.store(false);
    // A stop is requested only while an event is pending, so an idle session is not left with a
    // stop request.
    if (event.eventPending.load()) {
        event.stopRequested.store(true);
    }
}

void Session::stop() {
    stopActions();
    listener_.stop();
    animations_.stop();
    // The DPI level the last presses stepped to, if the second of its write has not passed.
    dpiSaver_.flush();
}

} // namespace rivelo
