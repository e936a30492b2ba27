/*
 * Keeps three things in step: the profile cells in memory, config.ini and what the sender gives
 * the mouse. Whatever reloads a profile first flushes the saver, since the file would otherwise
 * bring back an older DPI level. Sends come last, after the cells hold what is to be sent.
 */
#include "services/live_state.h"

#include "settings/profile_file.h"

namespace rivelo {

LiveState::LiveState(SettingsState& settings, DriverState& driver, DeviceSender& sender,
                     DpiLevelSaver& saver, UiHost& ui, std::string configPath)
    : settings_(settings), driver_(driver), sender_(sender), saver_(saver), ui_(ui),
      configPath_(std::move(configPath)) {}

void LiveState::showProfile(int profile) {
    saver_.flush();
    settings_.currentProfile = profile;
    loadProfile(settings_, configPath_, profile);
}

ini::WriteResult LiveState::showLastSent() {
    saver_.flush();
    ini::WriteResult written;
    if (!settings_.holdConfigWrites.load()) {
        written = saveDpiLevel(settings_, configPath_, kLastSentProfile);
    }
    loadProfile(settings_, configPath_, kLastSentProfile);
    return written;
}

void LiveState::sendShown() {
    settings_.holdConfigWrites = false;
    sender_.sendSettings();
}

void LiveState::sendProfile(int profile) {
    // Chosen by the user: the send writes config.ini, unless the profile read from it held values
    // out of range (the load holds the writes again).
    settings_.holdConfigWrites = false;
    showProfile(profile);
    sender_.sendSettings();
}

void LiveState::sendNextProfile() {
    sendProfile(profileAfter(profileInUse()));
}

// The sender is given no level as an argument, so the cell is set before the send.
void LiveState::useDpiLevel(int level) {
    settings_.profile.dpiLevel = level;
    sender_.sendDpiLevel();
    ui_.invalidate();
    if (!settings_.holdConfigWrites.load()) {
        saver_.levelChanged(profileInUse(), level);
    }
}

void LiveState::resend() {
    // With 0, before the first send, there is no profile to return to and the shown one is sent.
    // Unlike sendProfile, this leaves holdConfigWrites as it stands.
    const int inUse = activeProfile();
    if (inUse != 0 && inUse != settings_.currentProfile.load()) {
        showProfile(inUse);
    }
    sender_.sendSettings();
}

void LiveState::sendDpiLevel() {
    sender_.sendDpiLevel();
}

void LiveState::sendSettings() {
    sender_.sendSettings();
}

} // namespace rivelo
