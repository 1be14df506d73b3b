// SPDX-License-Identifier: MIT
#include "picture_files/deflate.h"

#include <algorithm>
#include <limits>
#include <vector>

#if TINTSCRIBE_WITH_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#else
#include <zlib.h>
#endif

namespace tintscribe::picture_files {

namespace {

// The most either library takes or gives in one call.
constexpr std::size_t kMostAtOnce = std::numeric_limits<std::uint32_t>::max() / 2;

// Caps a size at kMostAtOnce to fit the libraries' 32-bit counts. Callers narrow their spans by
// what was used, so a larger span is worked through over several calls: of 3,000,000,000 bytes,
// one call sees 2,147,483,647.
std::uint32_t Clamped(std::size_t size)
{
    return static_cast<std::uint32_t>(std::min(size, kMostAtOnce));
}

} // namespace

#if TINTSCRIBE_WITH_ISAL

const bool kFastDeflate = true;

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    // Longer buffers go in pieces of at most kMostAtOnce, each CRC carried into the next, so the
    // result is that of the whole span; an empty span returns `crc` unchanged.
    while (!bytes.empty()) {
        const std::size_t size = std::min(bytes.size(), kMostAtOnce);
        crc = crc32_gzip_refl(crc, bytes.data(), size);
        bytes = bytes.subspan(size);
    }
    return crc;
}

struct Inflater::State {
    inflate_state stream;
};

Inflater::Inflater()
    : mState(std::make_unique<State>())
{
    isal_inflate_init(&mState->stream);
    // Asks for the zlib wrapper, its header and Adler-32, rather than raw deflate.
    mState->stream.crc_flag = ISAL_ZLIB;
}

Inflater::~Inflater() = default;

Inflater::Status Inflater::Inflate(std::span<const std::uint8_t>& in, std::span<std::uint8_t>& out)
{
    inflate_state& stream = mState->stream;
    // Once the final block is decoded, the stream is left alone and every later call reports End
    // without consuming anything.
    if (stream.block_state == ISAL_BLOCK_FINISH)
        return Status::End;
    stream.next_in = const_cast<std::uint8_t*>(in.data());
    stream.avail_in = Clamped(in.size());
    stream.next_out = out.data();
    stream.avail_out = Clamped(out.size());
    // The library advances next_in and next_out. The spans are narrowed by those distances before
    // the result is looked at, so they show what was used even when the stream is broken.
    const int result = isal_inflate(&stream);
    in = in.subspan(static_cast<std::size_t>(stream.next_in - in.data()));
    out = out.subspan(static_cast<std::size_t>(stream.next_out - out.data()));
    if (result != ISAL_DECOMP_OK)
        return Status::Broken;
    return stream.block_state == ISAL_BLOCK_FINISH ? Status::End : Status::More;
}

struct Deflater::State {
    isal_zstream stream;
    // The working memory an ISA-L level needs, sized in the constructor; it must live as long as
    // the stream that points into it.
    std::vector<std::uint8_t> levelBuffer;
    // False for a level outside 0 to 3, and then Deflate does nothing.
    bool valid = false;
};

Deflater::Deflater(int level)
    : mState(std::make_unique<State>())
{
    isal_zstream& stream = mState->stream;
    isal_deflate_init(&stream);
    // The output gets the zlib header and Adler-32 trailer.
    stream.gzip_flag = IGZIP_ZLIB;
    std::size_t buffer = 0;
    switch (level) {
    case 0:
        buffer = ISAL_DEF_LVL0_DEFAULT;
        break;
    case 1:
        buffer = ISAL_DEF_LVL1_DEFAULT;
        break;
    case 2:
        buffer = ISAL_DEF_LVL2_DEFAULT;
        break;
    case 3:
        buffer = ISAL_DEF_LVL3_DEFAULT;
        break;
    default:
        return;
    }
    mState->levelBuffer.resize(buffer);
    stream.level = static_cast<std::uint32_t>(level);
    // A zero-sized buffer is passed as null rather than an empty vector's data().
    stream.level_buf = buffer ? mState->levelBuffer.data() : nullptr;
    stream.level_buf_size = static_cast<std::uint32_t>(buffer);
    mState->valid = true;
}

Deflater::~Deflater() = default;

bool Deflater::Valid() const
{
    return mState->valid;
}

void Deflater::Deflate(std::span<const std::uint8_t>& in, std::span<std::uint8_t>& out, bool last)
{
    isal_zstream& stream = mState->stream;
    if (!mState->valid || Finished())
        return;
    stream.next_in = const_cast<std::uint8_t*>(in.data());
    stream.avail_in = Clamped(in.size());
    stream.next_out = out.data();
    stream.avail_out = Clamped(out.size());
    // The stream is ended only when all of `in` fits in this call. With more than kMostAtOnce
    // bytes left, ending now would drop the tail beyond the clamp, so the stream ends on a later
    // call.
    stream.end_of_stream = last && in.size() <= kMostAtOnce ? 1 : 0;
    stream.flush = NO_FLUSH;
    isal_deflate(&stream);
    in = in.subspan(static_cast<std::size_t>(stream.next_in - in.data()));
    out = out.subspan(static_cast<std::size_t>(stream.next_out - out.data()));
}

bool Deflater::Finished() const
{
    return mState->stream.internal_state.state == ZSTATE_END;
}

#else // zlib

const bool kFastDeflate = false;

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const std::size_t size = std::min(bytes.size(), kMostAtOnce);
        crc = static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(size)));
        bytes = bytes.subspan(size);
    }
    return crc;
}

struct Inflater::State {
    z_stream stream {};
    // False when inflateInit failed: Inflate then reports Broken and the destructor skips
    // inflateEnd.
    bool ready = false;
    // Set on Z_STREAM_END so that later calls report End without calling inflate again.
    bool ended = false;
};

Inflater::Inflater()
    : mState(std::make_unique<State>())
{
    mState->ready = inflateInit(&mState->stream) == Z_OK;
}

Inflater::~Inflater()
{
    if (mState->ready)
        inflateEnd(&mState->stream);
}

Inflater::Status Inflater::Inflate(std::span<const std::uint8_t>& in, std::span<std::uint8_t>& out)
{
    if (!mState->ready)
        return Status::Broken;
    if (mState->ended)
        return Status::End;
    z_stream& stream = mState->stream;
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = Clamped(in.size());
    stream.next_out = out.data();
    stream.avail_out = Clamped(out.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    in = in.subspan(static_cast<std::size_t>(stream.next_in - in.data()));
    out = out.subspan(static_cast<std::size_t>(stream.next_out - out.data()));
    if (result == Z_STREAM_END) {
        mState->ended = true;
        return Status::End;
    }
    // Z_BUF_ERROR: no progress was possible (no input, or no room): not an error in itself.
    return result == Z_OK || result == Z_BUF_ERROR ? Status::More : Status::Broken;
}

struct Deflater::State {
    z_stream stream {};
    bool valid = false;
    bool finished = false;
};

Deflater::Deflater(int level)
    : mState(std::make_unique<State>())
{
    // Only zlib's levels 1 to 9 are taken: level 0 is refused here, though ISA-L takes it. A
    // failed deflateInit leaves the state invalid too, so the destructor skips deflateEnd.
    mState->valid = level >= 1 && level <= 9 && deflateInit(&mState->stream, level) == Z_OK;
}

Deflater::~Deflater()
{
    if (mState->valid)
        deflateEnd(&mState->stream);
}

bool Deflater::Valid() const
{
    return mState->valid;
}

void Deflater::Deflate(std::span<const std::uint8_t>& in, std::span<std::uint8_t>& out, bool last)
{
    if (!mState->valid || mState->finished)
        return;
    z_stream& stream = mState->stream;
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = Clamped(in.size());
    stream.next_out = out.data();
    stream.avail_out = Clamped(out.size());
    // As with ISA-L, Z_FINISH waits until all of `in` is in view of one call.
    const bool finish = last && in.size() <= kMostAtOnce;
    // Z_STREAM_END comes only once the whole trailer fits in `out`; until then the caller calls
    // again with more room.
    if (deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_END)
        mState->finished = true;
    in = in.subspan(static_cast<std::size_t>(stream.next_in - in.data()));
    out = out.subspan(static_cast<std::size_t>(stream.next_out - out.data()));
}

bool Deflater::Finished() const
{
    return mState->finished;
}

#endif

} // namespace tintscribe::picture_files
