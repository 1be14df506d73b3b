// SPDX-License-Identifier: MIT
// Reads many pictures in one process, as tintscribe-cli decode reads each: for the alteration
// sweep (sweep.py). Standard input gives one "ID<TAB>PATH" a line; standard output gets, for
// each, "ID<TAB>read<TAB>HEX<TAB>ASMADE" (the bytes read, in hex; ASMADE 1 when the picture is,
// pixel for pixel, what the encoder makes of those bytes with the settings read, so that no
// reader could have told it from one made so) or "ID<TAB>refused<TAB>SENTENCE".

#include "block_picture/block_walk.h"
#include "block_picture/errors.h"
#include "block_picture/picture_reading.h"
#include "display/canvas.h"
#include "files/input_file.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <cstdio>
#include <iostream>
#include <optional>
#include <span>
#include <string>

using namespace tintscribe;

namespace {

// A picture in memory the encoder paints on, for comparing a picture with the one made of the
// bytes read.
class Made final : public BlockSurface {
public:
    explicit Made(std::int64_t side)
        : mSide(side)
        , mWords(static_cast<std::size_t>(side * side), 0xffffffffu)
    { }
    std::int64_t ScaleWidth() const override { return mSide * kTwipsPerPixel; }
    std::int64_t ScaleHeight() const override { return mSide * kTwipsPerPixel; }
    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override
    {
        const std::int64_t px = x / kTwipsPerPixel, py = y / kTwipsPerPixel;
        if (px < 0 || py < 0 || px >= mSide || py >= mSide)
            return -1;
        const std::uint32_t w = mWords[static_cast<std::size_t>(py * mSide + px)];
        return static_cast<std::int32_t>(((w >> 16) & 255) | (w & 0xff00u) | ((w & 255) << 16));
    }
    void PaintBlock(std::int64_t x, std::int64_t y, std::int64_t side, std::int32_t color) override
    {
        const std::uint32_t word = ToPixelWord(color);
        const std::int64_t right = std::min((x + side - 1) / kTwipsPerPixel, mSide - 1);
        const std::int64_t bottom = std::min((y + side - 1) / kTwipsPerPixel, mSide - 1);
        for (std::int64_t py = y / kTwipsPerPixel; py <= bottom; ++py)
            for (std::int64_t px = x / kTwipsPerPixel; px <= right; ++px)
                mWords[static_cast<std::size_t>(py * mSide + px)] = word;
    }
    std::uint32_t At(std::int64_t x, std::int64_t y) const
    {
        return mWords[static_cast<std::size_t>(y * mSide + x)] & 0xffffffu;
    }

private:
    std::int64_t mSide;
    std::vector<std::uint32_t> mWords;
};

// Whether `image` is exactly the picture the encoder makes of `bytes` at `resolution` and
// `offset` (or that picture cut by less than a block at the right and bottom), but for the
// header's density and the one filler value, which other makers choose otherwise; or that
// picture enlarged by nearest neighbour by a whole factor, as a viewer's zoom shows it. No reader
// can tell either from a picture made so.
bool IsAsMade(const QImage& image, const std::string& bytes, int resolution, int offset)
{
    if (resolution < 1 || bytes.empty())
        return false;
    const std::int64_t side = BlockEncoder::PictureSidePixels(
        static_cast<std::int64_t>(bytes.size()), resolution);
    // The picture made, or that picture cut by less than a block at the right and bottom; or
    // either enlarged by a whole factor.
    std::int64_t factor = 1;
    if (image.width() > side && image.width() % side == 0 && image.height() == image.width())
        factor = image.width() / side;
    const std::int64_t width = image.width() / factor;
    const std::int64_t height = image.height() / factor;
    if (width > side || height > side || width <= side - resolution || height <= side - resolution)
        return false;
    Made made(side);
    const std::span<const std::uint8_t> text(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    BlockEncoder(made, text, resolution, offset).Run();
    const std::uint32_t header = image.pixel(0, 0) & 0xffffffu;
    // A header the encoder makes for this block side, at one of the densities.
    const std::optional<std::int64_t> twips = HeaderTwips(MakeColor(static_cast<int>(header >> 16),
        static_cast<int>((header >> 8) & 255), static_cast<int>(header & 255)));
    if (!twips || (*twips == 510 ? resolution * kDensities.back() < 510
                                 : DensityOf(*twips, resolution) == 0))
        return false;
    for (std::int64_t y = 0; y < image.height(); ++y) {
        for (std::int64_t x = 0; x < image.width(); ++x) {
            const std::uint32_t want = made.At(x / factor, y / factor);
            const std::uint32_t got = image.pixel(static_cast<int>(x), static_cast<int>(y)) & 0xffffffu;
            if (x / factor < resolution && y / factor < resolution) {
                if (got != header)
                    return false;
                continue;
            }
            // The filler takes the blue of the marker's block: any value, the same wherever
            // the fill copies it.
            if (got != want && (got & 0xffff00u) != (want & 0xffff00u))
                return false;
        }
    }
    return true;
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string id = line.substr(0, tab);
        const QString path = QString::fromStdString(line.substr(tab + 1));
        InputFile input;
        QString detail;
        Canvas canvas;
        Error error = input.Open(path, &detail) ? canvas.SetPictureFromInput(input, &detail)
                                                : Error::CannotRead;
        FoundReading found;
        if (error == Error::None) {
            found = FindReading(canvas);
            error = found.error;
            if (error == Error::None && found.reading.count == 0)
                error = Error::NoText;
        }
        if (error != Error::None) {
            std::cout << id << "\trefused\t" << ErrorMessage(error) << '\n';
            continue;
        }
        BlockDecoder decoder(canvas, found.reading);
        decoder.Run();
        const std::string& bytes = decoder.Text();
        // A picture found inside a capture is held against the picture made, where it lies.
        const PictureReading::Place& place = found.reading.place;
        const QImage picture = place.side > 0
            ? canvas.Image().copy(static_cast<int>(place.x), static_cast<int>(place.y),
                  static_cast<int>(place.side), static_cast<int>(place.side))
            : canvas.Image();
        const bool asMade = IsAsMade(
            picture, bytes, found.reading.header.resolution, found.reading.header.offset);
        std::cout << id << "\tread\t" << Hex(bytes) << '\t' << (asMade ? 1 : 0) << '\n';
    }
    return 0;
}
