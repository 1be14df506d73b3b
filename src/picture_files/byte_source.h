// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tintscribe::picture_files {

// The bytes of a picture file, wherever they are: in memory, in a file, or arriving on a stream.
// The checks and readers ask for what they need as they go, so a stream is read exactly as far as
// they look, and a file's length shows only where they compare it with what its headers declare:
// a file and the same bytes through a pipe give the same answers.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The `size` bytes from `at`, or fewer where the file ends (none from past its end). The view
    // stays valid until the next call.
    virtual std::span<const std::uint8_t> Read(std::int64_t at, std::size_t size) = 0;

    // The file's length, or `most` when it holds at least that many bytes. A stream is read up to
    // `most` bytes to tell.
    virtual std::int64_t LengthUpTo(std::int64_t most) = 0;
};

// A file held whole in memory.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes)
        : mBytes(bytes)
    { }
    std::span<const std::uint8_t> Read(std::int64_t at, std::size_t size) override;
    std::int64_t LengthUpTo(std::int64_t most) override;

private:
    std::span<const std::uint8_t> mBytes;
};

} // namespace tintscribe::picture_files
