// SPDX-License-Identifier: MIT
#include "web/png_writer.h"

#include "picture_files/deflate.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace tintscribe::web {

namespace {

// Rows are deflated this many bytes at a time, and a chunk of pixels holds at most this many.
constexpr std::size_t kPiece = std::size_t { 1 } << 16;
constexpr std::size_t kMostChunkBytes = std::size_t { 1 } << 20;

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data)
{
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const std::uint32_t crc = picture_files::Crc32(0,
        std::span<const std::uint8_t>(out.data() + start, out.size() - start));
    PutBigEndian(out, crc);
}

} // namespace

std::vector<std::uint8_t> PngFile(const std::uint32_t* words, std::int64_t width, std::int64_t height)
{
    picture_files::Deflater deflater(kPngLevel);
    if (!deflater.Valid())
        return {};
    std::vector<std::uint8_t> file { 137, 80, 78, 71, 13, 10, 26, 10 };
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), { 8, 2, 0, 0, 0 }); // 8-bit RGB, not interlaced
    PutChunk(file, "IHDR", header);
    std::vector<std::uint8_t> density;
    PutBigEndian(density, kPixelsPerMetre);
    PutBigEndian(density, kPixelsPerMetre);
    density.push_back(1); // per metre
    PutChunk(file, "pHYs", density);

    // Each row: filter type 0 (none), then red, green and blue of every pixel.
    std::vector<std::uint8_t> compressed;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3 + 1);
    std::vector<std::uint8_t> out(kPiece);
    const auto deflate = [&](std::span<const std::uint8_t> in, bool last) {
        do {
            std::span<std::uint8_t> room(out);
            deflater.Deflate(in, room, last);
            compressed.insert(compressed.end(), out.data(), room.data());
        } while (!in.empty() || (last && !deflater.Finished()));
    };
    for (std::int64_t y = 0; y < height; ++y) {
        std::uint8_t* at = row.data();
        *at++ = 0;
        for (const std::uint32_t word : std::span(words + y * width, static_cast<std::size_t>(width))) {
            *at++ = static_cast<std::uint8_t>(word >> 16);
            *at++ = static_cast<std::uint8_t>(word >> 8);
            *at++ = static_cast<std::uint8_t>(word);
        }
        deflate(row, y + 1 == height);
    }
    for (std::size_t at = 0; at < compressed.size(); at += kMostChunkBytes)
        PutChunk(file, "IDAT",
            std::span(compressed).subspan(at, std::min(kMostChunkBytes, compressed.size() - at)));
    PutChunk(file, "IEND", {});
    return file;
}

} // namespace tintscribe::web
