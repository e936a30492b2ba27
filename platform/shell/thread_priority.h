#pragma once

namespace rivelo::platform {

// Prepares the calling thread (the button listener and the action executor) for prompt work:
// raises its scheduling priority as far as the normal class allows (silently skipped when not
// permitted) and makes its timed sleeps end close to their deadlines.
void raiseThreadPriority();

} // namespace rivelo::platform
