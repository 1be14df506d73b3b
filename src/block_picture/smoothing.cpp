// SPDX-License-Identifier: MIT
#include "block_picture/smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace tintscribe::reading {

namespace {

// The display scales looked at: from 1.2 (nearer 1, a line is explained by nearly as many
// blocks too easily: a picture as made of ascending letters, 26 blocks a side, is explained
// by 23) to 3.
constexpr double kLeastScale = 1.2;
constexpr double kMostScale = 3.05;

// Lines this short are tried with every block count; longer ones with the counts the rhythm
// of their bends stands for.
constexpr std::int64_t kEveryCountUpTo = 160;

// What a resampler's rounding leaves over when it mixes two blocks: half a level with exact
// weights, a little more where it keeps its weights to 1/256. A picture as made whose blocks
// change smoothly (a text of ascending letters) is explained by fewer blocks only roughly.
constexpr double kMostLeftOver = 3;
constexpr double kLeftOverRms = 1;

// A line shows something to tell by when it bends by this many levels a pixel, on the whole.
constexpr double kLively = 3;

int Channel(std::uint32_t rgb, int channel)
{
    return static_cast<int>((rgb >> (8 * (2 - channel))) & 255);
}

// Where pixel x of a line of `length` pixels stands among `sources` blocks: between block
// `first` and the next, `weight` of the way.
struct Place {
    std::int64_t first;
    double weight;
};

Place PlaceOf(std::int64_t x, std::int64_t length, std::int64_t sources)
{
    const double u = (static_cast<double>(x) + 0.5) * static_cast<double>(sources)
            / static_cast<double>(length)
        - 0.5;
    const double clamped = std::clamp(u, 0.0, static_cast<double>(sources - 1));
    auto first = static_cast<std::int64_t>(std::floor(clamped));
    if (first >= sources - 1)
        first = sources - 2;
    return { first, clamped - static_cast<double>(first) };
}

// The bends of a line at each pixel: how far its colour turns there, over the three channels.
void AddBends(std::span<const std::uint32_t> line, std::vector<double>& bends)
{
    for (std::size_t x = 1; x + 1 < line.size(); ++x) {
        int bend = 0;
        for (int c = 0; c < 3; ++c)
            bend += std::abs(
                Channel(line[x - 1], c) - 2 * Channel(line[x], c) + Channel(line[x + 1], c));
        bends[x] += bend;
    }
}

double BendsOf(std::span<const std::uint32_t> line)
{
    std::vector<double> bends(line.size(), 0.0);
    AddBends(line, bends);
    double total = 0;
    for (const double bend : bends)
        total += bend;
    return total;
}

bool Lively(std::span<const std::uint32_t> line)
{
    return line.size() >= 3 && BendsOf(line) >= kLively * static_cast<double>(line.size() - 2);
}

// An in-place radix-2 transform; `values` has a power of two elements.
void Transform(std::vector<std::complex<double>>& values)
{
    const std::size_t n = values.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(values[i], values[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> turn(1);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> a = values[i + k];
                const std::complex<double> b = values[i + k + len / 2] * turn;
                values[i + k] = a + b;
                values[i + k + len / 2] = a - b;
                turn *= step;
            }
        }
    }
}

// How a block count does on the lively lines: every one (but a few) explained.
struct CountVerdict {
    bool explains = false;
    std::vector<bool> explained; // per lively line
};

CountVerdict TryCount(
    const std::vector<std::span<const std::uint32_t>>& lines, std::int64_t sources, bool quick)
{
    CountVerdict verdict;
    const auto length = static_cast<std::int64_t>(lines.front().size());
    if (sources < 2 || sources >= length)
        return verdict;
    const std::size_t allowed = lines.size() / 10;
    std::size_t missed = 0;
    verdict.explained.reserve(lines.size());
    for (const auto& line : lines) {
        const bool explained = Explains(FitBlends(line, sources));
        verdict.explained.push_back(explained);
        if (!explained && ++missed > allowed)
            return verdict;
        if (quick && verdict.explained.size() >= 3)
            break;
    }
    verdict.explains = true;
    return verdict;
}

} // namespace

namespace {

// The blocks `values` (pixels 0, 1, ... of a line of `length` pixels enlarged from `sources`
// blocks) are best explained by, least squares: blocks 0 up to the last one those pixels touch.
// The normal equations are tridiagonal.
std::vector<double> SolveLine(std::span<const double> values, std::int64_t length,
    std::int64_t sources)
{
    const auto count = static_cast<std::int64_t>(values.size());
    const auto n = static_cast<std::size_t>(
        std::min(sources, PlaceOf(count - 1, length, sources).first + 2));
    std::vector<double> diagonal(n, 1e-9), beside(n, 0.0), right(n, 0.0);
    for (std::int64_t x = 0; x < count; ++x) {
        const Place place = PlaceOf(x, length, sources);
        const auto i = static_cast<std::size_t>(place.first);
        const double a = 1 - place.weight, b = place.weight;
        const double value = values[static_cast<std::size_t>(x)];
        diagonal[i] += a * a;
        diagonal[i + 1] += b * b;
        beside[i] += a * b;
        right[i] += a * value;
        right[i + 1] += b * value;
    }
    std::vector<double> upper(n, 0.0), blocks(n, 0.0);
    double pivot = diagonal[0];
    upper[0] = beside[0] / pivot;
    blocks[0] = right[0] / pivot;
    for (std::size_t i = 1; i < n; ++i) {
        pivot = diagonal[i] - beside[i - 1] * upper[i - 1];
        upper[i] = beside[i] / pivot;
        blocks[i] = (right[i] - beside[i - 1] * blocks[i - 1]) / pivot;
    }
    for (std::size_t i = n - 1; i-- > 0;)
        blocks[i] -= upper[i] * blocks[i + 1];
    return blocks;
}

// The pixel the blocks give at x.
double Mixed(const std::vector<double>& blocks, std::int64_t x, std::int64_t length,
    std::int64_t sources)
{
    const Place place = PlaceOf(x, length, sources);
    const auto i = static_cast<std::size_t>(place.first);
    return (1 - place.weight) * blocks[i] + place.weight * blocks[i + 1];
}

void Account(LineFit& fit, double left, double& squares)
{
    squares += left * left;
    fit.worst = std::max(fit.worst, std::fabs(left));
}

bool InRange(const std::vector<double>& blocks)
{
    return std::all_of(
        blocks.begin(), blocks.end(), [](double value) { return value > -8 && value < 263; });
}

LineFit Unfit()
{
    LineFit fit;
    fit.rms = fit.worst = 255;
    fit.inRange = false;
    return fit;
}

} // namespace

LineFit FitBlends(std::span<const std::uint32_t> line, std::int64_t sources)
{
    const auto length = static_cast<std::int64_t>(line.size());
    if (sources < 2 || length < 2)
        return Unfit();
    LineFit fit;
    double squares = 0;
    std::vector<double> values(line.size());
    for (int c = 0; c < 3; ++c) {
        for (std::size_t x = 0; x < line.size(); ++x)
            values[x] = Channel(line[x], c);
        const std::vector<double> blocks = SolveLine(values, length, sources);
        fit.inRange = fit.inRange && InRange(blocks);
        for (std::int64_t x = 0; x < length; ++x)
            Account(fit,
                Mixed(blocks, x, length, sources) - values[static_cast<std::size_t>(x)],
                squares);
    }
    fit.rms = std::sqrt(squares / static_cast<double>(3 * length));
    return fit;
}

LineFit FitBlendsInCorner(const std::vector<std::vector<std::uint32_t>>& corner,
    std::int64_t width, std::int64_t height, std::int64_t across, std::int64_t down)
{
    if (corner.empty() || corner.front().empty() || across < 2 || down < 2)
        return Unfit();
    const auto rows = static_cast<std::int64_t>(corner.size());
    const auto columns = static_cast<std::int64_t>(corner.front().size());
    LineFit fit;
    double squares = 0;
    std::vector<double> values(static_cast<std::size_t>(columns));
    for (int c = 0; c < 3; ++c) {
        // Each row along x, then each block column of the result along y: the least squares
        // of a separable enlargement.
        std::vector<std::vector<double>> byRow;
        for (const auto& line : corner) {
            for (std::size_t x = 0; x < values.size(); ++x)
                values[x] = Channel(line[x], c);
            byRow.push_back(SolveLine(values, width, across));
        }
        const std::size_t blocksAcross = byRow.front().size();
        std::vector<std::vector<double>> blocks(blocksAcross);
        std::vector<double> column(static_cast<std::size_t>(rows));
        for (std::size_t i = 0; i < blocksAcross; ++i) {
            for (std::size_t y = 0; y < column.size(); ++y)
                column[y] = byRow[y][i];
            blocks[i] = SolveLine(column, height, down);
            fit.inRange = fit.inRange && InRange(blocks[i]);
        }
        std::vector<double> mixedDown(blocksAcross);
        for (std::int64_t y = 0; y < rows; ++y) {
            for (std::size_t i = 0; i < blocksAcross; ++i)
                mixedDown[i] = Mixed(blocks[i], y, height, down);
            const auto& line = corner[static_cast<std::size_t>(y)];
            for (std::int64_t x = 0; x < columns; ++x)
                Account(fit,
                    Mixed(mixedDown, x, width, across)
                        - Channel(line[static_cast<std::size_t>(x)], c),
                    squares);
        }
    }
    fit.rms = std::sqrt(squares / static_cast<double>(3 * rows * columns));
    return fit;
}

bool Explains(const LineFit& fit)
{
    return fit.inRange && fit.worst <= kMostLeftOver && fit.rms <= kLeftOverRms;
}

std::vector<std::int64_t> BlendCandidates(std::span<const double> bends, std::int64_t length)
{
    std::vector<std::int64_t> counts;
    auto add = [&](std::int64_t count) {
        if (static_cast<double>(length) / static_cast<double>(count) < kLeastScale
            || static_cast<double>(length) / static_cast<double>(count) > kMostScale
            || count < 2 || count >= length)
            return;
        if (std::find(counts.begin(), counts.end(), count) == counts.end())
            counts.push_back(count);
    };
    if (length <= kEveryCountUpTo) {
        for (std::int64_t count = 2; count < length; ++count)
            add(count);
        return counts;
    }
    // The bends repeat with the blocks: strongest where a pixel falls on a block's middle. Their
    // period in pixels is the scale, seen through the pixels as a frequency below one half.
    std::size_t size = 1;
    while (size * 2 <= bends.size())
        size *= 2;
    double mean = 0;
    for (std::size_t x = 0; x < size; ++x)
        mean += bends[x];
    mean /= static_cast<double>(size);
    std::vector<std::complex<double>> values(size);
    for (std::size_t x = 0; x < size; ++x) {
        const double window
            = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(x) / static_cast<double>(size));
        values[x] = (bends[x] - mean) * window;
    }
    Transform(values);
    std::vector<double> power(size / 2 + 1);
    for (std::size_t m = 0; m <= size / 2; ++m)
        power[m] = std::abs(values[m]);
    // The three strongest peaks.
    std::vector<std::size_t> peaks;
    for (std::size_t m = 2; m < size / 2; ++m) {
        if (power[m] >= power[m - 1] && power[m] > power[m + 1])
            peaks.push_back(m);
    }
    std::sort(peaks.begin(), peaks.end(),
        [&](std::size_t a, std::size_t b) { return power[a] > power[b]; });
    if (peaks.size() > 3)
        peaks.resize(3);
    for (const std::size_t m : peaks) {
        // Between the bins, by the parabola through the peak and its neighbours.
        const double a = power[m - 1], b = power[m], c = power[m + 1];
        const double denominator = a - 2 * b + c;
        const double between = denominator != 0 ? 0.5 * (a - c) / denominator : 0;
        const double frequency = (static_cast<double>(m) + between) / static_cast<double>(size);
        // A scale s shows at 1 / s and its harmonic at 2 / s, both folded below one half.
        for (const double harmonic : { 1.0, 2.0 }) {
            for (const double fold : { 0.0, 1.0, 2.0 }) {
                for (const double sign : { 1.0, -1.0 }) {
                    const double cycles = fold + sign * frequency;
                    if (cycles <= 0)
                        continue;
                    const double scale = harmonic / cycles;
                    const auto near = static_cast<std::int64_t>(
                        std::llround(static_cast<double>(length) / scale));
                    for (const std::int64_t d : { 0, -1, 1, -2, 2 })
                        add(near + d);
                }
            }
        }
    }
    // The fewest blocks first: a count that explains the lines with fewer blocks than they
    // were made of is rare, one that explains them with more blocks than needed is not.
    std::sort(counts.begin(), counts.end());
    return counts;
}

std::int64_t BlendedBlocks(const std::vector<std::vector<std::uint32_t>>& lines)
{
    if (lines.empty())
        return -1;
    const std::size_t length = lines.front().size();
    std::vector<std::span<const std::uint32_t>> lively;
    std::vector<double> bends(length, 0.0);
    for (const auto& line : lines) {
        if (line.size() != length || !Lively(line))
            continue;
        lively.emplace_back(line);
        AddBends(line, bends);
    }
    // One line that changes (the header's row in a picture of one colour) is too little to
    // tell by: near a scale of 1 a single step is explained by as many blocks.
    if (lively.size() < 2)
        return -1;
    const auto size = static_cast<std::int64_t>(length);
    bool undecided = false;
    for (const std::int64_t count : BlendCandidates(bends, size)) {
        // A few lines first: most counts fail on them.
        if (lively.size() > 3 && !TryCount(lively, count, true).explains)
            continue;
        const CountVerdict verdict = TryCount(lively, count, false);
        if (!verdict.explains)
            continue;
        // Lines that only this count explains, not its neighbours: a gradient or a smooth
        // photo is explained by any count near it, a grid of blends by its own.
        std::size_t telling = 0;
        for (std::size_t i = 0; i < lively.size(); ++i) {
            if (verdict.explained[i] && !Explains(FitBlends(lively[i], count - 1))
                && (count + 1 >= size || !Explains(FitBlends(lively[i], count + 1))))
                ++telling;
        }
        if (telling >= std::max<std::size_t>(1, lively.size() / 4))
            return count;
        undecided = true;
    }
    // Counts explain the lines, none better than its neighbours: lines that change little
    // (the same block down a column) tell nothing either way.
    return undecided ? -1 : 0;
}

namespace {

// The scales tried on a corner alone differ by this much at least, and a scale explains a
// corner tellingly where scales this much larger and smaller do not...
constexpr double kCornerScaleStep = 0.004;
constexpr std::size_t kHeaderCorner = 16;
constexpr double kCornerScaleApart = 1.06;
// ... or do so with less than this many times the left-over (and a fiftieth of a level).
constexpr double kCloser = 2;

// Whether `across` x `down` blocks explain the corner, far better than counts a few percent
// off do (a resampler's rounding, a fraction of a level, against blends placed wrongly).
bool ExplainsTellingly(const std::vector<std::vector<std::uint32_t>>& corner, std::int64_t width,
    std::int64_t height, std::int64_t across, std::int64_t down)
{
    const LineFit fit = FitBlendsInCorner(corner, width, height, across, down);
    if (!Explains(fit))
        return false;
    const double apart = kCornerScaleApart - 1;
    const auto offX = std::max<std::int64_t>(1, std::llround(apart * static_cast<double>(across)));
    const auto offY = std::max<std::int64_t>(1, std::llround(apart * static_cast<double>(down)));
    for (const std::int64_t sign : { -1, 1 }) {
        const std::int64_t x = across + sign * offX, y = down + sign * offY;
        if (x < 2 || y < 2 || x >= width || y >= height)
            continue;
        const LineFit near = FitBlendsInCorner(corner, width, height, x, y);
        if (Explains(near) && near.rms < kCloser * fit.rms + 0.02)
            return false;
    }
    return true;
}

// A picture whose lines mostly show one colour (a text of one repeated byte) tells a blend
// only around its header: its corner is explained tellingly by one scale. Only the corner's
// first kHeaderCorner pixels each way are fitted, which hold the header's blend.
bool CornerShowsBlends(
    const std::vector<std::vector<std::uint32_t>>& corner, std::int64_t width, std::int64_t height)
{
    std::vector<std::vector<std::uint32_t>> near(
        corner.begin(), corner.begin() + static_cast<std::ptrdiff_t>(std::min(corner.size(), kHeaderCorner)));
    for (auto& line : near)
        line.resize(std::min(line.size(), kHeaderCorner));
    if (near.size() < 3 || near.front().size() < 3)
        return false;
    const auto fewest = static_cast<std::int64_t>(
        std::ceil(static_cast<double>(width) / kMostScale));
    const auto most = static_cast<std::int64_t>(
        std::floor(static_cast<double>(width) / kLeastScale));
    double last = 0;
    for (std::int64_t across = std::max<std::int64_t>(fewest, 2); across <= most; ++across) {
        const double scale = static_cast<double>(width) / static_cast<double>(across);
        if (last != 0 && std::fabs(scale - last) < kCornerScaleStep)
            continue;
        last = scale;
        const auto down = static_cast<std::int64_t>(
            std::llround(static_cast<double>(height) / scale));
        if (down >= 2 && down < height && ExplainsTellingly(near, width, height, across, down))
            return true;
    }
    return false;
}

} // namespace

bool ShowsBlendedBlocks(const std::vector<std::vector<std::uint32_t>>& rows,
    const std::vector<std::vector<std::uint32_t>>& columns,
    const std::vector<std::vector<std::uint32_t>>& corner)
{
    if (rows.empty() || columns.empty())
        return false;
    const auto width = static_cast<std::int64_t>(rows.front().size());
    const auto height = static_cast<std::int64_t>(columns.front().size());
    std::int64_t across = BlendedBlocks(rows);
    if (across == 0)
        return false;
    std::int64_t down = BlendedBlocks(columns);
    if (down == 0)
        return false;
    if (across < 0 && down < 0)
        return CornerShowsBlends(corner, width, height);
    // One axis that shows nothing to tell by takes the other's scale.
    if (across < 0)
        across = std::llround(static_cast<double>(down) * static_cast<double>(width)
            / static_cast<double>(height));
    if (down < 0)
        down = std::llround(static_cast<double>(across) * static_cast<double>(height)
            / static_cast<double>(width));
    // The rows and columns must be of one picture of blocks: its corner, fitted as a whole,
    // is explained tellingly by these counts (a corner that shows little, the header's block
    // on one colour, is explained by counts near them too, only less well).
    return ExplainsTellingly(corner, width, height, across, down);
}

Ramps RampsIn(const std::vector<std::vector<std::uint32_t>>& corner, int large)
{
    Ramps ramps;
    const std::size_t side = corner.size();
    auto at = [&](std::size_t x, std::size_t y, bool down) {
        return down ? corner[x][y] : corner[y][x];
    };
    for (const bool down : { false, true }) {
        for (std::size_t y = 0; y < side; ++y) {
            for (std::size_t x = 1; x + 1 < side && x + 1 < corner[y].size(); ++x) {
                const std::uint32_t a = at(x - 1, y, down), b = at(x, y, down),
                                    c = at(x + 1, y, down);
                bool changes = false, follows = true;
                for (int k = 0; k < 3; ++k) {
                    const int ca = Channel(a, k), cb = Channel(b, k), cc = Channel(c, k);
                    if (std::abs(cc - ca) < large)
                        continue;
                    changes = true;
                    // Strictly between, give or take a level.
                    follows = follows && cb > std::min(ca, cc) + 1 && cb < std::max(ca, cc) - 1;
                }
                ramps.changes += changes ? 1 : 0;
                ramps.followed += changes && follows ? 1 : 0;
            }
        }
    }
    return ramps;
}

bool RampsShowSmoothing(const std::vector<std::vector<std::uint32_t>>& corner)
{
    const Ramps wide = RampsIn(corner, 40);
    return wide.changes >= 40 && 2 * wide.followed >= wide.changes;
}

} // namespace tintscribe::reading
