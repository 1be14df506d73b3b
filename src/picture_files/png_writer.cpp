// SPDX-License-Identifier: MIT
#include "picture_files/png.h"

#include "picture_files/deflate.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tintscribe::picture_files {

namespace {

// Stores `value` as four bytes, most significant first, the order PNG uses for lengths, sizes and
// CRCs: 0x0000012c becomes 00 00 01 2c.
void PutBig32(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

// A chunk whose data fill `chunk` between its 8 bytes of length and type and its 4 of CRC.
std::span<const std::uint8_t> Framed(std::span<std::uint8_t> chunk, const char (&type)[5])
{
    // The span must already hold 12 framing bytes around the data, so a 25-byte IHDR array gives a
    // data size of 13.
    const std::size_t size = chunk.size() - 12;
    PutBig32(chunk.data(), static_cast<std::uint32_t>(size));
    std::copy(type, type + 4, chunk.begin() + 4);
    // The CRC runs over the type and the data (size + 4 bytes from offset 4) but not over the
    // length.
    PutBig32(chunk.data() + 8 + size, Crc32(0, chunk.subspan(4, size + 4)));
    return chunk;
}

} // namespace

int PngLevel()
{
    return kFastDeflate ? 2 : 1;
}

bool WritePng(const ConstPixelRows& pixels, std::uint32_t dotsPerMetreX,
    std::uint32_t dotsPerMetreY, const Sink& sink, int level)
{
    Deflater deflater(level);
    // These cases return false before the sink gets any byte.
    if (!deflater.Valid() || !pixels || pixels.width <= 0 || pixels.height <= 0)
        return false;
    const auto width = static_cast<std::size_t>(pixels.width);

    // The fixed 8-byte PNG signature, which the IHDR chunk must follow.
    std::vector<std::uint8_t> head { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    // Data bytes 18 to 20 stay zero from the value-initialised array, which sets compression,
    // filter method and no interlacing.
    std::array<std::uint8_t, 12 + 13> header {};
    PutBig32(header.data() + 8, static_cast<std::uint32_t>(pixels.width));
    PutBig32(header.data() + 12, static_cast<std::uint32_t>(pixels.height));
    header[16] = 8; // bits a channel
    header[17] = 2; // RGB; compression, filter method and interlacing 0
    const std::span<const std::uint8_t> ihdr = Framed(header, "IHDR");
    head.insert(head.end(), ihdr.begin(), ihdr.end());
    // pHYs is written only when both densities are nonzero; otherwise the file carries no density.
    if (dotsPerMetreX > 0 && dotsPerMetreY > 0) {
        std::array<std::uint8_t, 12 + 9> density {};
        PutBig32(density.data() + 8, dotsPerMetreX);
        PutBig32(density.data() + 12, dotsPerMetreY);
        density[16] = 1; // per metre
        const std::span<const std::uint8_t> phys = Framed(density, "pHYs");
        head.insert(head.end(), phys.begin(), phys.end());
    }
    // The signature, IHDR and any pHYs reach the sink in one call; a false return ends the write
    // with false.
    if (!sink(head))
        return false;

    // Rows a band at a time, each a filter byte of 0 and its red, green and blue bytes; the stream
    // goes out in IDAT chunks of kPngChunkBytes (the last one shorter).
    const std::size_t rowBytes = 1 + 3 * width;
    // As many whole rows as fit in 256 KiB, never fewer than one: a width of 1000 gives rowBytes
    // 3001 and 87 rows a band.
    const std::size_t bandRows = std::max<std::size_t>(1, (std::size_t { 256 } << 10) / rowBytes);
    std::vector<std::uint8_t> band(bandRows * rowBytes);
    std::vector<std::uint8_t> chunk(12 + kPngChunkBytes);
    // `room` is the unwritten part of the IDAT data area; the size of each chunk is taken from how
    // far Deflate has shrunk it.
    std::span<std::uint8_t> room = std::span(chunk).subspan(8, kPngChunkBytes);
    auto emit = [&]() {
        const std::size_t size = kPngChunkBytes - room.size();
        const bool sent = sink(Framed(std::span(chunk).first(12 + size), "IDAT"));
        // Resetting `room` to the whole area lets the next chunk's data start right after its 8
        // framing bytes.
        room = std::span(chunk).subspan(8, kPngChunkBytes);
        return sent;
    };
    for (std::int64_t y = 0; y < pixels.height;) {
        const auto rows = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(bandRows), pixels.height - y));
        std::uint8_t* out = band.data();
        for (std::size_t i = 0; i < rows; ++i, ++y) {
            // `stride` counts words, not bytes, from one row's start to the next.
            const std::uint32_t* in = pixels.bits + y * pixels.stride;
            *out++ = 0;
            for (std::size_t x = 0; x < width; ++x, out += 3) {
                // Bits 16 to 23, 8 to 15 and 0 to 7 of each word become red, green and blue; the
                // top byte is dropped.
                out[0] = static_cast<std::uint8_t>(in[x] >> 16);
                out[1] = static_cast<std::uint8_t>(in[x] >> 8);
                out[2] = static_cast<std::uint8_t>(in[x]);
            }
        }
        std::span<const std::uint8_t> in = std::span(band).first(rows * rowBytes);
        // Only the final band asks the deflater to finish, and the loop keeps going after its
        // input runs out until the stream is finished.
        const bool last = y == pixels.height;
        while (!in.empty() || (last && !deflater.Finished())) {
            deflater.Deflate(in, room, last);
            // A full chunk goes out before more is deflated into it.
            if (room.empty() && !emit())
                return false;
        }
    }
    // Sends the last, shorter IDAT; when the stream ended exactly on a full chunk, nothing is left
    // to send.
    if (room.size() < kPngChunkBytes && !emit())
        return false;
    // IEND has no data, just a zero length, its type and its CRC.
    std::array<std::uint8_t, 12> end {};
    return sink(Framed(end, "IEND"));
}

} // namespace tintscribe::picture_files
