// Times the window's encoding and decoding runs per block beside the two costs they are made of:
// one empty pass of the event loop (which the runs must give once per block) and the core block
// walk alone. Also times the label update for one keystroke in a large text, and a picture at the
// largest block side. Run it with QT_QPA_PLATFORM=offscreen; it prints figures, it asserts
// nothing but that the round trips come back.
//
//   gui_bench [MiB of text, default 1] [MB of text for the typing check, default 10]

#include "block_walk.h"
#include "canvas.h"
#include "frmmain.h"
#include "frmpreview.h"
#include "inputbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <span>

using namespace tintscribe;

namespace {

QString SampleText(qsizetype bytes)
{
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789.\n");
    QString text;
    text.reserve(bytes);
    while (text.size() + line.size() <= bytes)
        text += line;
    text += QString(bytes - text.size(), QLatin1Char('x'));
    return text;
}

double Seconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e9; }

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const double mib = argc > 1 ? QString(argv[1]).toDouble() : 1.0;
    const double typingMb = argc > 2 ? QString(argv[2]).toDouble() : 10.0;
    const auto length = static_cast<qsizetype>(mib * 1024 * 1024);
    const QString text = SampleText(length);
    const QByteArray bytes = text.toUtf8();
    const std::int64_t blocks = (length + 2) / 3;
    QTemporaryDir dir;

    // One empty pass of the event loop, with the window up as in a run.
    frmMain window;
    window.Form_Load();
    window.show();
    {
        const int passes = 200000;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < passes; ++i)
            QCoreApplication::processEvents();
        std::printf("empty event pass:      %8.3f us\n", Seconds(timer) / passes * 1e6);
    }
    const double eventPass = [] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 100000; ++i)
            QCoreApplication::processEvents();
        return Seconds(timer) / 100000;
    }();

    // The core walk alone, on a canvas.
    double coreEncode = 0, coreDecode = 0;
    {
        Canvas canvas;
        const auto side = BlockEncoder::PictureSidePixels(bytes.size(), 1);
        canvas.SetOuterSize(side * kTwipsPerPixel, side * kTwipsPerPixel);
        const std::span<const std::uint8_t> span(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
        QElapsedTimer timer;
        timer.start();
        // Block by block, as the window drives it.
        BlockEncoder encoder(canvas, span, 1, 0);
        encoder.PaintHeader();
        while (encoder.HasDataBlock())
            encoder.PaintDataBlock();
        encoder.PaintFill();
        coreEncode = Seconds(timer);
        timer.restart();
        BlockDecoder decoder(canvas, 1, 0);
        decoder.Reserve(decoder.Count());
        while (decoder.DecodeBlock()) { }
        coreDecode = Seconds(timer);
        if (decoder.Text().size() != static_cast<std::size_t>(bytes.size()))
            std::printf("core round trip FAILED\n");
    }
    std::printf("core walk, encode:     %8.3f s  %12.0f blocks/s\n", coreEncode, blocks / coreEncode);
    std::printf("core walk, decode:     %8.3f s  %12.0f blocks/s\n", coreDecode, blocks / coreDecode);

    // Generate! on the real window.
    window.txtInput->setPlainText(text);
    QElapsedTimer timer;
    timer.start();
    window.cmdGenerate->click();
    const double encode = Seconds(timer);
    const QString path = dir.filePath(QStringLiteral("bench.bmp"));
    window.Preview()->canvas().SaveImage(path);
    window.txtInput->clear();

    timer.restart();
    window.DecodePicture(path);
    const double decode = Seconds(timer);
    const bool same = window.InputText() == text;

    const double budgetEncode = 1.5 * (eventPass + coreEncode / blocks);
    const double budgetDecode = 1.5 * (eventPass + coreDecode / blocks);
    std::printf("Generate! (%.1f MiB):  %8.3f s  %12.0f blocks/s  %6.3f us/block  target %6.3f us\n",
        mib, encode, blocks / encode, encode / blocks * 1e6, budgetEncode * 1e6);
    std::printf("decode (%.1f MiB):     %8.3f s  %12.0f blocks/s  %6.3f us/block  target %6.3f us\n",
        mib, decode, blocks / decode, decode / blocks * 1e6, budgetDecode * 1e6);
    std::printf("round trip:            %s\n", same ? "same text" : "DIFFERENT TEXT");

    // One keystroke in a large text: the labels and the checks.
    {
        window.txtInput->setPlainText(SampleText(static_cast<qsizetype>(typingMb * 1e6)));
        window.txtInput->moveCursor(QTextCursor::End);
        const int keys = 20;
        QElapsedTimer typing;
        typing.start();
        for (int i = 0; i < keys; ++i)
            QTest::keyClick(window.txtInput, Qt::Key_A);
        std::printf("keystroke in %.0f MB:   %8.3f ms (labels, checks and the edit)\n", typingMb,
            Seconds(typing) / keys * 1e3);
    }

    // The largest block side: 3,000 characters at resolution 510, a 16320-pixel picture.
    {
        window.txtInput->setPlainText(QString(3000, QLatin1Char('w')));
        window.txtResolution->setText(QStringLiteral("510"));
        QElapsedTimer big;
        big.start();
        window.cmdGenerate->click();
        const double paint = Seconds(big);
        const QString bigPath = dir.filePath(QStringLiteral("big.bmp"));
        big.restart();
        window.Preview()->canvas().SaveImage(bigPath);
        const double save = Seconds(big);
        window.txtInput->clear();
        big.restart();
        window.DecodePicture(bigPath);
        const double load = Seconds(big);
        std::printf("resolution 510:        Generate! %.3f s, save %.3f s, decode %.3f s, %s\n", paint,
            save, load,
            window.InputText() == QString(3000, QLatin1Char('w')) && window.txtResolution->text() == "510"
                ? "same text"
                : "DIFFERENT TEXT");
    }
    return same ? 0 : 1;
}
