/*
 * Writes the text of a message box to stderr, followed by a newline, and returns without waiting
 * for anyone.
 */
#include "ports/ui_host.h"

#include <cstdio>

namespace rivelo {

void ConsoleUiHost::messageBox(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace rivelo
