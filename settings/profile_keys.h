#pragma once
// The keys of a profile section of config.ini, in the order a save writes them, with what each
// one may hold. The profile reader, the writer and the check of a loaded profile read this table
// and nothing else about a key.
//
// What a key may hold is what the mouse defines for it (the pointer speed: the host's choices):
//   K1..K7         the codes the function table gives a device function
//   (settings/function_table.h):
//                  the mouse has no function for the others, so no SetButton report could carry
//                  them and the button would keep whatever it had;
//   DPI_LEVEL      0..3, the DPI level SetDpi makes current;
//   WHEEL_STATUS   0 or 1, the wheel settings of SetWheel (the window's two);
//   MACRO_MODE2    0 or 1, off or on;
//   DPI_SETn       0..4, the slider's stops; SetDpi carries the stop in bits 6..4;
//   DPI_SET_ENn    0 or 1, disabled or enabled;
//   LED_STATUS     0..3, the lighting modes; SetDpi carries the mode in bits 3..0;
//   DPI_SPEED      8, 9 or 10, the window's pointer-speed choices (the send sets the system
//                  pointer speed 7, 9 or 10 for them).
// A value is checked as it is read: at most its read limit of characters, converted as every
// stored number is (blanks, a sign and leading zeros are taken), so " 3", "+3" and "03" hold 3
// while "259" is no stop and "4294967297" (read as 4294) no button function.
#include "settings/function_table.h"
#include "settings/profile_settings.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace rivelo {

// The field of ProfileSettings a key holds.
enum class ProfileField : std::uint8_t {
    Button,       // buttonFunction[index]
    DpiLevel,     // dpiLevel
    Wheel,        // wheelStatus
    LoopMode,     // loopMode
    DpiStop,      // dpiSet[index] (and dpiApplied[index] when loaded)
    DpiEnabled,   // dpiSetEnabled[index]
    Lighting,     // ledStatus
    PointerSpeed, // dpiSpeed
};

// The values a key may hold: low..high, and for a button only the codes of the function table
// that the mouse is told something for.
struct ValueRange {
    std::int32_t low = 0;
    std::int32_t high = 0;
    bool buttonFunctions = false;

    constexpr bool holds(std::int32_t v) const {
        return v >= low && v <= high &&
               (!buttonFunctions || functionRow(v).device.kind != DeviceFunction::None);
    }
};

inline constexpr std::size_t kShortReadLimit = 4; // characters of a value taken into account
inline constexpr std::size_t kDpiReadLimit = 9;

struct ProfileKey {
    std::string_view name;
    ProfileField field;
    int index = 0; // button 0..6 or DPI level 0..3
    std::size_t readLimit = kShortReadLimit;
    ValueRange range;
    std::int32_t builtIn = 0; // the built-in factory profile 1
};

inline constexpr ValueRange kButtonCodes{0, lastFunctionCode(), true};
inline constexpr ValueRange kOffOrOn{0, 1};
inline constexpr ValueRange kDpiLevelRange{0, kDpiLevels - 1};
inline constexpr ValueRange kDpiStopRange{0, kDpiStops - 1};
inline constexpr ValueRange kLightingRange{0, kLightingModes - 1};
inline constexpr ValueRange kPointerSpeedRange{kFirstPointerSpeed,
                                               kFirstPointerSpeed + kPointerSpeedChoices - 1};

// clang-format off
inline constexpr ProfileKey kProfileKeys[] = {
    {"K1", ProfileField::Button, 0, kShortReadLimit, kButtonCodes, kFactoryButtons[0]},
    {"K2", ProfileField::Button, 1, kShortReadLimit, kButtonCodes, kFactoryButtons[1]},
    {"K3", ProfileField::Button, 2, kShortReadLimit, kButtonCodes, kFactoryButtons[2]},
    {"K4", ProfileField::Button, 3, kShortReadLimit, kButtonCodes, kFactoryButtons[3]},
    {"K5", ProfileField::Button, 4, kShortReadLimit, kButtonCodes, kFactoryButtons[4]},
    {"K6", ProfileField::Button, 5, kShortReadLimit, kButtonCodes, kFactoryButtons[5]},
    {"K7", ProfileField::Button, 6, kShortReadLimit, kButtonCodes, kFactoryButtons[6]},
    {"DPI_LEVEL", ProfileField::DpiLevel, 0, kShortReadLimit, kDpiLevelRange, 0},
    {"WHEEL_STATUS", ProfileField::Wheel, 0, kShortReadLimit, kOffOrOn, 0},
    {"MACRO_MODE2", ProfileField::LoopMode, 0, kShortReadLimit, kOffOrOn, kFactoryLoopMode},
    {"DPI_SET1", ProfileField::DpiStop, 0, kDpiReadLimit, kDpiStopRange, kFactoryDpiStops[0]},
    {"DPI_SET_EN1", ProfileField::DpiEnabled, 0, kDpiReadLimit, kOffOrOn, 1},
    {"DPI_SET2", ProfileField::DpiStop, 1, kDpiReadLimit, kDpiStopRange, kFactoryDpiStops[1]},
    {"DPI_SET_EN2", ProfileField::DpiEnabled, 1, kDpiReadLimit, kOffOrOn, 1},
    {"DPI_SET3", ProfileField::DpiStop, 2, kDpiReadLimit, kDpiStopRange, kFactoryDpiStops[2]},
    {"DPI_SET_EN3", ProfileField::DpiEnabled, 2, kDpiReadLimit, kOffOrOn, 1},
    {"DPI_SET4", ProfileField::DpiStop, 3, kDpiReadLimit, kDpiStopRange, kFactoryDpiStops[3]},
    {"DPI_SET_EN4", ProfileField::DpiEnabled, 3, kDpiReadLimit, kOffOrOn, 1},
    {"LED_STATUS", ProfileField::Lighting, 0, kShortReadLimit, kLightingRange, 0},
    {"DPI_SPEED", ProfileField::PointerSpeed, 0, kShortReadLimit, kPointerSpeedRange,
     kFactoryPointerSpeed},
};
// clang-format on

inline constexpr std::size_t kProfileKeyCount = std::size(kProfileKeys);

namespace profile_keys_check {

// Every field once per button or level, every built-in value in its own range.
constexpr bool wellFormed() {
    int buttons = 0;
    int stops = 0;
    int enables = 0;
    for (const ProfileKey& k : kProfileKeys) {
        if (!k.range.holds(k.builtIn)) {
            return false;
        }
        buttons += k.field == ProfileField::Button && k.index == buttons ? 1 : 0;
        stops += k.field == ProfileField::DpiStop && k.index == stops ? 1 : 0;
        enables += k.field == ProfileField::DpiEnabled && k.index == enables ? 1 : 0;
    }
    return buttons == kButtonCount && stops == kDpiLevels && enables == kDpiLevels &&
           kProfileKeyCount == kButtonCount + 2 * kDpiLevels + 5;
}
static_assert(wellFormed(), "kProfileKeys: one key per field, built-in values in range");

} // namespace profile_keys_check

} // namespace rivelo
