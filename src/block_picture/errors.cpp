// SPDX-License-Identifier: MIT
#include "block_picture/errors.h"

namespace tintscribe {

// Returns a fixed string literal for each code, so the view stays valid for the whole run and
// callers need not copy it. Each phrase is written to follow a file's name, as the header
// describes.
std::string_view ErrorMessage(Error error)
{
    // Every code the header declares has a case here, though not in declaration order
    // (SeveralPictures sits after PictureCropped). A code added to the enum without a case falls
    // through to the generic phrase at the end.
    switch (error) {
    case Error::None:
        return "is fine";
    case Error::CannotRead:
        return "cannot be read";
    case Error::Damaged:
        return "is damaged: its picture cannot be read";
    case Error::NotBmpOrPng:
        return "is not a BMP or PNG picture";
    case Error::FileTruncated:
        return "is damaged: part of it is missing";
    case Error::LossyPicture:
        return "is a JPEG picture: its colours are not exact, so it cannot hold a text";
    case Error::PictureTooLarge:
        // The side limit is written into the text here and in TextTooLong's phrase, so both
        // phrases must change with the limit.
        return "is larger than 16384 x 16384 pixels";
    case Error::FileTooLarge:
        return "is larger than any picture file can be";
    case Error::BlockSizeZero:
        return "is not a Tintscribe picture: its header gives a block size of 0";
    case Error::NoText:
        return "is not a Tintscribe picture: it holds no text";
    case Error::Altered:
        return "was changed after it was made: its colours are no longer exact, as after resizing "
               "with smoothing or recompressing";
    case Error::CannotWrite:
        return "cannot be written";
    case Error::EmptyText:
        return "holds no text to encode";
    case Error::TextTooLong:
        return "is too long: its picture would be larger than 16384 x 16384 pixels";
    case Error::ByteTwoFiftyFive:
        return "holds a byte 255, which a block picture cannot carry";
    case Error::FewerBits:
        return "stores fewer than 8 bits a colour, so the text did not survive";
    case Error::NoPixels:
        return "holds no pixels";
    case Error::UnknownKind:
        return "is a kind of BMP or PNG picture that cannot be read";
    case Error::NoBlockPicture:
        return "is not a Tintscribe picture: it shows no blocks of colour";
    case Error::PictureCropped:
        return "was cut: part of the picture is missing";
    // This phrase gives no count. PicturesMessage builds the same fact with the number of pictures
    // found.
    case Error::SeveralPictures:
        return "holds more than one Tintscribe picture";
    case Error::ShownAtScale:
        return "was shown at a display scale, which blended its 1-pixel blocks: send the picture "
               "file itself, or make it with resolution 3 or more";
    case Error::CannotPrint:
        return "cannot be printed";
    case Error::TooLargeToPrint:
        return "is too large for the page: printed crisp, each pixel takes at least one printer "
               "dot";
    case Error::OutOfMemory:
        return "needs more memory than there is";
    case Error::NotProtected:
        return "holds a text that is not protected with a passphrase";
    case Error::ProtectedTextTooLong:
        return "holds a text too long to be protected with a passphrase";
    case Error::CannotUnprotect:
        return "holds a protected text that cannot be opened";
    }
    // Reached only for a value outside the named codes, such as one cast from an integer, since
    // every named code returns above.
    return "failed";
}

std::string PicturesMessage(std::size_t pictures)
{
    // Puts the count into the phrase: for 2 it gives "holds 2 Tintscribe pictures".
    return "holds " + std::to_string(pictures) + " Tintscribe pictures";
}

} // namespace tintscribe
