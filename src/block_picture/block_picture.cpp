// SPDX-License-Identifier: MIT
#include "block_picture/block_picture.h"

#include "block_picture/number_conversion.h"

#include <algorithm>
#include <cmath>

namespace tintscribe {

namespace {

// floor(sqrt(v)) for any 64-bit v >= 0, exact where a double's square root is not.
std::int64_t IntegerSqrt(std::int64_t v)
{
    // The double's root can be one off either way for large v, so the two loops step it down, then
    // up, until root² ≤ v < (root + 1)².
    auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
    while (root > 0 && root * root > v)
        --root;
    while ((root + 1) * (root + 1) <= v)
        ++root;
    return root;
}

} // namespace

std::int64_t BlocksPerSide(std::int64_t length)
{
    // ceil(length / 3) blocks plus one more, with negative lengths counted as 0; the side is that
    // count's square root rounded up. For length 10: 4 + 1 = 5 blocks, root 2, and 4 ≠ 5 gives a
    // side of 3.
    const std::int64_t blocks = (std::max<std::int64_t>(length, 0) + 2) / 3 + 1;
    const std::int64_t root = IntegerSqrt(blocks);
    return root * root == blocks ? root : root + 1;
}

double GetPictureSide(std::int64_t length, std::string_view resolutionText)
{
    const auto resolution = ToWholeNumber(resolutionText);
    // An unreadable resolution gives a side of 0.
    if (!resolution)
        return 0;
    return static_cast<double>(*resolution) * static_cast<double>(BlocksPerSide(length));
}

std::int32_t HeaderColor(std::int64_t blockTwips, int offset)
{
    // Red takes up to 255 twips and blue the rest. For 300 twips: red 255, blue 45, with the
    // offset in green.
    const auto side = std::clamp<std::int64_t>(blockTwips, 0, 510);
    const int red = static_cast<int>(std::min<std::int64_t>(side, 255));
    const int blue = static_cast<int>(side - red);
    return MakeColor(red, offset, blue);
}

int DensityOf(std::int64_t twips, std::int64_t pixels)
{
    for (const int density : kDensities) {
        if (pixels > 0 && twips == density * pixels)
            return density;
    }
    return 0;
}

std::optional<std::int64_t> HeaderTwips(std::int32_t headerColor)
{
    const Rgb header = SplitColor(headerColor);
    // Blue counts only once red is full, as HeaderColor spills it.
    if (header.green > kMaxOffset || (header.blue > 0 && header.red != 255))
        return std::nullopt;
    const std::int64_t twips = header.red + header.blue;
    // 510, the clamp's ceiling, stands for any larger block whatever the densities.
    if (twips == 510)
        return twips;
    for (const int density : kDensities) {
        if (twips > 0 && twips % density == 0)
            return twips;
    }
    return std::nullopt;
}

HeaderReading ReadHeader(std::int32_t headerColor, std::int64_t runWidth)
{
    const Rgb header = SplitColor(headerColor);
    const std::int64_t h = header.red + header.blue;
    HeaderReading reading;
    reading.offset = header.green;
    // A run width that fits the header at some density, or any width when the header is 510, is
    // the resolution itself; otherwise the twips are converted at kTwipsPerPixel.
    if (runWidth > 0 && (DensityOf(h, runWidth) != 0 || h == 510)) {
        reading.resolutionText = std::to_string(runWidth);
        reading.resolution = static_cast<int>(std::min<std::int64_t>(runWidth, INT32_MAX));
        return reading;
    }
    reading.resolutionText = FormatNumber(static_cast<double>(h) / kTwipsPerPixel);
    reading.resolution = ToWholeNumber(reading.resolutionText).value_or(0);
    return reading;
}

} // namespace tintscribe
