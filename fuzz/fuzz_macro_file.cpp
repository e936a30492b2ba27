// The macro file reader on arbitrary bytes: no crash, never more than twelve macros, and a
// loaded table saves and loads back to the same bytes.
#include "platform/text/text_support.h"
#include "settings/macro_file.h"
#include "settings/macro_table.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace rivelo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool once = (platform::installTextSupport(), true);
    (void)once;
    MacroTable t;
    loadMacros(t, ini::Document::parse(std::string(reinterpret_cast<const char*>(data), size)));
    if (t.count() < 0 || t.count() > kMacroSlots) {
        std::abort();
    }
    ini::Document out;
    out.set("Macros", "macroNum", std::to_string(t.count()));
    for (int i = 0; i < t.count(); ++i) {
        out.set("Macros", std::to_string(i), encodeMacroValue(t.record(i)));
    }
    MacroTable back;
    loadMacros(back, ini::Document::parse(out.serialize()));
    for (int i = 0; i < t.count(); ++i) {
        if (back.record(i).bytes != t.record(i).bytes) {
            std::abort();
        }
    }
    return 0;
}
