#include "block_walk.h"

#include <cmath>

namespace tintscribe {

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

BlockEncoder::BlockEncoder(BlockSurface& surface, std::span<const std::uint8_t> text,
    int resolution, int offset)
    : mSurface(surface)
    , mText(text)
    , mSide(static_cast<std::int64_t>(resolution) * kTwipsPerPixel)
    , mOffset(offset)
    , mSlots(3 * ((static_cast<std::int64_t>(text.size()) + 2) / 3))
{
}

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
        PaintDataBlock();
    PaintFill();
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

std::int64_t BlockDecoder::Count() const
{
    if (mSide == 0)
        return 0;
    const std::int64_t width = mSurface.ScaleWidth();
    const std::int64_t height = mSurface.ScaleHeight();
    std::int64_t x = mX, y = mY, count = 0;
    for (;;) {
        const Rgb rgb = SplitColor(mSurface.ReadPoint(x, y));
        if (rgb.red == kEndMarker)
            return count;
        if (rgb.green == kEndMarker)
            return count + 1;
        if (rgb.blue == kEndMarker)
            return count + 2;
        count += 3;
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

void BlockDecoder::Run()
{
    Reserve(Count());
    while (DecodeBlock()) { }
}

} // namespace tintscribe
