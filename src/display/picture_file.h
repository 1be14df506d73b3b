// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>

class InputFile;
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
// A reading abandoned through the input's cancel signal fails as unreadable.
tintscribe::Error ReadStream(InputFile& input, StreamBytes& bytes, QString* detail);

// A stretch of a file: `size` bytes from `at`.
struct Span {
    qint64 at = 0;
    qint64 size = 0;
};
using Spans = QList<Span>;

// What a PNG's chunks may hold, chunk by chunk, before the data of each is read: the header first
// (a picture of some pixels, no larger than the limit, in a depth and colour type that PNG has and
// that keeps 8 bits a channel); compressed pixels no more than a picture of that size can need;
// and the other chunks (text, colour profiles, anything unknown, none of which is ever inflated)
// no more than a small fixed budget. An sBIT chunk must not say that fewer than 8 bits of a
// channel are significant.
class PngChunkRule {
public:
    // The next chunk: its type, its length and, for IHDR and sBIT, its data.
    tintscribe::Error Next(QByteArrayView type, qint64 size, QByteArrayView data, QString* detail);
    bool HasHeader() const { return mHeader; }
    qint64 Width() const { return mWidth; }
    qint64 Height() const { return mHeight; }
    qint64 BitsPerPixel() const { return mBitsPerPixel; }

private:
    bool mHeader = false;
    qint64 mWidth = 0, mHeight = 0, mBitsPerPixel = 0;
    int mColourType = 0;
    qint64 mPixelChunks = 0; // IDAT chunks' bytes so far, framing included
    qint64 mOtherChunks = 0; // every other chunk's bytes so far, framing included
};

// Holds a BMP's or PNG's headers and lengths against what they declare: the size limit, the bits
// a channel keeps, a bitmap's palette and pixel rows (a run-length bitmap must set every pixel),
// a PNG's chunks and whether its compressed pixels can hold its size at all. Reads no more than the
// headers and, for a run-length bitmap, its runs; leaves the device where it was. `given` (when
// asked for) receives the stretches of the file that its reader is to be given: all of a bitmap,
// and of a PNG its signature and the chunks that make its pixels.
tintscribe::Error Check(QIODevice& device, Format format, Spans* given, QString* detail);

// A read-only device that gives the stretches of another, one after the other, as one file: the
// picture reader sees a PNG without the chunks it has no use for, and never inflates them.
class SpanDevice : public QIODevice {
public:
    SpanDevice(QIODevice& source, Spans spans);
    bool isSequential() const override { return false; }
    qint64 size() const override { return mSize; }
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QIODevice& mSource;
    Spans mSpans;
    QList<qint64> mStarts; // where each span begins in what this device gives
    qint64 mSize = 0;
    qint64 mAt = 0;
};

} // namespace PictureFile
