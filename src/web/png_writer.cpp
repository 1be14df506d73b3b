// SPDX-License-Identifier: MIT
#include "web/png_writer.h"

#include "picture_files/png.h"

namespace tintscribe::web {

std::vector<std::uint8_t> PngFile(const std::uint32_t* words, std::int64_t width, std::int64_t height)
{
    std::vector<std::uint8_t> file;
    // A stride equal to the width reads the rows as packed one after another. The sink appends
    // each piece of bytes and always reports success, so only the writer itself can fail.
    const bool written = picture_files::WritePng({ words, width, height, width }, kPixelsPerMetre,
        kPixelsPerMetre, [&file](std::span<const std::uint8_t> bytes) {
            file.insert(file.end(), bytes.begin(), bytes.end());
            return true;
        });
    // A failed write may already have appended part of a file, so clearing it makes failure show
    // as an empty vector.
    if (!written)
        file.clear();
    return file;
}

} // namespace tintscribe::web
