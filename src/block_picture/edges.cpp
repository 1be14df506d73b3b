// SPDX-License-Identifier: MIT
#include "block_picture/edges.h"

#include <algorithm>
#include <cmath>

namespace tintscribe::reading {

namespace {

// Lines of pixels across and down the picture in which the block edges are looked for.
constexpr std::int64_t kScanLines = 16;

} // namespace

double Drift(double at)
{
    // Grows by about a third of a pixel over 10000 pixels: 1/64 ≈ 0.016 at the origin, about 0.32
    // at 10000, and held at 0.35 from about 10957 on.
    return std::min(1.0 / 64 + at / 32768, 0.35);
}

void MergeZones(AxisEdges& edges)
{
    std::vector<Zone>& zones = edges.zones;
    // Sorting by first lets one pass merge, since a zone can only join the last merged one.
    std::sort(
        zones.begin(), zones.end(), [](const Zone& a, const Zone& b) { return a.first < b.first; });
    std::vector<Zone> merged;
    for (const Zone& zone : zones) {
        // Touching counts as overlapping, so {3,5} followed by {6,8} becomes {3,8}.
        if (!merged.empty() && zone.first <= merged.back().last + 1)
            merged.back().last = std::max(merged.back().last, zone.last);
        else
            merged.push_back(zone);
    }
    zones = std::move(merged);
    // Changes between blocks too small to show a flat middle.
    std::size_t next = 0;
    for (std::size_t x = 1; x < edges.changes.size(); ++x) {
        const auto at = static_cast<std::int64_t>(x);
        while (next < zones.size() && zones[next].last < at)
            ++next;
        // A change is loose only when no zone holds it; a zone holds it when first <= at <= last,
        // and the loop above has already passed every zone ending before it.
        if (edges.changes[x] && (next == zones.size() || zones[next].first > at))
            edges.loose.push_back({ at, at });
        if (edges.changes[x])
            edges.sharp.push_back({ at, at });
    }
}

std::int64_t CornerRun(Pixels& pixels, bool down)
{
    const std::uint32_t corner = pixels.At(0, 0);
    const std::int64_t length = down ? pixels.Height() : pixels.Width();
    // The run counts pixel 0 itself; for example, colours A A A B along the row give 3.
    std::int64_t run = 1;
    while (run < length && (down ? pixels.At(0, run) : pixels.At(run, 0)) == corner)
        ++run;
    return run;
}

PictureEdges ScanEdges(Pixels& pixels)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    auto lines = [](std::int64_t length, std::int64_t headerRun) {
        std::vector<std::int64_t> at { 0, std::min(headerRun / 2, length - 1) };
        const std::int64_t count = std::min(kScanLines, length);
        for (std::int64_t i = 0; i < count; ++i)
            at.push_back((2 * i + 1) * length / (2 * count));
        std::sort(at.begin(), at.end());
        // Removes lines that coincide with 0 or the header line, so no line is scanned twice.
        at.erase(std::unique(at.begin(), at.end()), at.end());
        return at;
    };
    PictureEdges edges;
    // The rows come from the run down column 0, and each row's changes go into `across` (their x);
    // the columns work the other way round.
    for (const std::int64_t y : lines(height, CornerRun(pixels, true)))
        AddEdges([&](std::int64_t x) { return pixels.At(x, y); }, width, edges.across);
    for (const std::int64_t x : lines(width, CornerRun(pixels, false)))
        AddEdges([&](std::int64_t y) { return pixels.At(x, y); }, height, edges.down);
    MergeZones(edges.across);
    MergeZones(edges.down);
    return edges;
}

bool OnBlockEdges(const AxisEdges& edges, std::int64_t side, bool every, std::int64_t unseenFrom)
{
    for (std::size_t x = 1; x < edges.changes.size(); ++x) {
        const auto at = static_cast<std::int64_t>(x);
        const bool edge = at % side == 0;
        // A change off a multiple of `side` always fails: with side 4, a change at 6 fails. A
        // multiple with no change fails only under `every` and before `unseenFrom`.
        if (edges.changes[x] ? !edge : edge && every && at < unseenFrom)
            return false;
    }
    return true;
}

std::vector<double> Middles(const std::vector<Zone>& zones)
{
    std::vector<double> middles;
    middles.reserve(zones.size());
    for (const Zone& zone : zones)
        middles.push_back((static_cast<double>(zone.first) + static_cast<double>(zone.last)) / 2);
    return middles;
}

Fit FitPitch(const std::vector<double>& edges)
{
    if (edges.empty())
        return {};
    // With fewer than three edges the first edge alone gives the pitch, as if the grid began at 0.
    double pitch = edges.front();
    if (edges.size() >= 3) {
        // Most neighbouring edges are one pitch apart; some are more, where neighbouring
        // blocks are of one colour on every line looked at.
        std::vector<double> gaps;
        for (std::size_t i = 1; i < edges.size(); ++i)
            gaps.push_back(edges[i] - edges[i - 1]);
        std::vector<double> sorted = gaps;
        std::nth_element(sorted.begin(),
            sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
        // For an even count this takes the upper median. The median gap always lies within its own
        // 0.5–1.5 band, so `used` is at least 1. For example, edges 10, 20, 30, 50 give gaps 10,
        // 10, 20; the median is 10, the 20 is left out, and the pitch is 10.
        const double median = sorted[sorted.size() / 2];
        double total = 0;
        std::int64_t used = 0;
        for (const double gap : gaps) {
            if (gap >= 0.5 * median && gap <= 1.5 * median) {
                total += gap;
                ++used;
            }
        }
        pitch = total / static_cast<double>(used);
    }
    if (pitch < 1)
        return {};

    // Least squares over the edges taken so far: through the origin until they span a few
    // pitches, then with a shift.
    Fit fit { pitch, 0 };
    double sk = 0, sm = 0, skk = 0, skm = 0;
    std::int64_t n = 0, lowest = 0, highest = 0;
    for (const double edge : edges) {
        // Each edge is indexed with the fit so far, so the edges must ascend (as Middles of merged
        // zones do). An edge that lands before the first line, or off its line by more than
        // max(0.75, pitch/6), is skipped.
        const auto k = static_cast<std::int64_t>(std::llround((edge - fit.shift) / fit.pitch));
        if (k < 1
            || std::fabs(edge - (static_cast<double>(k) * fit.pitch + fit.shift))
                > std::max(0.75, fit.pitch / 6))
            continue;
        const auto kd = static_cast<double>(k);
        sk += kd;
        sm += edge;
        skk += kd * kd;
        skm += kd * edge;
        lowest = n == 0 ? k : std::min(lowest, k);
        highest = n == 0 ? k : std::max(highest, k);
        ++n;
        const auto nd = static_cast<double>(n);
        // A shift is fitted only once the indices taken span 8 pitches. A shorter span leaves the
        // shift too loosely fixed, so the slope is taken through the origin instead.
        if (highest - lowest >= 8 && nd * skk - sk * sk > 0) {
            fit.pitch = (nd * skm - sk * sm) / (nd * skk - sk * sk);
            fit.shift = (sm - fit.pitch * sk) / nd;
        } else {
            fit.pitch = skm / skk;
            fit.shift = 0;
        }
    }
    return fit;
}

bool Aligned(
    const std::vector<Zone>& zones, std::int64_t blocks, double pitch, double shift, double blur)
{
    for (const Zone& zone : zones) {
        const auto width = static_cast<double>(zone.last - zone.first);
        const double slack = 0.5 + Drift(static_cast<double>(zone.first))
            + std::min(std::max(blur - width, 0.0), pitch / 4) + 1e-9;
        const double middle
            = (static_cast<double>(zone.first) + static_cast<double>(zone.last)) / 2;
        const auto nearest = static_cast<std::int64_t>(std::llround((middle - shift) / pitch));
        bool found = false;
        for (std::int64_t k = std::max<std::int64_t>(nearest - 1, 1);
             k <= std::min(nearest + 1, blocks - 1) && !found; ++k) {
            const double line = static_cast<double>(k) * pitch + shift;
            found = line >= static_cast<double>(zone.first) - slack
                && line <= static_cast<double>(zone.last) + slack;
        }
        if (!found)
            return false;
    }
    return true;
}

bool SharpAligned(
    const AxisEdges& edges, std::int64_t blocks, double pitch, double shift, double blur)
{
    // In a smoothed picture, changes come from the smoothing as well as from block edges, so none
    // are checked.
    if (blur > 0)
        return true;
    return Aligned(edges.loose, blocks, pitch, shift, 0)
        && (pitch >= 3 || Aligned(edges.sharp, blocks, pitch, shift, 0));
}

double Blur(const AxisEdges& edges)
{
    if (edges.zones.empty())
        return 0;
    std::vector<std::int64_t> widths;
    for (const Zone& zone : edges.zones)
        widths.push_back(zone.last - zone.first);
    // Gives the upper median for an even count: widths 0, 2, 2, 5 give 2.
    std::nth_element(widths.begin(),
        widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
    return static_cast<double>(widths[widths.size() / 2]);
}

bool EveryEdgeShows(const AxisEdges& edges, std::int64_t lines, double pitch, double shift)
{
    const auto length = static_cast<std::int64_t>(edges.changes.size());
    for (std::int64_t k = 1; k <= lines; ++k) {
        const double line = static_cast<double>(k) * pitch + shift;
        const double slack = 1 + Drift(line);
        const auto from
            = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(line - slack)));
        const auto to = std::min(length - 1, static_cast<std::int64_t>(std::floor(line + slack)));
        bool shows = false;
        for (std::int64_t x = from; x <= to && !shows; ++x)
            shows = edges.changes[static_cast<std::size_t>(x)];
        if (!shows)
            return false;
    }
    return true;
}

} // namespace tintscribe::reading
