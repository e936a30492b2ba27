/*
 * Turns rows of pixels into a window outline made of bands of runs, and answers size and hit
 * questions on it. The image is scanned top to bottom and left to right, which leaves bands and
 * runs sorted; contains needs that order for its binary search.
 */
#include "skin/skin_mask.h"

#include <algorithm>

namespace rivelo {

std::int64_t MaskShape::pixelCount() const {
    std::int64_t n = 0;
    for (const auto& band : bands) {
        std::int64_t row = 0;
        for (const auto& run : band.runs) {
            row += run.end - run.begin;
        }
        n += row * band.height;
    }
    return n;
}

bool MaskShape::contains(std::int32_t x, std::int32_t y) const {
    // Finds the first band starting below y, so the one before it is the only candidate. If that
    // band covers rows 0 to 2, y = 4 fails the height test.
    const auto band = std::upper_bound(bands.begin(), bands.end(), y,
                                       [](std::int32_t v, const MaskBand& b) { return v < b.top; });
    if (band == bands.begin()) {
        return false;
    }
    const auto& b = *std::prev(band);
    if (y >= b.top + b.height) {
        return false;
    }
    return std::any_of(b.runs.begin(), b.runs.end(),
                       [x](const MaskRun& r) { return x >= r.begin && x < r.end; });
}

MaskShape maskShapeFromPixels(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                              std::int32_t strideWords) {
    MaskShape shape;
    shape.width = std::max(width, 0);
    shape.height = std::max(height, 0);
    // Unusable input gives a shape without bands, which contains no point.
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return shape;
    }
    std::vector<MaskRun> row;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* line = pixels + static_cast<std::ptrdiff_t>(y) * strideWords;
        row.clear();
        std::int32_t x = 0;
        while (x < width) {
            while (x < width && isLightPixel(line[x])) {
                ++x;
            }
            if (x == width) {
                break;
            }
            const std::int32_t begin = x;
            while (x < width && !isLightPixel(line[x])) {
                ++x;
            }
            // The run ended at a light pixel or the row's edge, so two runs never touch.
            row.push_back({begin, x});
        }
        if (row.empty()) {
            continue;
        }
        auto& bands = shape.bands;
        // Rows without runs are skipped, so the position test is needed: equal rows on either side
        // of a gap must stay separate bands.
        if (!bands.empty() && bands.back().top + bands.back().height == y &&
            bands.back().runs == row) {
            ++bands.back().height;
        } else {
            bands.push_back({y, 1, row});
        }
    }
    return shape;
}

} // namespace rivelo
