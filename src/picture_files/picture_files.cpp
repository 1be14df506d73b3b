// SPDX-License-Identifier: MIT
#include "picture_files/picture_files.h"

#include "picture_files/fields.h"
#include "picture_files/words.h"

namespace tintscribe::picture_files {

Verdict Check(ByteSource& file, PictureLayout& layout)
{
    layout = {};
    const std::vector<std::uint8_t> head = Copy(file.Read(0, kKindBytes));
    layout.kind = KindOf(head);
    switch (layout.kind) {
    case Kind::Empty:
        return Fail(Error::NotBmpOrPng, "it is empty");
    case Kind::Jpeg:
        return Fail(Error::LossyPicture);
    case Kind::Other:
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
    Verdict verdict = Check(file, layout);
    if (verdict.Ok() && layout.kind == Kind::Png)
        verdict = CheckPixelStream(file, layout.png);
    return verdict;
}

} // namespace tintscribe::picture_files
