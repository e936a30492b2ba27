#pragma once
// Text conversions for the stored files: UTF-8 inside the program, UTF-16LE and legacy code pages
// (GBK, the code page of many hand-made skins) at the edges.
#include <string>
#include <string_view>

namespace rivelo {

bool isValidUtf8(std::string_view bytes);
// Invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

// The local code page of files that are neither UTF-16 nor UTF-8. The platform installs the GBK
// converter at start-up; without one such bytes are taken as Latin-1 so they still round-trip.
class LegacyCodec {
public:
    virtual ~LegacyCodec() = default;
    // False when the bytes are not valid in this code page.
    virtual bool decode(std::string_view bytes, std::string& utf8) const = 0;
    // False when the text has a character the code page cannot hold.
    virtual bool encode(std::string_view utf8, std::string& bytes) const = 0;
};

void setLegacyCodec(const LegacyCodec* codec);
const LegacyCodec* legacyCodec();

// Latin-1 both ways (always succeeds for decode; encode fails above U+00FF).
std::string latin1ToUtf8(std::string_view bytes);
bool utf8ToLatin1(std::string_view utf8, std::string& bytes);

} // namespace rivelo
