// SPDX-License-Identifier: MIT
// tintscribe-cli with a passphrase: encode and decode with --passphrase-file and
// --ask-passphrase (typed at a pseudo-terminal), info, and the pictures read by Debian's age.
#include "age/age.h"
#include "fixtures/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The exit code, standard output and standard error of one run; code stays -1, and out and err
// stay empty, when the program could not start, did not finish within the time limit or did not
// exit normally.
struct Result {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The work factor of the protected pictures the tests make themselves: low, since every reader
// computes what the file says.
constexpr int kTestLogN = 10;
// The second line is non-ASCII, held as UTF-8 bytes, so every round trip below also checks that
// multi-byte characters come back unchanged.
const QByteArray kText = "The meeting moves to Thursday, 10:00.\nGrüße\n";
// Written as the first line of the passphrase files in initTestCase, given to age::protect, and
// typed to age in encodeAndDecode.
const QByteArray kPassphrase = "right one";

// AtTerminal runs this script with the answers file, the program and the program's arguments;
// TINTSCRIBE_FIXTURES is a macro naming the fixtures folder.
QString PtyHelper() { return QStringLiteral(TINTSCRIBE_FIXTURES "/answer_in_pty.py"); }

} // namespace

class TestCliPassphrase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void encodeAndDecode();
    void decode_data();
    void decode();
    void askAtTerminal_data();
    void askAtTerminal();
    void readsWhatAgeWrites();
    void usageNamesTheOptions();

private:
    // Runs a program in the test's folder in a session of its own, so that it has no terminal;
    // `input` is its standard input.
    Result Run(const QString& program, const QStringList& arguments, const QByteArray& input = {});
    // Runs the tintscribe-cli under test with empty standard input, which is closed at once.
    Result Cli(const QStringList& arguments) { return Run(QStringLiteral(TINTSCRIBE_CLI), arguments); }
    // Runs a program at a new pseudo-terminal that answers its passphrase prompts.
    Result AtTerminal(const QStringList& answers, const QString& program, const QStringList& arguments);
    // Run also makes mDir the working folder, so Path and the relative names on the command lines
    // point at the same files.
    QString Path(const QString& name) const { return mDir.filePath(name); }
    // A picture made by plain encode of `text`.
    void Picture(const QString& name, const QByteArray& text);

    // One folder for the whole test case: the pictures and passphrase files from initTestCase are
    // shared by every test, and later tests overwrite text.txt, out.txt and answers in it.
    QTemporaryDir mDir;
};

Result TestCliPassphrase::Run(
    const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.setWorkingDirectory(mDir.path());
    // setsid puts the child in a new session, which has no controlling terminal; this is why
    // --ask-passphrase fails with "there is no terminal" in decode_data.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, arguments);
    Result result;
    // A program that cannot start returns the default result with code -1, which no test expects.
    if (!process.waitForStarted())
        return result;
    process.write(input);
    // Closing standard input gives the program end of file after `input`, so a reader of '-' gets
    // the whole stream, and the "empty standard input" row gets nothing at once instead of
    // waiting.
    process.closeWriteChannel();
    // Two minutes per run; a run that hangs or crashes returns code -1 and drops whatever output
    // it had written.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.code = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

Result TestCliPassphrase::AtTerminal(
    const QStringList& answers, const QString& program, const QStringList& arguments)
{
    // One answer per line, so { "a", "b" } is written as a\nb.
    WriteFile(Path(QStringLiteral("answers")), answers.join(QLatin1Char('\n')).toUtf8());
    // The result is the helper's own, so out holds what the helper passes on from the terminal;
    // askAtTerminal looks there for the "Passphrase: " prompt.
    return Run(QStringLiteral("python3"),
        QStringList { PtyHelper(), Path(QStringLiteral("answers")), program } + arguments);
}

void TestCliPassphrase::Picture(const QString& name, const QByteArray& text)
{
    // name.txt stays beside the picture, so a test can compare a decoded armour with the exact
    // text encoded, as the "no passphrase: the armour" row does with trailing.png.txt.
    QVERIFY(WriteFile(Path(name + QStringLiteral(".txt")), text));
    // Plain encode with no passphrase option: the picture just carries the bytes, so an armour
    // stored here is opened only at decode time.
    const Result made = Cli({ "encode", "-o", name, name + QStringLiteral(".txt") });
    QCOMPARE(made.code, 0);
}

void TestCliPassphrase::initTestCase()
{
    QVERIFY(mDir.isValid());
    // right ends its one line with a newline, right-crlf has a CRLF line and then a second line,
    // wrong holds another passphrase, empty has an empty first line before the right passphrase,
    // and nothing has no bytes; decode_data expects only the first line to count.
    QVERIFY(WriteFile(Path("right"), kPassphrase + "\n"));
    QVERIFY(WriteFile(Path("right-crlf"), kPassphrase + "\r\nsecond line\n"));
    QVERIFY(WriteFile(Path("wrong"), "wrong one\n"));
    QVERIFY(WriteFile(Path("empty"), "\nright one\n"));
    QVERIFY(WriteFile(Path("nothing"), {}));
    // An age armour of kText made at kTestLogN, so every later read of it stays cheap.
    const std::string armour
        = tintscribe::age::protect(kText.toStdString(), kPassphrase.toStdString(), kTestLogN);
    Picture("protected.png", QByteArray::fromStdString(armour));
    Picture("plain.png", kText);
    // A valid armour followed by more text, for the row that expects "Other text follows the
    // armour's END line."
    Picture("trailing.png", QByteArray::fromStdString(armour) + "and then some\n");
    std::string inner;
    {
        tintscribe::age::Outcome outcome;
        // dearmour gives the binary age file from inside the base64, where the header can be
        // edited as text.
        const auto bytes = tintscribe::age::dearmour(armour, outcome);
        inner.assign(bytes->begin(), bytes->end());
        // The header gives the work factor as kTestLogN = 10 at the end of a line; writing 40
        // there makes costly.png, which decode refuses with "work factor of 2^40".
        inner.replace(inner.find(" 10\n"), 4, " 40\n");
    }
    {
        // A text of two parts, its armour cut where the first part ends.
        const std::string two = tintscribe::age::protect(
            std::string(64 * 1024 + 10, 'p'), kPassphrase.toStdString(), kTestLogN);
        // 64 KiB and 10 bytes of text take two parts: a full part of 65536 bytes and a last part
        // of 10 bytes.
        tintscribe::age::Outcome outcome;
        auto bytes = *tintscribe::age::dearmour(two, outcome);
        const std::size_t header = tintscribe::age::parseHeader(bytes, outcome)->size;
        // Keeps the header, the 16 bytes ahead of the first part, and that 64 KiB part with its
        // 16-byte tag, and drops the last part; the armour is whole but ends on a part boundary,
        // which decode must still report as cut short.
        bytes.resize(header + 16 + 64 * 1024 + 16);
        Picture("cut-at-part.png", QByteArray::fromStdString(tintscribe::age::armour(bytes)));
    }
    // costly.png is armoured again from the edited bytes, so only the work factor differs from
    // protected.png.
    Picture("costly.png",
        QByteArray::fromStdString(tintscribe::age::armour({ inner.begin(), inner.end() })));
}

// A picture protected by encode, at age's own work factor: info says so, decode without a
// passphrase gives the armour, decode with one the text, and so does Debian's age.
void TestCliPassphrase::encodeAndDecode()
{
    QVERIFY(WriteFile(Path("text.txt"), kText));
    // An empty err shows that a successful encode writes nothing to standard error.
    const Result encoded = Cli({ "encode", "--passphrase-file", "right", "-o", "p.png", "text.txt" });
    QCOMPARE(encoded.err, QByteArray());
    QCOMPARE(encoded.code, 0);

    const Result info = Cli({ "info", "p.png" });
    QCOMPARE(info.code, 0);
    // The leading newline shows that the protection line starts a line of its own in info's
    // output.
    QVERIFY(info.out.contains("\nprotected: with a passphrase (age)"));
    QVERIFY(!Cli({ "info", "plain.png" }).out.contains("protected"));

    // Without a passphrase, decode writes the armour as it was encoded, not the text inside it.
    const Result armour = Cli({ "decode", "-o", "armour.txt", "p.png" });
    QCOMPARE(armour.code, 0);
    const QByteArray armoured = ReadFile(Path("armour.txt"));
    QVERIFY(armoured.startsWith("-----BEGIN AGE ENCRYPTED FILE-----\n"));
    QVERIFY(!armoured.contains("Thursday"));
    QVERIFY(armoured.contains(" 18\n") == false); // the header is inside the base64

    // Without -o, the text goes to standard output.
    const Result decoded = Cli({ "decode", "--passphrase-file", "right", "p.png" });
    QCOMPARE(decoded.err, QByteArray());
    QCOMPARE(decoded.out, kText);

    if (QStandardPaths::findExecutable(QStringLiteral("age")).isEmpty())
        QSKIP("Debian's age is not installed (./dev test installs it)");
    // age -d asks for the passphrase once at the terminal, so it runs under the pseudo-terminal
    // helper with one answer.
    const Result age = AtTerminal({ QString::fromUtf8(kPassphrase) }, QStringLiteral("age"),
        { "-d", "-o", "by-age.txt", "armour.txt" });
    QCOMPARE(age.code, 0);
    QCOMPARE(ReadFile(Path("by-age.txt")), kText);
}

void TestCliPassphrase::decode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("written");
    // input comes last and defaults to empty, so most rows leave standard input empty; the values
    // still go into the row in addColumn order, where input is second.
    const auto row = [](const char* name, const QStringList& arguments, int code,
                         const QByteArray& message, const QByteArray& written,
                         const QByteArray& input = {}) {
        QTest::newRow(name) << arguments << input << code << message << written;
    };
    // The common start of rows that decode into out.txt with the right passphrase; each row
    // appends its picture.
    const QStringList withRight { "decode", "--passphrase-file", "right", "-o", "out.txt" };

    row("passphrase file", withRight + QStringList { "protected.png" }, 0, {}, kText);
    row("first line of a CRLF file",
        { "decode", "--passphrase-file", "right-crlf", "-o", "out.txt", "protected.png" }, 0, {},
        kText);
    // "-" reads the passphrase from standard input, here the only line given.
    row("passphrase on standard input",
        { "decode", "--passphrase-file", "-", "-o", "out.txt", "protected.png" }, 0, {}, kText,
        kPassphrase + "\n");
    // Read twice (before and after the passphrase is checked) from the bytes kept of the stream.
    row("picture on standard input", withRight + QStringList { "-" }, 0, {}, kText,
        ReadFile(Path("protected.png")));
    // Exit code 2 marks an option combination the program refuses, as in "both ways at once";
    // every other failure here exits with 1.
    row("passphrase and picture both on standard input",
        { "decode", "--passphrase-file", "-", "-o", "out.txt", "-" }, 2,
        "standard input cannot give both", {}, ReadFile(Path("protected.png")));
    row("wrong passphrase",
        { "decode", "--passphrase-file", "wrong", "-o", "out.txt", "protected.png" }, 1,
        "tintscribe-cli: protected.png holds a protected text that cannot be opened: The "
        "passphrase is wrong.\n",
        {});
    row("no passphrase file",
        { "decode", "--passphrase-file", "missing", "-o", "out.txt", "protected.png" }, 1,
        "cannot read the passphrase file missing", {});
    // The file "empty" holds the right passphrase on its second line, yet it is refused, since
    // only the first line counts.
    row("empty first line",
        { "decode", "--passphrase-file", "empty", "-o", "out.txt", "protected.png" }, 1,
        "starts with an empty line", {});
    row("empty passphrase file",
        { "decode", "--passphrase-file", "nothing", "-o", "out.txt", "protected.png" }, 1,
        "the passphrase file nothing is empty", {});
    row("empty standard input",
        { "decode", "--passphrase-file", "-", "-o", "out.txt", "protected.png" }, 1,
        "standard input is empty", {});
    row("both ways at once",
        { "decode", "--passphrase-file", "right", "--ask-passphrase", "-o", "out.txt",
            "protected.png" },
        2, "exclude each other", {});
    // Run starts the child in a session with no terminal, so asking must fail.
    row("asked without a terminal",
        { "decode", "--ask-passphrase", "-o", "out.txt", "protected.png" }, 1,
        "there is no terminal", {});
    row("picture not protected", withRight + QStringList { "plain.png" }, 1,
        "plain.png holds a text that is not protected with a passphrase", {});
    row("text after the armour", withRight + QStringList { "trailing.png" }, 1,
        "Other text follows the armour's END line.", {});
    // cut-at-part.png lacks its last part; the message has the same one-line form as a wrong
    // passphrase.
    row("armour cut where a part ends", withRight + QStringList { "cut-at-part.png" }, 1,
        "cut-at-part.png holds a protected text that cannot be opened: The protected text is "
        "cut short.",
        {});
    row("work factor too high", withRight + QStringList { "costly.png" }, 1,
        "work factor of 2^40", {});
    // Without a passphrase, the armour comes back byte for byte, including the text after the END
    // line.
    row("no passphrase: the armour", { "decode", "-o", "out.txt", "trailing.png" }, 0, {},
        ReadFile(Path("trailing.png.txt")));
    row("encode asked without a terminal",
        { "encode", "--ask-passphrase", "-o", "out.png", "plain.png.txt" }, 1,
        "there is no terminal", {});
}

// Every failure is one line on standard error, and no output file is left behind.
void TestCliPassphrase::decode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, written);
    // Removes out.txt from the previous row, so the checks below see only what this row wrote.
    QFile::remove(Path("out.txt"));
    const Result result = Run(QStringLiteral(TINTSCRIBE_CLI), arguments, input);
    QCOMPARE(result.code, code);
    QVERIFY2(result.err.contains(message), result.err.constData());
    // Success prints nothing on standard error, and each failure prints exactly one line.
    QCOMPARE(result.err.count('\n'), code == 0 ? 0 : 1);
    QCOMPARE(ReadFile(Path("out.txt")), written);
    // Checked apart from the contents: for failing rows `written` is empty, so the comparison
    // above alone would also accept an empty leftover file.
    QCOMPARE(QFile::exists(Path("out.txt")), code == 0);
}

void TestCliPassphrase::askAtTerminal_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    // encode asks twice, and the two answers must match.
    QTest::newRow("same twice") << QStringList { "typed at the tty", "typed at the tty" } << 0
                                << QByteArray();
    QTest::newRow("the two differ") << QStringList { "typed at the tty", "typed at the ttx" } << 1
                                    << QByteArray("the two passphrases differ");
    // This row gives a single answer.
    QTest::newRow("empty") << QStringList { "" } << 1 << QByteArray("the passphrase is empty");
}

// encode --ask-passphrase asks twice at the terminal, without echo; decode asks once.
void TestCliPassphrase::askAtTerminal()
{
    QFETCH(QStringList, answers);
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("python3 is needed for a pseudo-terminal");
    QVERIFY(WriteFile(Path("text.txt"), kText));
    // Removes the picture from the earlier row, so the existence check below shows what this row
    // did.
    QFile::remove(Path("asked.png"));
    const Result encoded = AtTerminal(answers, QStringLiteral(TINTSCRIBE_CLI),
        { "encode", "--ask-passphrase", "-o", "asked.png", "text.txt" });
    QCOMPARE(encoded.code, code);
    // Through the helper, messages arrive on its standard output, so message is looked for in out;
    // an empty message matches any output.
    QVERIFY2(encoded.out.contains(message), encoded.out.constData());
    // The prompt must show at the terminal; the check below skips an empty answer, since any
    // output contains it.
    QVERIFY(encoded.out.contains("Passphrase: "));
    // No echo: what was typed never shows.
    QVERIFY(answers.first().isEmpty() || !encoded.out.contains(answers.first().toUtf8()));
    QCOMPARE(QFile::exists(Path("asked.png")), code == 0);
    if (code != 0)
        return;
    // decode asks once, so it gets only the first answer.
    const Result decoded = AtTerminal({ answers.first() }, QStringLiteral(TINTSCRIBE_CLI),
        { "decode", "--ask-passphrase", "-o", "asked.txt", "asked.png" });
    QCOMPARE(decoded.code, 0);
    QCOMPARE(ReadFile(Path("asked.txt")), kText);
}

// What `age -p -a` writes, encoded as any text, decodes with the passphrase.
void TestCliPassphrase::readsWhatAgeWrites()
{
    if (QStandardPaths::findExecutable(QStringLiteral("age")).isEmpty())
        QSKIP("Debian's age is not installed (./dev test installs it)");
    QVERIFY(WriteFile(Path("text.txt"), kText));
    // age -p asks for a new passphrase and then for it again, hence two equal answers; -a writes
    // the armoured form.
    const Result age = AtTerminal({ "from age", "from age" }, QStringLiteral("age"),
        { "-p", "-a", "-o", "by-age.txt", "text.txt" });
    QCOMPARE(age.code, 0);
    // Plain encode, as for any text file.
    QVERIFY(Cli({ "encode", "-o", "by-age.png", "by-age.txt" }).code == 0);
    QVERIFY(WriteFile(Path("age-passphrase"), "from age\n"));
    const Result decoded = Cli({ "decode", "--passphrase-file", "age-passphrase", "by-age.png" });
    QCOMPARE(decoded.err, QByteArray());
    QCOMPARE(decoded.out, kText);
}

void TestCliPassphrase::usageNamesTheOptions()
{
    for (const char* command : { "encode", "decode" }) {
        const Result help = Cli({ command, "--help" });
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains("--passphrase-file <FILE>"));
        QVERIFY(help.out.contains("--ask-passphrase"));
    }
    // The general usage shows the two ways as alternatives.
    QVERIFY(Cli({ "--help" }).out.contains("--passphrase-file FILE | --ask-passphrase"));
}

QTEST_GUILESS_MAIN(TestCliPassphrase)
#include "tst_cli_passphrase.moc"
