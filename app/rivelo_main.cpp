// rivelo: the configuration tool and host companion of the mouse.
#include "app/rivelo_application.h"
#include "window/first_paint_mark.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
    rivelo::markStartPhase("main");
    // Answered before any display is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("rivelo %s\n", rivelo::kProgramVersion);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s", rivelo::usageText().c_str());
            return 0;
        }
    }
    // A locale the system has not made (LANG=zh_CN.UTF-8 without its locale data) leaves the C
    // locale, in which the window's Chinese title reaches the window manager as Latin-1 bytes.
    // The language is read from the variables themselves (base/text_language.h); the texts
    // exchanged with the system stay UTF-8 either way.
    if (std::setlocale(LC_ALL, "") == nullptr) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
#if defined(__GLIBC__)
    // Decoded skin images and composed frames (1.7 MB each) come from the system and go back to it
    // when freed. Without a fixed threshold the allocator raises it after the first such free and
    // keeps later ones in the heap, which then stays as large as its busiest moment.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // The session bus may end under the program (a logout, a restarted bus; the program follows a
    // new one). A blocking call that Qt's D-Bus sends as the connection closes reaches the D-Bus
    // library with no pending call, and a library built to stop on such a misuse (Debian 13's)
    // would end the program there; with its checks only warning, the call fails as calls on a
    // closed connection do. A user's own setting is kept.
    setenv("DBUS_FATAL_WARNINGS", "0", 0);
    rivelo::RiveloApplication app(argc, argv);
    return app.run();
}
