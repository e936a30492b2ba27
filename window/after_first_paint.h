#pragma once
// Work that waits for a window's first frame, so that it never delays what the user first sees.
#include <QWidget>

#include <functional>

namespace rivelo {

// Runs then once, on the event loop, after watched has painted its first frame (and that frame
// has gone to the screen); at once, before returning, when watched is not shown. A window that is
// shown but never painted (minimised at once) runs it after a few seconds anyway.
void afterFirstPaint(QWidget& watched, std::function<void()> then);

} // namespace rivelo
