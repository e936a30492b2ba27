#pragma once
// JPEG images decoded by the JPEG library straight into the 32-bit format frames are painted from.
#include <QImage>

#include <cstddef>

namespace rivelo {

// Whether the bytes begin as a JPEG file does.
bool looksLikeJpeg(const unsigned char* data, std::size_t size);

// Decodes a JPEG (colour or grey) into *out as QImage::Format_RGB32, the rows written by the
// library directly (no intermediate rows, no conversion pass), into memory whose pages are all
// given at once. Pixels are those of any reader using the same library with its default settings.
// False (*out left null) when the data is no JPEG the library can turn into RGB (a CMYK one, a
// broken header): the caller then reads it some other way.
bool decodeJpegRgb32(const unsigned char* data, std::size_t size, QImage* out);

} // namespace rivelo
