// SPDX-License-Identifier: MIT
#include "block_picture/info_lines.h"

#include "block_picture/number_conversion.h"

#include <cmath>

namespace tintscribe {

namespace {

// A measure to two decimals, as short as it goes: "3", "2.5", "1.33".
std::string Decimal(double value)
{
    // Rounds to the nearest hundredth before formatting, so 1.333 prints as "1.33"; FormatNumber
    // writes whole values as integers, so 3.0 prints as "3".
    return FormatNumber(std::round(value * 100) / 100);
}

std::string Line(const char* name, const std::string& value)
{
    return std::string(name) + ": " + value + "\n";
}

} // namespace

std::string InfoLines(const PictureReading& reading, std::int64_t width, std::int64_t height)
{
    const BlockGrid& grid = reading.grid;
    // Equal pitches print once ("3"); unequal ones print across by down, as "3 x 2.5".
    const std::string pitch = grid.pitchX == grid.pitchY
        ? Decimal(grid.pitchX)
        : Decimal(grid.pitchX) + " x " + Decimal(grid.pitchY);
    std::string scale;
    if (reading.scale == 0) {
        scale = "not known: the header is saturated";
    } else if (reading.scale == 1) {
        scale = "1, as made";
        // 1440 twips make an inch, so 1440 / twips per pixel gives dots per inch: 15 twips a pixel
        // prints "96 dpi".
        if (reading.madeTwipsPerPixel != 0 && reading.madeTwipsPerPixel != kTwipsPerPixel)
            scale += " on a " + std::to_string(1440 / reading.madeTwipsPerPixel) + " dpi display";
    } else {
        // The pitch as made is today's pitch divided by the scale, and times the columns that
        // gives the side as made: pitch 6, scale 2 and 100 columns give 300 x 300.
        const double made = grid.pitchX / reading.scale * static_cast<double>(grid.columns);
        scale = Decimal(reading.scale) + " x from " + Decimal(made) + " x " + Decimal(made);
    }
    const PictureReading::Place& place = reading.place;
    std::string lines = Line("resolution", reading.header.resolutionText)
        + Line("offset", std::to_string(reading.header.offset))
        + Line("bytes", std::to_string(reading.count))
        + Line("size", std::to_string(width) + " x " + std::to_string(height));
    // A picture found inside a larger one (a screen capture): where.
    if (place.side != 0)
        lines += Line("found at",
            "x " + std::to_string(place.x) + ", y " + std::to_string(place.y) + ", "
                + std::to_string(place.side) + " x " + std::to_string(place.side) + " pixels");
    // A reading by rule or at scale 1 counts as unaltered; any other scale, 0 included, prints
    // "yes, rescaled".
    return lines
        + Line("grid",
            std::to_string(grid.columns) + " x " + std::to_string(grid.rows) + " blocks of " + pitch
                + " pixels")
        + Line("scale", scale)
        + Line("altered", reading.byRule || reading.scale == 1 ? "no" : "yes, rescaled");
}

} // namespace tintscribe
