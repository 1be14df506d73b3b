// SPDX-License-Identifier: MIT
#include "picture_files/picture_files.h"

#include "picture_files/fields.h"
#include "picture_files/words.h"

namespace tintscribe::picture_files {

Verdict Check(ByteSource& file, PictureLayout& layout)
{
    // Reset first, so that on any refusal the caller sees no layout left over from an earlier
    // file.
    layout = {};
    // Copied because the source's view lasts only until its next Read, which the checks below
    // make.
    const std::vector<std::uint8_t> head = Copy(file.Read(0, kKindBytes));
    layout.kind = KindOf(head);
    switch (layout.kind) {
    case Kind::Empty:
        return Fail(Error::NotBmpOrPng, "it is empty");
    case Kind::Jpeg:
        return Fail(Error::LossyPicture);
    case Kind::Other:
        // The prefix is added only when a format was named, so an unrecognised file gets an empty
        // detail rather than a dangling "it is ".
        return Fail(Error::NotBmpOrPng,
            Words(OtherFormat(head).empty() ? "" : "it is ", OtherFormat(head)));
    case Kind::Bmp:
        return CheckBitmap(file, layout.bitmap);
    case Kind::Png:
        return CheckPng(file, &layout.png);
    }
    return {};
}

Verdict CheckFile(std::span<const std::uint8_t> bytes)
{
    MemorySource file(bytes);
    PictureLayout layout;
    if (Verdict verdict = Check(file, layout); !verdict.Ok())
        return verdict;
    // What only reading finds, the pixels read into one row over and over and let go.
    std::vector<std::uint32_t> row;
    // Gives a row of the picture's width whatever its height, so checking a picture keeps memory
    // to one row.
    const Allocate oneRow = [&row](std::int64_t width, std::int64_t height) {
        row.assign(static_cast<std::size_t>(width), 0);
        return PixelRows { row.data(), width, height, 0 };
    };
    if (layout.kind == Kind::Bmp)
        return ReadBitmap(file, layout.bitmap, oneRow);
    if (IsFastKind(layout.png))
        return ReadPng(file, layout.png, oneRow);
    return CheckPixelStream(file, layout.png);
}

} // namespace tintscribe::picture_files
