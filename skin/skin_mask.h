#pragma once
// The mask rule that cuts the main window and the warning dialog into their outlines, worked on
// plain pixel rows so that it is exact and fast without any drawing library.
#include <cstdint>
#include <vector>

namespace rivelo {

// A light pixel (every component above 100, on 0..255) is cut out of the window; every other
// pixel belongs to it. A component of exactly 100 keeps the pixel.
constexpr bool isLightPixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return r > 100 && g > 100 && b > 100;
}
// The same on a 0xAARRGGBB word (alpha ignored).
constexpr bool isLightPixel(std::uint32_t argb) {
    return isLightPixel(static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                        static_cast<std::uint8_t>(argb));
}

// The window's pixels as horizontal runs, grouped in bands of identical consecutive rows: every
// band covers rows top .. top + height - 1, and in each of those rows exactly the runs
// [begin, end). Runs are sorted, disjoint and never touch (adjacent pixels form one run). Bands
// with no runs are left out. This is the form a region is built from in one step.
struct MaskRun {
    std::int32_t begin = 0;
    std::int32_t end = 0; // exclusive
    bool operator==(const MaskRun&) const = default;
};
struct MaskBand {
    std::int32_t top = 0;
    std::int32_t height = 0;
    std::vector<MaskRun> runs;
};
struct MaskShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<MaskBand> bands;

    // Number of window pixels (for checks and figures).
    std::int64_t pixelCount() const;
    bool contains(std::int32_t x, std::int32_t y) const;
};

// Rows of 0xAARRGGBB words: row y starts at pixels + y * strideWords. Every pixel that is not
// light belongs to the shape.
MaskShape maskShapeFromPixels(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                              std::int32_t strideWords);

} // namespace rivelo
