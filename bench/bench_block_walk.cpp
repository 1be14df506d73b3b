// SPDX-License-Identifier: MIT
// The block walk alone, on pixels in memory: how many blocks a second it encodes, counts and
// decodes at resolutions 1 and 16, straight through on the pixel words (as the command-line tool
// runs it) and point by point (as the window steps it, one block per event pass).

#include "block_picture/block_walk.h"
#include "word_surface.h"

#include <chrono>
#include <cstdio>
#include <vector>

#ifdef TINTSCRIBE_GOOGLE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

using namespace tintscribe;

namespace {

std::vector<std::uint8_t> Text(std::int64_t blocks)
{
    std::vector<std::uint8_t> text(static_cast<std::size_t>(3 * blocks));
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<std::uint8_t>(32 + i * 31 % 95);
    return text;
}

// About 2.5 million pixels of data blocks at every resolution.
std::int64_t BlocksFor(int resolution)
{
    return 2'500'000 / (resolution * resolution);
}

enum class Job { Encode, Count, Decode };

// Runs one job once and returns the number of blocks it walked.
std::int64_t RunJob(Job job, int resolution, bool straight, WordSurface& surface,
    const std::vector<std::uint8_t>& text)
{
    const auto blocks = static_cast<std::int64_t>(text.size() / 3);
    if (job == Job::Encode) {
        BlockEncoder encoder(surface, text, resolution, 7);
        encoder.PaintHeader();
        if (straight) {
            while (encoder.HasDataBlock())
                encoder.PaintDataBlocks(blocks);
        } else {
            while (encoder.HasDataBlock())
                encoder.PaintDataBlock();
        }
        return blocks;
    }
    BlockDecoder decoder(surface, resolution, 7);
    if (job == Job::Count) {
        const std::int64_t count = decoder.Count();
        return count / 3;
    }
    decoder.Reserve(3 * blocks);
    if (straight) {
        while (decoder.DecodeBlocks(blocks)) { }
    } else {
        while (decoder.DecodeBlock()) { }
    }
    return static_cast<std::int64_t>(decoder.Text().size() / 3);
}

struct Case {
    const char* name;
    Job job;
    int resolution;
    bool straight;
};

constexpr Case kCases[] = {
    { "encode/r1/straight", Job::Encode, 1, true },
    { "encode/r1/block_by_block", Job::Encode, 1, false },
    { "encode/r16/straight", Job::Encode, 16, true },
    { "encode/r16/block_by_block", Job::Encode, 16, false },
    { "count/r1/straight", Job::Count, 1, true },
    { "count/r1/point_by_point", Job::Count, 1, false },
    { "count/r16/straight", Job::Count, 16, true },
    { "decode/r1/straight", Job::Decode, 1, true },
    { "decode/r1/block_by_block", Job::Decode, 1, false },
    { "decode/r16/straight", Job::Decode, 16, true },
    { "decode/r16/block_by_block", Job::Decode, 16, false },
};

// The picture a case works on: blank for encoding, the encoded text for reading.
WordSurface Prepare(const Case& c, const std::vector<std::uint8_t>& text)
{
    const std::int64_t side
        = BlockEncoder::PictureSidePixels(static_cast<std::int64_t>(text.size()), c.resolution);
    WordSurface surface(side, c.straight);
    if (c.job != Job::Encode)
        BlockEncoder(surface, text, c.resolution, 7).Run();
    return surface;
}

} // namespace

#ifdef TINTSCRIBE_GOOGLE_BENCHMARK

int main(int argc, char** argv)
{
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark(c.name, [c](benchmark::State& state) {
            const std::vector<std::uint8_t> text = Text(BlocksFor(c.resolution));
            WordSurface surface = Prepare(c, text);
            std::int64_t blocks = 0;
            for (auto _ : state)
                blocks += RunJob(c.job, c.resolution, c.straight, surface, text);
            state.counters["blocks/s"]
                = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#else

int main()
{
    for (const Case& c : kCases) {
        const std::vector<std::uint8_t> text = Text(BlocksFor(c.resolution));
        WordSurface surface = Prepare(c, text);
        std::int64_t blocks = 0;
        const auto start = std::chrono::steady_clock::now();
        std::chrono::duration<double> elapsed {};
        int runs = 0;
        do {
            blocks += RunJob(c.job, c.resolution, c.straight, surface, text);
            ++runs;
            elapsed = std::chrono::steady_clock::now() - start;
        } while (elapsed.count() < 0.5);
        std::printf("%-28s %9.2f ms/run  %8.1f M blocks/s\n", c.name, 1000 * elapsed.count() / runs,
            static_cast<double>(blocks) / elapsed.count() / 1e6);
    }
    return 0;
}

#endif
