// SPDX-License-Identifier: MIT
// The C functions the web page calls: the core's reading and making of block pictures over memory
// that the page fills and reads. One picture is read, and one made, at a time; what a call
// returns stays valid until the next call of the same kind. Running out of memory aborts the
// module (exceptions cost the walks too much in WebAssembly); the page then starts a new one.

#include "block_picture/block_picture.h"
#include "block_picture/block_walk.h"
#include "block_picture/errors.h"
#include "block_picture/info_lines.h"
#include "block_picture/number_conversion.h"
#include "block_picture/picture_reading.h"
#include "block_picture/text_bytes.h"
#include "picture_files/kind.h"
#include "picture_files/picture_files.h"
#include "web/png_writer.h"
#include "web/word_picture.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace tintscribe;
using tintscribe::web::WordPicture;

namespace {

// What the last picture read gave.
struct Read {
    std::string text; // the bytes
    bool showsWell = true; // small enough for the text box; otherwise only offered for saving
    bool isProtected = false;
    std::vector<char16_t> shown; // the bytes as text
    std::size_t shownLength = 0;
    std::string resolution;
    int offset = 0;
    std::string info;
    LineBreak lineBreak = LineBreak::Lf;
};

// The last picture made: its pixels as WordPicture holds them, and its PNG file.
struct Made {
    std::vector<std::uint32_t> words;
    std::vector<std::uint8_t> png;
    std::int64_t side = 0;
    std::int64_t byte255At = -1;
};

Read gRead;
Made gMade;
std::string gPhrase;
std::string gDetail;

// Why Generate! is not offered.
enum class Settings {
    Ok,
    Resolution, // not a whole number 1 ... 510
    Offset, // not a whole number 0 ... 254
    NoText,
    TooLarge, // the picture would be larger than 16384 pixels a side
};

// The armour of a text protected with a passphrase (age) begins so, after any blank space.
bool LooksProtected(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos
        && text.substr(start).starts_with("-----BEGIN AGE ENCRYPTED FILE-----");
}

// The read text as the page shows it.
void ShowText()
{
    gRead.showsWell = ShowsWell(gRead.text);
    if (gRead.showsWell) {
        gRead.shown.resize(gRead.text.size());
        gRead.shownLength = TextFromBytes(gRead.text, gRead.shown.data());
    }
    gRead.lineBreak = LineBreakStyle(gRead.text);
    gRead.isProtected = LooksProtected(gRead.text);
}

} // namespace

extern "C" {

// Memory for the page's bytes and pixels: null when there is not enough.
EMSCRIPTEN_KEEPALIVE void* tintscribe_allocate(std::size_t bytes)
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

EMSCRIPTEN_KEEPALIVE void tintscribe_release(void* memory)
{
    std::free(memory);
}

// The sentence that follows a file's name when reading or making failed with `error`.
EMSCRIPTEN_KEEPALIVE const char* tintscribe_error_phrase(int error)
{
    gPhrase = ErrorMessage(static_cast<Error>(error));
    return gPhrase.c_str();
}

// Checks a picture file's `size` bytes at `bytes` as the window and the tool check them before a
// pixel is read (kind by content, headers, chunks, depths, palettes, lengths, compressed pixels)
// and returns an Error; tintscribe_check_detail says more, as the tool says it after a colon.
EMSCRIPTEN_KEEPALIVE int tintscribe_check_file(const std::uint8_t* bytes, std::size_t size)
{
    const picture_files::Verdict verdict = picture_files::CheckFile({ bytes, size });
    gDetail = verdict.detail;
    return static_cast<int>(verdict.error);
}

EMSCRIPTEN_KEEPALIVE const char* tintscribe_check_detail() { return gDetail.c_str(); }

// The kind of a file that starts with `bytes` (its first bytes, or all it has): 1 BMP, 2 PNG,
// 0 neither.
EMSCRIPTEN_KEEPALIVE int tintscribe_kind(const std::uint8_t* bytes, std::size_t size)
{
    switch (picture_files::KindOf({ bytes, size })) {
    case picture_files::Kind::Bmp:
        return 1;
    case picture_files::Kind::Png:
        return 2;
    default:
        return 0;
    }
}

// Reads the picture of `width` x `height` pixels in `words` (from tintscribe_allocate, as
// WordPicture takes them; alpha is set opaque here) and returns an Error. On success the text,
// settings and info lines are there to ask for.
EMSCRIPTEN_KEEPALIVE int tintscribe_read(std::uint32_t* words, int width, int height)
{
    gRead = Read {};
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < pixels; ++i)
        words[i] |= 0xff000000u;
    const WordPicture picture(words, width, height);
    FoundReading found = FindReading(picture);
    if (found.error != Error::None)
        return static_cast<int>(found.error);
    const PictureReading& reading = found.reading;
    if (reading.count == 0)
        return static_cast<int>(Error::NoText);
    BlockDecoder decoder(picture, reading);
    decoder.Reserve(reading.count);
    decoder.Run();
    gRead.text = decoder.TakeText();
    ShowText();
    gRead.resolution = reading.header.resolutionText;
    gRead.offset = reading.header.offset;
    gRead.info = InfoLines(reading, width, height);
    return static_cast<int>(Error::None);
}

// Takes the `size` bytes at `text` (a text file's) as the text read.
EMSCRIPTEN_KEEPALIVE void tintscribe_take_text(const char* text, std::size_t size)
{
    gRead = Read {};
    gRead.text.assign(text, size);
    ShowText();
}

EMSCRIPTEN_KEEPALIVE const char* tintscribe_text() { return gRead.text.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t tintscribe_text_size() { return gRead.text.size(); }
// The text as UTF-16 units: UTF-8, and any other byte as Windows-1252.
EMSCRIPTEN_KEEPALIVE const char16_t* tintscribe_shown_text() { return gRead.shown.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t tintscribe_shown_length() { return gRead.shownLength; }
// 1 when the text box shows the text well; otherwise the text is only offered for saving, and
// tintscribe_why_not_shown says why.
EMSCRIPTEN_KEEPALIVE int tintscribe_shows_well() { return gRead.showsWell ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* tintscribe_why_not_shown()
{
    gPhrase = WhyNotShown(gRead.text);
    return gPhrase.c_str();
}
// 0 LF, 1 CR LF, 2 CR: the line break the text mostly uses.
EMSCRIPTEN_KEEPALIVE int tintscribe_line_break() { return static_cast<int>(gRead.lineBreak); }
// 1 when the text is protected with a passphrase (an age armour), 0 otherwise.
EMSCRIPTEN_KEEPALIVE int tintscribe_protected() { return gRead.isProtected ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* tintscribe_resolution() { return gRead.resolution.c_str(); }
EMSCRIPTEN_KEEPALIVE int tintscribe_offset() { return gRead.offset; }
EMSCRIPTEN_KEEPALIVE const char* tintscribe_info() { return gRead.info.c_str(); }

// The side in pixels of the picture of `length` bytes with the resolution box's text, as the size
// label shows it (0 when the text is no number).
EMSCRIPTEN_KEEPALIVE double tintscribe_picture_side(double length, const char* resolution)
{
    return GetPictureSide(static_cast<std::int64_t>(length), resolution);
}

// Whether Generate! is offered for a text of `length` bytes and the boxes' texts, as the window
// decides it: a Settings value.
EMSCRIPTEN_KEEPALIVE int tintscribe_check_settings(
    double length, const char* resolution, const char* offset)
{
    if (!ToSetting(resolution, kMinResolution, kMaxResolution))
        return static_cast<int>(Settings::Resolution);
    if (!ToSetting(offset, kMinOffset, kMaxOffset))
        return static_cast<int>(Settings::Offset);
    if (length <= 0)
        return static_cast<int>(Settings::NoText);
    if (GetPictureSide(static_cast<std::int64_t>(length), resolution)
        > static_cast<double>(kMaxPictureSide))
        return static_cast<int>(Settings::TooLarge);
    return static_cast<int>(Settings::Ok);
}

// A setting's box text as a whole number (it passed tintscribe_check_settings).
EMSCRIPTEN_KEEPALIVE int tintscribe_whole_number(const char* text)
{
    return ToWholeNumber(text).value_or(0);
}

// A number as the boxes and labels show it.
EMSCRIPTEN_KEEPALIVE const char* tintscribe_format_number(double value)
{
    gPhrase = FormatNumber(value);
    return gPhrase.c_str();
}

// Paints the picture of the `size` bytes at `text` with these settings (already checked with
// tintscribe_check_settings) and returns an Error: EmptyText, TextTooLong, ByteTwoFiftyFive (the
// first one's offset in tintscribe_byte_255_at).
EMSCRIPTEN_KEEPALIVE int tintscribe_make(
    const std::uint8_t* text, std::size_t size, int resolution, int offset)
{
    gMade = Made {};
    if (size == 0)
        return static_cast<int>(Error::EmptyText);
    if (const void* found = std::memchr(text, 0xff, size)) {
        gMade.byte255At = static_cast<const std::uint8_t*>(found) - text;
        return static_cast<int>(Error::ByteTwoFiftyFive);
    }
    const auto length = static_cast<std::int64_t>(size);
    const std::int64_t side = BlockEncoder::PictureSidePixels(length, resolution);
    if (side > kMaxPictureSide)
        return static_cast<int>(Error::TextTooLong);
    gMade.words.assign(static_cast<std::size_t>(side * side), 0xffffffffu);
    WordPicture picture(gMade.words.data(), side, side);
    BlockEncoder(picture, { text, size }, resolution, offset).Run();
    gMade.png = web::PngFile(gMade.words.data(), side, side);
    gMade.words = {};
    gMade.side = side;
    return static_cast<int>(Error::None);
}

EMSCRIPTEN_KEEPALIVE double tintscribe_byte_255_at() { return static_cast<double>(gMade.byte255At); }
EMSCRIPTEN_KEEPALIVE int tintscribe_made_side() { return static_cast<int>(gMade.side); }
// The picture made as a PNG file.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* tintscribe_made_png() { return gMade.png.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t tintscribe_made_png_size() { return gMade.png.size(); }

// Makes a picture of `bytes` bytes, checks its PNG file and reads it, `rounds` times. The browser compiles WebAssembly
// quickly at first and well only the functions it has seen busy, and a call that runs long goes
// on in the quick code: the page warms the reading up so that a large picture is read at full
// speed the first time.
EMSCRIPTEN_KEEPALIVE void tintscribe_warm_up(int bytes, int rounds)
{
    std::vector<std::uint8_t> text(static_cast<std::size_t>(bytes));
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<std::uint8_t>(32 + (i * 7 + i / 97) % 95);
    for (int round = 0; round < rounds; ++round) {
        const int resolution = 1 + round % 2;
        const std::int64_t side = BlockEncoder::PictureSidePixels(bytes, resolution);
        std::vector<std::uint32_t> words(static_cast<std::size_t>(side * side), 0xffffffffu);
        WordPicture picture(words.data(), side, side);
        BlockEncoder(picture, text, resolution, round).Run();
        const std::vector<std::uint8_t> png = web::PngFile(words.data(), side, side);
        tintscribe_check_file(png.data(), png.size());
        tintscribe_read(words.data(), static_cast<int>(side), static_cast<int>(side));
    }
    gMade = Made {};
    gRead = Read {};
}

} // extern "C"
