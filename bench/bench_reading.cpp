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

#include "block_walk.h"
#include "picture_reading.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tintscribe;

namespace {

// A picture in memory, painted like the canvas, offering its words to the walk.
class WordSurface final : public BlockSurface {
public:
    explicit WordSurface(std::int64_t side)
        : mSide(side)
        , mWords(static_cast<std::size_t>(side * side), 0xffffffffu)
    { }
    std::int64_t ScaleWidth() const override { return mSide * kTwipsPerPixel; }
    std::int64_t ScaleHeight() const override { return mSide * kTwipsPerPixel; }
    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override
    {
        const std::int64_t px = x / kTwipsPerPixel, py = y / kTwipsPerPixel;
        if (px >= mSide || py >= mSide)
            return -1;
        const std::uint32_t word = mWords[static_cast<std::size_t>(py * mSide + px)];
        return static_cast<std::int32_t>(
            ((word >> 16) & 255) | (word & 0xff00u) | ((word & 255) << 16));
    }
    void PaintBlock(std::int64_t x, std::int64_t y, std::int64_t side, std::int32_t color) override
    {
        const std::uint32_t word = ToPixelWord(color);
        const std::int64_t right = std::min((x + side - 1) / kTwipsPerPixel, mSide - 1);
        const std::int64_t bottom = std::min((y + side - 1) / kTwipsPerPixel, mSide - 1);
        for (std::int64_t py = y / kTwipsPerPixel; py <= bottom; ++py)
            std::fill(mWords.begin() + py * mSide + x / kTwipsPerPixel,
                mWords.begin() + py * mSide + right + 1, word);
    }
    PixelRows PaintablePixels() override { return { mWords.data(), mSide, mSide, mSide }; }
    ConstPixelRows ReadablePixels() const override
    {
        return { mWords.data(), mSide, mSide, mSide };
    }

    std::int64_t Side() const { return mSide; }
    // Each pixel takes the source pixel under its middle.
    WordSurface Enlarged(double factor) const
    {
        const auto side
            = static_cast<std::int64_t>(std::llround(static_cast<double>(mSide) * factor));
        WordSurface out(side);
        std::vector<std::int64_t> from(static_cast<std::size_t>(side));
        const double step = static_cast<double>(mSide) / static_cast<double>(side);
        for (std::int64_t i = 0; i < side; ++i)
            from[static_cast<std::size_t>(i)] = std::min(
                mSide - 1, static_cast<std::int64_t>((static_cast<double>(i) + 0.5) * step));
        for (std::int64_t y = 0; y < side; ++y) {
            const std::uint32_t* in = mWords.data() + from[static_cast<std::size_t>(y)] * mSide;
            std::uint32_t* line = out.mWords.data() + y * side;
            for (std::int64_t x = 0; x < side; ++x)
                line[x] = in[from[static_cast<std::size_t>(x)]];
        }
        return out;
    }

private:
    std::int64_t mSide;
    std::vector<std::uint32_t> mWords;
};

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

template <typename Job> double MedianMilliseconds(int runs, Job&& job)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        job();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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
