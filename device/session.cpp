/*
 * Wires the sender, the action executor, the listener and the animations to one shared set of
 * settings and driver state, and fixes the order in which they start and stop.
 */
#include "device/session.h"

namespace rivelo {

Session::Session(SessionPorts ports, std::string configPath)
    : ports_(std::move(ports)), configPath_(std::move(configPath)), workerUi_(ports_.ui),
      link_(ports_.hid), sender_(settings, driver, link_, workerUi_, ports_.shell, configPath_),
      commands_(sender_), animations_(
                              driver, animation, settings, ports_.ui, ports_.clock,
                              ports_.mainViewShown ? ports_.mainViewShown : [] { return false; },
                              ports_.colorViewShown ? ports_.colorViewShown : [] { return false; }),
      executor_(ActionContext{settings, driver, macros, event, ports_.input, ports_.shell,
                              ports_.clock, workerUi_, commands_, configPath_},
                ports_.onWorkerStart),
      listener_(link_, event, driver, settings, workerUi_, ports_.onWorkerStart) {
    sender_.setWaitBlinkerStarter([this] { animations_.startWaitBlinker(); });
}

Session::~Session() {
    // Runs again after an explicit stop(), so each call made there has to tolerate a repeat.
    stop();
}

void Session::start() {
    listener_.start();
    executor_.start();
}

void Session::stopActions() {
    // Closed before the executor stops, because the sender shows its message boxes through
    // workerUi_ and an action waiting in one is not finished.
    workerUi_.close();
    executor_.stop();
}

void Session::stop() {
    stopActions();
    listener_.stop();
    animations_.stop();
}

} // namespace rivelo
