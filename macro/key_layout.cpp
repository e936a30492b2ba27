/*
 * Gives each key of a layout at most one virtual-key code and answers lookups in both directions.
 * The table of US places, built once from the key rows, feeds the rest: it ranks claims, supplies
 * fallback codes and makes up the US layout. The constructor hands out codes in four passes, and
 * each pass fills only what the earlier ones left free, so their order decides who gets a
 * contested code. The two lookup tables are written together and hold -1 where nothing is
 * assigned. sessionLayout asks the installed source anew on each call.
 */
#include "macro/key_layout.h"

#include "macro/vk_table.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace rivelo::vk {
namespace {

constexpr std::uint8_t kSpares[] = {0xDF, 0xE1, 0xE3, 0xE4, 0xE6, 0xE9,
                                    0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF};

constexpr int kPlaces = 256;

std::array<std::int16_t, kPlaces> makePlaceCodes() {
    std::array<std::int16_t, kPlaces> t{};
    // -1 marks a place without a code. It lies outside 0..255, which is why the entries are signed
    // and wider than a byte.
    t.fill(-1);
    // Rows come in increasing code order: where two rows share a place, the later one (the left
    // or right variant of a modifier) names it.
    for (const auto& row : keyRows()) {
        if (row.evdev >= 0 && row.evdev < kPlaces) {
            t[static_cast<std::size_t>(row.evdev)] = row.code;
        }
    }
    return t;
}

const std::array<std::int16_t, kPlaces>& placeCodes() {
    static const auto t = makePlaceCodes();
    return t;
}

bool isDigit(std::uint32_t sym) {
    return sym >= '0' && sym <= '9';
}

// The keypad's Num Lock symbols: its digits, decimal point and separator.
bool isKeypadNumber(std::uint32_t sym) {
    return (sym >= 0xffb0 && sym <= 0xffb9) || sym == 0xffae || sym == 0xffac;
}
bool isKeypadSym(std::uint32_t sym) {
    return sym >= 0xff80 && sym <= 0xffbd;
}

// The code a key asks for by what it types; unshifted helps to choose between keys that ask for
// the same one.
struct Claim {
    std::uint8_t code;
    bool unshifted;
};

// The order of the tests matters. A key with '&' unshifted and '1' shifted claims 0x31 with
// unshifted false; if the digits were tested last, it would ask for the code of '&' instead
// whenever that symbol has one.
std::optional<Claim> claimOf(const LayoutKey& k) {
    if (isDigit(k.sym0)) {
        return Claim{static_cast<std::uint8_t>(k.sym0), true};
    }
    if (isDigit(k.sym1)) {
        return Claim{static_cast<std::uint8_t>(k.sym1), false};
    }
    // With KP_End (0xff9c) at sym0 and KP_1 (0xffb1) at sym1, the key claims the code of KP_1, not
    // that of KP_End.
    if (isKeypadSym(k.sym0) && isKeypadNumber(k.sym1)) {
        if (const auto c = codeForKeysym(k.sym1)) {
            return Claim{*c, false};
        }
    }
    if (const auto c = codeForKeysym(k.sym0)) {
        // performStep plays such a code as a mouse button, so a key that claimed it would never be
        // pressed again as a key.
        if (!stepMouseButton(*c)) {
            return Claim{*c, true};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint8_t> placeCode(int evdev) {
    if (evdev < 0 || evdev >= kPlaces || placeCodes()[static_cast<std::size_t>(evdev)] < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(placeCodes()[static_cast<std::size_t>(evdev)]);
}

std::span<const std::uint8_t> spareCodes() {
    return kSpares;
}

// Overwrites without looking: the place must be within 0..255, and the two tables stay inverse
// only if both the key and the code are still free.
void KeyLayout::assign(int evdev, std::uint8_t code) {
    keyOfCode_[code] = static_cast<std::int16_t>(evdev);
    codeOfKey_[static_cast<std::size_t>(evdev)] = code;
}

KeyLayout::KeyLayout(std::span<const LayoutKey> input) {
    // Place 0 and code 0 are valid indexes, so zero-filled tables would look assigned.
    keyOfCode_.fill(-1);
    codeOfKey_.fill(-1);
    std::vector<LayoutKey> keys;
    for (const auto& k : input) {
        const bool seen = std::any_of(keys.begin(), keys.end(),
                                      [&](const LayoutKey& o) { return o.evdev == k.evdev; });
        if (k.evdev >= 0 && k.evdev < kPlaces && !seen) {
            keys.push_back(k);
        }
    }
    // The passes below hand out codes in this order, so for distinct places the result does not
    // depend on the order of the input.
    std::sort(keys.begin(), keys.end(),
              [](const LayoutKey& a, const LayoutKey& b) { return a.evdev < b.evdev; });

    // 1. Meaning.
    std::array<std::optional<std::tuple<int, int, int>>, 256> best{}; // rank of the winner
    for (const auto& k : keys) {
        const auto claim = claimOf(k);
        if (!claim) {
            continue;
        }
        // The smallest tuple wins: a shifted claim from the code's US place, (0, 1, 30), beats an
        // unshifted one from elsewhere, (1, 0, 5). The place comes last, so two ranks never tie,
        // and it tells the loop below which key won.
        const std::tuple<int, int, int> rank{placeCode(k.evdev) == claim->code ? 0 : 1,
                                             claim->unshifted ? 0 : 1, k.evdev};
        auto& b = best[claim->code];
        if (!b || rank < *b) {
            b = rank;
        }
    }
    for (int c = 0; c < 256; ++c) {
        if (best[static_cast<std::size_t>(c)]) {
            assign(std::get<2>(*best[static_cast<std::size_t>(c)]), static_cast<std::uint8_t>(c));
        }
    }
    const auto unassigned = [&](const LayoutKey& k) {
        return codeOfKey_[static_cast<std::size_t>(k.evdev)] < 0;
    };
    // 2. Place.
    for (const auto& k : keys) {
        const auto pc = placeCode(k.evdev);
        if (unassigned(k) && pc && keyOfCode_[*pc] < 0) {
            assign(k.evdev, *pc);
        }
    }
    // 3. The place code of the key that holds this key's place code, and so on.
    for (const auto& k : keys) {
        auto pc = placeCode(k.evdev);
        // Each step goes to the key that holds the wanted code and tries the code of that key's
        // own place. The chain ends at a free code or at a holder without a place code. The step
        // limit ends one that runs in a circle, as when the holder's place has the very same code.
        for (int step = 0; unassigned(k) && pc && step < kPlaces; ++step) {
            if (keyOfCode_[*pc] < 0) {
                assign(k.evdev, *pc);
                break;
            }
            pc = placeCode(keyOfCode_[*pc]);
        }
    }
    // 4. Spares: first for the keys of a keyboard, then for keys with a symbol that only the
    // keymap has (a second AltGr key that programs press to type a level-3 symbol).
    std::size_t spare = 0;
    for (const bool placed : {true, false}) {
        for (const auto& k : keys) {
            if (!unassigned(k) || placeCode(k.evdev).has_value() != placed ||
                (!placed && k.sym0 == 0)) {
                continue;
            }
            // A spare may already be held through an earlier pass. The index only moves forward,
            // so one just handed out is skipped for the next key.
            while (spare < std::size(kSpares) && keyOfCode_[kSpares[spare]] >= 0) {
                ++spare;
            }
            if (spare == std::size(kSpares)) {
                // Keys left over here keep -1, and code() gives nothing for them.
                return;
            }
            assign(k.evdev, kSpares[spare]);
        }
    }
}

const KeyLayout& KeyLayout::usPlaces() {
    static const KeyLayout layout = [] {
        KeyLayout l;
        l.keyOfCode_.fill(-1);
        l.codeOfKey_.fill(-1);
        for (int p = 0; p < kPlaces; ++p) {
            if (const auto c = placeCode(p)) {
                l.assign(p, *c);
            }
        }
        return l;
    }();
    return layout;
}

std::optional<std::uint8_t> KeyLayout::code(int evdev) const {
    if (evdev < 0 || evdev >= kPlaces || codeOfKey_[static_cast<std::size_t>(evdev)] < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(codeOfKey_[static_cast<std::size_t>(evdev)]);
}

std::optional<int> KeyLayout::key(std::uint8_t code) const {
    if (keyOfCode_[code] < 0) {
        return std::nullopt;
    }
    return keyOfCode_[code];
}

namespace {
std::function<KeyLayout()>& layoutSource() {
    static std::function<KeyLayout()> source;
    return source;
}
} // namespace

void installLayoutSource(std::function<KeyLayout()> source) {
    layoutSource() = std::move(source);
}

KeyLayout sessionLayout() {
    // The function is empty until a source is installed, which selects the US places.
    const auto& source = layoutSource();
    return source ? source() : KeyLayout::usPlaces();
}

} // namespace rivelo::vk
