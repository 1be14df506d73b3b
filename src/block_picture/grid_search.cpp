// SPDX-License-Identifier: MIT
#include "block_picture/grid_search.h"

#include "block_picture/number_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace tintscribe::reading {

namespace {

// Candidate block counts tried, at most.
constexpr std::size_t kMostCandidates = 16;

// A display scale that smooths blocks into a single middle pixel of their colour enlarges them:
// shrunk, a block keeps no pixel of its own colour.
constexpr double kLeastEnlargement = 1.05;

// The confirmation a grid found in a rescaled picture needs, in bits (Confirmed): of the grids
// tried, a wrong one passes its checks by chance one in millions.
constexpr double kGridEvidence = 20;
// Or, where every pixel is of its block's colour, blocks this wide (so that most pixels lie
// surely inside one), this many a side.
constexpr double kSurePitch = 3;
constexpr std::int64_t kFewestSureBlocks = 3;
// Or blocks this wide, read at their centre and of one colour over the pixels inside.
constexpr double kWidePitch = 5;

// Whether a picture shows a grid of blocks is told from the colour changes along this many
// lines across and down, by grids of this many blocks a side or more (a grid of fewer shows in
// its multiples), in pictures of this many pixels a side or more. The changes fall on a grid's
// edges with a strength of 0.45 or more in the block pictures the tests resize, smooth or
// recompress (JPEG of quality 75 and up) while their blocks stay 2 pixels wide or more, and of
// 0.3 or less in the photos, gradients and screenshots tried. Lines at uneven distances (by the
// golden ratio) keep a diagonal pattern, whose steps move along from line to line, from adding
// up as a grid's edges do.
constexpr std::int64_t kRhythmLines = 128;
constexpr std::int64_t kFewestRhythmBlocks = 4;
constexpr std::int64_t kSmallestRhythmSide = 32;
constexpr double kBlockRhythm = 0.35;
constexpr double kGoldenRatio = 0.6180339887498949;
// Whether a picture whose header says 1-pixel blocks shows whole blocks of 2 to this many pixels
// is told from pictures of 12 pixels a side or more: their colour changes fall on such blocks'
// edges with a strength of 0.3 or more, across and down, in the pictures of 2 to 4-pixel blocks
// the tests put through JPEG, and of 0.16 or less in pictures as made of 1-pixel blocks whose
// neighbouring pixels nearly all differ.
constexpr std::int64_t kWholeBlocksOfMore = 8;
constexpr std::int64_t kSmallestWholeBlocksSide = 12;
constexpr double kWholeBlocksRhythm = 0.3;

} // namespace

AxisSamples Samples(std::int64_t blocks, double pitch, double shift, std::int64_t length)
{
    AxisSamples samples;
    samples.checked = true;
    samples.first.resize(static_cast<std::size_t>(blocks));
    samples.second.resize(static_cast<std::size_t>(blocks));
    // The first pixel whose middle lies at or after `edge`.
    auto pixelFrom = [length](double edge) {
        return std::clamp<std::int64_t>(
            static_cast<std::int64_t>(std::ceil(edge - 0.5)), 0, length);
    };
    for (std::int64_t i = 0; i < blocks; ++i) {
        const double from = static_cast<double>(i) * pitch + shift;
        const double to = from + pitch;
        std::int64_t low = pixelFrom(from + Drift(from));
        std::int64_t high = pixelFrom(to - Drift(to)) - 1;
        if (high < low) // no pixel surely in the block: the one nearest its middle
            low = high = std::clamp<std::int64_t>(
                static_cast<std::int64_t>(std::floor(from + pitch / 2)), 0, length - 1);
        const std::int64_t a = std::min(low + (high - low) / 2, length - 1);
        const std::int64_t b = std::min({ a + 1, high, length - 1 });
        samples.first[static_cast<std::size_t>(i)] = a;
        samples.second[static_cast<std::size_t>(i)] = b;
        samples.checked = samples.checked && a != b;
    }
    return samples;
}

std::optional<AxisSamples> MiddleSamples(
    std::int64_t blocks, double pitch, double shift, std::int64_t length)
{
    AxisSamples samples;
    samples.first.resize(static_cast<std::size_t>(blocks));
    for (std::int64_t i = 0; i < blocks; ++i) {
        const double from = static_cast<double>(i) * pitch + shift;
        const double to = from + pitch;
        const auto x = static_cast<std::int64_t>(std::floor(from + pitch / 2));
        const double middle = static_cast<double>(x) + 0.5;
        if (x < 0 || x >= length || middle - from < 1 - 1e-9 || to - middle < 1 - 1e-9)
            return std::nullopt;
        samples.first[static_cast<std::size_t>(i)] = x;
    }
    samples.second = samples.first;
    return samples;
}

bool NeighboursBlend(Pixels& pixels, std::int64_t n, const AxisSamples& across,
    const AxisSamples& down, bool alongDown, std::int64_t last, bool& blended)
{
    // What a smoothing's rounding may add to a blend, in channel levels.
    constexpr int kRounding = 2;
    const std::int64_t length = alongDown ? pixels.Height() : pixels.Width();
    const std::vector<std::int64_t>& along = alongDown ? down.first : across.first;
    for (std::int64_t q = 0; q <= last; ++q) {
        const std::int64_t c = q % n, j = q / n;
        const std::int64_t x = across.first[static_cast<std::size_t>(c)];
        const std::int64_t y = down.first[static_cast<std::size_t>(j)];
        const std::int64_t i = alongDown ? j : c;
        const std::uint32_t colour = pixels.At(x, y);
        for (const std::int64_t step : { -1, 1 }) {
            const std::int64_t next = i + step;
            const std::int64_t beside = along[static_cast<std::size_t>(i)] + step;
            if (next < 0 || next >= n || beside < 0 || beside >= length)
                continue;
            const std::int64_t nextAt = along[static_cast<std::size_t>(next)];
            const std::uint32_t other = alongDown ? pixels.At(x, nextAt) : pixels.At(nextAt, y);
            const std::uint32_t mixed = alongDown ? pixels.At(x, beside) : pixels.At(beside, y);
            for (const int shiftBy : { 16, 8, 0 }) {
                const int a = static_cast<int>((colour >> shiftBy) & 255);
                const int b = static_cast<int>((other >> shiftBy) & 255);
                const int m = static_cast<int>((mixed >> shiftBy) & 255);
                if (m < std::min(a, b) - kRounding || m > std::max(a, b) + kRounding)
                    return false;
                if (std::abs(m - a) > kRounding && std::abs(m - b) > kRounding)
                    blended = true;
            }
        }
    }
    return true;
}

Verdict CheckGrid(Pixels& pixels, std::int64_t n, const AxisSamples& across,
    const AxisSamples& down, std::uint32_t corner, std::int64_t budget)
{
    Verdict verdict;
    auto sample = [&](std::int64_t c, std::int64_t j) {
        const auto ci = static_cast<std::size_t>(c), ji = static_cast<std::size_t>(j);
        return pixels.Square(across.first[ci], across.second[ci], down.first[ji], down.second[ji]);
    };
    if (n < 2 || sample(0, 0) != corner)
        return verdict;
    std::optional<MarkerPlace> marker;
    std::int64_t count = 0;
    std::uint64_t digest = 0xcbf2'9ce4'8422'2325ULL; // FNV-1a
    for (std::int64_t q = 1; q < n * n; ++q) {
        const std::uint32_t colour = sample(q % n, q / n);
        if (colour == kBroken || pixels.Reads() > budget)
            return verdict;
        const int channel = MarkerChannelOf(colour);
        count += channel;
        // The channels that carry bytes: all three, or those before the marker.
        const std::uint32_t bytes = channel == 3 ? colour : colour >> (8 * (3 - channel));
        digest
            = (digest ^ (bytes | static_cast<std::uint32_t>(channel) << 24)) * 0x100'0000'01b3ULL;
        if (channel < 3) {
            marker = MarkerPlace { q, channel };
            break;
        }
    }
    verdict.count = count;
    verdict.digest = digest;
    if (count == 0 || BlocksPerSide(count) != n)
        return verdict;
    if (marker ? !FillRepeats(sample, n, n, *marker) : !(across.checked && down.checked))
        return verdict;
    verdict.passes = verdict.sized = true;
    verdict.textRows = marker ? FirstFillBlock(*marker) / n : n;
    return verdict;
}

double Blended(const AxisEdges& edges, double pitch)
{
    std::vector<std::int64_t> widths;
    for (const Zone& zone : edges.zones) {
        const std::int64_t width = zone.last - zone.first;
        if (static_cast<double>(width) <= pitch - 2)
            widths.push_back(width);
    }
    if (widths.empty())
        return 0;
    const auto at = static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), widths.begin() + at, widths.end());
    return static_cast<double>(widths[static_cast<std::size_t>(at)]);
}

AxisInner InnerAlong(
    std::int64_t blocks, double pitch, double shift, std::int64_t length, double clear)
{
    AxisInner inner;
    inner.low.resize(static_cast<std::size_t>(blocks));
    inner.high.resize(static_cast<std::size_t>(blocks));
    for (std::int64_t i = 0; i < blocks; ++i) {
        const double from = static_cast<double>(i) * pitch + shift;
        const double to = from + pitch;
        // Pixel x covers x ... x + 1: its middle lies `clear` or more inside the block.
        const auto low = std::max<std::int64_t>(
            static_cast<std::int64_t>(std::ceil(from + clear - 0.5 - 1e-9)), 0);
        const auto high = std::min<std::int64_t>(
            static_cast<std::int64_t>(std::floor(to - clear - 0.5 + 1e-9)), length - 1);
        inner.low[static_cast<std::size_t>(i)] = low;
        inner.high[static_cast<std::size_t>(i)] = high;
    }
    return inner;
}

Inner InnerPixelsMatch(Pixels& pixels, std::int64_t n, const AxisSamples& across,
    const AxisSamples& down, const AxisInner& innerX, const AxisInner& innerY, std::int64_t last,
    std::int64_t budget)
{
    for (std::int64_t q = 0; q <= last; ++q) {
        const auto c = static_cast<std::size_t>(q % n), j = static_cast<std::size_t>(q / n);
        const std::uint32_t colour = pixels.At(across.first[c], down.first[j]);
        for (std::int64_t y = innerY.low[j]; y <= innerY.high[j]; ++y) {
            for (std::int64_t x = innerX.low[c]; x <= innerX.high[c]; ++x) {
                if (pixels.At(x, y) != colour)
                    return Inner::Differ;
            }
        }
        if (pixels.Reads() > budget)
            return Inner::TooCostly;
    }
    return Inner::Match;
}

bool EveryPixelInItsBlock(Pixels& pixels, std::int64_t blocks, double shiftX, double shiftY,
    const AxisSamples& across, const AxisSamples& down)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    // The blocks a pixel may lie in along one axis: the one under its middle, and its
    // neighbour where the middle lies on an edge, give or take a resampler's rounding.
    auto span = [blocks](std::int64_t x, std::int64_t length, double shift) {
        const double pitch = static_cast<double>(length) / static_cast<double>(blocks);
        const double middle = static_cast<double>(x) + 0.5;
        const double at = (middle - shift) / pitch;
        const double slack = (Drift(middle) + 1e-9) / pitch;
        auto block = [blocks](double a) {
            return std::clamp<std::int64_t>(
                static_cast<std::int64_t>(std::floor(a)), 0, blocks - 1);
        };
        return std::pair { block(at - slack), block(at + slack) };
    };
    for (std::int64_t y = 0; y < height; ++y) {
        const auto [j0, j1] = span(y, height, shiftY);
        for (std::int64_t x = 0; x < width; ++x) {
            const auto [c0, c1] = span(x, width, shiftX);
            const std::uint32_t colour = pixels.At(x, y);
            bool inBlock = false;
            for (std::int64_t j = j0; j <= j1 && !inBlock; ++j) {
                for (std::int64_t c = c0; c <= c1 && !inBlock; ++c)
                    inBlock = pixels.At(across.first[static_cast<std::size_t>(c)],
                                  down.first[static_cast<std::size_t>(j)])
                        == colour;
            }
            if (!inBlock)
                return false;
        }
    }
    return true;
}

namespace {

// A grid that reads the picture, and how it was read.
struct GridFound {
    std::int64_t blocks = 0;
    Verdict verdict;
    AxisSamples across, down;
    double shiftX = 0, shiftY = 0;
    bool atMiddles = false; // read at each block's middle pixel, checked by the blends beside
    bool everyPixel = false; // every pixel is of the colour of a block it lies in
};

// Where a resampler puts a block's pixels: centred (shift 0), or half a pixel later; the fitted
// one first.
std::vector<double> ShiftsOf(const Fit& fit)
{
    const double fitted = fit.shift > 0.25 ? 0.5 : 0;
    return { fitted, 0.5 - fitted };
}

// The grid of `blocks` a side read at each block's 2 x 2 centre, with the shifts tried in turn
// until one passes: its grid lines lie where the edges are (each edge on a grid line), its
// reading passes, and every edge between two columns shows somewhere, or every edge between two
// rows of text (the fill repeats rows, which may leave an edge between a row and its copy
// unseen; in a square picture the count one direction shows holds in the other).
std::optional<GridFound> ReadAtCentres(Pixels& pixels, const PictureEdges& edges,
    std::int64_t blocks, std::uint32_t corner, std::int64_t budget)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    const AxisEdges& edgesX = edges.across;
    const AxisEdges& edgesY = edges.down;
    const double pitchX = static_cast<double>(width) / static_cast<double>(blocks);
    const double pitchY = static_cast<double>(height) / static_cast<double>(blocks);
    const std::vector<double> shiftsX = ShiftsOf(FitPitch(Middles(edgesX.zones)));
    const std::vector<double> shiftsY = ShiftsOf(FitPitch(Middles(edgesY.zones)));
    const double blurX = Blur(edgesX), blurY = Blur(edgesY);
    for (std::size_t s = 0; s < std::max(shiftsX.size(), shiftsY.size()); ++s) {
        const double shiftX = shiftsX[std::min(s, shiftsX.size() - 1)];
        const double shiftY = shiftsY[std::min(s, shiftsY.size() - 1)];
        if (!Aligned(edgesX.zones, blocks, pitchX, shiftX, blurX)
            || !Aligned(edgesY.zones, blocks, pitchY, shiftY, blurY)
            || !SharpAligned(edgesX, blocks, pitchX, shiftX, blurX)
            || !SharpAligned(edgesY, blocks, pitchY, shiftY, blurY))
            continue;
        AxisSamples across = Samples(blocks, pitchX, shiftX, width);
        AxisSamples down = Samples(blocks, pitchY, shiftY, height);
        const Verdict verdict = CheckGrid(pixels, blocks, across, down, corner, budget);
        if (pixels.Reads() > budget)
            return std::nullopt;
        if (!verdict.passes
            || !(EveryEdgeShows(edgesX, blocks - 1, pitchX, shiftX)
                || EveryEdgeShows(edgesY, std::min(verdict.textRows, blocks) - 1, pitchY, shiftY)))
            continue;
        return GridFound { blocks, verdict, std::move(across), std::move(down), shiftX, shiftY };
    }
    return std::nullopt;
}

// Blocks shown 3 to 4 pixels wide with smoothing may keep their colour at their middle pixel
// alone, which leaves no flat stretch to find their edges by. Every block count that gives such
// blocks is tried, each block read at its middle pixel, with the block edges on whole pixels or
// half-way (where a resampler may put them). A count passes where the pixels beside every middle
// are blends of it and the next block's (some of them of neither colour: a picture smoothed, not
// one as made), and its reading passes as any other, with an end marker where its text ends and
// the fill after it. Only as the enlargement of narrower blocks: the header must say the
// picture was made with blocks narrower by kLeastEnlargement at least.
std::vector<GridFound> ReadAtMiddles(Pixels& pixels, std::uint32_t corner,
    std::int64_t headerTwips, std::int64_t budget)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    auto enlarged = [headerTwips](double pitch) {
        for (const int density : kDensities) {
            if (headerTwips % density == 0
                && static_cast<double>(headerTwips / density) * kLeastEnlargement <= pitch)
                return true;
        }
        return false;
    };
    std::vector<GridFound> middles;
    for (std::int64_t n = (width + 3) / 4; n >= 2 && 3 * n <= width; ++n) {
        const double pitch = static_cast<double>(width) / static_cast<double>(n);
        if (!enlarged(pitch))
            continue;
        for (const auto& [shiftX, shiftY] : { std::pair { 0.0, 0.0 }, std::pair { 0.5, 0.5 },
                 std::pair { 0.0, 0.5 }, std::pair { 0.5, 0.0 } }) {
            std::optional<AxisSamples> across = MiddleSamples(n, pitch, shiftX, width);
            std::optional<AxisSamples> down = MiddleSamples(n, pitch, shiftY, height);
            if (!across || !down)
                continue;
            // The first row of blocks first, where most counts fail; a picture whose first
            // row of blocks is of one colour shows nothing to tell its grid by.
            bool blended = false, differ = false;
            for (std::int64_t c = 1; c < n && !differ; ++c)
                differ = pixels.At(across->first[static_cast<std::size_t>(c)], down->first[0])
                    != corner;
            if (!differ || !NeighboursBlend(pixels, n, *across, *down, false, n - 1, blended)
                || !NeighboursBlend(pixels, n, *across, *down, true, n - 1, blended))
                continue;
            const Verdict verdict = CheckGrid(pixels, n, *across, *down, corner, budget);
            if (pixels.Reads() > budget)
                return middles;
            blended = false;
            if (!verdict.passes
                || !NeighboursBlend(pixels, n, *across, *down, false, n * n - 1, blended)
                || !NeighboursBlend(pixels, n, *across, *down, true, n * n - 1, blended)
                || !blended)
                continue;
            middles.push_back(
                { n, verdict, std::move(*across), std::move(*down), shiftX, shiftY, true });
        }
        if (pixels.Reads() > budget)
            return middles;
    }
    return middles;
}

// Whether a grid found in a rescaled picture is confirmed by more than its blocks' being of one
// colour where they are read: by its end marker and a fill of many colours (FillEvidence), by
// blocks of many colours whose edges a grid of another count or placing would have cut across
// (each edge cut across found as blocks alike by chance: how varied the colours are, in bits), or
// (rescaled without smoothing) by every pixel's being of its block's colour, most of them surely
// inside their block; or by blocks wide enough to be of one colour over many pixels inside,
// each of them, where a grid of another count would cut across their edges.
bool Confirmed(Pixels& pixels, const GridFound& f)
{
    auto sample = [&](std::int64_t c, std::int64_t j) {
        return pixels.At(
            f.across.first[static_cast<std::size_t>(c)], f.down.first[static_cast<std::size_t>(j)]);
    };
    const std::int64_t n = f.blocks;
    const double pitch = static_cast<double>(pixels.Width()) / static_cast<double>(n);
    // A grid of another count drifts across the blocks' edges, once or more along each row of
    // blocks; read at middles, it reads blends there, which a smoothing may leave alike too.
    const double acrossEdges = static_cast<double>(n) * ColourVariety(sample, n, n * n)
        / (f.atMiddles ? 2 : 1);
    return FillEvidence(sample, n, n, f.verdict.count) >= kGridEvidence
        || acrossEdges >= kGridEvidence
        || (f.everyPixel && pitch >= kSurePitch && n >= kFewestSureBlocks)
        || (!f.atMiddles && pitch >= kWidePitch);
}

// Of the grids that read the picture, the one to read it by: the nearest to what the edges
// tell (the first), where every other that reads it reads the same bytes; none where two read
// differently.
std::variant<std::size_t, GridSearch> ChooseGrid(const std::vector<GridFound>& passed)
{
    if (passed.empty())
        return GridSearch::None;
    for (const GridFound& f : passed) {
        if (f.verdict.count != passed.front().verdict.count
            || f.verdict.digest != passed.front().verdict.digest)
            return GridSearch::Ambiguous;
    }
    return std::size_t { 0 };
}

// The reading by a grid that passed, as the decoder reads it: the block side the header gives,
// the scale since, or the density of the display the picture was made on where its blocks are a
// whole number of pixels that density gives.
PictureReading GridReading(GridFound found, std::int64_t width, std::int64_t height,
    std::uint32_t corner, bool asMade)
{
    PictureReading reading;
    reading.byRule = false;
    BlockGrid& grid = reading.grid;
    grid.columns = grid.rows = found.blocks;
    grid.pitchX = static_cast<double>(width) / static_cast<double>(found.blocks);
    grid.pitchY = static_cast<double>(height) / static_cast<double>(found.blocks);
    grid.sampleX = std::move(found.across.first);
    grid.sampleY = std::move(found.down.first);
    reading.count = found.verdict.count;
    const std::int64_t twips = RedOf(corner) + BlueOf(corner);
    reading.header.offset = GreenOf(corner);
    if (asMade) {
        // As made, on a display of that density.
        const std::int64_t side = width / found.blocks;
        reading.header.resolutionText = std::to_string(side);
        reading.madeTwipsPerPixel = DensityOf(twips, side);
        reading.scale = 1;
    } else if (twips >= 2 * 255) {
        // A saturated header does not tell the block side it was made with.
        reading.header.resolutionText = FormatNumber(std::round(grid.pitchX * 100) / 100);
        reading.madeTwipsPerPixel = 0;
        reading.scale = 0;
    } else {
        const double made = static_cast<double>(twips) / kTwipsPerPixel;
        reading.header.resolutionText = FormatNumber(made);
        reading.madeTwipsPerPixel = kTwipsPerPixel;
        reading.scale = grid.pitchX / made;
    }
    reading.header.resolution = ToWholeNumber(reading.header.resolutionText).value_or(0);
    return reading;
}

} // namespace

std::vector<std::int64_t> CandidateCounts(
    const PictureEdges& edges, std::int64_t width, std::int64_t height)
{
    // Blocks per side: from the fitted pitch, from the first edge (the header block's), and
    // from the number of edges.
    auto estimate = [](const AxisEdges& axis, std::int64_t length) {
        const std::vector<double> middles = Middles(axis.zones);
        const Fit fit = FitPitch(middles);
        auto over = [length](double pitch) {
            return pitch > 0
                ? static_cast<std::int64_t>(std::llround(static_cast<double>(length) / pitch))
                : 0;
        };
        const auto byCount = std::count(axis.changes.begin(), axis.changes.end(), true) + 1;
        return std::array<std::int64_t, 3> { over(fit.pitch),
            over(middles.empty() ? 0 : middles.front()), byCount };
    };
    const std::array<std::int64_t, 3> countsX = estimate(edges.across, width);
    const std::array<std::int64_t, 3> countsY = estimate(edges.down, height);
    struct Candidate {
        std::int64_t blocks;
        std::int64_t distance;
    };
    std::vector<Candidate> candidates;
    auto consider = [&](std::int64_t blocks, std::int64_t from) {
        if (blocks < 2 || blocks > width)
            return;
        const std::int64_t distance = std::abs(blocks - from);
        for (Candidate& candidate : candidates) {
            if (candidate.blocks == blocks) {
                candidate.distance = std::min(candidate.distance, distance);
                return;
            }
        }
        candidates.push_back({ blocks, distance });
    };
    for (const std::int64_t from :
        { countsX[0], countsY[0], countsX[1], countsY[1], countsX[2], countsY[2] }) {
        for (std::int64_t d = 0; d <= 2; ++d) {
            consider(from - d, from);
            consider(from + d, from);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    if (candidates.size() > kMostCandidates)
        candidates.resize(kMostCandidates);
    std::vector<std::int64_t> counts;
    for (const Candidate& candidate : candidates)
        counts.push_back(candidate.blocks);
    return counts;
}

std::variant<PictureReading, GridSearch> SearchGrid(
    Pixels& pixels, const PictureEdges& edges, std::int64_t budget)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    // A picture rescaled as a whole stays square.
    if (width < 2 || width != height)
        return GridSearch::None;
    const std::uint32_t corner = pixels.At(0, 0);
    // The picture's first block is its header, as the encoder makes one: a data block there (a
    // picture mirrored or turned), a grey or a blended one, is no header.
    const std::optional<std::int64_t> headerTwips = HeaderTwips(ColourValueOf(corner));
    if (!headerTwips)
        return GridSearch::None;

    // Every candidate count is tried, and so is every count near one that reads: a grid is
    // believed only where the picture tells it from its neighbours (a picture whose blocks are
    // nearly all of one colour reads alike by many).
    // A grid read at one pixel a block (blocks narrower than two pixels, or placed so that no
    // two pixels lie surely inside each) leaves the pixels between unchecked; and in a picture
    // rescaled without smoothing every pixel is a copy of one block's. Such a grid is believed
    // only if every pixel is of the colour of a block it lies in; and one of blocks narrower
    // than two pixels only where its reading confirms it, as a grid read at middles does.
    const bool sharp = Blur(edges.across) == 0 && Blur(edges.down) == 0;
    auto believable = [&](GridFound& f) {
        const bool onePixel = !(f.across.checked && f.down.checked);
        if (sharp || onePixel) {
            if (!EveryPixelInItsBlock(pixels, f.blocks, f.shiftX, f.shiftY, f.across, f.down))
                return false;
            f.everyPixel = true;
        }
        return !onePixel || Confirmed(pixels, f);
    };
    std::vector<std::int64_t> counts = CandidateCounts(edges, width, height);
    std::vector<GridFound> passed;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        std::optional<GridFound> found = ReadAtCentres(pixels, edges, counts[i], corner, budget);
        if (pixels.Reads() > budget)
            return GridSearch::TooCostly;
        if (!found || !believable(*found))
            continue;
        for (std::int64_t d = -2; d <= 2; ++d) {
            const std::int64_t near = counts[i] + d;
            if (near >= 2 && near <= width
                && std::find(counts.begin(), counts.end(), near) == counts.end())
                counts.push_back(near);
        }
        passed.push_back(std::move(*found));
    }
    if (passed.empty()) {
        std::vector<GridFound> middles = ReadAtMiddles(pixels, corner, *headerTwips, budget);
        if (pixels.Reads() > budget)
            return GridSearch::TooCostly;
        if (!middles.empty() && std::holds_alternative<GridSearch>(ChooseGrid(middles)))
            return GridSearch::Ambiguous;
        // Read at one pixel a block, the grid needs the reading to confirm it: an end marker,
        // and a fill that repeats rows of blocks of many colours.
        if (!middles.empty()) {
            if (!Confirmed(pixels, middles.front()))
                return GridSearch::Unconfirmed;
            passed.push_back(std::move(middles.front()));
        }
    }
    // A picture whose every pixel is a block, as its header says, reads as made: a smaller one
    // enlarged by nearest neighbour to look exactly alike (a text of one repeated byte, some
    // lengths of it) is far less likely than the picture itself.
    const bool onePixelBlocks = DensityOf(*headerTwips, 1) != 0;
    if (onePixelBlocks && passed.size() > 1
        && std::any_of(passed.begin(), passed.end(),
            [width](const GridFound& f) { return f.blocks == width; }))
        std::erase_if(passed, [width](const GridFound& f) { return f.blocks != width; });
    const std::variant<std::size_t, GridSearch> chosen = ChooseGrid(passed);
    if (const GridSearch* none = std::get_if<GridSearch>(&chosen))
        return *none;
    GridFound found = std::move(passed[std::get<std::size_t>(chosen)]);
    if (2 * found.blocks > width && !onePixelBlocks)
        return GridSearch::None;

    // Each block read is of one colour over every pixel the scale left unblended, not only
    // where it was read: a patch painted over part of a block, or the ringing of a recompressed
    // picture, shows there. As made on a display of another density (whole blocks of the side
    // that density gives), every pixel is of its block's colour; a picture rescaled to such
    // blocks is read as rescaled, its pixels along a block's edges blended with the next
    // block's, as many more as the edges seen are blended wide.
    const std::int64_t n = found.blocks;
    const double pitchX = static_cast<double>(width) / static_cast<double>(n);
    const double pitchY = static_cast<double>(height) / static_cast<double>(n);
    const std::int64_t last = std::min(MarkerAfter(found.verdict.count).block, n * n - 1);
    auto inner = [&](double clearX, double clearY) {
        return InnerPixelsMatch(pixels, n, found.across, found.down,
            InnerAlong(n, pitchX, found.shiftX, width, clearX),
            InnerAlong(n, pitchY, found.shiftY, height, clearY), last, budget);
    };
    const bool wholeBlocks = width % n == 0 && DensityOf(*headerTwips, width / n) != 0
        && found.shiftX == 0 && found.shiftY == 0 && !found.atMiddles;
    Inner innerMatch = wholeBlocks ? inner(0.5, 0.5) : Inner::Differ;
    const bool asMade = innerMatch == Inner::Match;
    // Blocks of the very side the header gives at our density are as made, or nothing: not
    // rescaled by a factor of 1.
    const bool ownSide = width % n == 0 && *headerTwips == kTwipsPerPixel * (width / n);
    if (innerMatch == Inner::Differ && !ownSide) {
        auto clear = [](const AxisEdges& axis, double pitch) {
            return std::max(1.5, Blended(axis, pitch) / 2 + 0.5);
        };
        innerMatch = inner(clear(edges.across, pitchX), clear(edges.down, pitchY));
    }
    switch (innerMatch) {
    case Inner::Match:
        break;
    case Inner::Differ:
        return GridSearch::NotOneColour;
    case Inner::TooCostly:
        return GridSearch::TooCostly;
    }
    if (!asMade && !Confirmed(pixels, found))
        return GridSearch::Unconfirmed;
    return GridReading(std::move(found), width, height, corner, asMade);
}

std::vector<double> BlockRhythm(
    const std::vector<double>& profile, std::int64_t most, const std::vector<bool>& wanted)
{
    const auto length = static_cast<std::int64_t>(profile.size());
    std::vector<double> strength(static_cast<std::size_t>(most + 1), 0.0);
    double total = 0;
    for (const double change : profile)
        total += change;
    if (total <= 0)
        return strength;
    std::vector<double> cosines(static_cast<std::size_t>(length));
    std::vector<double> sines(static_cast<std::size_t>(length));
    for (std::int64_t j = 0; j < length; ++j) {
        const double angle
            = 2 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(length);
        cosines[static_cast<std::size_t>(j)] = std::cos(angle);
        sines[static_cast<std::size_t>(j)] = std::sin(angle);
    }
    for (std::int64_t n = kFewestRhythmBlocks; n <= most; ++n) {
        if (!wanted.empty() && !wanted[static_cast<std::size_t>(n)])
            continue;
        double re = 0, im = 0;
        std::int64_t phase = 0; // n x, modulo the length
        for (std::int64_t x = 1; x < length; ++x) {
            phase += n;
            if (phase >= length)
                phase -= length;
            const double change = profile[static_cast<std::size_t>(x)];
            re += change * cosines[static_cast<std::size_t>(phase)];
            im += change * sines[static_cast<std::size_t>(phase)];
        }
        strength[static_cast<std::size_t>(n)] = std::hypot(re, im) / total;
    }
    return strength;
}

namespace {

// How strongly the colour changes along 128 lines across (or down) the picture fall on the
// edges of n equal blocks, for each n that `wanted` holds (all when it is empty); and how many
// of the neighbouring pixels along those lines differ, in `changed` of `pairs`.
std::vector<double> RhythmAlong(Pixels& pixels, bool down, std::int64_t most,
    const std::vector<bool>& wanted, std::int64_t* changed = nullptr, std::int64_t* pairs = nullptr)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    auto difference = [](std::uint32_t a, std::uint32_t b) {
        return std::max({ std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
            std::abs(BlueOf(a) - BlueOf(b)) });
    };
    const std::int64_t length = down ? height : width, across = down ? width : height;
    const std::int64_t lines = std::min(kRhythmLines, across);
    std::vector<double> changes(static_cast<std::size_t>(length), 0.0);
    for (std::int64_t i = 0; i < lines; ++i) {
        // Lines at uneven distances: the steps of a diagonal pattern, which move along
        // from line to line, do not add up as a grid's edges do.
        const double spread = std::fmod((static_cast<double>(i) + 0.5) * kGoldenRatio, 1.0);
        const auto at
            = std::min(static_cast<std::int64_t>(spread * static_cast<double>(across)), across - 1);
        std::uint32_t previous = down ? pixels.At(at, 0) : pixels.At(0, at);
        for (std::int64_t x = 1; x < length; ++x) {
            const std::uint32_t colour = down ? pixels.At(at, x) : pixels.At(x, at);
            const int change = difference(previous, colour);
            changes[static_cast<std::size_t>(x)] += change;
            if (changed)
                *changed += change != 0;
            if (pairs)
                ++*pairs;
            previous = colour;
        }
    }
    return BlockRhythm(changes, most, wanted);
}

} // namespace

bool ShowsBlockGrid(Pixels& pixels)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    if (std::min(width, height) < kSmallestRhythmSide)
        return true;
    const std::int64_t most = std::min(width, height) / 2;
    // Down the picture, only the block counts that show across it.
    const std::vector<double> across = RhythmAlong(pixels, false, most, {});
    std::vector<bool> shown(across.size(), false);
    bool any = false;
    for (std::size_t n = 0; n < across.size(); ++n)
        any = (shown[n] = across[n] >= kBlockRhythm) || any;
    if (!any)
        return false;
    const std::vector<double> down = RhythmAlong(pixels, true, most, shown);
    for (std::size_t n = 0; n < across.size(); ++n) {
        if (shown[n] && down[n] >= kBlockRhythm)
            return true;
    }
    return false;
}

bool ShowsWholeBlocksOfMore(Pixels& pixels)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    if (width != height || width < kSmallestWholeBlocksSide)
        return false;
    const std::int64_t most = width / 2;
    std::vector<bool> wanted(static_cast<std::size_t>(most + 1), false);
    bool any = false;
    for (std::int64_t side = 2; side <= kWholeBlocksOfMore; ++side) {
        if (width % side == 0 && width / side >= kFewestRhythmBlocks)
            any = wanted[static_cast<std::size_t>(width / side)] = true;
    }
    if (!any)
        return false;
    std::int64_t changed = 0, pairs = 0;
    const std::vector<double> across = RhythmAlong(pixels, false, most, wanted, &changed, &pairs);
    const std::vector<double> down = RhythmAlong(pixels, true, most, wanted, &changed, &pairs);
    // Nearly every pixel differs from its neighbours, as a lossy format leaves them.
    if (4 * changed < 3 * pairs)
        return false;
    // Inside each such block the pixels differ little (a recompression's noise), far less than
    // from one block to the next: a picture as made whose neighbouring blocks alternate (a text
    // of two repeating blocks) changes as much at every pixel.
    auto wholeBlocks = [&](std::int64_t side) {
        auto difference = [](std::uint32_t a, std::uint32_t b) {
            return std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b))
                + std::abs(BlueOf(a) - BlueOf(b));
        };
        std::int64_t inside = 0, onEdges = 0, insidePairs = 0, edgePairs = 0;
        const std::int64_t lines = std::min<std::int64_t>(kRhythmLines, height);
        for (std::int64_t i = 0; i < lines; ++i) {
            const std::int64_t y = i * height / lines;
            for (std::int64_t x = 1; x < width; ++x) {
                const int d = difference(pixels.At(x - 1, y), pixels.At(x, y));
                if (x % side == 0) {
                    onEdges += d;
                    ++edgePairs;
                } else {
                    inside += d;
                    ++insidePairs;
                }
            }
        }
        return edgePairs > 0 && insidePairs > 0 && 2 * inside * edgePairs < onEdges * insidePairs;
    };
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        if (wanted[n] && across[n] >= kWholeBlocksRhythm && down[n] >= kWholeBlocksRhythm
            && wholeBlocks(width / static_cast<std::int64_t>(n)))
            return true;
    }
    return false;
}

} // namespace tintscribe::reading
