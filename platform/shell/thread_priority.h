#pragma once

namespace rivelo::platform {

// Raises the calling thread's scheduling priority as far as the normal class allows (the button
// listener and the action executor); silently does nothing when not permitted.
void raiseThreadPriority();

} // namespace rivelo::platform
