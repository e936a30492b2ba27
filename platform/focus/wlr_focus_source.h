#pragma once
// The focused window on a wlroots compositor (Sway, Hyprland, labwc, river…): the toplevel that
// zwlr_foreign_toplevel_manager_v1 marks as activated, watched on a Wayland connection of its own
// by a thread of its own. Of that toplevel: its application ID (as the class) and its title. The
// protocol names no process, so the executable stays empty and rules on an executable do not
// match there.
#include "ports/focus_source.h"

#include <memory>

namespace rivelo::platform {

// Nothing when WAYLAND_DISPLAY is not set, the compositor cannot be reached or does not offer the
// protocol (GNOME, KDE and most others).
std::unique_ptr<FocusSource> makeWlrFocusSource();

} // namespace rivelo::platform
