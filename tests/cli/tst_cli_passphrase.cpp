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

struct Result {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The work factor of the protected pictures the tests make themselves: low, since every reader
// computes what the file says.
constexpr int kTestLogN = 10;
const QByteArray kText = "The meeting moves to Thursday, 10:00.\nGrüße\n";
const QByteArray kPassphrase = "right one";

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
    // Runs a program in the test's folder in a session of its own, so that it has no terminal.
    Result Run(const QString& program, const QStringList& arguments);
    Result Cli(const QStringList& arguments) { return Run(QStringLiteral(TINTSCRIBE_CLI), arguments); }
    // Runs a program at a new pseudo-terminal that answers its passphrase prompts.
    Result AtTerminal(const QStringList& answers, const QString& program, const QStringList& arguments);
    QString Path(const QString& name) const { return mDir.filePath(name); }
    // A picture made by plain encode of `text`.
    void Picture(const QString& name, const QByteArray& text);

    QTemporaryDir mDir;
};

Result TestCliPassphrase::Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(mDir.path());
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, arguments);
    Result result;
    if (!process.waitForStarted())
        return result;
    process.closeWriteChannel();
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
    WriteFile(Path(QStringLiteral("answers")), answers.join(QLatin1Char('\n')).toUtf8());
    return Run(QStringLiteral("python3"),
        QStringList { PtyHelper(), Path(QStringLiteral("answers")), program } + arguments);
}

void TestCliPassphrase::Picture(const QString& name, const QByteArray& text)
{
    QVERIFY(WriteFile(Path(name + QStringLiteral(".txt")), text));
    const Result made = Cli({ "encode", "-o", name, name + QStringLiteral(".txt") });
    QCOMPARE(made.code, 0);
}

void TestCliPassphrase::initTestCase()
{
    QVERIFY(mDir.isValid());
    QVERIFY(WriteFile(Path("right"), kPassphrase + "\n"));
    QVERIFY(WriteFile(Path("right-crlf"), kPassphrase + "\r\nsecond line\n"));
    QVERIFY(WriteFile(Path("wrong"), "wrong one\n"));
    QVERIFY(WriteFile(Path("empty"), "\nright one\n"));
    const std::string armour
        = tintscribe::age::protect(kText.toStdString(), kPassphrase.toStdString(), kTestLogN);
    Picture("protected.png", QByteArray::fromStdString(armour));
    Picture("plain.png", kText);
    Picture("trailing.png", QByteArray::fromStdString(armour) + "and then some\n");
    std::string inner;
    {
        tintscribe::age::Outcome outcome;
        const auto bytes = tintscribe::age::dearmour(armour, outcome);
        inner.assign(bytes->begin(), bytes->end());
        inner.replace(inner.find(" 10\n"), 4, " 40\n");
    }
    Picture("costly.png",
        QByteArray::fromStdString(tintscribe::age::armour({ inner.begin(), inner.end() })));
}

// A picture protected by encode, at age's own work factor: info says so, decode without a
// passphrase gives the armour, decode with one the text, and so does Debian's age.
void TestCliPassphrase::encodeAndDecode()
{
    QVERIFY(WriteFile(Path("text.txt"), kText));
    const Result encoded = Cli({ "encode", "--passphrase-file", "right", "-o", "p.png", "text.txt" });
    QCOMPARE(encoded.err, QByteArray());
    QCOMPARE(encoded.code, 0);

    const Result info = Cli({ "info", "p.png" });
    QCOMPARE(info.code, 0);
    QVERIFY(info.out.contains("\nprotected: with a passphrase (age)"));
    QVERIFY(!Cli({ "info", "plain.png" }).out.contains("protected"));

    const Result armour = Cli({ "decode", "-o", "armour.txt", "p.png" });
    QCOMPARE(armour.code, 0);
    const QByteArray armoured = ReadFile(Path("armour.txt"));
    QVERIFY(armoured.startsWith("-----BEGIN AGE ENCRYPTED FILE-----\n"));
    QVERIFY(!armoured.contains("Thursday"));
    QVERIFY(armoured.contains(" 18\n") == false); // the header is inside the base64

    const Result decoded = Cli({ "decode", "--passphrase-file", "right", "p.png" });
    QCOMPARE(decoded.err, QByteArray());
    QCOMPARE(decoded.out, kText);

    if (QStandardPaths::findExecutable(QStringLiteral("age")).isEmpty())
        QSKIP("Debian's age is not installed (./dev test installs it)");
    const Result age = AtTerminal({ QString::fromUtf8(kPassphrase) }, QStringLiteral("age"),
        { "-d", "-o", "by-age.txt", "armour.txt" });
    QCOMPARE(age.code, 0);
    QCOMPARE(ReadFile(Path("by-age.txt")), kText);
}

void TestCliPassphrase::decode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("passphrase file")
        << QStringList { "decode", "--passphrase-file", "right", "-o", "out.txt", "protected.png" }
        << 0 << QByteArray() << kText;
    QTest::newRow("first line of a CRLF file")
        << QStringList { "decode", "--passphrase-file", "right-crlf", "-o", "out.txt",
               "protected.png" }
        << 0 << QByteArray() << kText;
    QTest::newRow("wrong passphrase")
        << QStringList { "decode", "--passphrase-file", "wrong", "-o", "out.txt", "protected.png" }
        << 1 << QByteArray("tintscribe-cli: protected.png: The passphrase is wrong.\n")
        << QByteArray();
    QTest::newRow("no passphrase file")
        << QStringList { "decode", "--passphrase-file", "missing", "-o", "out.txt",
               "protected.png" }
        << 1 << QByteArray("cannot read the passphrase file missing") << QByteArray();
    QTest::newRow("empty first line")
        << QStringList { "decode", "--passphrase-file", "empty", "-o", "out.txt", "protected.png" }
        << 1 << QByteArray("starts with an empty line") << QByteArray();
    QTest::newRow("both ways at once")
        << QStringList { "decode", "--passphrase-file", "right", "--ask-passphrase", "-o",
               "out.txt", "protected.png" }
        << 2 << QByteArray("exclude each other") << QByteArray();
    QTest::newRow("asked without a terminal")
        << QStringList { "decode", "--ask-passphrase", "-o", "out.txt", "protected.png" } << 1
        << QByteArray("there is no terminal") << QByteArray();
    QTest::newRow("picture not protected")
        << QStringList { "decode", "--passphrase-file", "right", "-o", "out.txt", "plain.png" }
        << 1 << QByteArray("plain.png holds a text that is not protected with a passphrase")
        << QByteArray();
    QTest::newRow("text after the armour")
        << QStringList { "decode", "--passphrase-file", "right", "-o", "out.txt", "trailing.png" }
        << 1 << QByteArray("Other text follows the armour's END line.") << QByteArray();
    QTest::newRow("work factor too high")
        << QStringList { "decode", "--passphrase-file", "right", "-o", "out.txt", "costly.png" }
        << 1 << QByteArray("work factor of 2^40") << QByteArray();
    QTest::newRow("no passphrase: the armour")
        << QStringList { "decode", "-o", "out.txt", "trailing.png" } << 0 << QByteArray()
        << ReadFile(Path("trailing.png.txt"));
    QTest::newRow("encode asked without a terminal")
        << QStringList { "encode", "--ask-passphrase", "-o", "out.png", "plain.png.txt" } << 1
        << QByteArray("there is no terminal") << QByteArray();
}

// Every failure is one line on standard error, and no output file is left behind.
void TestCliPassphrase::decode()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, written);
    QFile::remove(Path("out.txt"));
    const Result result = Cli(arguments);
    QCOMPARE(result.code, code);
    QVERIFY2(result.err.contains(message), result.err.constData());
    QCOMPARE(result.err.count('\n'), code == 0 ? 0 : 1);
    QCOMPARE(ReadFile(Path("out.txt")), written);
    QCOMPARE(QFile::exists(Path("out.txt")), code == 0);
}

void TestCliPassphrase::askAtTerminal_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("same twice") << QStringList { "typed at the tty", "typed at the tty" } << 0
                                << QByteArray();
    QTest::newRow("the two differ") << QStringList { "typed at the tty", "typed at the ttx" } << 1
                                    << QByteArray("the two passphrases differ");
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
    QFile::remove(Path("asked.png"));
    const Result encoded = AtTerminal(answers, QStringLiteral(TINTSCRIBE_CLI),
        { "encode", "--ask-passphrase", "-o", "asked.png", "text.txt" });
    QCOMPARE(encoded.code, code);
    QVERIFY2(encoded.out.contains(message), encoded.out.constData());
    QVERIFY(encoded.out.contains("Passphrase: "));
    // No echo: what was typed never shows.
    QVERIFY(answers.first().isEmpty() || !encoded.out.contains(answers.first().toUtf8()));
    QCOMPARE(QFile::exists(Path("asked.png")), code == 0);
    if (code != 0)
        return;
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
    const Result age = AtTerminal({ "from age", "from age" }, QStringLiteral("age"),
        { "-p", "-a", "-o", "by-age.txt", "text.txt" });
    QCOMPARE(age.code, 0);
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
    QVERIFY(Cli({ "--help" }).out.contains("--passphrase-file FILE | --ask-passphrase"));
}

QTEST_GUILESS_MAIN(TestCliPassphrase)
#include "tst_cli_passphrase.moc"
