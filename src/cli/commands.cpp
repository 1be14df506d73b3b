// SPDX-License-Identifier: MIT
#include "cli/commands.h"

#include "age/age.h"
#include "block_picture/block_walk.h"
#include "display/canvas.h"
#include "cli/console.h"
#include "block_picture/errors.h"
#include "block_picture/info_lines.h"
#include "cli/files.h"
#include "files/input_file.h"
#include "block_picture/number_conversion.h"
#include "files/output_file.h"
#include "cli/passphrase.h"
#include "block_picture/picture_reading.h"
#include "cli/progress.h"
#include "picture_files/picture_files.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

using namespace tintscribe;

namespace {

// 65536 pixels per step of a walk: well under a millisecond between progress updates, and the
// decoded bytes of a step add little to the write buffer (a picture's pixels are most of what
// a decode holds).
constexpr std::int64_t kStepPixels = std::int64_t { 1 } << 16;
// Decoded bytes are written out in pieces of this size.
constexpr std::size_t kWriteChunk = std::size_t { 1 } << 20;

// What went wrong, from the core's one table of sentences.
QString Phrase(Error error)
{
    return QString::fromUtf8(ErrorMessage(error));
}

// The one way a command fails on a file: "<name> <phrase>[: <detail>]" on standard error, and
// the failure's exit status.
ExitCode Fail(const QString& name, Error error, const QString& detail = {})
{
    QString line = name + QLatin1Char(' ') + Phrase(error);
    if (!detail.isEmpty())
        line += QStringLiteral(": ") + detail;
    return Console::Fail(line);
}

// A byte 255 would come back as 0: the text is refused, saying where the first one is.
ExitCode FailOnByte255(const QString& name, std::int64_t at)
{
    return Fail(name, Error::ByteTwoFiftyFive, QStringLiteral("at byte offset %1").arg(at));
}

std::int64_t StepBlocks(int resolution)
{
    const std::int64_t pixels = static_cast<std::int64_t>(resolution) * resolution;
    return std::max<std::int64_t>(1, kStepPixels / pixels);
}

std::int64_t StepBlocks(const BlockGrid& grid)
{
    const auto pixels = static_cast<std::int64_t>(std::max(1.0, grid.pitchX * grid.pitchY));
    return std::max<std::int64_t>(1, kStepPixels / pixels);
}

// The parser for one subcommand: --help, the command's own name as the first positional
// argument (so the usage line reads "tintscribe-cli encode ..."), then its options.
class CommandLine {
public:
    CommandLine(const Command& command, const QString& positionalName,
        const QString& positionalHelp, const QString& positionalSyntax)
        : mCommand(command)
    {
        mParser.setApplicationDescription(QString::fromLatin1(command.description));
        mParser.addHelpOption();
        mParser.addPositionalArgument(
            QString::fromLatin1(command.name), QString(), QString::fromLatin1(command.name));
        mParser.addPositionalArgument(positionalName, positionalHelp, positionalSyntax);
    }

    QCommandLineParser& Parser() { return mParser; }

    // Parses; nullopt to go on, or the exit status to stop with (help shown, or a usage error).
    std::optional<ExitCode> Parse(const QStringList& arguments, int minimum, int maximum)
    {
        if (!mParser.parse(arguments))
            return Console::UsageError(Console::ParserError(mParser.errorText()));
        if (mParser.isSet(QStringLiteral("help")))
            return Console::Print(mParser.helpText());
        mArguments = mParser.positionalArguments().mid(1);
        if (mArguments.size() < minimum)
            return Console::UsageError(
                QStringLiteral("%1 needs %2").arg(QLatin1String(mCommand.name), PositionalNames()));
        if (mArguments.size() > maximum)
            return Console::UsageError(
                QStringLiteral("%1 takes no argument \"%2\"")
                    .arg(QLatin1String(mCommand.name), mArguments.at(maximum)));
        return std::nullopt;
    }

    QString Argument(int index, const QString& fallback = {}) const
    {
        return index < mArguments.size() ? mArguments.at(index) : fallback;
    }

private:
    QString PositionalNames() const
    {
        return QString::fromLatin1(mCommand.synopsis).section(QLatin1Char(' '), -1);
    }

    const Command& mCommand;
    QCommandLineParser mParser;
    QStringList mArguments;
};

const Command& CommandNamed(const char* name)
{
    for (const Command& command : kCommands) {
        if (std::strcmp(command.name, name) == 0)
            return command;
    }
    return kCommands[0];
}

// A resolution or offset: digits only (no sign, blank, point or exponent, which a script
// would not mean), within the range the main window allows.
std::optional<int> Setting(const QString& text, int minimum, int maximum)
{
    if (text.isEmpty()
        || !std::all_of(text.begin(), text.end(),
            [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return std::nullopt;
    return ToSetting(text.toStdString(), minimum, maximum);
}

// --passphrase-file FILE and --ask-passphrase, for encode and decode.
struct PassphraseOptions {
    QCommandLineOption file { QStringLiteral("passphrase-file"),
        QStringLiteral("Takes the passphrase from the first line of FILE (\"-\": standard input)."),
        QStringLiteral("FILE") };
    QCommandLineOption ask { QStringLiteral("ask-passphrase"),
        QStringLiteral("Asks for the passphrase at the terminal, without echo.") };

    // Nullopt to go on (with `wanted` telling whether a passphrase was asked for and `passphrase`
    // holding it), or the exit status to stop with. `input` is the path the command reads (the
    // text or the picture), which standard input cannot give as well as the passphrase.
    std::optional<ExitCode> Get(const QCommandLineParser& parser, bool twice,
        Passphrase& passphrase, bool& wanted, const QString& input, const char* what) const
    {
        const bool fromFile = parser.isSet(file), fromTerminal = parser.isSet(ask);
        wanted = fromFile || fromTerminal;
        if (fromFile && fromTerminal)
            return Console::UsageError(
                QStringLiteral("--passphrase-file and --ask-passphrase exclude each other"));
        if (fromFile && parser.value(file) == QLatin1String("-") && input == QLatin1String("-"))
            return Console::UsageError(
                QStringLiteral("standard input cannot give both the passphrase and the %1")
                    .arg(QLatin1String(what)));
        QString error;
        if (fromFile && !passphrase.ReadFile(parser.value(file), &error))
            return Console::Fail(error);
        if (fromTerminal && !passphrase.Ask(twice, &error))
            return Console::Fail(error);
        return std::nullopt;
    }
};

// A picture loaded into the canvas and the way to read it found, as the decoder does it: in a
// capture that holds several, the one chosen (`chosen`, from 1), or all of them where
// `several` says so (info lists them).
struct LoadedPicture {
    PictureReading reading;
    std::vector<PictureReading> pictures;
};

// --picture K, for a capture that holds more than one picture.
const QCommandLineOption kPictureOption(QStringLiteral("picture"),
    QStringLiteral("In a screen capture that holds several pictures, reads the Kth (info lists "
                   "them)."),
    QStringLiteral("K"));

// The picture chosen with --picture: 0 when none is, -1 when the option is no number from 1.
int ChosenPicture(const QCommandLineParser& parser)
{
    if (!parser.isSet(kPictureOption))
        return 0;
    bool ok = false;
    const int chosen = parser.value(kPictureOption).toInt(&ok);
    return ok && chosen >= 1 ? chosen : -1;
}

// After the canvas has loaded the picture (or failed to: `error` and `detail`), the way to read
// it, which must give some text: in a capture that holds several pictures, the one `chosen`
// (from 1), or every one where `several` asks for them (info lists them).
std::optional<ExitCode> FindText(const QString& name, const Canvas& canvas, Error error,
    const QString& detail, LoadedPicture& loaded, int chosen = 0, bool several = false)
{
    if (error != Error::None)
        return Fail(name, error, detail);
    FoundReading found = FindReading(canvas);
    const auto count = static_cast<int>(found.pictures.size());
    if (found.error == Error::SeveralPictures && (several || (chosen >= 1 && chosen <= count))) {
        loaded.reading = found.pictures[static_cast<std::size_t>(std::max(chosen, 1) - 1)];
        if (several && chosen == 0)
            loaded.pictures = std::move(found.pictures);
        return std::nullopt;
    }
    // Two pictures that read are never chosen between silently.
    if (found.error == Error::SeveralPictures)
        return Console::Fail(QStringLiteral("%1 %2: choose one with --picture 1 to %3 "
                                            "(tintscribe-cli info lists them)")
                                 .arg(name, QString::fromStdString(PicturesMessage(found.pictures.size())))
                                 .arg(count));
    if (found.error != Error::None)
        return Fail(name, found.error);
    loaded.reading = std::move(found.reading);
    if (loaded.reading.count == 0)
        return Fail(name, Error::NoText);
    if (chosen > 1)
        return Console::Fail(
            QStringLiteral("%1 holds one Tintscribe picture: there is no picture %2").arg(name).arg(chosen));
    return std::nullopt;
}

std::optional<ExitCode> LoadPicture(const QString& path, Canvas& canvas, LoadedPicture& loaded,
    int chosen = 0, bool several = false)
{
    const QString name = InputName(path);
    InputFile input;
    QString detail;
    if (!input.Open(path, &detail))
        return Fail(name, Error::CannotRead, detail);
    canvas.Clear();
    Error error = Error::None;
    {
        const Console::QuietLibraries quiet;
        error = canvas.SetPictureFromInput(input, &detail);
    }
    return FindText(name, canvas, error, detail, loaded, chosen, several);
}

} // namespace

ExitCode RunEncode(const QStringList& arguments)
{
    CommandLine line(CommandNamed("encode"), QStringLiteral("TEXTFILE"),
        QStringLiteral("The text file whose bytes to encode; \"-\" or none: standard input."),
        QStringLiteral("[TEXTFILE]"));
    QCommandLineParser& parser = line.Parser();
    const QCommandLineOption resolutionOption({ QStringLiteral("r"), QStringLiteral("resolution") },
        QStringLiteral("The side of one block in pixels, a whole number from %1 to %2 (default 1).")
            .arg(kMinResolution)
            .arg(kMaxResolution),
        QStringLiteral("R"), QStringLiteral("1"));
    const QCommandLineOption offsetOption({ QStringLiteral("k"), QStringLiteral("offset") },
        QStringLiteral("Added to every byte, a whole number from %1 to %2 (default 0).")
            .arg(kMinOffset)
            .arg(kMaxOffset),
        QStringLiteral("K"), QStringLiteral("0"));
    const QCommandLineOption outputOption({ QStringLiteral("o"), QStringLiteral("output") },
        QStringLiteral("The picture to write, .bmp or .png; \"-\": a bitmap on standard output."),
        QStringLiteral("PICTURE"));
    const PassphraseOptions passphraseOptions;
    parser.addOptions({ resolutionOption, offsetOption, passphraseOptions.file,
        passphraseOptions.ask, outputOption });
    if (const auto stop = line.Parse(arguments, 0, 1))
        return *stop;

    const auto resolution = Setting(parser.value(resolutionOption), kMinResolution, kMaxResolution);
    if (!resolution)
        return Console::UsageError(
            QStringLiteral("--resolution must be a whole number from %1 to %2, not \"%3\"")
                .arg(kMinResolution)
                .arg(kMaxResolution)
                .arg(parser.value(resolutionOption)));
    const auto offset = Setting(parser.value(offsetOption), kMinOffset, kMaxOffset);
    if (!offset)
        return Console::UsageError(
            QStringLiteral("--offset must be a whole number from %1 to %2, not \"%3\"")
                .arg(kMinOffset)
                .arg(kMaxOffset)
                .arg(parser.value(offsetOption)));
    const QString output = parser.value(outputOption);
    if (!parser.isSet(outputOption) || output.isEmpty())
        return Console::UsageError(QStringLiteral("encode needs --output PICTURE"));
    QByteArray format = "bmp";
    if (output != QLatin1String("-")) {
        format = QFileInfo(output).suffix().toLower().toLatin1();
        if (format != "bmp" && format != "png")
            return Console::UsageError(
                QStringLiteral("cannot tell the picture format of \"%1\": name it .bmp or .png")
                    .arg(output));
    }

    const QString inputPath = line.Argument(0, QStringLiteral("-"));
    const QString name = InputName(inputPath);
    InputBytes input;
    QString detail;
    std::int64_t at = 0;
    switch (const Error error = input.Open(inputPath, &detail, &at)) {
    case Error::None:
        break;
    case Error::ByteTwoFiftyFive:
        return FailOnByte255(name, at);
    default:
        return Fail(name, error, detail);
    }
    std::span<const std::uint8_t> bytes = input.Bytes();
    if (bytes.empty())
        return Fail(name, Error::EmptyText);
    // With a passphrase the picture holds the text's armour, which any age tool reads.
    Passphrase passphrase;
    bool protect = false;
    if (const auto stop
        = passphraseOptions.Get(parser, true, passphrase, protect, inputPath, "text"))
        return *stop;
    std::string armour;
    if (protect) {
        try {
            armour = age::protect(
                { reinterpret_cast<const char*>(bytes.data()), bytes.size() }, passphrase.Text());
        } catch (const std::bad_alloc&) {
            return Fail(name, Error::OutOfMemory, QStringLiteral("to protect it"));
        }
        bytes = { reinterpret_cast<const std::uint8_t*>(armour.data()), armour.size() };
    }
    const auto length = static_cast<std::int64_t>(bytes.size());
    const std::int64_t side = BlockEncoder::PictureSidePixels(length, *resolution);
    if (side > kMaxPictureSide)
        return Fail(name, Error::TextTooLong,
            QStringLiteral("%1 x %1 pixels at resolution %2").arg(side).arg(*resolution));

    Progress progress;
    Canvas canvas;
    canvas.Clear();
    canvas.SetOuterSize(side * kTwipsPerPixel, side * kTwipsPerPixel);
    if (canvas.Image().width() != side || canvas.Image().height() != side)
        return Fail(name, Error::OutOfMemory,
            QStringLiteral("for a picture of %1 x %1 pixels").arg(side));

    progress.SetPhase(QStringLiteral("encoding %1").arg(name), length);
    BlockEncoder encoder(canvas, bytes, *resolution, *offset);
    encoder.PaintHeader();
    const std::int64_t step = StepBlocks(*resolution);
    while (encoder.HasDataBlock()) {
        // Refused before the block that would hold a byte 255 is painted.
        const std::int64_t from = encoder.Position() - 1;
        const std::int64_t to = std::min(length, from + 3 * step);
        if (const void* found
            = std::memchr(bytes.data() + from, 0xff, static_cast<std::size_t>(to - from)))
            return FailOnByte255(name, static_cast<const std::uint8_t*>(found) - bytes.data());
        encoder.PaintDataBlocks(step);
        if (!protect)
            input.Release(encoder.Position() - 1);
        progress.SetDone(encoder.Position() - 1);
    }
    encoder.PaintFill();

    // Written as the window's Save! writes; "-" gives a bitmap on standard output, and a FIFO
    // waits for its reader.
    const QString outputName = OutputName(output);
    progress.SetPhase(QStringLiteral("writing %1").arg(outputName));
    Error saved = Error::None;
    {
        const Console::QuietLibraries quiet;
        saved = canvas.SaveImage(output, &detail, format.constData(), OutputFile::FifoReader::Wait);
    }
    if (saved != Error::None)
        return Fail(outputName, saved, detail);
    return ExitCode::Success;
}

namespace {

// A picture read twice: a regular file from its path each time, a stream (standard input, a
// FIFO) from its file's bytes, kept in memory in between.
class TwiceReadPicture {
public:
    TwiceReadPicture(const QString& path, int chosen)
        : mPath(path)
        , mName(InputName(path))
        , mChosen(chosen)
    {
    }

    std::optional<ExitCode> Load(Canvas& canvas, LoadedPicture& loaded)
    {
        QString detail;
        Error error = Error::None;
        if (!mKept) {
            InputFile input;
            if (!input.Open(mPath, &detail))
                return Fail(mName, Error::CannotRead, detail);
            if (input.IsStream()) {
                // Read to its end, which a picture file may not be further than.
                constexpr qint64 most = picture_files::kMaxStreamBytes;
                mKept = std::make_unique<StreamBytes>(most + 1);
                switch (input.ReadUpTo(*mKept, most, &detail)) {
                case InputFile::ReadEnd::End:
                    break;
                case InputFile::ReadEnd::OverLimit:
                    return Fail(mName, Error::FileTooLarge,
                        QStringLiteral("it goes on past %1 bytes").arg(most));
                case InputFile::ReadEnd::Stopped:
                case InputFile::ReadEnd::Failed:
                case InputFile::ReadEnd::Abandoned:
                    return Fail(mName, Error::CannotRead, detail);
                }
            } else {
                const Console::QuietLibraries quiet;
                error = canvas.SetPictureFromInput(input, &detail);
            }
        }
        if (mKept) {
            const Console::QuietLibraries quiet;
            error = canvas.SetPictureFromData(mKept->View(), &detail);
        }
        return FindText(mName, canvas, error, detail, loaded, mChosen);
    }

    // The second time, a regular file is read from its path again.
    std::optional<ExitCode> LoadAgain(Canvas& canvas, LoadedPicture& loaded)
    {
        if (mKept)
            return Load(canvas, loaded);
        QString detail;
        Error error = Error::None;
        {
            const Console::QuietLibraries quiet;
            error = canvas.SetPictureFromFile(mPath, &detail);
        }
        return FindText(mName, canvas, error, detail, loaded, mChosen);
    }

private:
    QString mPath;
    QString mName;
    int mChosen = 0; // --picture, in a capture of several
    std::unique_ptr<StreamBytes> mKept;
};

// decode with a passphrase. The picture is read as far as the age header, and let go before
// scrypt runs, so that the two are never held together: a wrong passphrase costs the header
// and scrypt. Then the picture is read again and its text decoded, dearmoured and opened part by
// part as the walk goes, each part written out once it is authenticated. A file is put in
// place only once the whole text has been; standard output may have had the parts before a
// failure, each of them authentic.
ExitCode DecodeProtected(const QCommandLineParser& parser, const PassphraseOptions& options,
    const QString& path, const QString& output, int chosen)
{
    Passphrase passphrase;
    bool wanted = false;
    if (const auto stop = options.Get(parser, false, passphrase, wanted, path, "picture"))
        return *stop;
    Progress progress;
    const QString name = InputName(path);
    progress.SetPhase(QStringLiteral("reading %1").arg(name));
    TwiceReadPicture picture(path, chosen);
    age::Unprotector unprotector;
    {
        auto canvas = std::make_unique<Canvas>();
        LoadedPicture loaded;
        if (const auto stop = picture.Load(*canvas, loaded))
            return *stop;
        if (static_cast<std::uint64_t>(loaded.reading.count) > age::kMaxArmourBytes)
            return Fail(name, Error::ProtectedTextTooLong);
        BlockDecoder decoder(*canvas, loaded.reading);
        std::string start; // the text's first bytes, which tell whether it is an armour
        bool more = true;
        while (more && !unprotector.headerRead() && unprotector.outcome()) {
            more = decoder.DecodeBlocks(64);
            if (start.size() < 256)
                start.append(decoder.Text(), 0, 256 - start.size());
            unprotector.readHeader(decoder.Text());
            decoder.ClearText();
        }
        if (!more)
            unprotector.finishHeader();
        if (!age::looksProtected(start))
            return Fail(name, Error::NotProtected);
    }
    if (const age::Outcome& outcome = unprotector.outcome(); !outcome)
        return Fail(name, Error::CannotUnprotect, QString::fromStdString(outcome.message));

    progress.SetPhase(QStringLiteral("checking the passphrase for %1").arg(name));
    if (const age::Outcome checked = unprotector.checkPassphrase(passphrase.Text()); !checked)
        return Fail(name, Error::CannotUnprotect, QString::fromStdString(checked.message));

    progress.SetPhase(QStringLiteral("reading %1 again").arg(name));
    Canvas canvas;
    LoadedPicture loaded;
    if (const auto stop = picture.LoadAgain(canvas, loaded))
        return *stop;
    const QString outputName = OutputName(output);
    OutputFile file(output);
    QString detail;
    if (!file.Open(&detail))
        return Fail(outputName, Error::CannotWrite, detail);
    const PictureReading& reading = loaded.reading;
    progress.SetPhase(QStringLiteral("decoding %1").arg(name), reading.count);
    BlockDecoder decoder(canvas, reading);
    const std::int64_t step = StepBlocks(reading.grid);
    decoder.Reserve(std::min<std::int64_t>(3 * step + 3, reading.count));
    bool written = true;
    const age::TextSink sink = [&](std::string_view part) {
        written = file.Write(part.data(), static_cast<qint64>(part.size()), &detail);
        return written;
    };
    std::int64_t done = 0;
    age::Outcome outcome;
    for (bool more = true; more && outcome;) {
        more = decoder.DecodeBlocks(step);
        done += static_cast<std::int64_t>(decoder.Text().size());
        if (!unprotector.readText(decoder.Text(), sink))
            outcome = unprotector.outcome();
        decoder.ClearText();
        progress.SetDone(done);
    }
    if (outcome)
        outcome = unprotector.finishText(sink);
    if (!written)
        return Fail(outputName, Error::CannotWrite, detail);
    if (!outcome)
        return Fail(name, Error::CannotUnprotect, QString::fromStdString(outcome.message));
    if (!file.Commit(&detail))
        return Fail(outputName, Error::CannotWrite, detail);
    return ExitCode::Success;
}

} // namespace

ExitCode RunDecode(const QStringList& arguments)
{
    CommandLine line(CommandNamed("decode"), QStringLiteral("PICTURE"),
        QStringLiteral("The block picture to read; \"-\": standard input."),
        QStringLiteral("PICTURE"));
    QCommandLineParser& parser = line.Parser();
    const QCommandLineOption outputOption({ QStringLiteral("o"), QStringLiteral("output") },
        QStringLiteral("The file to write the bytes to; \"-\" or none: standard output."),
        QStringLiteral("TEXTFILE"), QStringLiteral("-"));
    const PassphraseOptions passphraseOptions;
    parser.addOptions(
        { passphraseOptions.file, passphraseOptions.ask, outputOption, kPictureOption });
    if (const auto stop = line.Parse(arguments, 1, 1))
        return *stop;
    const int chosen = ChosenPicture(parser);
    if (chosen < 0)
        return Console::UsageError(QStringLiteral("--picture needs a number from 1"));
    const QString output = parser.value(outputOption);
    if (output.isEmpty())
        return Console::UsageError(QStringLiteral("--output needs a file name or \"-\""));
    if (parser.isSet(passphraseOptions.file) || parser.isSet(passphraseOptions.ask))
        return DecodeProtected(parser, passphraseOptions, line.Argument(0), output, chosen);

    Progress progress;
    const QString path = line.Argument(0);
    progress.SetPhase(QStringLiteral("reading %1").arg(InputName(path)));
    Canvas canvas;
    LoadedPicture picture;
    if (const auto stop = LoadPicture(path, canvas, picture, chosen))
        return *stop;

    const QString outputName = OutputName(output);
    OutputFile file(output);
    QString detail;
    if (!file.Open(&detail))
        return Fail(outputName, Error::CannotWrite, detail);
    const PictureReading& reading = picture.reading;
    progress.SetPhase(QStringLiteral("decoding %1").arg(InputName(path)), reading.count);
    BlockDecoder decoder(canvas, reading);
    const std::int64_t step = StepBlocks(reading.grid);
    decoder.Reserve(static_cast<std::int64_t>(
        std::min<std::size_t>(kWriteChunk + 3 * static_cast<std::size_t>(step),
            static_cast<std::size_t>(reading.count))));
    std::int64_t written = 0;
    for (bool more = true; more;) {
        more = decoder.DecodeBlocks(step);
        const std::string& text = decoder.Text();
        if (text.size() >= kWriteChunk || (!more && !text.empty())) {
            if (!file.Write(text.data(), static_cast<std::int64_t>(text.size()), &detail))
                return Fail(outputName, Error::CannotWrite, detail);
            written += static_cast<std::int64_t>(text.size());
            decoder.ClearText();
            progress.SetDone(written);
        }
    }
    if (!file.Commit(&detail))
        return Fail(outputName, Error::CannotWrite, detail);
    return ExitCode::Success;
}

ExitCode RunInfo(const QStringList& arguments)
{
    CommandLine line(CommandNamed("info"), QStringLiteral("PICTURE"),
        QStringLiteral("The block picture to look at; \"-\": standard input."),
        QStringLiteral("PICTURE"));
    line.Parser().addOption(kPictureOption);
    if (const auto stop = line.Parse(arguments, 1, 1))
        return *stop;
    const int chosen = ChosenPicture(line.Parser());
    if (chosen < 0)
        return Console::UsageError(QStringLiteral("--picture needs a number from 1"));

    Progress progress;
    const QString path = line.Argument(0);
    progress.SetPhase(QStringLiteral("reading %1").arg(InputName(path)));
    Canvas canvas;
    LoadedPicture picture;
    if (const auto stop = LoadPicture(path, canvas, picture, chosen, true))
        return *stop;
    // Every picture a capture holds, or the one.
    std::vector<PictureReading> readings = std::move(picture.pictures);
    if (readings.empty())
        readings.push_back(picture.reading);
    QString report;
    if (readings.size() > 1)
        report = QStringLiteral("pictures: %1\n").arg(readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const PictureReading& reading = readings[i];
        // The beginning of the text tells whether it is protected with a passphrase.
        BlockDecoder decoder(canvas, reading);
        while (decoder.Text().size() < 256 && decoder.DecodeBlocks(64)) { }
        const bool isProtected = age::looksProtected(decoder.Text());
        if (readings.size() > 1)
            report += QStringLiteral("\npicture: %1\n").arg(i + 1);
        report += QString::fromStdString(
                      InfoLines(reading, canvas.Image().width(), canvas.Image().height()))
            + (isProtected ? QStringLiteral("protected: with a passphrase (age); decode "
                                            "--ask-passphrase or age -d reads it\n")
                           : QString());
    }
    progress.SetPhase(QString());
    Progress::EraseCurrent();
    return Console::Print(report);
}
