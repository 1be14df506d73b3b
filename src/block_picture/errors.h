// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tintscribe {

// Every way loading, decoding, encoding or saving a picture can fail, one code per check.
enum class Error {
    None,
    CannotRead, // the file cannot be opened or read
    Damaged, // a BMP or PNG file whose data are broken: a damaged file
    NotBmpOrPng, // its first bytes are neither a BMP's nor a PNG's
    FileTruncated, // a truncated file: it ends before the headers or pixels it declares
    LossyPicture, // a JPEG: its colours are not exact, so it cannot carry bytes
    PictureTooLarge, // over kMaxPictureSide pixels a side
    FileTooLarge, // a stream that goes on past the largest picture file
    BlockSizeZero, // the header's block side rounds to 0
    NoText, // the first data block is the end marker or lies outside the picture
    Altered, // no reading of the picture is exact, though it shows a grid of blocks: resized
             // with smoothing, or recompressed
    CannotWrite, // the picture or text file cannot be written
    EmptyText, // there is nothing to encode
    TextTooLong, // the picture would exceed kMaxPictureSide pixels a side
    ByteTwoFiftyFive, // the input holds a byte 255, which the format cannot carry
    FewerBits, // its channels hold fewer than 8 bits (a 16-bit bitmap, grey PNG of 1 to 4 bits)
    NoPixels, // its header declares a width or height of 0
    UnknownKind, // a bit depth, compression or colour type that no BMP or PNG reader takes
    NoBlockPicture, // no reading is exact, and nothing in it is a grid of blocks: a photo
    PictureCropped, // a cropped picture: its blocks do not tile it, and its reading runs to its
                    // end without an end marker
    ShownAtScale, // a picture of 1-pixel blocks enlarged with smoothing: every pixel a blend
    CannotPrint, // the printer (or the PDF file printed to) did not take the page
    TooLargeToPrint, // the page is too small for one printer dot a pixel
    OutOfMemory, // the memory the work needs cannot be had
    NotProtected, // a passphrase was given for a text that is not protected with one
    ProtectedTextTooLong, // a text longer than any armour that is read
    CannotUnprotect, // the passphrase protection refuses the text: the detail says why
    SeveralPictures, // a capture that holds more than one picture that reads
};

// What went wrong, as a phrase that follows the file's name: "<file> is not a picture".
std::string_view ErrorMessage(Error error);

// SeveralPictures with the number found: "holds 2 Tintscribe pictures".
std::string PicturesMessage(std::size_t pictures);

} // namespace tintscribe
