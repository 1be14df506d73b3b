// SPDX-License-Identifier: MIT
// What looking for the blends of a picture of 1-pixel blocks shown at a display scale costs, on
// pictures in memory of a 3840 x 2160 screen: noise, one colour with a 1-pixel header blended
// into it, and a picture of 1-pixel blocks (a 9 MB text) enlarged 125 % with smoothing to 2160 x
// 2160. For each it prints the milliseconds FindReading takes with a header that says 1-pixel
// blocks (the detector runs) and with one that says 4-pixel blocks (it does not), and what it
// found.
//
//   bench_smoothing [runs]

#include "block_picture/block_walk.h"
#include "block_picture/errors.h"
#include "median_time.h"
#include "block_picture/picture_reading.h"
#include "word_surface.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tintscribe;

namespace {

using Screen = WordSurface;

// The picture enlarged to `width` x `height` by mixing the two nearest pixels each way.
Screen Smoothed(const Screen& source, std::int64_t width, std::int64_t height)
{
    Screen out(width, height, true);
    auto place = [](std::int64_t x, std::int64_t length, std::int64_t sources) {
        const double u = std::clamp((static_cast<double>(x) + 0.5) * static_cast<double>(sources)
                    / static_cast<double>(length)
                - 0.5,
            0.0, static_cast<double>(sources - 1));
        const auto i = std::min(static_cast<std::int64_t>(u), sources - 2);
        return std::pair { i, u - static_cast<double>(i) };
    };
    for (std::int64_t y = 0; y < height; ++y) {
        const auto [j, fy] = place(y, height, source.Height());
        for (std::int64_t x = 0; x < width; ++x) {
            const auto [i, fx] = place(x, width, source.Width());
            std::uint32_t word = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                auto c = [&](std::int64_t a, std::int64_t b) {
                    return static_cast<double>((source.At(a, b) >> shift) & 255);
                };
                const double v = (1 - fy) * ((1 - fx) * c(i, j) + fx * c(i + 1, j))
                    + fy * ((1 - fx) * c(i, j + 1) + fx * c(i + 1, j + 1));
                word |= static_cast<std::uint32_t>(std::lround(v)) << shift;
            }
            out.Set(x, y, word);
        }
    }
    return out;
}

void Measure(const char* name, Screen& screen, int runs)
{
    const std::uint32_t corner = screen.At(0, 0);
    double ms[2];
    Error found[2];
    // The header as it is (1-pixel blocks), then one that says 4-pixel blocks: 48 twips.
    for (int header = 0; header < 2; ++header) {
        if (header == 1)
            screen.Set(0, 0, (corner & 0x00ff00u) | 48u << 16);
        ms[header] = MedianMilliseconds(runs, [&] { found[header] = FindReading(screen).error; });
    }
    screen.Set(0, 0, corner);
    std::printf("%-44s %5lld x %-5lld  1-pixel header %8.1f ms (%s)  4-pixel header %8.1f ms\n",
        name, static_cast<long long>(screen.Width()), static_cast<long long>(screen.Height()),
        ms[0], std::string(ErrorMessage(found[0]).substr(0, 28)).c_str(), ms[1]);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::uint32_t header = 12u << 16 | 3u << 8; // 1-pixel blocks, offset 3

    Screen noise(3840, 2160, true);
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    for (std::int64_t y = 0; y < noise.Height(); ++y)
        for (std::int64_t x = 0; x < noise.Width(); ++x) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            noise.Set(x, y, static_cast<std::uint32_t>(state) & 0xffffffu);
        }
    noise.Set(0, 0, header);
    Measure("noise", noise, runs);

    Screen flat(3072, 1728, true);
    for (std::int64_t y = 0; y < flat.Height(); ++y)
        for (std::int64_t x = 0; x < flat.Width(); ++x)
            flat.Set(x, y, 0x686868u);
    flat.Set(0, 0, header);
    Screen flatShown = Smoothed(flat, 3840, 2160);
    Measure("one colour, header blended in (125 %)", flatShown, runs);

    std::vector<std::uint8_t> text(9'000'000);
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<std::uint8_t>('a' + (i * 7 + i / 13) % 26);
    const std::int64_t side
        = BlockEncoder::PictureSidePixels(static_cast<std::int64_t>(text.size()), 1);
    Screen made(side, side, true);
    BlockEncoder(made, text, 1, 3).Run();
    Screen shown = Smoothed(made, side * 5 / 4, side * 5 / 4);
    Measure("1-pixel blocks of a 9 MB text (125 %)", shown, runs);
    Measure("the same as made", made, runs);
    return 0;
}
