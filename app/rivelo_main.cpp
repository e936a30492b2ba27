// rivelo: the configuration tool and host companion of the mouse.
#include "app/rivelo_app.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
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
    rivelo::CRiveloApp app(argc, argv);
    return app.InitInstance();
}
