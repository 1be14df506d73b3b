// SPDX-License-Identifier: MIT
#include "block_picture/block_walk.h"

#include "block_picture/picture_pixels.h"
#include "block_picture/picture_reading.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tintscribe {

namespace {

// Blocks per step when Run() goes straight through.
constexpr std::int64_t kRunStep = std::int64_t { 1 } << 16;

// A surface's own pixel view is used only when it covers the surface exactly.
template <typename Rows> bool Covers(const Rows& pixels, const BlockSurface& surface)
{
    return pixels && pixels.width >= 0 && pixels.height >= 0 && pixels.stride >= pixels.width
        && pixels.width * kTwipsPerPixel == surface.ScaleWidth()
        && pixels.height * kTwipsPerPixel == surface.ScaleHeight();
}

// Non-zero when a channel of the word is 255: the channels are inverted, so that a 255 becomes
// a zero byte, and tested with the zero-byte trick (exact: a borrow only starts at a zero byte).
constexpr std::uint32_t MarkerBits(std::uint32_t word)
{
    const std::uint32_t inverted = ~word & 0xffffffu;
    return (inverted - 0x010101u) & ~inverted & 0x808080u;
}

// Byte for every channel value, the offset taken off.
std::array<char, 256> DecodeTable(int offset)
{
    std::array<char, 256> codes {};
    for (int value = 0; value < 256; ++value)
        codes[static_cast<std::size_t>(value)] = static_cast<char>(DecodeChannel(value, offset));
    return codes;
}

// Appends the bytes of `run` blocks, block b read as the pixel word `word(b)`, to `text`: three
// to a block, up to the end marker, whose block gives the channels before it. True when the run
// ended at the marker.
template <typename Word>
bool AppendRun(std::string& text, std::int64_t run, const std::array<char, 256>& codes, Word&& word)
{
    const std::size_t start = text.size();
    text.resize(start + static_cast<std::size_t>(3 * run));
    char* out = text.data() + start;
    for (std::int64_t b = 0; b < run; ++b) {
        const std::uint32_t w = word(b);
        if (MarkerBits(w) != 0) {
            const int channel = reading::MarkerChannelOf(w);
            if (channel > 0)
                *out++ = codes[(w >> 16) & 255];
            if (channel > 1)
                *out++ = codes[(w >> 8) & 255];
            text.resize(static_cast<std::size_t>(out - text.data()));
            return true;
        }
        out[0] = codes[(w >> 16) & 255];
        out[1] = codes[(w >> 8) & 255];
        out[2] = codes[w & 255];
        out += 3;
    }
    return false;
}

} // namespace

int FillRandom::Next()
{
    // splitmix64
    std::uint64_t z = (mState += 0x9e37'79b9'7f4a'7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58'476d'1ce4'e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d0'49bb'1331'11ebULL;
    z ^= z >> 31;
    const double unit = static_cast<double>(z >> 11) * 0x1.0p-53; // [0, 1)
    return static_cast<int>(std::nearbyint(unit * 255.0));
}

BlockEncoder::BlockEncoder(
    BlockSurface& surface, std::span<const std::uint8_t> text, int resolution, int offset)
    : mSurface(surface)
    , mText(text)
    , mSide(static_cast<std::int64_t>(resolution) * kTwipsPerPixel)
    , mOffset(offset)
    , mSlots(3 * ((static_cast<std::int64_t>(text.size()) + 2) / 3))
{ }

std::int64_t BlockEncoder::PictureSidePixels(std::int64_t length, int resolution)
{
    return static_cast<std::int64_t>(resolution) * BlocksPerSide(length);
}

void BlockEncoder::Advance()
{
    mX += mSide;
    if (mX > mSurface.ScaleWidth()) {
        mX = 1;
        mY += mSide;
    }
}

void BlockEncoder::PaintHeader()
{
    mSurface.PaintBlock(mX, mY, mSide, HeaderColor(mSide, mOffset));
    // Any text gives at least two columns; only an empty one needs the wrap.
    Advance();
}

void BlockEncoder::PaintDataBlock()
{
    int channel[3];
    const auto length = static_cast<std::int64_t>(mText.size());
    for (int c = 0; c < 3; ++c) {
        const std::int64_t position = mPosition + c;
        if (position <= length) {
            channel[c] = EncodeChannel(mText[static_cast<std::size_t>(position - 1)], mOffset);
        } else if (position == length + 1) {
            channel[c] = kEndMarker;
            mMarkerPlaced = true;
        } else {
            channel[c] = mRandom.Next();
        }
    }
    mSurface.PaintBlock(mX, mY, mSide, MakeColor(channel[0], channel[1], channel[2]));
    mPosition += 3;
    Advance();
}

std::int64_t BlockEncoder::PaintDataBlocks(std::int64_t blocks)
{
    std::int64_t painted = 0;
    if (const PixelRows pixels = mSurface.PaintablePixels(); Covers(pixels, mSurface))
        painted = PaintWholeBlocks(pixels, blocks);
    // The last data block (marker and random values) and any surface without pixels.
    for (; painted < blocks && HasDataBlock(); ++painted)
        PaintDataBlock();
    return painted;
}

// Paints the data blocks whose three channels are all text bytes, one run of blocks along a
// block row at a time: the run's first pixel row word by word, then copied to the rows below.
// The pixels are those of PaintBlock: each block reaches one pixel into the block to its right,
// which the next block of the run covers at once, and one pixel row into the blocks below. That
// row is copied only where the next run does not paint over it.
std::int64_t BlockEncoder::PaintWholeBlocks(const PixelRows& pixels, std::int64_t blocks)
{
    const std::int64_t r = mSide / kTwipsPerPixel;
    const std::int64_t whole = (Length() - (mPosition - 1)) / 3;
    std::int64_t todo = std::min(blocks, whole);
    if (r < 1 || todo <= 0)
        return 0;
    const std::int64_t width = pixels.width;
    const std::int64_t height = pixels.height;
    const std::int64_t perRow = (width + r - 1) / r;

    std::array<std::uint32_t, 256> red {}, green {}, blue {};
    for (int code = 0; code < 256; ++code) {
        const auto value = static_cast<std::uint32_t>(EncodeChannel(code, mOffset));
        red[static_cast<std::size_t>(code)] = 0xff000000u | value << 16;
        green[static_cast<std::size_t>(code)] = value << 8;
        blue[static_cast<std::size_t>(code)] = value;
    }
    auto row = [&pixels](std::int64_t y) { return pixels.bits + y * pixels.stride; };
    auto copyRow
        = [&row](std::int64_t from, std::int64_t to, std::int64_t left, std::int64_t right) {
              if (left < right)
                  std::copy(row(from) + left, row(from) + right, row(to) + left);
          };
    // The pixel row below the last run, still to be copied from `source`, columns [left, right).
    struct {
        std::int64_t y = -1;
        std::int64_t source = 0;
        std::int64_t left = 0;
        std::int64_t right = 0;
    } reach;

    const std::uint8_t* text = mText.data() + (mPosition - 1);
    std::int64_t painted = 0;
    while (todo > 0) {
        const std::int64_t column = (mX - 1) / mSide;
        const std::int64_t top = ((mY - 1) / mSide) * r;
        if (top >= height || column >= perRow)
            break;
        const std::int64_t run = std::min(todo, perRow - column);
        const std::int64_t left = column * r;
        std::uint32_t* first = row(top);
        std::uint32_t word = 0;
        for (std::int64_t b = 0; b < run; ++b, text += 3) {
            word = red[text[0]] | green[text[1]] | blue[text[2]];
            const std::int64_t x = left + b * r;
            if (r == 1)
                first[x] = word;
            else
                std::fill_n(first + x, std::min(r, width - x), word);
        }
        std::int64_t right = left + run * r;
        if (right < width)
            first[right++] = word; // the last block's reach to the right
        right = std::min(right, width);

        if (reach.y >= 0) {
            if (reach.y == top) {
                copyRow(reach.source, reach.y, reach.left, std::min(reach.right, left));
                copyRow(reach.source, reach.y, std::max(reach.left, right), reach.right);
            } else {
                copyRow(reach.source, reach.y, reach.left, reach.right);
            }
            reach.y = -1;
        }
        const std::int64_t below = std::min(top + r, height);
        for (std::int64_t y = top + 1; y < below; ++y)
            copyRow(top, y, left, right);
        if (top + r < height)
            reach = { top + r, top, left, right };

        mPosition += 3 * run;
        todo -= run;
        painted += run;
        if (column + run == perRow) {
            mX = 1;
            mY += mSide;
        } else {
            mX += run * mSide;
        }
    }
    if (reach.y >= 0)
        copyRow(reach.source, reach.y, reach.left, reach.right);
    return painted;
}

void BlockEncoder::PaintFill()
{
    const std::int64_t rise = mY - 1;
    const std::int64_t height = mSurface.ScaleHeight();
    while (mY <= height) {
        Rgb rgb = SplitColor(mSurface.ReadPoint(mX, mY - rise));
        if (!mMarkerPlaced) {
            rgb.red = kEndMarker;
            mMarkerPlaced = true;
        }
        mSurface.PaintBlock(mX, mY, mSide, MakeColor(rgb));
        Advance();
    }
}

void BlockEncoder::Run()
{
    PaintHeader();
    while (HasDataBlock())
        PaintDataBlocks(kRunStep);
    PaintFill();
}

ConstPixelRows CoveringPixels(const BlockSurface& surface)
{
    const ConstPixelRows pixels = surface.ReadablePixels();
    return Covers(pixels, surface) ? pixels : ConstPixelRows {};
}

HeaderReading ReadHeader(const BlockSurface& surface)
{
    const std::int32_t header = surface.ReadPoint(1, 1);
    const std::int64_t width = surface.ScaleWidth() / kTwipsPerPixel;
    std::int64_t run = 0;
    while (run < width && surface.ReadPoint(run * kTwipsPerPixel + 1, 1) == header)
        ++run;
    return ReadHeader(header, run);
}

BlockDecoder::BlockDecoder(const BlockSurface& surface, int resolution, int offset)
    : mSurface(surface)
    , mSide(static_cast<std::int64_t>(resolution) * kTwipsPerPixel)
    , mOffset(offset)
    , mX(1 + mSide)
{
    // A block side of 0 would read the header forever.
    if (resolution < 1) {
        mSide = 0;
        mDone = true;
    }
}

BlockDecoder::BlockDecoder(const BlockSurface& surface, const PictureReading& reading)
    : BlockDecoder(surface, reading.byRule ? reading.header.resolution : 1, reading.header.offset)
{
    if (reading.byRule)
        return;
    const BlockGrid& grid = reading.grid;
    const auto columns = static_cast<std::size_t>(std::max<std::int64_t>(grid.columns, 0));
    const auto rows = static_cast<std::size_t>(std::max<std::int64_t>(grid.rows, 0));
    const std::int64_t width = surface.ScaleWidth() / kTwipsPerPixel;
    const std::int64_t height = surface.ScaleHeight() / kTwipsPerPixel;
    auto inside = [](const std::vector<std::int64_t>& samples, std::size_t used,
                      std::int64_t limit) {
        return samples.size() >= used
            && std::all_of(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(used),
                [limit](std::int64_t at) { return at >= 0 && at < limit; });
    };
    if (columns == 0 || rows == 0 || !inside(grid.sampleX, columns, width)
        || !inside(grid.sampleY, rows, height)) {
        mDone = true;
        return;
    }
    mSampleX.assign(
        grid.sampleX.begin(), grid.sampleX.begin() + static_cast<std::ptrdiff_t>(columns));
    mSampleY.assign(grid.sampleY.begin(), grid.sampleY.begin() + static_cast<std::ptrdiff_t>(rows));
    // Block 1 is the second of the first row; a grid one block wide has it outside.
    mColumn = 1;
    mDone = columns == 1;
}

ConstPixelRows BlockDecoder::UsablePixels() const
{
    return CoveringPixels(mSurface);
}

std::int64_t BlockDecoder::Count() const
{
    if (!mSampleX.empty())
        return CountOnGrid();
    if (mSide == 0)
        return 0;
    if (const ConstPixelRows pixels = UsablePixels()) {
        const std::int64_t r = mSide / kTwipsPerPixel;
        const std::int64_t perRow = (pixels.width + r - 1) / r;
        std::int64_t column = (mX - 1) / mSide;
        std::int64_t count = 0;
        // A first block outside the picture reads as -1: red 255.
        if (column >= perRow)
            return 0;
        for (std::int64_t top = ((mY - 1) / mSide) * r; top < pixels.height; top += r) {
            const std::uint32_t* line = pixels.bits + top * pixels.stride;
            while (column < perRow) {
                // Blocks without a marker, checked a batch at a time without a branch each.
                const std::int64_t batch = std::min<std::int64_t>(perRow - column, 256);
                std::uint32_t marker = 0;
                if (r == 1) {
                    for (std::int64_t b = 0; b < batch; ++b)
                        marker |= MarkerBits(line[column + b]);
                } else {
                    for (std::int64_t b = 0; b < batch; ++b)
                        marker |= MarkerBits(line[(column + b) * r]);
                }
                if (marker == 0) {
                    count += 3 * batch;
                    column += batch;
                    continue;
                }
                for (;; ++column, count += 3) {
                    const int channel = reading::MarkerChannelOf(line[column * r]);
                    if (channel < 3)
                        return count + channel;
                }
            }
            column = 0;
        }
        return count;
    }
    const std::int64_t width = mSurface.ScaleWidth();
    const std::int64_t height = mSurface.ScaleHeight();
    std::int64_t x = mX, y = mY, count = 0;
    for (;;) {
        // The bytes before the block's end marker, all three when it has none.
        const int bytes = reading::MarkerChannelOf(ToPixelWord(mSurface.ReadPoint(x, y)));
        count += bytes;
        if (bytes < 3)
            return count;
        x += mSide;
        if (x >= width) {
            x = 1;
            y += mSide;
            if (y > height)
                return count;
        }
    }
}

void BlockDecoder::Reserve(std::int64_t bytes)
{
    if (bytes > 0)
        mText.reserve(static_cast<std::size_t>(bytes));
}

bool BlockDecoder::DecodeBlock()
{
    if (mDone)
        return false;
    if (!mSampleX.empty())
        return DecodeBlockOnGrid();
    const Rgb rgb = SplitColor(mSurface.ReadPoint(mX, mY));
    for (const int value : { rgb.red, rgb.green, rgb.blue }) {
        if (value == kEndMarker) {
            mDone = true;
            break;
        }
        mText.push_back(static_cast<char>(DecodeChannel(value, mOffset)));
    }
    mX += mSide;
    if (mX >= mSurface.ScaleWidth()) {
        mX = 1;
        mY += mSide;
        if (mY > mSurface.ScaleHeight())
            mDone = true;
    }
    return !mDone;
}

bool BlockDecoder::DecodeBlocks(std::int64_t blocks)
{
    if (mDone)
        return false;
    const ConstPixelRows pixels = UsablePixels();
    if (pixels && !mSampleX.empty()) {
        DecodeOnGrid(pixels, blocks);
        return !mDone;
    }
    if (!pixels) {
        for (std::int64_t b = 0; b < blocks; ++b) {
            if (!DecodeBlock())
                return false;
        }
        return !mDone;
    }
    DecodeWholeRows(pixels, blocks);
    return !mDone;
}

// DecodeBlock() for up to `blocks` blocks, a run along a block row at a time, on the words.
void BlockDecoder::DecodeWholeRows(const ConstPixelRows& pixels, std::int64_t blocks)
{
    const std::int64_t r = mSide / kTwipsPerPixel;
    const std::int64_t perRow = (pixels.width + r - 1) / r;
    const std::array<char, 256> codes = DecodeTable(mOffset);

    while (blocks > 0 && !mDone) {
        const std::int64_t column = (mX - 1) / mSide;
        const std::int64_t top = ((mY - 1) / mSide) * r;
        if (column >= perRow || top >= pixels.height) {
            mDone = true; // outside the picture: -1, red 255
            break;
        }
        const std::int64_t run = std::min(blocks, perRow - column);
        const std::uint32_t* words = pixels.bits + top * pixels.stride + column * r;
        if (AppendRun(mText, run, codes, [words, r](std::int64_t b) { return words[b * r]; })) {
            mDone = true;
            break;
        }
        blocks -= run;
        if (column + run == perRow) {
            mX = 1;
            mY += mSide;
            if (mY > mSurface.ScaleHeight())
                mDone = true;
        } else {
            mX += run * mSide;
        }
    }
}

bool BlockDecoder::Append(const Rgb& rgb)
{
    for (const int value : { rgb.red, rgb.green, rgb.blue }) {
        if (value == kEndMarker)
            return false;
        mText.push_back(static_cast<char>(DecodeChannel(value, mOffset)));
    }
    return true;
}

std::int64_t BlockDecoder::CountOnGrid() const
{
    if (mDone)
        return 0;
    const auto columns = static_cast<std::int64_t>(mSampleX.size());
    const auto rows = static_cast<std::int64_t>(mSampleY.size());
    std::int64_t count = 0;
    for (std::int64_t row = mRow, column = mColumn; row < rows; ++row, column = 0) {
        for (; column < columns; ++column) {
            const int bytes = reading::MarkerChannelOf(ToPixelWord(
                mSurface.ReadPoint(mSampleX[static_cast<std::size_t>(column)] * kTwipsPerPixel + 1,
                    mSampleY[static_cast<std::size_t>(row)] * kTwipsPerPixel + 1)));
            count += bytes;
            if (bytes < 3)
                return count;
        }
    }
    return count;
}

bool BlockDecoder::DecodeBlockOnGrid()
{
    const auto column = static_cast<std::size_t>(mColumn);
    const auto row = static_cast<std::size_t>(mRow);
    if (!Append(SplitColor(mSurface.ReadPoint(
            mSampleX[column] * kTwipsPerPixel + 1, mSampleY[row] * kTwipsPerPixel + 1))))
        mDone = true;
    if (++mColumn == static_cast<std::int64_t>(mSampleX.size())) {
        mColumn = 0;
        if (++mRow == static_cast<std::int64_t>(mSampleY.size()))
            mDone = true;
    }
    return !mDone;
}

// DecodeBlockOnGrid() for up to `blocks` blocks, on the words.
void BlockDecoder::DecodeOnGrid(const ConstPixelRows& pixels, std::int64_t blocks)
{
    const std::array<char, 256> codes = DecodeTable(mOffset);
    const auto columns = static_cast<std::int64_t>(mSampleX.size());
    const auto rows = static_cast<std::int64_t>(mSampleY.size());
    while (blocks > 0 && !mDone) {
        const std::int64_t run = std::min(blocks, columns - mColumn);
        const std::uint32_t* line
            = pixels.bits + mSampleY[static_cast<std::size_t>(mRow)] * pixels.stride;
        const std::int64_t* at = mSampleX.data() + mColumn;
        if (AppendRun(mText, run, codes, [line, at](std::int64_t b) { return line[at[b]]; })) {
            mDone = true;
            break;
        }
        blocks -= run;
        mColumn += run;
        if (mColumn == columns) {
            mColumn = 0;
            if (++mRow == rows)
                mDone = true;
        }
    }
}

void BlockDecoder::Run()
{
    Reserve(Count());
    while (DecodeBlocks(kRunStep)) { }
}

} // namespace tintscribe
