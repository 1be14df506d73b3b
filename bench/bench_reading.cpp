// SPDX-License-Identifier: MIT
// Finding how to read a picture, against reading it by the resolution rule alone, on pictures
// in memory of a 30 MB text: as made at resolutions 1 and 2, and enlarged with a nearest-
// neighbour resampler by 150 % and 200 %. For each it prints the milliseconds of
//   rule     ReadHeader, then the count and decode passes by its resolution (the decoding as it
//            was before pictures were looked at for alterations)
//   found    FindReading, then the count and decode passes by the reading it found
// and their ratio: at most 1.1 for a picture as made, 3 for an enlarged one (targets for the
// whole decoding, loading the file included, which the core's share here only approaches).
//
//   bench_reading [megabytes] [runs]

#include "block_picture/block_walk.h"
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

// Base64-like text: every byte printable, none 255.
std::vector<std::uint8_t> Text(std::int64_t bytes)
{
    static const char kDigits[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> text(static_cast<std::size_t>(bytes));
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    for (auto& byte : text) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<std::uint8_t>(kDigits[state % 64]);
    }
    return text;
}

std::size_t DecodeByRule(const BlockSurface& surface)
{
    const HeaderReading header = ReadHeader(surface);
    BlockDecoder decoder(surface, header.resolution, header.offset);
    decoder.Reserve(decoder.Count());
    decoder.Run();
    return decoder.Text().size();
}

std::size_t DecodeAsFound(const BlockSurface& surface)
{
    const FoundReading found = FindReading(surface);
    if (found.error != Error::None)
        return 0;
    BlockDecoder decoder(surface, found.reading);
    decoder.Reserve(found.reading.count);
    decoder.Run();
    return decoder.Text().size();
}

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t bytes = (argc > 1 ? std::atoll(argv[1]) : 30) * 1'000'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    const std::vector<std::uint8_t> text = Text(bytes);

    std::printf("%-24s %8s %10s %10s %7s %s\n", "picture", "side", "rule ms", "found ms", "ratio",
        "read back");
    auto report = [&](const char* name, const WordSurface& surface) {
        std::size_t byRule = 0, asFound = 0;
        // Alternating, so that both see the same load.
        std::vector<double> rule, found;
        for (int i = 0; i < runs; ++i) {
            rule.push_back(MedianMilliseconds(1, [&] { byRule = DecodeByRule(surface); }));
            found.push_back(MedianMilliseconds(1, [&] { asFound = DecodeAsFound(surface); }));
        }
        std::sort(rule.begin(), rule.end());
        std::sort(found.begin(), found.end());
        const double r = rule[rule.size() / 2], f = found[found.size() / 2];
        std::printf("%-24s %8lld %10.1f %10.1f %7.2f %s\n", name,
            static_cast<long long>(surface.Side()), r, f, f / r,
            asFound == text.size() ? "all bytes" : "NOT ALL BYTES");
        (void)byRule;
    };
    for (const int resolution : { 1, 2 }) {
        WordSurface made(BlockEncoder::PictureSidePixels(bytes, resolution));
        BlockEncoder(made, text, resolution, 0).Run();
        const std::string name = "as made, r " + std::to_string(resolution);
        report(name.c_str(), made);
        if (resolution == 1) {
            report("nearest 150 %, r 1", made.Enlarged(1.5));
            report("nearest 200 %, r 1", made.Enlarged(2.0));
        }
    }
    return 0;
}
