// SPDX-License-Identifier: MIT
#include "picture_files/png.h"

#include "picture_files/byte_source.h"
#include "picture_files/deflate.h"
#include "picture_files/words.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace tintscribe::picture_files {

namespace {

// The bytes the compressed pixels are read in, and the inflated rows gathered at once.
constexpr std::size_t kPiece = std::size_t { 1 } << 20;
constexpr std::size_t kRowsBuffer = std::size_t { 256 } << 10;
// What a stream may hold after its last row, besides as many bytes as its rows.
constexpr std::int64_t kMostBeyond = std::int64_t { 1 } << 16;

std::uint8_t Paeth(int left, int up, int upLeft)
{
    const int pa = std::abs(up - upLeft);
    const int pb = std::abs(left - upLeft);
    const int pc = std::abs(left + up - 2 * upLeft);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(left);
    return static_cast<std::uint8_t>(pb <= pc ? up : upLeft);
}

// Undoes a row's filter in place, given the row above it unfiltered (zeros above the first);
// false for a filter type that PNG has not.
bool Unfilter(int type, std::uint8_t* row, const std::uint8_t* prior, std::size_t size,
    std::size_t pixelBytes)
{
    switch (type) {
    case 0:
        return true;
    case 1:
        for (std::size_t i = pixelBytes; i < size; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - pixelBytes]);
        return true;
    case 2:
        for (std::size_t i = 0; i < size; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < size; ++i) {
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            row[i] = static_cast<std::uint8_t>(row[i] + ((left + prior[i]) >> 1));
        }
        return true;
    case 4:
        for (std::size_t i = 0; i < size; ++i) {
            const bool first = i < pixelBytes;
            row[i] = static_cast<std::uint8_t>(row[i]
                + Paeth(
                    first ? 0 : row[i - pixelBytes], prior[i], first ? 0 : prior[i - pixelBytes]));
        }
        return true;
    }
    return false;
}

// The first three bytes at `in` (red, green, blue) as a pixel word.
std::uint32_t RgbAt(const std::uint8_t* in)
{
    return 0xff000000u | std::uint32_t { in[0] } << 16 | std::uint32_t { in[1] } << 8 | in[2];
}

// A row of red, green, blue (and alpha, dropped) bytes into words.
void ConvertRow(const std::uint8_t* in, std::uint32_t* out, std::size_t width, std::size_t channels)
{
    std::size_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Each pixel from a 4-byte load (the last of a row of three channels would reach past it).
        for (const std::size_t end = channels == 4 ? width : width - 1; x < end;
             ++x, in += channels) {
            std::uint32_t word;
            std::memcpy(&word, in, 4);
            out[x] = 0xff000000u | __builtin_bswap32(word) >> 8;
        }
    }
    for (; x < width; ++x, in += channels)
        out[x] = RgbAt(in);
}

// A pass of an interlaced picture (Adam7), or the whole picture: the pixels from (x, y) on, every
// dx across and dy down.
struct Pass {
    std::int64_t x, y, dx, dy;
};
constexpr Pass kWhole { 0, 0, 1, 1 };
constexpr Pass kAdam7[] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
    { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };

std::int64_t Count(std::int64_t size, std::int64_t from, std::int64_t step)
{
    return size > from ? (size - from + step - 1) / step : 0;
}

// Inflates a PNG's compressed pixels, as the walk found them, and unfilters them row by row (pass
// by pass, in an interlaced picture), giving each row to `take` (its pass, its row in the pass,
// its bytes, its width in pixels); `take` returns false, with the verdict set, to stop. What
// follows the last row is inflated too, up to the stream's checksum.
class RowWalk {
public:
    using Take = std::function<bool(std::int64_t pass, std::int64_t row,
        std::span<const std::uint8_t> bytes, std::int64_t width, Verdict& verdict)>;

    RowWalk(ByteSource& file, const PngLayout& layout)
        : mFile(file)
        , mLayout(layout)
        , mPixelBits(PngPixelBits(layout.colourType, layout.depth))
        , mPixelBytes(static_cast<std::size_t>(std::max<std::int64_t>(1, mPixelBits / 8)))
    {
        for (const Pass& pass : layout.interlaced ? std::span(kAdam7) : std::span(&kWhole, 1)) {
            const std::int64_t width = Count(layout.width, pass.x, pass.dx);
            const std::int64_t rows = Count(layout.height, pass.y, pass.dy);
            if (width > 0 && rows > 0) {
                mPasses.push_back({ width, rows });
                mRowBytes += rows * static_cast<std::int64_t>(Stride(mPasses.back()));
            }
        }
    }

    Verdict Run(const Take& take)
    {
        mTake = &take;
        std::size_t largest = 0;
        for (const PassSize& pass : mPasses)
            largest = std::max(largest, Stride(pass));
        mRows.assign(std::max(kRowsBuffer, 2 * largest), 0);
        mPrior.assign(largest, 0);
        for (const Span& data : mLayout.pixelData) {
            for (std::int64_t done = 0; done < data.size && !mEnded;) {
                std::span<const std::uint8_t> in = mFile.Read(data.at + done,
                    static_cast<std::size_t>(std::min<std::int64_t>(data.size - done, kPiece)));
                if (in.empty())
                    return Fail(Error::FileTruncated, "it ends in its IDAT chunk");
                done += static_cast<std::int64_t>(in.size());
                while (!in.empty() && !mEnded) {
                    if (!Inflate(in))
                        return mVerdict;
                }
            }
        }
        while (!mEnded) {
            std::span<const std::uint8_t> none;
            if (!Inflate(none))
                return mVerdict;
        }
        if (mPass < mPasses.size()) {
            std::int64_t rows = 0, all = 0;
            for (std::size_t i = 0; i < mPasses.size(); ++i) {
                rows += i < mPass ? mPasses[i].rows : i == mPass ? mRow : 0;
                all += mPasses[i].rows;
            }
            return Fail(Error::Damaged,
                Words("its compressed pixels hold ", rows, " of its ", all, " rows"));
        }
        return {};
    }

private:
    struct PassSize {
        std::int64_t width, rows;
    };

    std::size_t RowBytes(const PassSize& pass) const
    {
        return static_cast<std::size_t>((pass.width * mPixelBits + 7) / 8);
    }
    std::size_t Stride(const PassSize& pass) const { return RowBytes(pass) + 1; }

    // Inflates what `in` holds (nothing: what the inflater holds back) and unfilters every whole
    // row; false, with the verdict set, where the pixels are damaged.
    bool Inflate(std::span<const std::uint8_t>& in)
    {
        const bool given = !in.empty();
        std::span<std::uint8_t> out = std::span(mRows).subspan(mFilled);
        const std::size_t room = out.size();
        const Inflater::Status status = mInflater.Inflate(in, out);
        if (status == Inflater::Status::Broken) {
            mVerdict = Fail(Error::Damaged, "its compressed pixels are broken");
            return false;
        }
        mEnded = status == Inflater::Status::End;
        const bool progress = out.size() < room;
        mFilled += room - out.size();
        std::size_t used = 0;
        while (mPass < mPasses.size()) {
            const PassSize& pass = mPasses[mPass];
            const std::size_t rowBytes = RowBytes(pass);
            if (mFilled - used < rowBytes + 1)
                break;
            std::uint8_t* raw = mRows.data() + used;
            if (!Unfilter(raw[0], raw + 1, mPrior.data(), rowBytes, mPixelBytes)) {
                mVerdict = Fail(Error::Damaged,
                    Words("its row ", mRow, " has filter type ", raw[0], ", which PNG has not"));
                return false;
            }
            if (!(*mTake)(static_cast<std::int64_t>(mPass), mRow, { raw + 1, rowBytes }, pass.width,
                    mVerdict))
                return false;
            std::memcpy(mPrior.data(), raw + 1, rowBytes);
            used += rowBytes + 1;
            if (++mRow == pass.rows) {
                mRow = 0;
                ++mPass;
                std::fill(mPrior.begin(), mPrior.end(), 0);
            }
        }
        // Past the last row, whatever else the stream holds is inflated to reach its checksum, but
        // no more than the rows themselves: a few bytes can inflate to gigabytes.
        if (mPass == mPasses.size()) {
            mBeyond += static_cast<std::int64_t>(mFilled - used);
            used = mFilled;
            if (mBeyond > mRowBytes + kMostBeyond) {
                mVerdict = Fail(Error::Damaged,
                    Words("its compressed pixels go on past its rows by more than ",
                        mRowBytes + kMostBeyond, " bytes"));
                return false;
            }
        }
        std::memmove(mRows.data(), mRows.data() + used, mFilled - used);
        mFilled -= used;
        if (!mEnded && !progress && !given) {
            mVerdict = Fail(Error::Damaged, "its compressed pixels end before their stream does");
            return false;
        }
        return true;
    }

    ByteSource& mFile;
    const PngLayout& mLayout;
    const std::int64_t mPixelBits;
    const std::size_t mPixelBytes; // what the filters take for the pixel to the left
    std::vector<PassSize> mPasses; // the passes that have pixels
    std::int64_t mRowBytes = 0; // the inflated bytes of every row, filter types included
    std::int64_t mBeyond = 0; // inflated bytes after the last row
    const Take* mTake = nullptr;
    Inflater mInflater;
    std::vector<std::uint8_t> mRows; // inflated bytes, from the start of a row on
    std::vector<std::uint8_t> mPrior; // the row above, unfiltered
    std::size_t mFilled = 0;
    std::size_t mPass = 0;
    std::int64_t mRow = 0;
    bool mEnded = false;
    Verdict mVerdict;
};

} // namespace

bool IsFastKind(const PngLayout& layout)
{
    return layout.depth == 8 && (layout.colourType == 2 || layout.colourType == 6)
        && !layout.interlaced;
}

Verdict ReadPng(ByteSource& file, const PngLayout& layout, const Allocate& allocate)
{
    const PixelRows pixels = allocate(layout.width, layout.height);
    if (!pixels || pixels.width != layout.width || pixels.height != layout.height)
        return Fail(Error::Damaged,
            Words("there is no memory for its ", layout.width, " x ", layout.height, " pixels"));
    const std::size_t channels = layout.colourType == 6 ? 4 : 3;
    return RowWalk(file, layout)
        .Run([&](std::int64_t, std::int64_t row, std::span<const std::uint8_t> bytes,
                 std::int64_t width, Verdict&) {
            ConvertRow(bytes.data(), pixels.bits + row * pixels.stride,
                static_cast<std::size_t>(width), channels);
            return true;
        });
}

Verdict CheckPixelStream(ByteSource& file, const PngLayout& layout)
{
    const auto entries = static_cast<unsigned>(layout.paletteEntries);
    const int depth = layout.depth;
    return RowWalk(file, layout)
        .Run([&](std::int64_t, std::int64_t, std::span<const std::uint8_t> bytes,
                 std::int64_t width, Verdict& verdict) {
            if (layout.colourType != 3)
                return true;
            // Every palette index, held to the palette's length.
            const unsigned mask = (1u << depth) - 1;
            for (std::int64_t x = 0; x < width; ++x) {
                const std::int64_t bit = x * depth;
                const unsigned index
                    = (bytes[static_cast<std::size_t>(bit / 8)] >> (8 - depth - bit % 8)) & mask;
                if (index >= entries) {
                    verdict = Fail(Error::Damaged,
                        Words("its pixels use colour ", index, " of a palette of ", entries));
                    return false;
                }
            }
            return true;
        });
}

} // namespace tintscribe::picture_files
