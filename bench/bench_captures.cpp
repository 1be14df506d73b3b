// SPDX-License-Identifier: MIT
// Finding a block picture in a screen capture, on a 3840 x 2160 capture of a busy page (lines of
// anti-aliased text, gradients, photos, rounded buttons, a checkerboard): how long FindReading
// and the decoding take with a picture in it, and how long refusing one without takes. Targets:
// at most 1 s each. Also the made-up patterns the search must stay bounded on (noise, stripes,
// 1-pixel checkerboards, nested frames, a gallery of framed noise squares), at any side up to
// 16384: the pattern is saved as PNG, and the time to load it (reading its pixels) is printed
// beside the time to refuse it, which must stay within twice that. Run each under
// /usr/bin/time -v for the peak memory (the picture's own pixels + 2 x that at most).
//
//   QT_QPA_PLATFORM=offscreen bench_captures [runs [FOLDER]]
//   bench_captures pattern noise|stripes|checker|frames|gallery SIDE
// With a FOLDER, the captures are also saved there as PNG (capture_1.png ...), for timing
// tintscribe-cli on them.

#include "block_picture/block_walk.h"
#include "display/canvas.h"
#include "block_picture/capture_search.h"
#include "median_time.h"
#include "block_picture/picture_reading.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace tintscribe;

namespace {

std::string Text(std::size_t bytes)
{
    std::string text(bytes, ' ');
    std::uint32_t state = 12345;
    for (char& c : text) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>('a' + (state >> 24) % 26);
    }
    return text;
}

// A block picture made by the encoder.
QImage BlockPicture(const std::string& text, int resolution, int offset)
{
    const std::int64_t side
        = BlockEncoder::PictureSidePixels(static_cast<std::int64_t>(text.size()), resolution);
    Canvas canvas;
    canvas.Clear();
    canvas.SetOuterSize(side * kTwipsPerPixel, side * kTwipsPerPixel);
    BlockEncoder(canvas,
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), resolution,
        offset)
        .Run();
    return canvas.Image().convertToFormat(QImage::Format_RGB32);
}

QImage Photo(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    QImage photo(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int light = static_cast<int>(60 * std::sin(x / 17.0) * std::cos(y / 11.0));
            const int noise = static_cast<int>(random() % 9);
            photo.setPixel(
                x, y, qRgb(120 + light + noise, 110 + light / 2 + noise, 90 - light / 3 + noise));
        }
    return photo;
}

// A busy page of 3840 x 2160 pixels; `picture`, when given, shown in a bubble on it.
QImage Page(const QImage& picture)
{
    QImage page(3840, 2160, QImage::Format_RGB32);
    page.fill(qRgb(250, 250, 252));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bar(0, 0, 3840, 0);
    bar.setColorAt(0, QColor(40, 90, 200));
    bar.setColorAt(1, QColor(240, 120, 60));
    painter.fillRect(QRect(0, 0, 3840, 90), bar);
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    // Columns of text, buttons and photos.
    for (int column = 0; column < 3; ++column) {
        const int left = 40 + column * 1260;
        for (int line = 0; line < 80; ++line) {
            painter.setPen(QColor(30, 30, 40));
            painter.drawText(QPoint(left, 140 + line * 24),
                QStringLiteral("Line %1 of a long page: words, numbers 0123456789 and signs.")
                    .arg(line));
        }
        painter.setPen(QPen(QColor(150, 160, 190), 1));
        painter.setBrush(QColor(225, 232, 250));
        for (int b = 0; b < 20; ++b)
            painter.drawRoundedRect(QRectF(left + 700.5, 140.5 + b * 90, 200, 50), 12, 12);
        painter.drawImage(QPoint(left + 940, 140), Photo(280, 280, 1 + column));
    }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            page.setPixel(3600 + x, 1900 + y, (x + y) % 2 ? qRgb(20, 20, 20) : qRgb(230, 230, 230));
    // The bubble.
    const QImage shown = picture.isNull() ? Photo(600, 600, 9) : picture;
    const QRect bubble(1500, 900, shown.width() + 16, shown.height() + 40);
    painter.setPen(QPen(QColor(200, 215, 240), 1));
    painter.setBrush(QColor(225, 238, 255));
    painter.drawRoundedRect(QRectF(bubble).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.drawImage(QPoint(bubble.x() + 8, bubble.y() + 8), shown);
    painter.setPen(QColor(60, 60, 70));
    painter.drawText(QPoint(bubble.x() + 8, bubble.bottom() - 10), QStringLiteral("picture.png"));
    painter.end();
    return page;
}

int Patterns(const char* name, std::int64_t side)
{
    QImage image(static_cast<int>(side), static_cast<int>(side), QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "no memory for %lld x %lld pixels\n", static_cast<long long>(side),
            static_cast<long long>(side));
        return 1;
    }
    std::uint32_t state = 99;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            std::uint32_t c = 0xffffffff;
            if (std::strcmp(name, "noise") == 0) {
                c = (next() >> 31) ? 0xffffffff : 0xff000000;
            } else if (std::strcmp(name, "stripes") == 0) {
                c = (y == 0 || x % 2) ? 0xffffffff : 0xff000000;
            } else if (std::strcmp(name, "frames") == 0) {
                // Squares inside squares, each a frame of one colour around the next.
                const int ring = std::min({ x, y, image.width() - 1 - x, image.height() - 1 - y });
                c = ring % 2 ? 0xff0c0500 : 0xfff0f0f0;
            } else if (std::strcmp(name, "gallery") == 0) {
                // Framed squares of noise, 60 pixels apart.
                const int u = x % 60, v = y % 60;
                c = u < 8 || v < 8 ? 0xfff4f4f4 : 0xff000000u | (next() >> 8);
            } else {
                c = (x + y) % 2 ? 0xffffffff : 0xff000000;
            }
            line[x] = c;
        }
    }
    // Saved and loaded again, as the tool gets it: the load is the reading of its pixels.
    const QString path = QStringLiteral("%1/pattern_%2.png")
                             .arg(QDir::tempPath(), QString::fromLatin1(name));
    if (!image.save(path, "PNG", 10)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    image = QImage();
    Canvas canvas;
    const double load = MedianMilliseconds(1, [&] { (void)canvas.SetPictureFromFile(path); });
    QFile::remove(path);
    FoundReading found;
    const double ms = MedianMilliseconds(1, [&] { found = FindReading(canvas); });
    std::printf("%s %lld x %lld: loaded in %.0f ms, refused in %.0f ms (%.2f x): %s\n", name,
        static_cast<long long>(side), static_cast<long long>(side), load, ms, ms / load,
        ErrorMessage(found.error).data());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "pattern") == 0)
        return Patterns(argv[2], std::atoll(argv[3]));
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString folder = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    int saved = 0;

    struct Case {
        const char* name;
        std::size_t bytes;
        int resolution;
        double scale;
        bool smooth;
    };
    int failures = 0;
    for (const Case& c : { Case { "resolution 4, shown at 1.5, smoothed", 20000, 4, 1.5, true },
             Case { "resolution 1, shown at 2, nearest", 150000, 1, 2, false },
             Case { "no block picture", 0, 0, 0, false } }) {
        const std::string text = Text(c.bytes);
        QImage shown;
        if (c.bytes > 0) {
            const QImage made = BlockPicture(text, c.resolution, 5);
            const int side = static_cast<int>(std::lround(made.width() * c.scale));
            shown = made.scaled(side, side, Qt::IgnoreAspectRatio,
                c.smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        }
        const QImage page = Page(shown);
        if (!folder.isEmpty())
            page.save(QStringLiteral("%1/capture_%2.png").arg(folder).arg(++saved));
        Canvas canvas;
        canvas.SetPicture(page);
        std::string decoded;
        FoundReading found;
        const double ms = MedianMilliseconds(runs, [&] {
            found = FindReading(canvas);
            decoded.clear();
            if (found.error == Error::None && found.reading.count > 0) {
                BlockDecoder decoder(canvas, found.reading);
                decoder.Run();
                decoded = decoder.TakeText();
            }
        });
        const bool right = c.bytes > 0 ? decoded == text : found.error != Error::None;
        failures += right ? 0 : 1;
        std::printf("%-40s %7.0f ms  %s", c.name, ms,
            c.bytes > 0 ? (right ? "read exactly" : "NOT READ") : ErrorMessage(found.error).data());
        if (found.reading.place.side > 0)
            std::printf(" at %lld, %lld, side %lld", static_cast<long long>(found.reading.place.x),
                static_cast<long long>(found.reading.place.y),
                static_cast<long long>(found.reading.place.side));
        std::printf("\n");
    }
    return failures == 0 ? 0 : 1;
}
