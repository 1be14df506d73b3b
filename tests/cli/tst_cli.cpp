// SPDX-License-Identifier: MIT
#include "main_window/file_size_limit.h"
#include "block_picture/block_walk.h"
#include "display/canvas.h"
#include "fixtures/captures.h"
#include "fixtures/file_bytes.h"
#include "fixtures/file_nodes.h"
#include "fixtures/picture_files.h"
#include "fixtures/unprivileged.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <span>

#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tintscribe;
using namespace FileNodes;

namespace {

// Outcome of one run of the tool. The two byte arrays hold what the child wrote to its standard
// output and standard error. out stays empty when Run sent standard output into a file.
struct Result {
    // This stays -1 when Run returns early: the tool did not start, ran past the time limit, or
    // did not exit normally. Any comparison of the code with 0, 1 or 2 then fails.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Makes test text of the given length that never holds byte 255, which a block picture cannot
// carry. For the first 255 positions, i / 255 is 0 and the byte is 7·i mod 255. Since 7 and 255
// share no factor, Sample(255) holds each byte from 0 to 254 exactly once. For example, i = 37
// gives 259 mod 255 = 4.
QByteArray Sample(int length)
{
    QByteArray bytes;
    bytes.reserve(length);
    // The remainder of % 255 is always 0 to 254. The added i / 255 shifts each later run of 255
    // positions by one. So position 255 gives (1785 + 1) mod 255 = 1, not a repeat of the 0 at
    // position 0.
    for (int i = 0; i < length; ++i)
        bytes.append(static_cast<char>((i * 7 + i / 255) % 255)); // every byte but 255
    return bytes;
}

// The picture the window makes: the canvas sized, then the walk one block at a time.
QImage WindowPicture(const QByteArray& text, int resolution, int offset)
{
    // The encoder takes unsigned bytes. The span only views the QByteArray's storage, so text must
    // outlive the encoder.
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(text.constData()), text.size());
    Canvas canvas;
    canvas.Clear();
    // The canvas is sized before any block is painted. The side depends only on the byte count and
    // the resolution. SetOuterSize takes twips, hence the multiplication by kTwipsPerPixel.
    const std::int64_t side = BlockEncoder::PictureSidePixels(text.size(), resolution);
    canvas.SetOuterSize(side * kTwipsPerPixel, side * kTwipsPerPixel);
    BlockEncoder encoder(canvas, bytes, resolution, offset);
    encoder.PaintHeader();
    while (encoder.HasDataBlock())
        encoder.PaintDataBlock();
    encoder.PaintFill();
    // Converted to RGB32 so that comparisons with a file read back and converted the same way
    // compare pixels of one format.
    return canvas.Image().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Each private slot is one test. Qt runs a slot's _data companion first to build its rows, then
// the slot once per row. The tests share one temporary folder, which cleanup empties. mRunAs and
// mDataLimit change only the Run calls made while they are set. The tests that set them put them
// back with a scope guard.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    // Qt calls this once before the first test. A folder that could not be made stops the whole
    // run here.
    void initTestCase();
    // Qt calls this after each test function, including one that failed or was skipped.
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void sameAsWindow_data();
    void sameAsWindow();
    void examplePicture_data();
    void examplePicture();
    void failures_data();
    void failures();
    void hostilePictures_data();
    void hostilePictures();
    void firstSentencePerFailure_data();
    void firstSentencePerFailure();
    void oddButReadable_data();
    void oddButReadable();
    void alteredPictures_data();
    void alteredPictures();
    void partlyChangedOrCut_data();
    void partlyChangedOrCut();
    void capturedPictures_data();
    void capturedPictures();
    void severalPicturesInACapture_data();
    void severalPicturesInACapture();
    void fullFileSystem_data();
    void fullFileSystem();
    void largeTextRoundTrip();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void outputsThatAreNoFiles_data();
    void outputsThatAreNoFiles();
    void boundedInput_data();
    void boundedInput();
    void messagesStayOneLine_data();
    void messagesStayOneLine();
    void fullDiskSaysSo_data();
    void fullDiskSaysSo();
    void closedStandardStreams_data();
    void closedStandardStreams();
    void replacedFileKeepsOwnerAndMode_data();
    void replacedFileKeepsOwnerAndMode();
    void writableFileInReadOnlyFolder_data();
    void writableFileInReadOnlyFolder();
    void smallFilesWithinMemory_data();
    void smallFilesWithinMemory();

private:
    // Runs the tool in the test's folder, `input` on its standard input, its standard output
    // into `outputFile` when given (appended to with `append`), or its standard input from
    // `inputFile`.
    Result Run(const QStringList& arguments, const QByteArray& input = {},
        const QString& outputFile = {}, const QString& inputFile = {}, bool append = false);
    // Run makes this folder the tool's working directory, so a relative name given to the tool and
    // Path's absolute form name the same file.
    QString Path(const QString& name) const { return mDir.filePath(name); }
    // Made once for the whole test case and removed with its contents when the TestCli object is
    // destroyed.
    QTemporaryDir mDir;
    // The user the tool runs as when the test runs as root and needs it to be someone else
    // (0: the test's own user).
    uid_t mRunAs = 0;
    // The most data (heap and private memory) the tool may have, as prlimit --data gives it
    // (0: no limit).
    rlim_t mDataLimit = 0;
};

// Starts the tool with QProcess, feeds its standard input, waits for it and collects both streams.
// outputFile and inputFile replace the pipe on their side. With outputFile the captured out is
// empty; with inputFile the input bytes are not sent.
Result TestCli::Run(const QStringList& arguments, const QByteArray& input,
    const QString& outputFile, const QString& inputFile, bool append)
{
    QProcess process;
    process.setWorkingDirectory(mDir.path());
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile, append ? QIODevice::Append : QIODevice::Truncate);
    if (!inputFile.isEmpty())
        process.setStandardInputFile(inputFile);
    // Runs in the child after fork and before exec, so the limit and the change of user affect
    // only the tool. Exit status 125 marks a failed setup. No test expects 125, so it shows up as
    // a failed comparison of the code.
    process.setChildProcessModifier([uid = mRunAs, dataLimit = mDataLimit] {
        // Soft and hard limits are equal, so the tool cannot raise its own limit again.
        const rlimit limit { dataLimit, dataLimit };
        // The limit is set first, while the child still has the test's own privileges.
        if (dataLimit != 0 && setrlimit(RLIMIT_DATA, &limit) != 0)
            _exit(125);
        // Supplementary groups and the group ID are dropped before the user ID. Once setuid has
        // left root, the other two calls would be refused. The group ID is set to the same number
        // as the user ID.
        if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            _exit(125);
    });
    process.start(QStringLiteral(TINTSCRIBE_CLI), arguments);
    Result result;
    // A tool that cannot be started leaves code at -1.
    if (!process.waitForStarted())
        return result;
    // With an input file, the child reads that file and nothing is written here. Otherwise the
    // bytes go down the pipe. Closing the write channel gives the tool end of file, also when
    // input is empty.
    if (inputFile.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    // The wait is 120000 ms, two minutes. A crash counts like a timeout: code stays -1.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.code = process.exitCode();
    // Both streams are read only after exit; QProcess keeps what arrived in its buffers until
    // then.
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void TestCli::initTestCase()
{
    QVERIFY(mDir.isValid());
}

// Each test starts from an empty folder.
void TestCli::cleanup()
{
    // Hidden and System make the listing include dot files and special nodes: devices, FIFOs,
    // sockets and dangling symlinks that tests leave behind.
    QDir dir(mDir.path());
    for (const QFileInfo& entry :
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // Owner read, write and execute are given back first. Some tests leave a read-only folder
        // or an unreadable file, and without write permission a folder's entries cannot be
        // removed.
        QFile::setPermissions(entry.filePath(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

void TestCli::roundTrip_data()
{
    // Each row encodes text with the given settings into the picture file, decodes it again and
    // checks the report of info.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("standardStreams");
    QTest::addColumn<int>("readBack"); // the resolution info reports

    // Multi-byte UTF-8 text. The tool treats it as bytes, so it must come back unchanged byte for
    // byte.
    const QByteArray greek = QStringLiteral("Καλημέρα κόσμε, ça va?\n").toUtf8();
    QTest::newRow("one byte") << QByteArray("A") << "1" << 0 << "a.bmp" << false << 1;
    QTest::newRow("three bytes: marker in the fill")
        << QByteArray("abc") << "1" << 0 << "b.png" << false << 1;
    QTest::newRow("nine bytes: no marker")
        << QByteArray("123456789") << "2" << 3 << "c.bmp" << false << 2;
    QTest::newRow("UTF-8, offset 254") << greek << "3" << 254 << "d.png" << false << 3;
    // Each byte from 0 to 254 exactly once, as Sample shows.
    QTest::newRow("all bytes but 255") << Sample(255) << "2" << 128 << "e.bmp" << false << 2;
    QTest::newRow("bytes 0 and 254, offset 1")
        << QByteArray("\0\xfe\0\xfe", 4) << "1" << 1 << "f.png" << false << 1;
    QTest::newRow("saturated header (43)") << Sample(50) << "43" << 9 << "g.png" << false << 43;
    // The tool receives the string "010", while readBack holds 10, the value info must report.
    QTest::newRow("resolution 010 is 10") << Sample(20) << "010" << 0 << "h.bmp" << false << 10;
    QTest::newRow("longer text") << Sample(20000) << "1" << 77 << "i.png" << false << 1;
    // With standardStreams true, the picture column is not used. The picture travels through
    // piped.bmp, and "-" merely fills the column.
    QTest::newRow("standard input and output") << greek << "4" << 5 << "-" << true << 4;
    QTest::newRow("standard input, longer") << Sample(5000) << "1" << 0 << "-" << true << 1;
}

// Encode, look, decode: the same bytes come back, and info says what was made.
void TestCli::roundTrip()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, resolution);
    QFETCH(int, offset);
    QFETCH(QString, picture);
    QFETCH(bool, standardStreams);
    QFETCH(int, readBack);

    const QString textFile = Path(QStringLiteral("in.txt"));
    QVERIFY(WriteFile(textFile, text));
    // Long option names here; sameAsWindow passes the short forms -r, -k and -o.
    const QStringList settings { QStringLiteral("--resolution"), resolution,
        QStringLiteral("--offset"), QString::number(offset) };
    QString pictureFile = Path(picture);
    if (standardStreams) {
        // encode - → standard output (a bitmap), decode - → standard output
        pictureFile = Path(QStringLiteral("piped.bmp"));
        // No text file is named, so encode reads the text from standard input. --output - sends
        // the bitmap to standard output, which Run writes into piped.bmp.
        const Result encoded = Run(QStringList { QStringLiteral("encode") } + settings
                + QStringList { QStringLiteral("--output"), QStringLiteral("-") },
            text, pictureFile);
        QVERIFY2(encoded.code == 0, encoded.err.constData());
        // decode - reads the picture from standard input. With no --output, the text arrives on
        // standard output.
        const Result decoded
            = Run({ QStringLiteral("decode"), QStringLiteral("-") }, ReadFile(pictureFile));
        QVERIFY2(decoded.code == 0, decoded.err.constData());
        QCOMPARE(decoded.out, text);
        QVERIFY(decoded.err.isEmpty());
    } else {
        // -o is the short form of --output. Here the text comes from the file named last.
        const Result encoded = Run(QStringList { QStringLiteral("encode") } + settings
            + QStringList { QStringLiteral("-o"), pictureFile, textFile });
        QVERIFY2(encoded.code == 0, encoded.err.constData());
        // A successful encode into a file prints nothing on either stream.
        QVERIFY(encoded.err.isEmpty() && encoded.out.isEmpty());
        const QString back = Path(QStringLiteral("back.txt"));
        const Result decoded
            = Run({ QStringLiteral("decode"), QStringLiteral("--output"), back, pictureFile });
        QVERIFY2(decoded.code == 0, decoded.err.constData());
        QCOMPARE(ReadFile(back), text);
    }
    // The picture must also load with Qt's own readers, not only with the tool.
    QCOMPARE(QImage(pictureFile).format() == QImage::Format_Invalid, false);

    const Result info = Run({ QStringLiteral("info"), pictureFile });
    QVERIFY2(info.code == 0, info.err.constData());
    // The side is computed from readBack, the number the tool settled on, not from the string it
    // was given. The grid is side / readBack; at resolution 1 the grid equals the side.
    const std::int64_t side = BlockEncoder::PictureSidePixels(text.size(), readBack);
    // QString::arg fills each %n everywhere it appears: %1 twice for the resolution, %4 and %5
    // twice for the square sizes. The whole report must match exactly.
    QCOMPARE(info.out,
        QStringLiteral("resolution: %1\noffset: %2\nbytes: %3\nsize: %4 x %4\n"
                       "grid: %5 x %5 blocks of %1 pixels\nscale: 1, as made\naltered: no\n")
            .arg(readBack)
            .arg(offset)
            .arg(text.size())
            .arg(side)
            .arg(side / readBack)
            .toUtf8());
}

void TestCli::sameAsWindow_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("picture");
    // The offsets 0, 40, 254 and 1 and resolutions up to 50 cover both writers, with text from one
    // byte to 3000.
    QTest::newRow("one byte, bmp") << QByteArray("x") << 1 << 0 << "w1.bmp";
    QTest::newRow("ten bytes, resolution 3, png")
        << QByteArray("0123456789") << 3 << 40 << "w2.png";
    QTest::newRow("longer text, resolution 2, bmp") << Sample(3000) << 2 << 254 << "w3.bmp";
    QTest::newRow("resolution 50, png") << Sample(7) << 50 << 1 << "w4.png";
}

// The tool's file holds exactly the pixels the window's walk paints on its canvas, written as
// the window writes them.
void TestCli::sameAsWindow()
{
    QFETCH(QByteArray, text);
    QFETCH(int, resolution);
    QFETCH(int, offset);
    QFETCH(QString, picture);
    // Short options throughout, with the text given on standard input.
    const Result encoded = Run(
        { QStringLiteral("encode"), QStringLiteral("-r"), QString::number(resolution),
            QStringLiteral("-k"), QString::number(offset), QStringLiteral("-o"), Path(picture) },
        text);
    QVERIFY2(encoded.code == 0, encoded.err.constData());
    const QImage tool = QImage(Path(picture)).convertToFormat(QImage::Format_RGB32);
    const QImage window = WindowPicture(text, resolution, offset);
    // The sizes are compared first, so the pixel loops stay inside both images.
    QCOMPARE(tool.size(), window.size());
    for (int y = 0; y < tool.height(); ++y) {
        for (int x = 0; x < tool.width(); ++x) {
            // Reports the first differing pixel with its position and both colours as 8 hex
            // digits. QFAIL returns, so only one pixel is named.
            if (tool.pixel(x, y) != window.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3, the window has %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(tool.pixel(x, y), 8, 16)
                                     .arg(window.pixel(x, y), 8, 16)));
        }
    }
    // And byte for byte the file Save! writes of that picture (PNG at the same level), but for
    // the dots per inch that a file records, which follow the screen.
    const QImage written(Path(picture));
    // A copy of the window's picture takes the dots per metre from the written file. Those are
    // then the only difference that may not count.
    QImage same = window;
    same.setDotsPerMeterX(written.dotsPerMeterX());
    same.setDotsPerMeterY(written.dotsPerMeterY());
    // Saved through the Canvas writer the window uses. The suffix, "bmp" or "png", chooses the
    // format, and the save must report Error::None.
    Canvas saved;
    saved.SetPicture(same);
    const QString savedPath = Path(QStringLiteral("saved-") + picture);
    QVERIFY(saved.SaveImage(savedPath, nullptr, QFileInfo(picture).suffix().toLatin1().constData())
        == Error::None);
    // The comparison is byte for byte: headers, compression and all.
    QCOMPARE(ReadFile(Path(picture)), ReadFile(savedPath));
}

void TestCli::examplePicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << "example.png";
    QTest::newRow("bitmap") << "example.bmp";
}

// The example in docs/, made at its settings (resolution 16, offset 42), is the committed file
// and reads back to the text: a change of the fill's seed, the header, the writers' settings or
// the decoder shows here. The bitmap is compared byte for byte; the PNG chunk by chunk, its
// compressed pixels by what they inflate to, as the deflater's bytes follow the processor (ISA-L
// matches strings with other code in its portable C than in its x86 assembly) and the library.
void TestCli::examplePicture()
{
    QFETCH(QString, name);
    // TINTSCRIBE_DOCS gives the folder holding example.txt and the committed pictures.
    const QString docs = QStringLiteral(TINTSCRIBE_DOCS);
    const QString text = docs + QStringLiteral("/example.txt");
    const QString committed = docs + QLatin1Char('/') + name;
    const QByteArray expected = ReadFile(committed);
    // A missing committed file would read as empty and make the comparisons below pointless.
    QVERIFY(!expected.isEmpty());

    const Result encoded = Run({ "encode", "--resolution", "16", "--offset", "42", "--output",
        Path(name), text });
    QVERIFY2(encoded.code == 0, encoded.err.constData());
    const QByteArray made = ReadFile(Path(name));
    // The sizes are compared first, so a mismatch shows as two numbers before the plain verdict.
    if (name.endsWith(QLatin1String(".bmp"))) {
        QCOMPARE(made.size(), expected.size());
        QVERIFY2(made == expected, qPrintable(name + " is no longer what the encoder makes"));
    } else {
        // TakenApart splits a PNG into its chunks and the inflated pixel rows. Those two are
        // compared instead of the compressed bytes.
        const PictureFiles::PngParts madeParts = PictureFiles::TakenApart(made);
        const PictureFiles::PngParts expectedParts = PictureFiles::TakenApart(expected);
        // Without this check, two PNGs that could not be taken apart would match on empty rows.
        QVERIFY(!expectedParts.inflated.isEmpty());
        QCOMPARE(madeParts.chunks, expectedParts.chunks);
        QVERIFY2(madeParts.inflated == expectedParts.inflated,
            qPrintable(name + "'s rows are no longer what the encoder makes"));
    }

    // The committed file is decoded, not the fresh one, so a change in the reader shows even when
    // the writer changed with it.
    const Result decoded = Run({ "decode", committed });
    QVERIFY2(decoded.code == 0, decoded.err.constData());
    QCOMPARE(decoded.out, ReadFile(text));
    const Result info = Run({ "info", committed });
    QVERIFY2(info.code == 0, info.err.constData());
    // The size 112 is 7 × 16: 121 bytes at resolution 16 take a 7 x 7 grid of blocks. Only the
    // first four lines are checked.
    QVERIFY2(info.out.startsWith("resolution: 16\noffset: 42\nbytes: 121\nsize: 112 x 112\n"),
        info.out.constData());
}

void TestCli::failures_data()
{
    QTest::addColumn<QString>("fixture"); // what to make before the run
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("output"); // a file that must not appear, or stay as it was
    QTest::addColumn<QString>("expected"); // the one line on standard error; "...": its start

    // An empty input: the tool meets end of file at once on standard input.
    const QByteArray none;
    QTest::newRow("missing text file")
        << "" << QStringList { "encode", "-o", "out.bmp", "missing.txt" } << none << "out.bmp"
        << "tintscribe-cli: missing.txt cannot be read: no such file";
    QTest::newRow("text file is a folder")
        << "folder" << QStringList { "encode", "-o", "out.bmp", "folder" } << none << "out.bmp"
        << "tintscribe-cli: folder cannot be read: it is a folder";
    QTest::newRow("empty text file")
        << "empty.txt" << QStringList { "encode", "-o", "existing.bmp", "empty.txt" } << none
        << "existing.bmp"
        << "tintscribe-cli: empty.txt holds no text to encode";
    QTest::newRow("empty standard input")
        << "" << QStringList { "encode", "-o", "out.png" } << none << "out.png"
        << "tintscribe-cli: standard input holds no text to encode";
    // "hello" is five bytes, so the byte 255 sits at offset 5, counting from 0.
    QTest::newRow("byte 255")
        << "" << QStringList { "encode", "-o", "existing.bmp" } << QByteArray("hello\xffworld")
        << "existing.bmp"
        << "tintscribe-cli: standard input holds a byte 255, which a block picture cannot carry: "
           "at byte offset 5";
    // 16830 = 33 × 510: 3072 bytes need a grid of 33 x 33 blocks at resolution 510, which passes
    // the 16384 limit.
    QTest::newRow("picture would be too large")
        << "" << QStringList { "encode", "-r", "510", "-o", "out.png" } << Sample(3072) << "out.png"
        << "tintscribe-cli: standard input is too long: its picture would be larger than 16384 x "
           "16384 pixels: 16830 x 16830 pixels at resolution 510";
    QTest::newRow("missing picture")
        << "" << QStringList { "decode", "-o", "out.txt", "missing.bmp" } << none << "out.txt"
        << "tintscribe-cli: missing.bmp cannot be read: no such file";
    QTest::newRow("not a picture")
        << "text.bmp" << QStringList { "decode", "-o", "existing.txt", "text.bmp" } << none
        << "existing.txt"
        << "tintscribe-cli: text.bmp is not a BMP or PNG picture";
    // This message ends in "...", because the rest depends on where cutting good.png in half
    // lands.
    QTest::newRow("truncated png")
        << "truncated.png" << QStringList { "decode", "-o", "out.txt", "truncated.png" } << none
        << "out.txt"
        << "tintscribe-cli: truncated.png is damaged: part of it is missing: it ends in its IDAT "
           "chunk (...";
    QTest::newRow("jpeg")
        << "photo.jpg" << QStringList { "decode", "-o", "existing.txt", "photo.jpg" } << none
        << "existing.txt"
        << "tintscribe-cli: photo.jpg is a JPEG picture: its colours are not exact, so it cannot "
           "hold a text";
    QTest::newRow("picture holds no text")
        << "no_text.png" << QStringList { "decode", "-o", "existing.txt", "no_text.png" } << none
        << "existing.txt"
        << "tintscribe-cli: no_text.png is not a Tintscribe picture: it holds no text";
    // An empty output column: decode writes to standard output, so there is no file to check.
    QTest::newRow("block size zero")
        << "block_size_zero.png" << QStringList { "decode", "block_size_zero.png" } << none << ""
        << "tintscribe-cli: block_size_zero.png is not a Tintscribe picture: its header gives "
           "a block size of 0";
    // One pixel wider than the 16384 limit.
    QTest::newRow("picture too large")
        << "too_wide.png" << QStringList { "info", "too_wide.png" } << none << ""
        << "tintscribe-cli: too_wide.png is larger than 16384 x 16384 pixels: 16385 x 1 pixels";
    QTest::newRow("info on a picture without text")
        << "no_text.png" << QStringList { "info", "no_text.png" } << none << ""
        << "tintscribe-cli: no_text.png is not a Tintscribe picture: it holds no text";
    // After "cannot be written:" comes the system's own wording, capitalised as the C library
    // gives it.
    QTest::newRow("picture into a missing folder")
        << "" << QStringList { "encode", "-o", "nowhere/out.bmp" } << QByteArray("abc")
        << "nowhere/out.bmp"
        << "tintscribe-cli: nowhere/out.bmp cannot be written: No such file or directory";
    QTest::newRow("picture onto a folder")
        << "folder.png" << QStringList { "encode", "-o", "folder.png" } << QByteArray("abc") << ""
        << "tintscribe-cli: folder.png cannot be written: it is a folder";
    QTest::newRow("text into a missing folder")
        << "good.png" << QStringList { "decode", "-o", "nowhere/out.txt", "good.png" } << none
        << "nowhere/out.txt"
        << "tintscribe-cli: nowhere/out.txt cannot be written: No such file or directory";
    // "full device" is a marker, not a file name: standard output goes into a device node made by
    // the test.
    QTest::newRow("standard output full")
        << "good.png" << QStringList { "decode", "good.png" } << none << "full device"
        << "tintscribe-cli: standard output cannot be written: No space left on device";
}

// Each failure: exit status 1, exactly its one line on standard error, and no output file made
// (an existing one keeps its bytes).
void TestCli::failures()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, output);
    QFETCH(QString, expected);

    QDir dir(mDir.path());
    // Both folder fixtures are made as directories: one in place of a text file, one in place of a
    // picture.
    if (fixture == QLatin1String("folder") || fixture == QLatin1String("folder.png")) {
        QVERIFY(dir.mkpath(fixture));
    } else if (fixture == QLatin1String("empty.txt")) {
        QVERIFY(WriteFile(Path(fixture), {}));
    } else if (fixture == QLatin1String("text.bmp")) {
        QVERIFY(WriteFile(Path(fixture), "This is not a picture at all.\n"));
    } else if (fixture == QLatin1String("photo.jpg")) {
        // A real JPEG written by Qt's JPEG writer, so the tool meets genuine JPEG bytes.
        QImage photo(8, 8, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QVERIFY(photo.save(Path(fixture), "JPEG"));
    } else if (fixture == QLatin1String("no_text.png")) {
        // A header for resolution 1 (red 12), then the end marker in the first data block.
        QImage picture(2, 2, QImage::Format_RGB32);
        picture.fill(qRgb(255, 0, 0));
        picture.setPixel(0, 0, qRgb(12, 0, 0));
        QVERIFY(picture.save(Path(fixture)));
    } else if (fixture == QLatin1String("block_size_zero.png")) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(qRgb(0, 7, 0));
        QVERIFY(picture.save(Path(fixture)));
    } else if (fixture == QLatin1String("too_wide.png")) {
        // One pixel wider than the tool accepts, and one row high, so the file itself stays small.
        QImage picture(16385, 1, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QVERIFY(picture.save(Path(fixture)));
    } else if (fixture == QLatin1String("truncated.png") || fixture == QLatin1String("good.png")) {
        // good.png is encoded with default settings from 3000 bytes on standard input. For
        // truncated.png only the first half of its bytes is kept.
        QVERIFY(Run({ "encode", "-o", "good.png" }, Sample(3000)).code == 0);
        if (fixture == QLatin1String("truncated.png")) {
            const QByteArray whole = ReadFile(Path(QStringLiteral("good.png")));
            QVERIFY(WriteFile(Path(fixture), whole.left(whole.size() / 2)));
        }
    }
    // Standard output into a full device of our own, as the system's /dev/full is.
    const bool standardOutput = output == QLatin1String("full device");
    // Making a device node needs root; other users skip this row.
    if (standardOutput && !MakeDevice(Path(QStringLiteral("full")), kFull))
        QSKIP("only root can make a device node");
    // Nothing is named to check when standard output is the target or the output column is empty.
    const QString outputPath = standardOutput || output.isEmpty() ? QString() : Path(output);
    const QByteArray kept("an existing file keeps its bytes");
    // Outputs named "existing..." are made before the run, so the test can prove that a failure
    // leaves their bytes alone.
    if (output.startsWith(QLatin1String("existing")))
        QVERIFY(WriteFile(outputPath, kept));

    const Result result
        = Run(arguments, input, standardOutput ? Path(QStringLiteral("full")) : QString());
    QCOMPARE(result.code, 1);
    // A "..." message is matched on its start, with the three dots chopped off. It must still end
    // in exactly one newline.
    if (expected.endsWith(QLatin1String("...")))
        QVERIFY2(result.err.startsWith(expected.chopped(3).toUtf8()) && result.err.count('\n') == 1,
            result.err.constData());
    else
        QCOMPARE(QString::fromUtf8(result.err), expected + QLatin1Char('\n'));
    if (output.startsWith(QLatin1String("existing")))
        QCOMPARE(ReadFile(outputPath), kept);
    else if (!outputPath.isEmpty())
        QVERIFY2(!QFile::exists(outputPath), qPrintable(outputPath + " was left behind"));
    // Nor a temporary file beside it.
    const QStringList left = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Any leftover name containing "out." other than the output itself counts as a file left
    // behind.
    for (const QString& name : left)
        QVERIFY2(!name.contains(QLatin1String("out.")) || name == output,
            qPrintable(name + " was left behind"));
    // Every file is removed before the next row, whatever the check found.
    for (const QString& name : left)
        QFile::remove(Path(name));
}

void TestCli::hostilePictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("says");
    // Maps each broken fixture to the words the tool must say right after the file's name.
    const QHash<QString, QString> says {
        { "zero_bytes.bmp", "is not a BMP or PNG picture: it is empty" },
        { "text_named_bmp.bmp", "is not a BMP or PNG picture" },
        { "truncated_header.bmp", "is damaged: part of it is missing: it ends in its header" },
        { "truncated_pixels.bmp", "is damaged: part of it is missing: it ends in its pixels" },
        { "truncated_palette.bmp", "is damaged: part of it is missing: it ends in its palette" },
        { "truncated.png", "is damaged: part of it is missing: it ends in its IDAT chunk" },
        { "claims_100000_square.bmp",
            "is larger than 16384 x 16384 pixels: 100000 x 100000 pixels" },
        { "one_pixel.bmp", "is not a Tintscribe picture: it holds no text" },
        { "one_block_wide.bmp", "is not a Tintscribe picture: it holds no text" },
        { "block_size_zero.bmp",
            "is not a Tintscribe picture: its header gives a block size of 0" },
        { "half_pixel_block.bmp",
            "is not a Tintscribe picture: its header gives a block size of 0" },
        { "marker_first.bmp", "is not a Tintscribe picture: it holds no text" },
        { "lossy.jpg", "is a JPEG picture" },
        { "run_length_only_end_claims_16384.bmp",
            "is damaged: part of it is missing: its runs end the bitmap early after 0 of its 16384 "
            "x 16384 pixels" },
        { "run_length_4bit_only_end_claims_16384.bmp",
            "is damaged: part of it is missing: its runs end the bitmap early after 0 of its 16384 "
            "x 16384 pixels" },
        { "run_length_ends_early.bmp",
            "is damaged: part of it is missing: its runs end the bitmap early" },
        { "run_length_cut.bmp", "is damaged: part of it is missing: its runs end after" },
        { "run_length_row_ends_early.bmp",
            "is damaged: part of it is missing: its runs end a row early" },
        { "run_length_skips.bmp", "is damaged: part of it is missing: its runs skip pixels" },
        { "run_length_past_row.bmp",
            "is damaged: its picture cannot be read: a run goes past the end of row" },
        { "png_16bit_rgba_claims_16384.png",
            "is damaged: part of it is missing: its 11 bytes of compressed pixels cannot hold "
            "16384 x 16384 pixels" },
        { "png_1bit_claims_16384.png",
            "is damaged: part of it is missing: its 11 bytes of compressed pixels cannot hold "
            "16384 x 16384 pixels" },
        { "gif_cut_short.gif", "is not a BMP or PNG picture" },
        { "ico_wrapping_23000_png.ico", "is not a BMP or PNG picture" },
        { "xbm_claims_16384.xbm", "is not a BMP or PNG picture" },
        { "ppm_claims_16384.ppm", "is not a BMP or PNG picture" },
        { "shrunk_with_smoothing.png",
            "was changed after it was made: its colours are no longer exact, as after resizing "
            "with smoothing or recompressing" },
        { "through_jpeg.png",
            "was changed after it was made: its colours are no longer exact, as after resizing "
            "with smoothing or recompressing" },
        { "png_300_ztxt_bombs.png",
            "is damaged: its picture cannot be read: its chunks besides the pixels (zTXt among "
            "them) go on past 2097152 bytes" },
        { "png_300_itxt_bombs.png",
            "is damaged: its picture cannot be read: its chunks besides the pixels (iTXt among "
            "them) go on past 2097152 bytes" },
        { "bitmap_rgb565.bmp",
            "stores fewer than 8 bits a colour, so the text did not survive: its pixels are 16 "
            "bits: 5 or 6 bits a colour" },
        { "bitmap_rgb555.bmp",
            "stores fewer than 8 bits a colour, so the text did not survive: its pixels are 16 "
            "bits: 5 or 6 bits a colour" },
        { "png_grey_4bit.png",
            "stores fewer than 8 bits a colour, so the text did not survive: its pixels are "
            "4-bit grey" },
        { "png_sbit_565.png",
            "stores fewer than 8 bits a colour, so the text did not survive: its sBIT chunk says "
            "5 significant bits" },
    };
    // A fixture missing from the map gets "?", which no message has after the name. So a new
    // broken fixture fails until its sentence is added here.
    for (const QString& name : PictureFiles::BrokenNames())
        QTest::newRow(qPrintable(name)) << name << says.value(name, QStringLiteral("?"));
    // Not from the fixtures: a folder named like a bitmap, made by the test.
    QTest::newRow("a folder") << "folder.bmp"
                              << "cannot be read: it is a folder";
    // A readable bitmap made unreadable by its permission bits.
    QTest::newRow("no read permission") << "unreadable.bmp"
                                        << "cannot be read: Permission denied";
}

// decode and info: exit status 1, one line naming the file and its fault, no text file made.
void TestCli::hostilePictures()
{
    QFETCH(QString, name);
    QFETCH(QString, says);
    if (name == QLatin1String("folder.bmp")) {
        QVERIFY(QDir(mDir.path()).mkpath(name));
    } else if (name == QLatin1String("unreadable.bmp")) {
        // Real bitmap bytes, so only the permissions keep the tool from reading it. After this
        // call, only its owner may write it.
        QVERIFY(WriteFile(Path(name), PictureFiles::Readable(QStringLiteral("bitmap_24bit.bmp"))));
        QVERIFY(QFile::setPermissions(Path(name), QFileDevice::WriteOwner));
        // Permission bits do not stop root: the tool runs as nobody then, who may pass through
        // the test's folder.
        if (geteuid() == 0) {
            mRunAs = Unprivileged::kNobody;
            QVERIFY(Unprivileged::LetEveryonePassThrough(mDir.path()));
        }
    } else {
        QVERIFY(WriteFile(Path(name), PictureFiles::Broken(name)));
    }
    // Sets the tool back to the test's own user when the test returns, also after a failed check.
    const auto asOwnUser = qScopeGuard([this] { mRunAs = 0; });
    // Both commands on each file: decode with -o, which must leave no out.txt, and info.
    for (const QStringList& arguments :
        { QStringList { "decode", "-o", "out.txt", name }, QStringList { "info", name } }) {
        const Result result = Run(arguments);
        QCOMPARE(result.code, 1);
        const QString line = QString::fromUtf8(result.err);
        // Matched on its start, so a detail after the sentence may vary.
        QVERIFY2(line.startsWith(QStringLiteral("tintscribe-cli: %1 %2").arg(name, says)),
            qPrintable(line));
        QCOMPARE(line.count(QLatin1Char('\n')), 1);
        QVERIFY(result.out.isEmpty());
        QVERIFY2(!QFile::exists(Path(QStringLiteral("out.txt"))), "out.txt was left behind");
    }
}

void TestCli::firstSentencePerFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("sentence"); // what follows the name, up to the detail
    // Each case gives the row name (its kind), a file name, the file's bytes and the sentence
    // expected after the name.
    for (const PictureFiles::FailureCase& failure : PictureFiles::FailureCases())
        QTest::newRow(failure.kind) << failure.name << failure.file << failure.sentence;
}

// The first thing the tool says of a picture it cannot read is a sentence a user understands
// ("is damaged: part of it is missing"); the detail, if any, follows after a colon.
void TestCli::firstSentencePerFailure()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, sentence);
    // An empty file would exercise the empty-file message instead of the failure this row is named
    // for.
    QVERIFY(!file.isEmpty());
    QVERIFY(WriteFile(Path(name), file));
    const Result result = Run({ QStringLiteral("decode"), name });
    QCOMPARE(result.code, 1);
    // trimmed drops the newline, so the sentence can be compared whole.
    const QString line = QString::fromUtf8(result.err).trimmed();
    const QString start = QStringLiteral("tintscribe-cli: %1 ").arg(name);
    QVERIFY2(line.startsWith(start), qPrintable(line));
    const QString rest = line.mid(start.size());
    // The detail must follow after ": ". For example, the sentence "is damaged: part of it is
    // missing" accepts "is damaged: part of it is missing: it ends in its header", but not the
    // same words without the colon and blank after them.
    QVERIFY2(
        rest == sentence || rest.startsWith(sentence + QStringLiteral(": ")), qPrintable(line));
}

void TestCli::oddButReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fixture");
    // Each readable fixture is written under its own name.
    for (const QString& name : PictureFiles::ReadableNames())
        QTest::newRow(qPrintable(name)) << name << name;
    // One argument holding blanks, double quotes, an apostrophe and letters beyond ASCII. No shell
    // is involved, so the tool gets it as it is. The file holds the 24-bit bitmap fixture's bytes.
    QTest::newRow("path with blanks, quotes and letters beyond ASCII")
        << QStringLiteral("a \"quoted\" na\u00efve \u6f22\u5b57 picture's name.bmp")
        << QStringLiteral("bitmap_24bit.bmp");
}

void TestCli::oddButReadable()
{
    QFETCH(QString, name);
    QFETCH(QString, fixture);
    QVERIFY(WriteFile(Path(name), PictureFiles::Readable(fixture)));
    // decode gets the relative name and info the absolute path, so both forms of a path are
    // covered.
    const Result decoded = Run({ QStringLiteral("decode"), name });
    QVERIFY2(decoded.code == 0, decoded.err.constData());
    QCOMPARE(decoded.out, QByteArray(PictureFiles::kReadableText));
    const Result info = Run({ QStringLiteral("info"), Path(name) });
    QVERIFY2(info.code == 0, info.err.constData());
    // Only the first three lines are checked; what follows depends on the fixture's layout.
    QVERIFY2(info.out.startsWith(QStringLiteral("resolution: %1\noffset: %2\nbytes: %3\n")
                                     .arg(PictureFiles::kReadableResolution)
                                     .arg(PictureFiles::kReadableOffset)
                                     .arg(qstrlen(PictureFiles::kReadableText))
                                     .toUtf8()),
        info.out.constData());
}

void TestCli::alteredPictures_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("twipsPerPixel"); // of the display the picture was made on
    QTest::addColumn<double>("factor"); // enlarged since, nearest neighbour
    QTest::addColumn<QString>("found"); // what info says after the size
    // Sample(250) at resolution 4 makes a 10 x 10 grid, so 40 x 40 pixels. Enlarged by 1.5 that
    // becomes 60 x 60, with blocks of 6 pixels.
    QTest::newRow("enlarged 150 %")
        << Sample(250) << 4 << 12 << 1.5
        << "grid: 10 x 10 blocks of 6 pixels\nscale: 1.5 x from 40 x 40\naltered: yes, rescaled\n";
    // qRound(40 × 1.37) = qRound(54.8) = 55. So the blocks are 5.5 pixels, and the scale 55 / 40 =
    // 1.375 prints as 1.38.
    QTest::newRow("enlarged 137 %")
        << Sample(250) << 4 << 12 << 1.37
        << "grid: 10 x 10 blocks of 5.5 pixels\nscale: 1.38 x from 40 x 40\n"
           "altered: yes, rescaled\n";
    // At resolution 1 the picture is 10 x 10 pixels, and doubling makes each block 2 pixels.
    QTest::newRow("1-pixel blocks enlarged 200 %")
        << Sample(250) << 1 << 12 << 2.0
        << "grid: 10 x 10 blocks of 2 pixels\nscale: 2 x from 10 x 10\naltered: yes, rescaled\n";
    // No enlargement, but made with 10 twips a pixel. info names the display, and the picture is
    // not called altered.
    QTest::newRow("made at 144 dpi")
        << Sample(250) << 6 << 10 << 1.0
        << "grid: 10 x 10 blocks of 6 pixels\nscale: 1, as made on a 144 dpi display\n"
           "altered: no\n";
    // 44 × 12 = 528 reaches 510, the case alteredPictures treats as a saturated header. The
    // enlarged side of 241 pixels split into 4 blocks gives 60.25. That number then also stands on
    // the resolution line.
    QTest::newRow("saturated header, enlarged 137 %")
        << Sample(30) << 44 << 12 << 1.37
        << "grid: 4 x 4 blocks of 60.25 pixels\nscale: not known: the header is saturated\n"
           "altered: yes, rescaled\n";
}

// A picture enlarged since it was made, or made on another display: decode gives its bytes,
// and info says how it was read, with the resolution it was made with where the header tells.
void TestCli::alteredPictures()
{
    QFETCH(QByteArray, text);
    QFETCH(int, resolution);
    QFETCH(int, twipsPerPixel);
    QFETCH(double, factor);
    QFETCH(QString, found);
    // The picture is made as BlockPicture makes it when the display matches kTwipsPerPixel, else
    // as MadeOnDisplay does for that display. The offset is always 9.
    QImage picture = twipsPerPixel == kTwipsPerPixel
        ? PictureFiles::BlockPicture(text, resolution, 9)
        : PictureFiles::MadeOnDisplay(text, resolution, 9, twipsPerPixel);
    // FastTransformation scales by nearest neighbour, so every pixel keeps one of the original
    // colours.
    const int side = qRound(picture.width() * factor);
    picture = picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QVERIFY(picture.save(Path(QStringLiteral("altered.png"))));

    const Result decoded = Run({ QStringLiteral("decode"), QStringLiteral("altered.png") });
    QVERIFY2(decoded.code == 0, decoded.err.constData());
    QCOMPARE(decoded.out, text);
    const Result info = Run({ QStringLiteral("info"), QStringLiteral("altered.png") });
    QVERIFY2(info.code == 0, info.err.constData());
    // Only a header product of 510 or more makes the expected resolution the measured block size.
    // Otherwise it is the resolution the picture was made with.
    const QString made
        = resolution * twipsPerPixel >= 510 ? QStringLiteral("60.25") : QString::number(resolution);
    // The report is compared whole: its first four lines built here, then the row's remaining
    // lines.
    QCOMPARE(QString::fromUtf8(info.out),
        QStringLiteral("resolution: %1\noffset: 9\nbytes: %2\nsize: %3 x %3\n")
                .arg(made)
                .arg(text.size())
                .arg(side)
            + found);
}

void TestCli::partlyChangedOrCut_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("says");
    const QString changed = QStringLiteral("was changed after it was made");
    // Sample(700) at resolution 4, offset 9: the base for the two enlarged rows.
    const QImage made = PictureFiles::BlockPicture(Sample(700), 4, 9);
    QTest::newRow("patch over part of a block") << PictureFiles::PatchedPicture() << changed;
    // Enlarged by nearest neighbour to 128 x 128. Then a 6 x 6 patch of one colour is painted from
    // (72, 72) to (77, 77).
    QImage enlarged = made.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                          .convertToFormat(QImage::Format_RGB32);
    for (int y = 72; y < 78; ++y)
        for (int x = 72; x < 78; ++x)
            enlarged.setPixel(x, y, qRgb(10, 200, 30));
    QTest::newRow("patch over part of an enlarged block") << enlarged << changed;
    // The same enlargement sent through JPEG at quality 95 and read back.
    QTest::newRow("enlarged, then JPEG") << QImage::fromData(PictureFiles::ThroughJpeg(
        made.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::FastTransformation), 95))
                                         << changed;
    // copy keeps the top-left 110 x 110 pixels of a larger picture, so its end is gone.
    QTest::newRow("cut to 110 x 110")
        << PictureFiles::BlockPicture(Sample(3000), 4, 9).copy(0, 0, 110, 110)
        << "was cut: part of the picture is missing";
}

// A picture changed over part of a block, or cut without its end marker: exit status 1 and
// one line saying so, from decode and from info; no bytes.
void TestCli::partlyChangedOrCut()
{
    QFETCH(QImage, picture);
    QFETCH(QString, says);
    // Saved as PNG, so the change itself reaches the tool unaltered.
    QVERIFY(picture.save(Path(QStringLiteral("changed.png"))));
    // decode and info must both refuse, each with one line and nothing on standard output.
    for (const QStringList& arguments :
        { QStringList { "decode", "changed.png" }, QStringList { "info", "changed.png" } }) {
        const Result result = Run(arguments);
        QCOMPARE(result.code, 1);
        const QString line = QString::fromUtf8(result.err);
        QVERIFY2(line.startsWith(QStringLiteral("tintscribe-cli: changed.png %1").arg(says)),
            qPrintable(line));
        QCOMPARE(line.count(QLatin1Char('\n')), 1);
        QVERIFY(result.out.isEmpty());
    }
}

void TestCli::capturedPictures_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<QString>("scale"); // what info says; empty: refused as no block picture
    // Sample(400) at resolution 4 is 48 x 48 pixels, a 12 x 12 grid. Resolutions 3 and 2 give 36
    // and 24 pixels, as the rows say.
    QTest::newRow("as made") << 4 << 1.0 << false << "scale: 1, as made\naltered: no\n";
    QTest::newRow("resolution 1") << 1 << 1.0 << false << "scale: 1, as made\naltered: no\n";
    QTest::newRow("enlarged 200 %, nearest")
        << 4 << 2.0 << false << "scale: 2 x from 48 x 48\naltered: yes, rescaled\n";
    QTest::newRow("enlarged 150 %, smoothed")
        << 4 << 1.5 << true << "scale: 1.5 x from 48 x 48\naltered: yes, rescaled\n";
    QTest::newRow("enlarged 300 %, smoothed")
        << 3 << 3.0 << true << "scale: 3 x from 36 x 36\naltered: yes, rescaled\n";
    // Blocks of 3 pixels, read at their middle pixels.
    QTest::newRow("resolution 2, enlarged 150 %, smoothed")
        << 2 << 1.5 << true << "scale: 1.5 x from 24 x 24\naltered: yes, rescaled\n";
    // Resolution 0 marks the capture with no block picture in it; the empty scale means refused.
    QTest::newRow("no block picture") << 0 << 1.0 << false << "";
}

// A screen capture of a picture shown in a page: decode gives its bytes, and info says where
// it was found and how it was read. A capture without one is refused in one sentence.
void TestCli::capturedPictures()
{
    QFETCH(int, resolution);
    QFETCH(double, factor);
    QFETCH(bool, smooth);
    QFETCH(QString, scale);
    const QByteArray text = Sample(400);
    // Captured places the block picture in a capture, shown either smoothly or by nearest
    // neighbour at the factor. It reports the image and the rectangle where the picture lies.
    const Captures::Capture capture = resolution == 0
        ? Captures::WithoutBlockPicture(60, 2)
        : Captures::Captured(PictureFiles::BlockPicture(text, resolution, 9), factor,
            smooth ? Captures::Shown::Smooth : Captures::Shown::Nearest);
    QVERIFY(capture.image.save(Path(QStringLiteral("capture.png"))));

    // Both commands run before the branch, so the refused case can check both the same way.
    const Result decoded = Run({ QStringLiteral("decode"), QStringLiteral("capture.png") });
    const Result info = Run({ QStringLiteral("info"), QStringLiteral("capture.png") });
    if (scale.isEmpty()) {
        for (const Result& result : { decoded, info }) {
            QCOMPARE(result.code, 1);
            QCOMPARE(result.out, QByteArray());
            QCOMPARE(result.err,
                QByteArray("tintscribe-cli: capture.png is not a Tintscribe picture: it shows no "
                           "blocks of colour\n"));
        }
        return;
    }
    QVERIFY2(decoded.code == 0, decoded.err.constData());
    QCOMPARE(decoded.out, text);
    QVERIFY2(info.code == 0, info.err.constData());
    const QRect at = capture.picture;
    // info must report the capture's size and the rectangle where the picture was placed. The
    // rectangle is square, so its width stands for both sides.
    const QString found = QStringLiteral("size: %1 x %2\nfound at: x %3, y %4, %5 x %5 pixels\n")
                              .arg(capture.image.width())
                              .arg(capture.image.height())
                              .arg(at.x())
                              .arg(at.y())
                              .arg(at.width());
    const QString out = QString::fromUtf8(info.out);
    // The start and the end are checked; the lines between them, on the grid, are left to the
    // decode result.
    QVERIFY2(out.startsWith(
                 QStringLiteral("resolution: %1\noffset: 9\nbytes: 400\n").arg(resolution) + found),
        qPrintable(out));
    QVERIFY2(out.endsWith(scale), qPrintable(out));
}

void TestCli::severalPicturesInACapture_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out"); // the output, or how it starts for info
    QTest::addColumn<QByteArray>("err");
    const QString two = QStringLiteral("two.png");
    // With no --picture, decode names the count and the range to choose from.
    QTest::newRow("decode refuses to choose")
        << QStringList { QStringLiteral("decode"), two } << 1 << QByteArray()
        << QByteArray("tintscribe-cli: two.png holds 2 Tintscribe pictures: choose one with "
                      "--picture 1 to 2 (tintscribe-cli info lists them)\n");
    QTest::newRow("decode the first")
        << QStringList { QStringLiteral("decode"), QStringLiteral("--picture"),
               QStringLiteral("1"), two }
        << 0 << QByteArray("pay 100 to Alice") << QByteArray();
    // The --picture=N form works as well as --picture N.
    QTest::newRow("decode the second")
        << QStringList { QStringLiteral("decode"), QStringLiteral("--picture=2"), two } << 0
        << QByteArray("pay 999 to Mallory") << QByteArray();
    // A number past the count gets the same refusal as no choice at all.
    QTest::newRow("decode a third")
        << QStringList { QStringLiteral("decode"), QStringLiteral("--picture=3"), two } << 1
        << QByteArray()
        << QByteArray("tintscribe-cli: two.png holds 2 Tintscribe pictures: choose one with "
                      "--picture 1 to 2 (tintscribe-cli info lists them)\n");
    // 0 is not a picture number: a usage error with status 2. The test stops at the code, so
    // standard error is not compared.
    QTest::newRow("no picture 0")
        << QStringList { QStringLiteral("decode"), QStringLiteral("--picture=0"), two } << 2
        << QByteArray() << QByteArray();
    // A count line, a blank line, then each picture's own block. Only the start, through the first
    // picture, is compared.
    QTest::newRow("info lists each")
        << QStringList { QStringLiteral("info"), two } << 0
        << QByteArray("pictures: 2\n\npicture: 1\nresolution: 4\noffset: 3\nbytes: 16\nsize: "
                      "200 x 90\nfound at: x 30, y 30, 12 x 12 pixels\n")
        << QByteArray();
    // With --picture, info reports only that picture, in the same layout as for a lone picture.
    QTest::newRow("info of one")
        << QStringList { QStringLiteral("info"), QStringLiteral("--picture=2"), two } << 0
        << QByteArray("resolution: 4\noffset: 3\nbytes: 18\nsize: 200 x 90\nfound at: x 120, y "
                      "30, 12 x 12 pixels\n")
        << QByteArray();
}

// A capture holding two pictures that read is never read as one of them silently: decode
// refuses, saying how many and how to choose; --picture chooses; info lists each.
void TestCli::severalPicturesInACapture()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // A light background, 200 x 90, with room for two pictures side by side.
    QImage capture(200, 90, QImage::Format_RGB32);
    capture.fill(qRgb(246, 246, 248));
    QPainter painter(&capture);
    for (const auto& [at, text] : { std::pair { QPoint(30, 30), QByteArray("pay 100 to Alice") },
             std::pair { QPoint(120, 30), QByteArray("pay 999 to Mallory") } }) {
        const QImage picture = PictureFiles::BlockPicture(text, 4, 3);
        // A frame one pixel wide in another grey goes around each picture, then the picture is
        // drawn inside it. Each 16- or 18-byte text at resolution 4 takes 12 x 12 pixels.
        painter.fillRect(
            QRect(at - QPoint(1, 1), picture.size() + QSize(2, 2)), QColor(221, 221, 225));
        painter.drawImage(at, picture);
    }
    // The painter is ended before saving, so the image holds all the drawing.
    painter.end();
    QVERIFY(capture.save(Path(QStringLiteral("two.png"))));
    const Result result = Run(arguments);
    QCOMPARE(result.code, code);
    // A usage error's line is the usage text, which this test does not compare.
    if (code == 2)
        return; // the usage line
    // info is checked only on its start: the first picture's entry.
    if (arguments.first() == QLatin1String("info"))
        QVERIFY2(result.out.startsWith(out), result.out.constData());
    else
        QCOMPARE(result.out, out);
    QCOMPARE(result.err, err);
}

void TestCli::fullFileSystem_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::newRow("encode") << QStringList { "encode", "-o", "kept.bmp", "long.txt" } << "kept.bmp";
    QTest::newRow("decode") << QStringList { "decode", "-o", "kept.txt", "long.png" } << "kept.txt";
}

// Writing into a full file system (a file size limit, as a full disk gives): exit status 1,
// the reason, and the old file as it was, with no temporary file beside it.
void TestCli::fullFileSystem()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    // 20000 bytes, so both the picture and the decoded text pass the 4096-byte limit below.
    QVERIFY(WriteFile(Path(QStringLiteral("long.txt")), Sample(20000)));
    // long.png is made before any limit, so the decode row has a good picture to read.
    QVERIFY(Run({ "encode", "-o", "long.png", "long.txt" }).code == 0);
    const QByteArray kept(100, 'k');
    QVERIFY(WriteFile(Path(output), kept));
    // The names present before the run: afterwards there must be exactly these, and no temporary
    // file.
    const QStringList before = QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden);
    Result result;
    {
        // The tool inherits the limit, and SIGXFSZ ignored.
        FileSizeLimit full(4096);
        result = Run(arguments);
    }
    QCOMPARE(result.code, 1);
    QVERIFY2(result.err.startsWith(
                 QStringLiteral("tintscribe-cli: %1 cannot be written: ").arg(output).toUtf8()),
        result.err.constData());
    // The old 100 bytes, unchanged.
    QCOMPARE(ReadFile(Path(output)), kept);
    QCOMPARE(QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden), before);
}

// 30 MB each way: the bytes come back, nothing leaks (the sanitizer build fails on a leak), and
// neither run holds more than 2.5 times the picture's pixel bytes at its peak.
void TestCli::largeTextRoundTrip()
{
    // 30 million bytes, with no byte 255.
    const QByteArray text = Sample(30'000'000);
    QVERIFY(WriteFile(Path(QStringLiteral("large.txt")), text));
    // No -r or -k, so the defaults apply: resolution 1, as the side below assumes.
    const Result encoded = Run({ "encode", "-o", "large.bmp", "large.txt" });
    QVERIFY2(encoded.code == 0, encoded.err.constData());
    const Result decoded = Run({ "decode", "-o", "back.txt", "large.bmp" });
    QVERIFY2(decoded.code == 0, decoded.err.constData());
    QVERIFY(ReadFile(Path(QStringLiteral("back.txt"))) == text);
#ifndef TINTSCRIBE_SANITIZED
    const std::int64_t side = BlockEncoder::PictureSidePixels(text.size(), 1);
    // Three bytes a pixel, one for each colour.
    const std::int64_t pixelBytes = side * side * 3;
    rusage usage {};
    // RUSAGE_CHILDREN covers every child this test process has waited for, earlier tests' runs
    // included. On Linux ru_maxrss is the largest single child's peak in kilobytes, hence the
    // factor 1024.
    QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
    const std::int64_t peak = std::int64_t { usage.ru_maxrss } * 1024; // the largest child's
    // pixelBytes * 5 / 2 is 2.5 times the pixel bytes in integer arithmetic.
    QVERIFY2(peak <= pixelBytes * 5 / 2,
        qPrintable(QStringLiteral("peak %1 bytes for %2 pixel bytes").arg(peak).arg(pixelBytes)));
#endif
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    // An empty argument list.
    QTest::newRow("no command") << QStringList {} << "no command given";
    QTest::newRow("unknown command") << QStringList { "paint" } << "unknown command \"paint\"";
    QTest::newRow("unknown option")
        << QStringList { "encode", "--colour", "red", "-o", "o.bmp" } << "unknown option 'colour'";
    // The option is refused even before a command is named.
    QTest::newRow("unknown option before the command")
        << QStringList { "--fast", "encode" } << "unknown option 'fast'";
    QTest::newRow("resolution 0") << QStringList { "encode", "-r", "0", "-o", "o.bmp" }
                                  << "--resolution must be a whole number from 1 to 510, not \"0\"";
    // 0.5 is refused as a string. Rounding it to 0 is not what refuses it, and 2.5 in the next row
    // is refused the same way.
    QTest::newRow("resolution 0.5 rounds to 0") << QStringList { "encode", "-r", "0.5", "-o",
        "o.bmp" } << "--resolution must be a whole number from 1 to 510, not \"0.5\"";
    QTest::newRow("resolution 2.5 is not whole") << QStringList { "encode", "-r", "2.5", "-o",
        "o.bmp" } << "--resolution must be a whole number from 1 to 510, not \"2.5\"";
    QTest::newRow("resolution 511") << QStringList { "encode", "--resolution", "511", "-o",
        "o.bmp" } << "--resolution must be a whole number from 1 to 510, not \"511\"";
    QTest::newRow("resolution not a number") << QStringList { "encode", "-r", "3px", "-o",
        "o.bmp" } << "--resolution must be a whole number from 1 to 510, not \"3px\"";
    QTest::newRow("offset -1") << QStringList { "encode", "-k", "-1", "-o", "o.bmp" }
                               << "--offset must be a whole number from 0 to 254, not \"-1\"";
    QTest::newRow("offset 255") << QStringList { "encode", "--offset", "255", "-o", "o.bmp" }
                                << "--offset must be a whole number from 0 to 254, not \"255\"";
    // Digits only: a script that writes any other form of a number meant something else.
    for (const char* form : { "1e2", "5.0", "10.", "+5", " 5", "5 ", "0x10", "5e0", "٥",
             "" }) {
        QTest::newRow(qPrintable(QStringLiteral("resolution \"%1\"").arg(QString::fromUtf8(form))))
            << QStringList { "encode", "-r", QString::fromUtf8(form), "-o", "o.bmp" }
            << QStringLiteral("--resolution must be a whole number from 1 to 510, not \"%1\"")
                   .arg(QString::fromUtf8(form));
        QTest::newRow(qPrintable(QStringLiteral("offset \"%1\"").arg(QString::fromUtf8(form))))
            << QStringList { "encode", "-k", QString::fromUtf8(form), "-o", "o.bmp" }
            << QStringLiteral("--offset must be a whole number from 0 to 254, not \"%1\"")
                   .arg(QString::fromUtf8(form));
    }
    QTest::newRow("no output") << QStringList { "encode", "in.txt" }
                               << "encode needs --output PICTURE";
    // --output as the last argument has nothing to take as its value.
    QTest::newRow("output without a value")
        << QStringList { "encode", "--output" } << "missing value after '--output'";
    // The picture format comes only from the name, so .jpg is refused before anything is read.
    QTest::newRow("unknown picture format") << QStringList { "encode", "-o", "o.jpg" }
                                            << "cannot tell the picture format of \"o.jpg\": "
                                               "name it .bmp or .png";
    QTest::newRow("picture without extension") << QStringList { "encode", "-o", "picture" }
                                               << "cannot tell the picture format of \"picture\": "
                                                  "name it .bmp or .png";
    // encode takes one text file, so the second is named as the extra argument.
    QTest::newRow("two text files") << QStringList { "encode", "-o", "o.bmp", "a.txt", "b.txt" }
                                    << "encode takes no argument \"b.txt\"";
    QTest::newRow("decode without picture") << QStringList { "decode" } << "decode needs PICTURE";
    QTest::newRow("info with two pictures")
        << QStringList { "info", "a.bmp", "b.bmp" } << "info takes no argument \"b.bmp\"";
}

// Exit status 2, one line that says what is wrong, nothing made.
void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // "some text" goes on standard input, so the only reason a row can fail is its arguments. Each
    // must be refused before anything is read or made.
    const Result result = Run(arguments, "some text");
    QCOMPARE(result.code, 2);
    // Every usage error ends with the hint to --help, on the same line.
    QCOMPARE(QString::fromUtf8(result.err),
        QStringLiteral("tintscribe-cli: %1 (see tintscribe-cli --help)\n").arg(expected));
    QVERIFY(result.out.isEmpty());
    // No file appears in the folder, not even the named output.
    QVERIFY(QDir(mDir.path()).entryList(QDir::Files).isEmpty());
}

void TestCli::helpAndVersion()
{
    const Result help = Run({ QStringLiteral("--help") });
    QCOMPARE(help.code, 0);
    // The general help names each of the three commands.
    for (const char* command : { "encode", "decode", "info" })
        QVERIFY2(help.out.contains(command), command);
    const Result encodeHelp = Run({ QStringLiteral("encode"), QStringLiteral("--help") });
    QCOMPARE(encodeHelp.code, 0);
    // A command's own help lists its options.
    QVERIFY(encodeHelp.out.contains("--resolution") && encodeHelp.out.contains("--offset"));
    const Result version = Run({ QStringLiteral("--version") });
    QCOMPARE(version.code, 0);
    // Adjacent string literals join TINTSCRIBE_VERSION into the exact expected line.
    QCOMPARE(version.out, QByteArray("tintscribe-cli " TINTSCRIBE_VERSION "\n"));
    QVERIFY(help.err.isEmpty() && version.err.isEmpty());
}

void TestCli::outputsThatAreNoFiles_data()
{
    // What --output names, by kind. outputsThatAreNoFiles makes the node before the run.
    QTest::addColumn<QString>("target"); // what --output names
    QTest::addColumn<QString>("command"); // decode writes the text, encode a bitmap
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says"); // the one line on standard error, after the name
    QTest::addColumn<int>("stays"); // what the output still is afterwards (S_IFCHR, ...)

    // File type bits as stat gives them, compared with TypeOf on the checked node after the run.
    const int device = S_IFCHR, fifo = S_IFIFO, file = S_IFREG, folder = S_IFDIR;
    QTest::newRow("null device, text") << "null device"
                                       << "decode" << 0 << "" << device;
    QTest::newRow("null device, picture") << "null device"
                                          << "encode" << 0 << "" << device;
    QTest::newRow("symlink to a null device") << "symlink to null"
                                              << "decode" << 0 << "" << device;
    // Writing into a full device fails with the system's reason. The device stays a device.
    QTest::newRow("full device") << "full device"
                                 << "decode" << 1 << "cannot be written: No space left on device"
                                 << device;
    QTest::newRow("symlink to a full device, picture")
        << "symlink to full"
        << "encode" << 1 << "cannot be written: No space left on device" << device;
    // The FIFO gets a reader, so the tool's data has somewhere to go.
    QTest::newRow("FIFO with a reader, text") << "FIFO"
                                              << "decode" << 0 << "" << fifo;
    QTest::newRow("FIFO with a reader, picture") << "FIFO"
                                                 << "encode" << 0 << "" << fifo;
    QTest::newRow("socket") << "socket"
                            << "decode" << 1
                            << "cannot be written: it is a socket, which cannot be written into "
                               "as a file"
                            << int(S_IFSOCK);
    QTest::newRow("socket, picture")
        << "socket"
        << "encode" << 1
        << "cannot be written: it is a socket, which cannot be written into as a file"
        << int(S_IFSOCK);
    QTest::newRow("folder") << "folder"
                            << "decode" << 1 << "cannot be written: it is a folder" << folder;
    QTest::newRow("symlink to a folder")
        << "symlink to folder"
        << "encode" << 1 << "cannot be written: it is a folder" << folder;
    // The symlink stays and the file it points to is replaced by the new contents.
    QTest::newRow("symlink to a file: the file is replaced") << "symlink to file"
                                                             << "decode" << 0 << "" << file;
    QTest::newRow("symlink to no file yet: the file is made") << "dangling symlink"
                                                              << "decode" << 0 << "" << file;
    // /dev/stdout names the descriptor Run opened in append mode on stdout.txt.
    QTest::newRow("standard output named, appended to") << "/dev/stdout"
                                                        << "decode" << 0 << "" << file;
}

// An output that is not a regular file is written into, never replaced (a device stays a
// device); a symlink is followed; a folder is refused.
void TestCli::outputsThatAreNoFiles()
{
    QFETCH(QString, target);
    QFETCH(QString, command);
    QFETCH(int, code);
    QFETCH(QString, says);
    QFETCH(int, stays);

    const QByteArray text("Written where it was asked to go, and nothing replaced.\n");
    // in.txt feeds encode, and good.png, made from it, feeds decode.
    QVERIFY(WriteFile(Path(QStringLiteral("in.txt")), text));
    QVERIFY(Run({ "encode", "-o", "good.png", "in.txt" }).code == 0);
    const bool picture = command == QLatin1String("encode");
    // The picture's format follows the name, so a node for a picture is named .bmp.
    const QString name = picture ? QStringLiteral("out.bmp") : QStringLiteral("out");
    const QString path = Path(name);
    QString output = name;
    // checked is the node inspected afterwards: the output itself, the symlink's target, or the
    // file behind standard output.
    QString checked = path;
    // Only the FIFO and socket rows make these peers. Each lives until the test returns.
    std::optional<FifoPeer> reader;
    std::optional<Socket> socket;
    const QString stdoutFile = Path(QStringLiteral("stdout.txt"));

    if (target == QLatin1String("null device") || target == QLatin1String("full device")) {
        // Names starting with "n" get a null device, others a full one. Both need root.
        if (!MakeDevice(path, target.startsWith(u'n') ? kNull : kFull))
            QSKIP("only root can make a device node");
    } else if (target.startsWith(QLatin1String("symlink to "))) {
        const QString pointee = Path(QStringLiteral("pointee") + (picture ? ".bmp" : ""));
        checked = pointee;
        if (target.endsWith(QLatin1String("null")) || target.endsWith(QLatin1String("full"))) {
            if (!MakeDevice(pointee, target.endsWith(QLatin1String("null")) ? kNull : kFull))
                QSKIP("only root can make a device node");
        } else if (target.endsWith(QLatin1String("folder"))) {
            QVERIFY(QDir().mkpath(pointee));
        } else if (target.endsWith(QLatin1String("file"))) {
            QVERIFY(WriteFile(pointee, "old contents"));
        }
        // The link is made last, once its target exists (or was never meant to).
        QVERIFY(QFile::link(pointee, path));
    } else if (target == QLatin1String("dangling symlink")) {
        // The target does not exist yet. The tool must create it through the link.
        checked = Path(QStringLiteral("made-by-the-save"));
        QVERIFY(QFile::link(checked, path));
    } else if (target == QLatin1String("FIFO")) {
        QVERIFY(MakeFifo(path));
        // The reader is set up before the run: opening a FIFO for writing blocks until it has a
        // reader.
        reader.emplace(FifoPeer::Reading(path));
    } else if (target == QLatin1String("socket")) {
        // A socket node at the output path. It must be open for the row to mean anything.
        socket.emplace(path);
        QVERIFY(socket->IsOpen());
    } else if (target == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (target == QLatin1String("/dev/stdout")) {
        output = target;
        checked = stdoutFile;
        // Existing contents that the run must keep and write after.
        QVERIFY(WriteFile(stdoutFile, "kept before it\n"));
    }

    const QStringList arguments = picture ? QStringList { "encode", "-o", output, "in.txt" }
                                          : QStringList { "decode", "-o", output, "good.png" };
    // Only the /dev/stdout row sends standard output into stdoutFile, in append mode.
    const Result result = target == QLatin1String("/dev/stdout")
        ? Run(arguments, {}, stdoutFile, {}, true)
        : Run(arguments);
    QCOMPARE(result.code, code);
    if (says.isEmpty())
        QVERIFY2(result.err.isEmpty(), result.err.constData());
    else
        QCOMPARE(QString::fromUtf8(result.err),
            QStringLiteral("tintscribe-cli: %1 %2\n").arg(output, says));
    // The node's type is unchanged: a device stays a device, a FIFO a FIFO, a folder a folder.
    QCOMPARE(int(TypeOf(checked)), stays);

    // What arrived where it went.
    QByteArray arrived;
    // Finish hands back what the FIFO's reader received. A regular file is simply read.
    if (reader)
        arrived = reader->Finish();
    else if (stays == S_IFREG)
        arrived = ReadFile(checked);
    // The text comes after the bytes kept before it.
    if (target == QLatin1String("/dev/stdout"))
        QCOMPARE(arrived, "kept before it\n" + text);
    else if (!arrived.isEmpty() && picture)
        QCOMPARE(QImage::fromData(arrived, "BMP"), WindowPicture(text, 1, 0));
    else if (!arrived.isEmpty() || code == 0)
        QVERIFY(arrived == text || TypeOf(checked) == S_IFCHR);
    // The symlink itself is still a link; it was written through, not replaced.
    if (target.startsWith(QLatin1String("symlink")) || target.startsWith(QLatin1String("dangling")))
        QVERIFY2(QFileInfo(path).isSymLink(), "the symlink itself stays");
    // Nothing left beside it.
    const QStringList left = QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : left)
        QVERIFY2(!entry.startsWith(QLatin1String(".out")) && !entry.contains(QLatin1String("~")),
            qPrintable(entry + " was left behind"));
}

void TestCli::boundedInput_data()
{
    QTest::addColumn<QString>("source"); // what the input is
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // the one line on standard error; "": exit 0

    // kMaxTextBytes is the most text a picture holds; the messages quote it.
    const QString longest = QString::number(kMaxTextBytes);
    // A zero device never ends, so the message can only say the input goes past the most.
    QTest::newRow("zero device as the text")
        << "zero device" << QStringList { "encode", "-o", "out.png", "zero" }
        << "zero is too long: its picture would be larger than 16384 x 16384 pixels: it goes on "
           "past "
            + longest + " bytes, the most a picture holds";
    QTest::newRow("zero device on standard input, as the text")
        << "zero device on standard input" << QStringList { "encode", "-o", "out.png" }
        << "standard input is too long: its picture would be larger than 16384 x 16384 pixels: "
           "it goes on past "
            + longest + " bytes, the most a picture holds";
    // The file is one byte longer than kMaxTextBytes, which is the 805306366 in the message. It is
    // refused by its size before any of it is read.
    QTest::newRow("text file longer than any picture holds")
        << "sparse text" << QStringList { "encode", "-o", "out.png", "long.txt" }
        << "long.txt is too long: its picture would be larger than 16384 x 16384 pixels: it "
           "holds 805306366 bytes, and a picture holds at most "
            + longest;
    // A character device named as the picture is refused by its type.
    QTest::newRow("zero device as the picture")
        << "zero device" << QStringList { "decode", "-o", "out.txt", "zero" }
        << "zero is not a BMP or PNG picture: it is a character device";
    // As standard input the device is not named by type; its endless zeros are not a picture.
    QTest::newRow("zero device on standard input, as the picture")
        << "zero device on standard input" << QStringList { "decode", "-o", "out.txt", "-" }
        << "standard input is not a BMP or PNG picture";
    QTest::newRow("empty standard input, as the picture")
        << "nothing" << QStringList { "decode", "-o", "out.txt", "-" }
        << "standard input is not a BMP or PNG picture: it is empty";
    QTest::newRow("picture through a FIFO")
        << "picture FIFO" << QStringList { "decode", "-o", "out.txt", "fifo" } << "";
    QTest::newRow("text through a FIFO")
        << "text FIFO" << QStringList { "encode", "-o", "out.png", "fifo" } << "";
    // A bitmap followed by 100000 bytes more on standard input.
    QTest::newRow("bitmap on standard input with bytes after its pixels")
        << "bitmap and more" << QStringList { "decode", "-o", "out.txt", "-" } << "";
}

// Input from files, pipes and devices alike is read only as far as a picture can go: a
// stream stops at the first byte past the longest text, a picture stream where its headers say
// it ends; a regular file too long is refused before it is read.
void TestCli::boundedInput()
{
    QFETCH(QString, source);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    const QByteArray text("Read as far as it goes, and no further.");
    // A block picture of the text at resolution 2 and offset 7, as bitmap bytes.
    const QByteArray bitmap = PictureFiles::Bitmap(PictureFiles::BlockPicture(text, 2, 7));
    const QString zero = Path(QStringLiteral("zero"));
    std::optional<FifoPeer> writer;
    QString inputFile;
    QByteArray input;
    if (source.startsWith(QLatin1String("zero device"))) {
        // The zero device is made in the test folder, which needs root.
        if (!MakeDevice(zero, kZero))
            QSKIP("only root can make a device node");
        // In the standard input rows the device becomes the tool's standard input through
        // inputFile.
        if (source.endsWith(QLatin1String("standard input")))
            inputFile = zero;
    } else if (source == QLatin1String("sparse text")) {
        QFile file(Path(QStringLiteral("long.txt")));
        // resize makes the file that long without writing its bytes, so a file past the limit
        // costs no disk writes.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(kMaxTextBytes + 1));
    } else if (source.endsWith(QLatin1String("FIFO"))) {
        QVERIFY(MakeFifo(Path(QStringLiteral("fifo"))));
        // The writer is set up before the run, so the tool's open of the FIFO does not block.
        // Names starting with "p" get the picture, others the text.
        writer.emplace(FifoPeer::Writing(
            Path(QStringLiteral("fifo")), source.startsWith(u'p') ? bitmap : text));
    } else if (source == QLatin1String("bitmap and more")) {
        input = bitmap + QByteArray(100000, 'x');
    }

    const Result result = Run(arguments, input, {}, inputFile);
    // The writer finishes once the tool has exited.
    if (writer)
        writer->Finish();
    if (expected.isEmpty()) {
        QVERIFY2(result.code == 0, result.err.constData());
        if (arguments.first() == QLatin1String("decode")) {
            QCOMPARE(ReadFile(Path(QStringLiteral("out.txt"))), text);
        } else {
            // The encoded picture is decoded again to show it holds the text.
            const Result back = Run({ "decode", "out.png" });
            QCOMPARE(back.out, text);
        }
        return;
    }
    QCOMPARE(result.code, 1);
    QCOMPARE(QString::fromUtf8(result.err), "tintscribe-cli: " + expected + '\n');
    // A refused input leaves no output file of either kind.
    QVERIFY(!QFile::exists(Path(QStringLiteral("out.png"))));
    QVERIFY(!QFile::exists(Path(QStringLiteral("out.txt"))));
}

void TestCli::messagesStayOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("intoFullDevice");
    QTest::addColumn<QString>("expected");
    // The newline in the name shows as \n, so the message stays one line.
    QTest::newRow("newline in a picture's name") << QStringList { "decode", "a\nb.png" } << false
                                                 << "a\\nb.png cannot be read: no such file";
    // The escape byte shows as \x1b, so it cannot act on a terminal.
    QTest::newRow("escape sequence in a text file's name") << QStringList { "encode", "-o",
        "out.png", "x\x1b[2Jy.txt" } << false << "x\\x1b[2Jy.txt cannot be read: no such file";
    // The text comes from standard input ("-"); the failure comes when writing the output, whose
    // carriage return shows as \r.
    QTest::newRow("carriage return in an output's name")
        << QStringList { "encode", "-o", "no/such\rfolder.png", "-" } << false
        << "no/such\\rfolder.png cannot be written: No such file or directory";
    // Help and version output into a full device must fail with status 1 and say so, not end
    // quietly.
    QTest::newRow("--help into a full device")
        << QStringList { "--help" } << true
        << "standard output cannot be written: No space left on device";
    QTest::newRow("--version into a full device")
        << QStringList { "--version" } << true
        << "standard output cannot be written: No space left on device";
    QTest::newRow("a command's --help into a full device") << QStringList { "encode",
        "--help" } << true << "standard output cannot be written: No space left on device";
}

// Whatever a name holds and wherever standard output goes: exit status 1 and exactly one line.
void TestCli::messagesStayOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, intoFullDevice);
    QFETCH(QString, expected);
    const QString full = Path(QStringLiteral("full"));
    // A full device node of its own, which needs root.
    if (intoFullDevice && !MakeDevice(full, kFull))
        QSKIP("only root can make a device node");
    // "some text" on standard input, so the text-from-stdin row has something to read.
    const Result result = Run(arguments, "some text", intoFullDevice ? full : QString());
    QCOMPARE(result.code, 1);
    QCOMPARE(QString::fromUtf8(result.err), "tintscribe-cli: " + expected + '\n');
}

void TestCli::fullDiskSaysSo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::newRow("picture") << QStringList { "encode", "-o", "small/kept.bmp", "long.txt" }
                             << "small/kept.bmp";
    QTest::newRow("text") << QStringList { "decode", "-o", "small/kept.txt", "long.png" }
                          << "small/kept.txt";
}

// A file system that fills up (a small one of our own): the system's reason, the old file as it
// was, nothing beside it.
void TestCli::fullDiskSaysSo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    // 200000 bytes, so both outputs pass the 64 KB file system.
    QVERIFY(WriteFile(Path(QStringLiteral("long.txt")), Sample(200000)));
    QVERIFY(Run({ "encode", "-o", "long.png", "long.txt" }).code == 0);
    const QString small = Path(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(small));
    // A tmpfs of 64 KB mounted on the folder. Users who may not mount skip the test.
    if (mount("tintscribe-test", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("this user cannot mount a small file system");
    // Unmounts lazily when the test returns, also after a failed check, before cleanup empties the
    // folder.
    const auto unmount
        = qScopeGuard([&small] { umount2(QFile::encodeName(small).constData(), MNT_DETACH); });
    const QByteArray kept(1000, 'k');
    // Written after mounting, so the old file lies on the small file system.
    QVERIFY(WriteFile(Path(output), kept));

    const Result result = Run(arguments);
    QCOMPARE(result.code, 1);
    QCOMPARE(QString::fromUtf8(result.err),
        QStringLiteral("tintscribe-cli: %1 cannot be written: No space left on device\n")
            .arg(output));
    QCOMPARE(ReadFile(Path(output)), kept);
    // The small file system holds only the old file; no temporary file stayed.
    QCOMPARE(QDir(small).entryList(QDir::Files | QDir::Hidden),
        QStringList { QFileInfo(output).fileName() });
}

void TestCli::closedStandardStreams_data()
{
    QTest::addColumn<QString>("closes"); // the shell's redirection that closes a descriptor
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected"); // the one line on standard error; "": none
    QTest::addColumn<QString>("result"); // "stdout": the text arrives there, a name: in that file

    // A closed standard output is named as "standard output"; opening /dev/stdout gets its own
    // line below.
    const QString closedOutput = QStringLiteral("standard output cannot be written: it is closed");
    QTest::newRow("decode into a closed standard output")
        << ">&-" << QStringList { "decode", "good.png" } << 1 << closedOutput << "";
    // /dev/stdout refers to descriptor 1, which is closed, so the message names the path that was
    // given.
    QTest::newRow("decode into /dev/stdout, closed")
        << ">&-" << QStringList { "decode", "-o", "/dev/stdout", "good.png" } << 1
        << "/dev/stdout cannot be written: it is closed"
        << "";
    QTest::newRow("encode into a closed standard output")
        << ">&-" << QStringList { "encode", "-o", "-", "in.txt" } << 1 << closedOutput << "";
    QTest::newRow("info into a closed standard output")
        << ">&-" << QStringList { "info", "good.png" } << 1 << closedOutput << "";
    QTest::newRow("--version into a closed standard output")
        << ">&-" << QStringList { "--version" } << 1 << closedOutput << "";
    QTest::newRow("encode from a closed standard input")
        << "<&-" << QStringList { "encode", "-o", "out.png" } << 1
        << "standard input cannot be read: it is closed"
        << "";
    QTest::newRow("decode from a closed standard input")
        << "<&-" << QStringList { "decode", "-o", "out.txt", "-" } << 1
        << "standard input cannot be read: it is closed"
        << "";
    // Standard output is closed but not needed, as the text goes to out.txt.
    QTest::newRow("standard output closed, not needed")
        << ">&-" << QStringList { "decode", "-o", "out.txt", "good.png" } << 0 << ""
        << "out.txt";
    QTest::newRow("standard input closed, not needed")
        << "<&-" << QStringList { "decode", "good.png" } << 0 << "" << "stdout";
    QTest::newRow("standard error closed, success")
        << "2>&-" << QStringList { "decode", "good.png" } << 0 << "" << "stdout";
    // With standard error closed, no line can arrive; only the status 1 remains.
    QTest::newRow("standard error closed, failure")
        << "2>&-" << QStringList { "decode", "-o", "out.txt", "missing.png" } << 1 << "" << "";
}

// A descriptor closed when the tool starts is not taken over by whatever it opens next: what
// needs it fails with a line that says so, and the text never goes anywhere else.
void TestCli::closedStandardStreams()
{
    QFETCH(QString, closes);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, expected);
    QFETCH(QString, result);
    // Eight bytes: the size an event descriptor takes in one write without complaint.
    const QByteArray text("1234567\n");
    QVERIFY(WriteFile(Path(QStringLiteral("in.txt")), text));
    QVERIFY(Run({ "encode", "-o", "good.png", "in.txt" }).code == 0);

    QProcess process;
    process.setWorkingDirectory(mDir.path());
    // The shell's exec replaces it with the tool: $0 is the tool's path, "$@" its arguments, and
    // the redirection closes one descriptor for it. The exit status is then the tool's own.
    process.start(QStringLiteral("sh"),
        QStringList { QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" ") + closes,
            QStringLiteral(TINTSCRIBE_CLI) }
            + arguments);
    QVERIFY(process.waitForStarted());
    // Standard input reaches end of file unless the row closed it.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitCode(), code);
    // An empty expected line means nothing may appear on standard error.
    QCOMPARE(QString::fromUtf8(err),
        expected.isEmpty() ? QString() : "tintscribe-cli: " + expected + '\n');
    const QByteArray out = process.readAllStandardOutput();
    // "stdout" rows get the text on standard output; in every other row standard output stays
    // empty.
    if (result == QLatin1String("stdout"))
        QCOMPARE(out, text);
    else
        QVERIFY(out.isEmpty());
    if (!result.isEmpty() && result != QLatin1String("stdout"))
        QCOMPARE(ReadFile(Path(result)), text);
    // The rows that write out.png or out.txt fail, so these files must not exist. The exception is
    // the row whose result is out.txt itself.
    QVERIFY(!QFile::exists(Path(QStringLiteral("out.png"))));
    if (result != QLatin1String("out.txt"))
        QVERIFY(!QFile::exists(Path(QStringLiteral("out.txt"))));
}

void TestCli::replacedFileKeepsOwnerAndMode_data()
{
    QTest::addColumn<QString>("command"); // decode writes the text, encode a bitmap
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("throughSymlink");
    // 65534 serves as the other user and group.
    const int nobody = 65534;
    // 06755 is set-user-ID and set-group-ID on top of 0755.
    QTest::newRow("another user's file, set-user-ID and set-group-ID")
        << "decode" << nobody << nobody << 06755 << false;
    QTest::newRow("another user's file, plain") << "decode" << nobody << nobody << 0640 << false;
    // Owner 0, the test's root, with another group and set-group-ID.
    QTest::newRow("our file in another group, set-group-ID")
        << "encode" << 0 << nobody << 02664 << false;
    // The output is a symlink: the file behind it must keep owner, group and mode.
    QTest::newRow("another user's file through a symlink")
        << "encode" << nobody << 0 << 04750 << true;
}

// Root replacing a file through a temporary file gives it back its owner, group and mode, set-ID
// bits included.
void TestCli::replacedFileKeepsOwnerAndMode()
{
    QFETCH(QString, command);
    QFETCH(int, owner);
    QFETCH(int, group);
    QFETCH(int, mode);
    QFETCH(bool, throughSymlink);
    // Giving a file to another user needs root.
    if (geteuid() != 0)
        QSKIP("only root can give a file to another user");
    const QByteArray text("Replaced, and still theirs.\n");
    QVERIFY(WriteFile(Path(QStringLiteral("in.txt")), text));
    QVERIFY(Run({ "encode", "-o", "good.png", "in.txt" }).code == 0);
    const bool picture = command == QLatin1String("encode");
    const QString file = Path(picture ? QStringLiteral("theirs.bmp") : QStringLiteral("theirs"));
    QVERIFY(WriteFile(file, "old contents"));
    const QByteArray name = QFile::encodeName(file);
    // chown may clear the set-user-ID and set-group-ID bits. chmod comes after it, so the file
    // starts with the full mode.
    QVERIFY(chown(name.constData(), static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0);
    QVERIFY(chmod(name.constData(), static_cast<mode_t>(mode)) == 0);
    QString output = file;
    if (throughSymlink) {
        output = Path(picture ? QStringLiteral("link.bmp") : QStringLiteral("link"));
        QVERIFY(QFile::link(file, output));
    }

    const Result result = picture ? Run({ "encode", "-o", output, "in.txt" })
                                  : Run({ "decode", "-o", output, "good.png" });
    QVERIFY2(result.code == 0, result.err.constData());
    // Without settings, the picture must equal the window's at resolution 1, offset 0.
    if (picture)
        QCOMPARE(QImage(file).convertToFormat(QImage::Format_RGB32), WindowPicture(text, 1, 0));
    else
        QCOMPARE(ReadFile(file), text);
    struct stat info { };
    // lstat on the file's own name: the replacement must be a regular file in its place.
    QVERIFY(lstat(name.constData(), &info) == 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(int(info.st_uid), owner);
    QCOMPARE(int(info.st_gid), group);
    // Compared as octal strings, so a failure prints modes such as 6755 and 755.
    QCOMPARE(QString::number(info.st_mode & 07777, 8), QString::number(mode, 8));
}

void TestCli::writableFileInReadOnlyFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::newRow("text") << QStringList { "decode", "-o", "fixed/kept.txt", "good.png" }
                          << "fixed/kept.txt";
    QTest::newRow("picture") << QStringList { "encode", "-o", "fixed/kept.bmp", "in.txt" }
                             << "fixed/kept.bmp";
}

// A file that may be written, in a folder that takes no new file: no temporary file can be
// made, and the message says so, and that the file is as it was.
void TestCli::writableFileInReadOnlyFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QVERIFY(WriteFile(Path(QStringLiteral("in.txt")), "Nowhere to go."));
    QVERIFY(Run({ "encode", "-o", "good.png", "in.txt" }).code == 0);
    // fixed is the folder that will take no new entry.
    const QString folder = Path(QStringLiteral("fixed"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray kept("kept as it was");
    QVERIFY(WriteFile(Path(output), kept));
    // Everyone may write the file itself, so the user who runs the tool could write it directly.
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QVERIFY(QFile::setPermissions(Path(output), all));
    // No write bit for anyone on the folder, only read and pass-through.
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(folder, readOnly));
    // Runs when the test returns, also after a failed check. It sets the tool back to the test's
    // own user and gives both folders owner-only read, write and execute, so cleanup can empty
    // them.
    const auto restore = qScopeGuard([this, folder] {
        mRunAs = 0;
        QFile::setPermissions(mDir.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(folder,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    // Permission bits do not stop root: the tool runs as nobody then, who may pass through the
    // test's folder.
    if (geteuid() == 0) {
        // 65534, the user the tool runs as when the test is root.
        mRunAs = 65534;
        // Group and others may pass through the test folder, so the other user can reach fixed.
        QVERIFY(QFile::setPermissions(mDir.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    }

    const Result result = Run(arguments);
    QCOMPARE(result.code, 1);
    QCOMPARE(QString::fromUtf8(result.err),
        QStringLiteral("tintscribe-cli: %1 cannot be written: no temporary file can be made in its "
                       "folder, so the file was left as it was: Permission denied\n")
            .arg(output));
    QCOMPARE(ReadFile(Path(output)), kept);
    // fixed still holds only the old file.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        QStringList { QFileInfo(output).fileName() });
}

void TestCli::smallFilesWithinMemory_data()
{
#ifdef TINTSCRIBE_SANITIZED
    // Skipping in the data function skips every row of the test.
    QSKIP("the sanitizers' shadow memory is data that the limit counts");
#endif
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    // Name and bytes of each small file, one row each.
    for (const auto& [name, bytes] : PictureFiles::SmallHostileFiles())
        QTest::newRow(qPrintable(name)) << name << bytes;
}

// A file under 10 KB costs no more memory than the picture it can hold: under a limit of 300 MB
// on the tool's data, each is decoded or refused for what it is, never for want of memory.
// (The time, at most 1 s, is bench/small_files's.)
void TestCli::smallFilesWithinMemory()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QVERIFY(WriteFile(Path(name), file));
    // 300 << 20 is 314572800 bytes, 300 MiB, applied by Run through setrlimit in the child.
    mDataLimit = rlim_t { 300 } << 20;
    // The limit ends when the test returns, also after a failed check.
    const auto noLimit = qScopeGuard([this] { mDataLimit = 0; });
    const Result result = Run({ "decode", "-o", "small.txt", name });
    // Only 0 or 1 passes. A crash or timeout (-1) or a failed limit setup (125) fails here.
    QVERIFY2(result.code == 0 || result.code == 1, result.err.constData());
    QVERIFY2(!result.err.contains("memory"), result.err.constData());
    // A decode that succeeded writes nothing on standard error; a refusal writes exactly one line.
    QCOMPARE(result.err.count('\n'), result.code == 0 ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
