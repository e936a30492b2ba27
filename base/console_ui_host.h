#pragma once
#include "ports/ui_host.h"

#include <functional>
#include <string>

namespace rivelo {

// For headless callers (riveloctl, benchmarks): message boxes go to stderr, nothing repaints.
class ConsoleUiHost final : public UiHost {
public:
    // How every box's text is put before it is printed (riveloctl: in the locale's language);
    // unset: as it is.
    static void setTranslator(std::function<std::string(const std::string&)> translate);
    void messageBox(const std::string& text) override;
    void invalidate() override {}
    void runOnUi(std::function<void()> fn) override { fn(); }
};

} // namespace rivelo
