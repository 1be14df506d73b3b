// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Deflate, inflate and the CRC of PNG chunks, through ISA-L's igzip where the build has it
// (kFastDeflate) and through zlib otherwise: the same streams in, valid zlib streams out.
namespace tintscribe::picture_files {

// Whether ISA-L does the work (set when the build is configured).
extern const bool kFastDeflate;

// The CRC-32 of PNG chunks and zlib's crc32(): `crc` is the CRC of the bytes before.
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// Inflates one zlib stream (header, deflate blocks, Adler-32 of what they hold), given in pieces.
class Inflater {
public:
    enum class Status {
        More, // the input is used up or the output is full: go on
        End, // the stream ended, its checksum matched
        Broken, // not a zlib stream, a broken block, or a checksum that does not match
    };
    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Takes bytes from the front of `in` and writes to the front of `out`, narrowing both to what
    // is left of them.
    Status Inflate(std::span<const std::uint8_t>& in, std::span<std::uint8_t>& out);

private:
    struct State;
    std::unique_ptr<State> mState;
};

// Deflates bytes, given in pieces, into one zlib stream.
class Deflater {
public:
    // `level`: ISA-L's level 0 to 3, or zlib's 1 to 9 over zlib.
    explicit Deflater(int level);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // False when the level is not one the library has.
    bool Valid() const;
    // Takes bytes from the front of `in` (all of them unless `out` fills) and writes the stream to
    // the front of `out`, narrowing both. `last`: `in` ends the data, and the stream is finished
    // once Finished() says so (call again while `out` fills).
    void Deflate(std::span<const std::uint8_t>& in, std::span<std::uint8_t>& out, bool last);
    bool Finished() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

} // namespace tintscribe::picture_files
