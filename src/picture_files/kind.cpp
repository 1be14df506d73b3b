// SPDX-License-Identifier: MIT
#include "picture_files/kind.h"

#include <algorithm>
#include <array>

namespace tintscribe::picture_files {

namespace {

// Whether `head` holds `signature` at `at`.
bool Has(std::span<const std::uint8_t> head, std::size_t at, std::string_view signature)
{
    // Returns false, rather than reading out of range, when `head` is too short. The literal's
    // chars are compared as unsigned bytes, so signature bytes above 127 match.
    return head.size() >= at + signature.size()
        && std::equal(signature.begin(), signature.end(), head.begin() + at,
            [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

struct Signature {
    std::string_view bytes;
    std::size_t at = 0;
    std::string_view also = {}; // a second signature the format needs, at `alsoAt`
    std::size_t alsoAt = 0;
    std::string_view name;
};

using namespace std::string_view_literals;

// Checked in order, and the first match wins. WebP needs both RIFF at 0 and WEBP at 8, so other
// RIFF files match nothing.
constexpr std::array kOtherFormats {
    Signature { "GIF8"sv, 0, {}, 0, "a GIF picture"sv },
    Signature { "\0\0\1\0"sv, 0, {}, 0, "an icon"sv },
    Signature { "II*\0"sv, 0, {}, 0, "a TIFF picture"sv },
    Signature { "MM\0*"sv, 0, {}, 0, "a TIFF picture"sv },
    Signature { "RIFF"sv, 0, "WEBP"sv, 8, "a WebP picture"sv },
};

} // namespace

Kind KindOf(std::span<const std::uint8_t> head)
{
    if (head.empty())
        return Kind::Empty;
    // A file starting with BM is a bitmap here, whatever follows; its headers are judged later.
    if (Has(head, 0, "BM"))
        return Kind::Bmp;
    if (Has(head, 0, "\x89PNG\r\n\x1a\n"sv))
        return Kind::Png;
    if (Has(head, 0, "\xff\xd8\xff"sv))
        return Kind::Jpeg;
    return Kind::Other;
}

std::string_view OtherFormat(std::span<const std::uint8_t> head)
{
    for (const Signature& format : kOtherFormats) {
        if (Has(head, format.at, format.bytes)
            && (format.also.empty() || Has(head, format.alsoAt, format.also)))
            return format.name;
    }
    // Empty when no entry matches, including for a `head` shorter than every signature.
    return {};
}

} // namespace tintscribe::picture_files
