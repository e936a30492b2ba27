#pragma once
// Xlib is used from more than one thread (the executor's input sink, the window's thread at
// close, test clients): its own locking must be switched on before the process opens its first
// connection.

namespace rivelo::platform {

// Turns on Xlib's locking once per process; call before every XOpenDisplay.
void initXlibThreads();

} // namespace rivelo::platform
