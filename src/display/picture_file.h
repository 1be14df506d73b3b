// SPDX-License-Identifier: MIT
#pragma once

#include "errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class InputFile;
class QIODevice;
class StreamBytes;

// The picture files the program reads: BMP and PNG, recognised by their first bytes, never by
// their names or by whichever image plugins a machine has. Before a pixel is allocated, a file's
// headers and lengths are held against what they declare, so that a file never costs more than
// the picture it can actually hold; the decoding itself is Qt's.
namespace PictureFile {

enum class Format {
    Empty, // no bytes at all
    Bmp, // "BM"
    Png, // the PNG signature
    Jpeg, // FF D8 FF: lossy, so it cannot carry bytes
    Other,
};

// The format of a file that starts with `head` (its first 8 bytes, or all it has).
Format Sniff(QByteArrayView head);

// The largest picture file read from a stream: a 16384 x 16384 PNG of 16-bit RGBA pixels stored
// without compression, the largest form any of our pictures can take.
inline constexpr qint64 kMaxStreamBytes
    = qint64 { 16384 } * (1 + 16384 * 8) * 65540 / 65535 + (qint64 { 1 } << 20);

// Reads a picture from a stream (standard input, a FIFO, a device) into `bytes` (of capacity
// kMaxStreamBytes + 1), as far as its own headers say it goes: a bitmap to the end of its
// pixels, a PNG to its end chunk, and never past kMaxStreamBytes. A stream that is neither BMP
// nor PNG stops after its first bytes, which are all the canvas needs to refuse it.
tintscribe::Error ReadStream(InputFile& input, StreamBytes& bytes, QString* detail);

// Holds a BMP's or PNG's headers and lengths against what they declare: the size limit, a bitmap's
// palette and pixel rows (a run-length bitmap must set every pixel), a PNG's chunks and whether its
// compressed pixels can hold its size at all. Reads no more than the headers and, for a
// run-length bitmap, its runs; leaves the device where it was.
tintscribe::Error Check(QIODevice& device, Format format, QString* detail);

} // namespace PictureFile
