#pragma once
// The mouse's live state has one owner: the profile in use, its DPI level and what the mouse was
// last sent. Every change of them goes through here, whoever asks: the window's apply and profile
// choice, the bus, a rule, the next-profile and DPI buttons (the action executor's
// DeviceCommands), the mouse coming back. What the bus and the notices report is read here, never
// from the profile the window merely shows.
//
// Threads: the UI thread and the action executor (DeviceCommands); the cells are atomic and the
// DPI saver takes its own lock.
#include "device/driver_state.h"
#include "device/send_settings.h"
#include "ports/ui_host.h"
#include "services/action_executor.h"
#include "services/dpi_level_saver.h"
#include "settings/profile_settings.h"

#include <string>

namespace rivelo {

class LiveState final : public DeviceCommands {
public:
    // Every reference outlives the object. configPath: config.ini.
    LiveState(SettingsState& settings, DriverState& driver, DeviceSender& sender,
              DpiLevelSaver& saver, UiHost& ui, std::string configPath);

    // ---- What the mouse has
    // 1..5: the profile last sent to the mouse; 0 before the first send.
    int activeProfile() const { return rivelo::activeProfile(driver_); }
    // 0..3: the mouse's DPI level (before the first send, the level of the profile shown).
    int dpiLevel() const { return mouseDpiLevel(settings_, driver_); }
    // The profile DPI levels are kept in and the next profile follows (profileInUse).
    int profileInUse() const { return rivelo::profileInUse(settings_, driver_); }

    // ---- Changes
    // The window shows profile 1..5 (nothing is sent). A DPI level not yet saved is saved first,
    // so the profile read from config.ini has the level the mouse was last given. Values out of
    // range are replaced and told (loadProfile), and hold the writes of config.ini.
    void showProfile(int profile);
    // The close to the tray: the DPI level in use kept in the last-sent copy (not while config
    // writes are held), which then comes back into the window, after the same save. The result
    // of the write.
    ini::WriteResult showLastSent();
    // The profile the window shows, sent (the apply area): from now on config.ini is written.
    void sendShown();
    // Profile 1..5 shown and sent (the bus, a rule, the next-profile button); config.ini is
    // written from now on, unless that profile held values out of range.
    void sendProfile(int profile);
    // The profile after the one in use, shown and sent.
    void sendNextProfile();
    // Level 0..3 becomes the mouse's level: SetDpi, a repaint, and the level kept in the profile
    // in use at most once a second (not while config writes are held).
    void useDpiLevel(int level);
    // The mouse came back (or was found late): the profile in use is sent as at start-up. When
    // the window shows another profile not yet applied, the one in use is shown again first.
    void resend();

    // DeviceCommands: the executor has already stepped the level or loaded the profile.
    void sendDpiLevel() override;
    void sendSettings() override;

private:
    SettingsState& settings_;
    DriverState& driver_;
    DeviceSender& sender_;
    DpiLevelSaver& saver_;
    UiHost& ui_;
    std::string configPath_;
};

} // namespace rivelo
