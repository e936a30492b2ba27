// The INI reader and writer on arbitrary bytes: no crash, and a write changes only its key.
#include "platform/text/text_support.h"
#include "settings/ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace rivelo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool once = (platform::installTextSupport(), true);
    (void)once;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto doc = ini::Document::parse(bytes);
    // Untouched documents serialize to exactly their bytes.
    if (doc.serialize() != bytes) {
        std::abort();
    }
    const auto before = doc.get("Config1", "K1", 5);
    (void)doc.get("Macros", "0", 3193);
    (void)doc.get("Main", "12", 260);
    if (doc.set("Config1", "DPI_LEVEL", "3")) {
        const auto again = ini::Document::parse(doc.serialize());
        if (again.get("Config1", "DPI_LEVEL") != "3" || again.get("Config1", "K1", 5) != before) {
            std::abort();
        }
    }
    return 0;
}
