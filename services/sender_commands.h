#pragma once
// The device side of the action executor on the real send.
#include "device/send_settings.h"
#include "services/action_executor.h"

namespace rivelo {

class SenderCommands final : public DeviceCommands {
public:
    explicit SenderCommands(DeviceSender& sender) : sender_(sender) {}
    void sendDpiLevel() override { sender_.sendDpiLevel(); }
    void sendSettings() override { sender_.sendSettings(); }

private:
    DeviceSender& sender_;
};

} // namespace rivelo
