// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/block_walk.h"
#include "block_picture/errors.h"
#include "files/output_file.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

class CancelSignal;
class InputFile;
class QIODevice;

namespace tintscribe::picture_files {
class ByteSource;
}

// The resolution every picture file we write states, across and down: the picture's own 12 twips
// to the pixel, 120 dots per inch. Fixed, so the same picture gives the same file whichever
// screen or program (window or tool) made it.
inline constexpr int kPixelsPerMetre = 4724;

// The picture canvas: a persistent image addressed in twips at a fixed 12 twips per pixel
// (kTwipsPerPixel), so the same picture comes out on every screen. Colours are exact: every
// channel keeps its 8-bit value when painted, read, saved and loaded again.
class Canvas : public QObject, public tintscribe::BlockSurface {
    Q_OBJECT
public:
    explicit Canvas(QObject* parent = nullptr);

    // The whole image becomes white.
    void Clear();

    // Loads a BMP or PNG picture file (a FIFO or a device is read as a stream, as far as the
    // picture goes); the canvas takes its size. On failure the canvas is unchanged and `detail`
    // (when given) says why. Waiting for a stream gives up once `cancel` (when given) is raised.
    tintscribe::Error SetPictureFromFile(
        const QString& path, QString* detail = nullptr, const CancelSignal* cancel = nullptr);
    // The same for a file or stream already open, standard input among them.
    tintscribe::Error SetPictureFromInput(InputFile& input, QString* detail = nullptr);
    // The same for a picture file's bytes held in memory.
    tintscribe::Error SetPictureFromData(const QByteArray& bytes, QString* detail = nullptr);
    // Takes an image as it is (converted to 8 bits per channel); the canvas takes its size.
    // Given an image no one else holds (moved in), it keeps those very pixels, whatever
    // resolution the image states.
    void SetPicture(QImage image);
    // A white picture in the canvas's own pixels, for SetPicture. A large one takes a while to
    // clear, so it may be made on any thread.
    static QImage WhitePicture(int widthPixels, int heightPixels);

    // Sizes in twips. The canvas has no border, so outer and inner (scale) sizes are the same.
    std::int64_t OuterWidth() const { return ScaleWidth(); }
    std::int64_t OuterHeight() const { return ScaleHeight(); }
    void SetOuterWidth(std::int64_t twips);
    void SetOuterSize(std::int64_t widthTwips, std::int64_t heightTwips);
    std::int64_t ScaleWidth() const override;
    std::int64_t ScaleHeight() const override;

    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override;
    // A one-pixel line, end point drawn.
    void DrawLine(
        std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int32_t color);
    // The same pixels as `side` vertical DrawLine calls, in one rectangle fill.
    void PaintBlock(std::int64_t x, std::int64_t y, std::int64_t side, std::int32_t color) override;
    // The image's own words (RGB32 is 0xffRRGGBB), for the block walk's long runs.
    tintscribe::PixelRows PaintablePixels() override;
    tintscribe::ConstPixelRows ReadablePixels() const override;

    // Writes the image; the format follows `format` ("bmp": a 24-bit Windows bitmap, or "png").
    // Written as OutputFile writes: a file through a temporary file, so a failed save leaves an
    // existing one as it was; a device or FIFO directly, never replaced; "-" to standard output.
    tintscribe::Error SaveImage(const QString& path, QString* detail = nullptr,
        const char* format = "bmp",
        OutputFile::FifoReader fifoReader = OutputFile::FifoReader::Required) const;

    const QImage& Image() const { return mImage; }

signals:
    // The canvas's size changed.
    void Resized();
    // The image was replaced or cleared (painting blocks does not signal: whoever shows the
    // canvas repaints when it is shown).
    void Changed();

private:
    // Checks the picture in `file` and reads it. `stream`: the stream the bytes come from, for a
    // message; null for a file.
    tintscribe::Error SetPictureFromSource(
        tintscribe::picture_files::ByteSource& file, const InputFile* stream, QString* detail);
    void Resize(int widthPixels, int heightPixels);
    QImage mImage;
};

// Colour value (red + 256 green + 65536 blue) <-> QRgb.
inline QRgb ToQRgb(std::int32_t color)
{
    const auto rgb = tintscribe::SplitColor(color);
    return qRgb(rgb.red, rgb.green, rgb.blue);
}

inline std::int32_t FromQRgb(QRgb pixel)
{
    return tintscribe::MakeColor(qRed(pixel), qGreen(pixel), qBlue(pixel));
}
