/*
 * Message boxes become single lines on stderr, each put through one process-wide translator if one
 * is set.
 */
#include "base/console_ui_host.h"

#include <cstdio>

namespace rivelo {

namespace {

std::function<std::string(const std::string&)>& translator() {
    // Built on first use, so a call during static initialisation finds it ready.
    static std::function<std::string(const std::string&)> translate;
    return translate;
}

} // namespace

void ConsoleUiHost::setTranslator(std::function<std::string(const std::string&)> translate) {
    translator() = std::move(translate);
}

void ConsoleUiHost::messageBox(const std::string& text) {
    const std::string said = translator() ? translator()(text) : text;
    std::fprintf(stderr, "%s\n", said.c_str());
}

} // namespace rivelo
