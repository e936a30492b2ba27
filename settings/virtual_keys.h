#pragma once
// The virtual-key codes: the byte a macro step stores for a key, and the keys of the function
// table's chords. Every key of the key table (macro/vk_table.cpp) has its name here, and only
// those: kNamedKeys lists them, a unit test holds the list to the table's rows, and the function
// table's build check takes a chord's keys only from it.
#include <algorithm>
#include <cstdint>
#include <iterator>

namespace rivelo::vk {

inline constexpr std::uint8_t kBack = 0x08; // Backspace
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kClear = 0x0C;
inline constexpr std::uint8_t kReturn = 0x0D;
inline constexpr std::uint8_t kNumpadEnter = 0x0E;
inline constexpr std::uint8_t kShift = 0x10;
inline constexpr std::uint8_t kControl = 0x11;
inline constexpr std::uint8_t kMenu = 0x12; // Alt
inline constexpr std::uint8_t kPause = 0x13;
inline constexpr std::uint8_t kCapital = 0x14; // Caps Lock
inline constexpr std::uint8_t kKana = 0x15;
inline constexpr std::uint8_t kJunja = 0x17;
inline constexpr std::uint8_t kFinal = 0x18;
inline constexpr std::uint8_t kHanja = 0x19;
inline constexpr std::uint8_t kEscape = 0x1B;
inline constexpr std::uint8_t kConvert = 0x1C;
inline constexpr std::uint8_t kNonConvert = 0x1D;
inline constexpr std::uint8_t kAccept = 0x1E;
inline constexpr std::uint8_t kModeChange = 0x1F;
inline constexpr std::uint8_t kSpace = 0x20;
inline constexpr std::uint8_t kPrior = 0x21; // Page Up
inline constexpr std::uint8_t kNext = 0x22;  // Page Down
inline constexpr std::uint8_t kEnd = 0x23;
inline constexpr std::uint8_t kHome = 0x24;
inline constexpr std::uint8_t kLeft = 0x25;
inline constexpr std::uint8_t kUp = 0x26;
inline constexpr std::uint8_t kRight = 0x27;
inline constexpr std::uint8_t kDown = 0x28;
inline constexpr std::uint8_t kSelect = 0x29;
inline constexpr std::uint8_t kPrint = 0x2A;
inline constexpr std::uint8_t kExecute = 0x2B;
inline constexpr std::uint8_t kSnapshot = 0x2C; // Print Screen
inline constexpr std::uint8_t kInsert = 0x2D;
inline constexpr std::uint8_t kDelete = 0x2E;
inline constexpr std::uint8_t kHelp = 0x2F;
inline constexpr std::uint8_t k0 = 0x30;
inline constexpr std::uint8_t k1 = 0x31;
inline constexpr std::uint8_t k2 = 0x32;
inline constexpr std::uint8_t k3 = 0x33;
inline constexpr std::uint8_t k4 = 0x34;
inline constexpr std::uint8_t k5 = 0x35;
inline constexpr std::uint8_t k6 = 0x36;
inline constexpr std::uint8_t k7 = 0x37;
inline constexpr std::uint8_t k8 = 0x38;
inline constexpr std::uint8_t k9 = 0x39;
inline constexpr std::uint8_t kA = 0x41;
inline constexpr std::uint8_t kB = 0x42;
inline constexpr std::uint8_t kC = 0x43;
inline constexpr std::uint8_t kD = 0x44;
inline constexpr std::uint8_t kE = 0x45;
inline constexpr std::uint8_t kF = 0x46;
inline constexpr std::uint8_t kG = 0x47;
inline constexpr std::uint8_t kH = 0x48;
inline constexpr std::uint8_t kI = 0x49;
inline constexpr std::uint8_t kJ = 0x4A;
inline constexpr std::uint8_t kK = 0x4B;
inline constexpr std::uint8_t kL = 0x4C;
inline constexpr std::uint8_t kM = 0x4D;
inline constexpr std::uint8_t kN = 0x4E;
inline constexpr std::uint8_t kO = 0x4F;
inline constexpr std::uint8_t kP = 0x50;
inline constexpr std::uint8_t kQ = 0x51;
inline constexpr std::uint8_t kR = 0x52;
inline constexpr std::uint8_t kS = 0x53;
inline constexpr std::uint8_t kT = 0x54;
inline constexpr std::uint8_t kU = 0x55;
inline constexpr std::uint8_t kV = 0x56;
inline constexpr std::uint8_t kW = 0x57;
inline constexpr std::uint8_t kX = 0x58;
inline constexpr std::uint8_t kY = 0x59;
inline constexpr std::uint8_t kZ = 0x5A;
inline constexpr std::uint8_t kLWin = 0x5B; // left Super
inline constexpr std::uint8_t kRWin = 0x5C; // right Super
inline constexpr std::uint8_t kApps = 0x5D; // the menu key
inline constexpr std::uint8_t kSleep = 0x5F;
inline constexpr std::uint8_t kNumpad0 = 0x60;
inline constexpr std::uint8_t kNumpad1 = 0x61;
inline constexpr std::uint8_t kNumpad2 = 0x62;
inline constexpr std::uint8_t kNumpad3 = 0x63;
inline constexpr std::uint8_t kNumpad4 = 0x64;
inline constexpr std::uint8_t kNumpad5 = 0x65;
inline constexpr std::uint8_t kNumpad6 = 0x66;
inline constexpr std::uint8_t kNumpad7 = 0x67;
inline constexpr std::uint8_t kNumpad8 = 0x68;
inline constexpr std::uint8_t kNumpad9 = 0x69;
inline constexpr std::uint8_t kMultiply = 0x6A;
inline constexpr std::uint8_t kAdd = 0x6B;
inline constexpr std::uint8_t kSeparator = 0x6C;
inline constexpr std::uint8_t kSubtract = 0x6D;
inline constexpr std::uint8_t kDecimal = 0x6E;
inline constexpr std::uint8_t kDivide = 0x6F;
inline constexpr std::uint8_t kF1 = 0x70;
inline constexpr std::uint8_t kF2 = 0x71;
inline constexpr std::uint8_t kF3 = 0x72;
inline constexpr std::uint8_t kF4 = 0x73;
inline constexpr std::uint8_t kF5 = 0x74;
inline constexpr std::uint8_t kF6 = 0x75;
inline constexpr std::uint8_t kF7 = 0x76;
inline constexpr std::uint8_t kF8 = 0x77;
inline constexpr std::uint8_t kF9 = 0x78;
inline constexpr std::uint8_t kF10 = 0x79;
inline constexpr std::uint8_t kF11 = 0x7A;
inline constexpr std::uint8_t kF12 = 0x7B;
inline constexpr std::uint8_t kF13 = 0x7C;
inline constexpr std::uint8_t kF14 = 0x7D;
inline constexpr std::uint8_t kF15 = 0x7E;
inline constexpr std::uint8_t kF16 = 0x7F;
inline constexpr std::uint8_t kF17 = 0x80;
inline constexpr std::uint8_t kF18 = 0x81;
inline constexpr std::uint8_t kF19 = 0x82;
inline constexpr std::uint8_t kF20 = 0x83;
inline constexpr std::uint8_t kF21 = 0x84;
inline constexpr std::uint8_t kF22 = 0x85;
inline constexpr std::uint8_t kF23 = 0x86;
inline constexpr std::uint8_t kF24 = 0x87;
inline constexpr std::uint8_t kNumLock = 0x90;
inline constexpr std::uint8_t kScroll = 0x91; // Scroll Lock
inline constexpr std::uint8_t kLShift = 0xA0;
inline constexpr std::uint8_t kRShift = 0xA1;
inline constexpr std::uint8_t kLControl = 0xA2;
inline constexpr std::uint8_t kRControl = 0xA3;
inline constexpr std::uint8_t kLMenu = 0xA4; // left Alt
inline constexpr std::uint8_t kRMenu = 0xA5; // right Alt
inline constexpr std::uint8_t kBrowserBack = 0xA6;
inline constexpr std::uint8_t kBrowserForward = 0xA7;
inline constexpr std::uint8_t kBrowserRefresh = 0xA8;
inline constexpr std::uint8_t kBrowserStop = 0xA9;
inline constexpr std::uint8_t kBrowserSearch = 0xAA;
inline constexpr std::uint8_t kBrowserFavorites = 0xAB;
inline constexpr std::uint8_t kBrowserHome = 0xAC;
inline constexpr std::uint8_t kVolumeMute = 0xAD;
inline constexpr std::uint8_t kVolumeDown = 0xAE;
inline constexpr std::uint8_t kVolumeUp = 0xAF;
inline constexpr std::uint8_t kMediaNextTrack = 0xB0;
inline constexpr std::uint8_t kMediaPrevTrack = 0xB1;
inline constexpr std::uint8_t kMediaStop = 0xB2;
inline constexpr std::uint8_t kMediaPlayPause = 0xB3;
inline constexpr std::uint8_t kOem1 = 0xBA;      // ;:
inline constexpr std::uint8_t kOemPlus = 0xBB;   // +
inline constexpr std::uint8_t kOemComma = 0xBC;  // ,
inline constexpr std::uint8_t kOemMinus = 0xBD;  // -
inline constexpr std::uint8_t kOemPeriod = 0xBE; // .
inline constexpr std::uint8_t kOem2 = 0xBF;      // /?
inline constexpr std::uint8_t kOem3 = 0xC0;      // `~
inline constexpr std::uint8_t kOem4 = 0xDB;      // [{
inline constexpr std::uint8_t kOem5 = 0xDC;      // \|
inline constexpr std::uint8_t kOem6 = 0xDD;      // ]}
inline constexpr std::uint8_t kOem7 = 0xDE;      // '
inline constexpr std::uint8_t kOem8 = 0xDF;
inline constexpr std::uint8_t kOemE1 = 0xE1;
inline constexpr std::uint8_t kOem102 = 0xE2;
inline constexpr std::uint8_t kOemE3 = 0xE3;
inline constexpr std::uint8_t kOemE4 = 0xE4;
inline constexpr std::uint8_t kOemE6 = 0xE6;
inline constexpr std::uint8_t kOemE9 = 0xE9;
inline constexpr std::uint8_t kOemEA = 0xEA;
inline constexpr std::uint8_t kOemEB = 0xEB;
inline constexpr std::uint8_t kOemEC = 0xEC;
inline constexpr std::uint8_t kOemED = 0xED;
inline constexpr std::uint8_t kOemEE = 0xEE;
inline constexpr std::uint8_t kOemEF = 0xEF;
inline constexpr std::uint8_t kMouseLeft = 0xF0; // mouse buttons in macro steps
inline constexpr std::uint8_t kMouseRight = 0xF1;
inline constexpr std::uint8_t kMouseMiddle = 0xF2;

// Every code named above, in increasing order: the codes of the key table's rows.
// clang-format off
inline constexpr std::uint8_t kNamedKeys[] = {
    kBack, kTab, kClear, kReturn, kNumpadEnter, kShift, kControl, kMenu, kPause, kCapital, kKana,
    kJunja, kFinal, kHanja, kEscape, kConvert, kNonConvert, kAccept, kModeChange, kSpace, kPrior,
    kNext, kEnd, kHome, kLeft, kUp, kRight, kDown, kSelect, kPrint, kExecute, kSnapshot, kInsert,
    kDelete, kHelp, k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ,
    kK, kL, kM, kN, kO, kP, kQ, kR, kS, kT, kU, kV, kW, kX, kY, kZ, kLWin, kRWin, kApps, kSleep,
    kNumpad0, kNumpad1, kNumpad2, kNumpad3, kNumpad4, kNumpad5, kNumpad6, kNumpad7, kNumpad8,
    kNumpad9, kMultiply, kAdd, kSeparator, kSubtract, kDecimal, kDivide, kF1, kF2, kF3, kF4, kF5,
    kF6, kF7, kF8, kF9, kF10, kF11, kF12, kF13, kF14, kF15, kF16, kF17, kF18, kF19, kF20, kF21,
    kF22, kF23, kF24, kNumLock, kScroll, kLShift, kRShift, kLControl, kRControl, kLMenu, kRMenu,
    kBrowserBack, kBrowserForward, kBrowserRefresh, kBrowserStop, kBrowserSearch, kBrowserFavorites,
    kBrowserHome, kVolumeMute, kVolumeDown, kVolumeUp, kMediaNextTrack, kMediaPrevTrack, kMediaStop,
    kMediaPlayPause, kOem1, kOemPlus, kOemComma, kOemMinus, kOemPeriod, kOem2, kOem3, kOem4, kOem5,
    kOem6, kOem7, kOem8, kOemE1, kOem102, kOemE3, kOemE4, kOemE6, kOemE9, kOemEA, kOemEB, kOemEC,
    kOemED, kOemEE, kOemEF, kMouseLeft, kMouseRight, kMouseMiddle,
};
// clang-format on

// Whether a code is one of the keys named above.
constexpr bool isNamedKey(std::uint8_t code) {
    return std::find(std::begin(kNamedKeys), std::end(kNamedKeys), code) != std::end(kNamedKeys);
}

} // namespace rivelo::vk
