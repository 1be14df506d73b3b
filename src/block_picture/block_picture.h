// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tintscribe {

// The block picture: a square grid of n x n equal blocks of r x r pixels, each one colour.
// Block 0 (the header) holds the block side in twips (red + blue) and the offset (green);
// blocks 1 ... D, D = ceil(L / 3), hold the text's bytes three to a block, each shifted by the
// offset modulo 255; the first channel after the text is the end marker 255; the blocks after
// the data repeat the top of the picture. Channel values are 8-bit, a colour value is
// red + 256 * green + 65536 * blue.

// The picture is painted in twips at a fixed 12 twips per pixel (a 120-dpi display), so the
// same text and settings give the same picture everywhere.
inline constexpr int kTwipsPerPixel = 12;
inline constexpr int kMinResolution = 1;
inline constexpr int kMaxResolution = 510;
inline constexpr int kMinOffset = 0;
inline constexpr int kMaxOffset = 254;
inline constexpr int kEndMarker = 255;
// The largest picture we make or load, in pixels a side.
inline constexpr std::int64_t kMaxPictureSide = 16384;
// The longest text a picture holds: three bytes in every block but the header.
inline constexpr std::int64_t kMaxTextBytes = 3 * (kMaxPictureSide * kMaxPictureSide - 1);

struct Rgb {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Colour value -> channels, with two's-complement masks: -1 (outside the canvas) gives red 255,
// so every reader stops there.
constexpr Rgb SplitColor(std::int32_t color)
{
    const auto u = static_cast<std::uint32_t>(color);
    return { static_cast<std::int32_t>(u & 255), static_cast<std::int32_t>((u >> 8) & 255),
        static_cast<std::int32_t>((u >> 16) & 255) };
}

constexpr std::int32_t MakeColor(int red, int green, int blue)
{
    return red + 256 * green + 65536 * blue;
}

constexpr std::int32_t MakeColor(Rgb rgb) { return MakeColor(rgb.red, rgb.green, rgb.blue); }

// The twips per pixel of the displays a picture may have been made on (144, 120, 96 and 72 dpi):
// its header holds T x r for one of them. We make pictures at kTwipsPerPixel.
inline constexpr std::array<int, 4> kDensities = { 10, 12, 15, 20 };

// The density (one of kDensities) a block side of `twips` twips over `pixels` pixels stands for,
// or 0 when none does.
int DensityOf(std::int64_t twips, std::int64_t pixels);

// The block side in twips that a header colour holds, when it is a header as the encoder makes
// one: red + blue, with red full before blue holds any (HeaderColor), a side that some density
// in kDensities gives a whole number of pixels or a saturated 510, and an offset (green) of at
// most kMaxOffset. Nothing for any other colour: a data block's (a picture mirrored or turned),
// a grey one, a blend of the header with its neighbours.
std::optional<std::int64_t> HeaderTwips(std::int32_t headerColor);

// Blocks per side for a text of `length` bytes: ceil(sqrt(ceil(length / 3) + 1)).
std::int64_t BlocksPerSide(std::int64_t length);

// The picture side in pixels for `length` bytes and the resolution box's text:
// (text as a whole number) x BlocksPerSide(length), or 0 when the text is not a number or
// lies outside the 32-bit range. Negative and zero resolutions pass through unchecked, as the
// size label shows them.
double GetPictureSide(std::int64_t length, std::string_view resolutionText);

// The header block's colour for a block side of `blockTwips` twips and offset `offset`.
// Red + blue = the side while it fits in 510; above that both saturate at 255.
std::int32_t HeaderColor(std::int64_t blockTwips, int offset);

// Channel arithmetic. Any code (negative ones included) is stored as (code + offset) mod 255,
// 0 ... 254, never the end marker; reading subtracts the offset and folds negatives back.
constexpr int EncodeChannel(int code, int offset)
{
    const int value = (code + offset) % 255;
    return value < 0 ? value + 255 : value;
}

constexpr int DecodeChannel(int value, int offset)
{
    const int code = value - offset;
    return code < 0 ? code + 255 : code;
}

// What the header says about the block side, read back as the decoder shows it.
struct HeaderReading {
    std::string resolutionText; // for the resolution box: "3", or "3.75" when not whole
    int resolution = 0; // the text rounded, halves to even; 0 means no usable block side
    int offset = 0;
};

// headerColor: the pixel (0, 0); runWidth: the number of pixels on row 0, from x = 0, that have
// exactly that colour. When red + blue is a density of kDensities times the run (pictures made
// at 144, 120, 96 or 72 dpi) or saturated at 510, the run is the block side; otherwise
// (red + blue) / 12.
HeaderReading ReadHeader(std::int32_t headerColor, std::int64_t runWidth);

} // namespace tintscribe
