#pragma once
// Which key of the keyboard a virtual-key code stands for under the session's keyboard layout, in
// both directions: the recorder turns a key into its code, playback turns the code back into the
// same key. One assignment per layout, made from what every key types, so that different keys
// never share a code and a recorded macro presses again exactly the keys that were recorded.
//
// A key is known by its place, the Linux (evdev) key code; X11 keycodes are that plus 8.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace rivelo::vk {

// What one key types under the layout: its keysyms at the first two shift levels (0 when none).
struct LayoutKey {
    int evdev;
    std::uint32_t sym0;
    std::uint32_t sym1;
};

// The code a place has on a US keyboard (the table row whose evdev key it is; the left and right
// rows of the modifiers); nothing for a place no row names.
std::optional<std::uint8_t> placeCode(int evdev);

// The codes handed to keys that have neither a symbol of their own in the table nor a free code of
// their place, in the order they are handed out.
std::span<const std::uint8_t> spareCodes();

class KeyLayout {
public:
    // The assignment for these keys (the whole keyboard of a layout, one entry per place):
    // 1. Meaning: a key that types a digit (unshifted or shifted, as the digit row of every layout
    //    does) claims that digit's code; a keypad key claims its Num Lock symbol's code; any other
    //    key claims the code of its unshifted keysym (vk::codeForKeysym). Of several keys claiming
    //    one code, the key at that code's US place wins, then an unshifted claim, then the lower
    //    place.
    // 2. Place: a key left over takes the code of its place on a US keyboard when it is free.
    // 3. A key whose place code another key holds takes that key's place code when it is free
    //    (following the chain).
    // 4. Spares: keys still left take the spare codes in order of place, first those with a place
    //    code, then those without one that type something.
    explicit KeyLayout(std::span<const LayoutKey> keys);
    // Every key by its place on a US keyboard (where no layout can be read).
    static const KeyLayout& usPlaces();

    std::optional<std::uint8_t> code(int evdev) const;
    // The place of the key the code stands for; nothing for a code no key of the layout holds.
    std::optional<int> key(std::uint8_t code) const;

private:
    KeyLayout() = default;
    void assign(int evdev, std::uint8_t code);
    std::array<std::int16_t, 256> keyOfCode_{};
    std::array<std::int16_t, 256> codeOfKey_{};
};

// The session's layout, as the source the program installs at start-up reads it (the keyboard of
// the desktop may change while the program runs); the US places until one is installed. Install
// before any thread asks.
void installLayoutSource(std::function<KeyLayout()> source);
KeyLayout sessionLayout();

} // namespace rivelo::vk
