// SPDX-License-Identifier: MIT
#include "age/age.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <string>
#include <vector>

using namespace tintscribe;
using age::Failure;

// Registers Failure so hostile_data can use it as a column type in its table.
Q_DECLARE_METATYPE(age::Failure)

namespace {

// A low work factor for the files the tests make themselves: the format carries it, and every
// reader computes what the file says.
constexpr int kTestLogN = 10;
// Every Protected armour is made with this passphrase, so any test can read back what another
// helper wrote.
const std::string kPassphrase = "correct horse battery staple";

// Copies byte for byte, with no change of encoding; Text below does the reverse.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A file of the test kit: "key: value" lines, a blank line, then the file itself. armoured is set
// by the presence of an "armored" line, whatever its value.
struct KitFile {
    QByteArray expect, payload, passphrase;
    bool armoured = false;
    QByteArray file;
};

KitFile ReadKitFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray all = f.readAll();
    // The kit's header ends at the first blank line, and the file bytes begin just after it.
    const qsizetype blank = all.indexOf("\n\n");
    KitFile kit;
    for (const QByteArray& line : all.left(blank).split('\n')) {
        const qsizetype colon = line.indexOf(": ");
        // The value starts two bytes after the colon, past the ": " separator.
        const QByteArray key = line.left(colon), value = line.mid(colon + 2);
        if (key == "expect")
            kit.expect = value;
        else if (key == "payload")
            kit.payload = value;
        else if (key == "passphrase" && kit.passphrase.isEmpty())
            kit.passphrase = value;
        else if (key == "armored")
            kit.armoured = true;
    }
    // The rest is taken byte for byte, trailing line feed included, because an armour or
    // ciphertext must match exactly.
    kit.file = all.mid(blank + 2);
    return kit;
}

// The binary age file inside a protected text.
std::vector<std::uint8_t> Inner(const std::string& armour)
{
    // Fails the whole run rather than a single row, because it is only given armours that this
    // file made.
    age::Outcome outcome;
    auto bytes = age::dearmour(armour, outcome);
    if (!bytes)
        qFatal("not an armour: %s", outcome.message.c_str());
    return *bytes;
}

std::string Protected(const std::string& text)
{
    // The low work factor keeps scrypt cheap here; defaultWorkFactor checks the default on its
    // own.
    return age::protect(text, kPassphrase, kTestLogN);
}

std::size_t HeaderSize(const std::vector<std::uint8_t>& file)
{
    age::Outcome outcome;
    // Returns the header's length in bytes, which is where the payload's nonce starts.
    // hostile_data uses it to find the MAC line and to cut or alter the payload.
    return age::parseHeader(file, outcome)->size;
}

} // namespace

// Tests the age passphrase functions: the shared test kit, round trips, broken armours, and the
// streaming Unprotector fed in pieces.
class TestAge : public QObject {
    Q_OBJECT

private slots:
    void testKit_data();
    void testKit();
    void roundTrip_data();
    void roundTrip();
    void defaultWorkFactor();
    void hostile_data();
    void hostile();
    void wrongPassphraseLeavesNothing();
    void readInPieces_data();
    void readInPieces();
    void headerAloneChecksThePassphrase();
    void secondReadingOfAnotherArmour();
    void looksProtected_data();
    void looksProtected();
};

// Every file of the kit gives the outcome it names, and a success the very text it holds.
void TestAge::testKit_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(TINTSCRIBE_TEST_DATA "/age");
    const auto names = dir.entryList({"scrypt*", "armor*"}, QDir::Files, QDir::Name);
    // Guards against a missing or misplaced kit directory, which would give no rows and pass
    // without testing anything.
    QVERIFY(names.size() >= 40);
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

void TestAge::testKit()
{
    QFETCH(QString, path);
    const KitFile kit = ReadKitFile(path);
    // A kit file without a passphrase line still gets a passphrase to try; the branches below say
    // what each such file must give.
    const std::string passphrase = kit.passphrase.isEmpty() ? "password" : kit.passphrase.toStdString();
    std::string text;
    const age::Outcome outcome = kit.armoured
        ? age::unprotect(kit.file.toStdString(), passphrase, text)
        : age::decrypt(Bytes(kit.file.toStdString()), passphrase, text);
    // Messages are only logged here for diagnosis; their rules are checked at the end of the test.
    if (!outcome.message.empty())
        qInfo("%s", outcome.message.c_str());
    if (kit.expect == "success" && !kit.passphrase.isEmpty()) {
        QCOMPARE(outcome.failure, Failure::None);
        // The kit holds only the SHA-256 of the expected text, so the decrypted text is hashed and
        // compared in hex.
        QCOMPARE(QCryptographicHash::hash(QByteArray::fromStdString(text),
                     QCryptographicHash::Sha256).toHex(), kit.payload);
    } else if (kit.expect == "success") {
        // An armour around a file for an X25519 key: read up to the recipients.
        QCOMPARE(outcome.failure, Failure::NoPassphrase);
    } else if (kit.expect == "armor failure") {
        QCOMPARE(outcome.failure, Failure::Armour);
    } else if (kit.expect == "header failure") {
        QCOMPARE(outcome.failure, Failure::Header);
    } else if (kit.expect == "no match") {
        // Either failure counts as no match: a wrong passphrase against a scrypt stanza, or a file
        // with no passphrase stanza at all.
        QVERIFY(outcome.failure == Failure::WrongPassphrase
            || outcome.failure == Failure::NoPassphrase);
    } else if (kit.expect == "HMAC failure") {
        QCOMPARE(outcome.failure, Failure::HeaderMac);
    } else if (kit.expect == "payload failure") {
        QCOMPARE(outcome.failure, Failure::Payload);
    } else {
        QFAIL(qPrintable("unknown outcome " + kit.expect));
    }
    // Every failure must leave no text behind and give one sentence on one line, ending with a
    // full stop, the same rule hostile checks.
    if (outcome.failure != Failure::None) {
        QVERIFY(text.empty());
        QVERIFY(outcome.message.ends_with('.'));
        QVERIFY(outcome.message.find('\n') == std::string::npos);
    }
}

void TestAge::roundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("a");
    QTest::newRow("words") << QByteArray("Grüße, 世界! \n\t line two\r\n");
    // 64 KiB is exactly one payload part; the next row adds a one-byte second part, and 3 × 65536
    // − 5 gives three parts with the last one short.
    QTest::newRow("one full part") << QByteArray(64 * 1024, 'x');
    QTest::newRow("one part and a byte") << QByteArray(64 * 1024 + 1, 'y');
    QTest::newRow("three parts") << QByteArray(3 * 64 * 1024 - 5, 'z');
    // Text that looks like an armour's BEGIN line must travel as plain payload.
    QTest::newRow("armour inside") << QByteArray("-----BEGIN AGE ENCRYPTED FILE-----\n");
}

// What protect() writes, unprotect() reads back, in the armour's strict form: lines of 64
// columns, BEGIN and END lines, a line feed at the end.
void TestAge::roundTrip()
{
    QFETCH(QByteArray, text);
    const std::string armour = Protected(text.toStdString());
    QVERIFY(armour.starts_with("-----BEGIN AGE ENCRYPTED FILE-----\n"));
    QVERIFY(armour.ends_with("\n-----END AGE ENCRYPTED FILE-----\n"));
    for (const QByteArray& line : QByteArray::fromStdString(armour).split('\n'))
        QVERIFY(line.size() <= 64 || line.startsWith("-----"));
    std::string back;
    const age::Outcome outcome = age::unprotect(armour, kPassphrase, back);
    // An empty message means success.
    QCOMPARE(outcome.message, std::string());
    QCOMPARE(QByteArray::fromStdString(back), text);
    // Two protections of one text differ: new file key, salt and nonce each time.
    QVERIFY(Protected(text.toStdString()) != armour);
}

// A new protection costs what age's own does.
void TestAge::defaultWorkFactor()
{
    const std::string armour = age::protect("text", kPassphrase);
    const std::string inner = Text(Inner(armour));
    // The default exponent shows in the scrypt stanza of the binary header as " 18" followed by a
    // line feed.
    QVERIFY2(inner.find(" 18\n") != std::string::npos, inner.c_str());
    std::string back;
    // QVERIFY takes the returned Outcome as its test, and this reading must succeed.
    QVERIFY(age::unprotect(armour, kPassphrase, back));
    QCOMPARE(back, std::string("text"));
}

void TestAge::hostile_data()
{
    QTest::addColumn<QByteArray>("armour");
    QTest::addColumn<age::Failure>("failure");
    QTest::addColumn<QByteArray>("message");

    // Every broken row below starts from this one good armour, or from its binary file.
    const std::string good = Protected("a secret worth keeping");
    const std::vector<std::uint8_t> inner = Inner(good);
    const std::size_t headerSize = HeaderSize(inner);
    const auto row = [](const char* name, const std::string& armour, Failure failure,
                         const char* message) {
        QTest::newRow(name) << QByteArray::fromStdString(armour) << failure << QByteArray(message);
    };
    // Wraps altered bytes in a valid armour, so the fault lies in the age file and not in the
    // armour around it.
    const auto armoured = [](const std::vector<std::uint8_t>& bytes) { return age::armour(bytes); };
    const std::string_view begin = "-----BEGIN AGE ENCRYPTED FILE-----\n";

    std::string badChar = good;
    // Ten columns into the first base64 line, '*' is not a base64 character.
    badChar[begin.size() + 10] = '*';
    row("bad base64", badChar, Failure::Armour, "not base64");

    std::string longLine = good;
    // Erasing the line feed after the first 64 columns joins the first two lines into one longer
    // line.
    longLine.erase(begin.size() + 64, 1);
    row("line too long", longLine, Failure::Armour, "longer than 64");
    // 10 << 20 gives a single line of 10,485,760 characters.
    row("ten-megabyte line",
        std::string(begin) + std::string(10 << 20, 'A') + "\n-----END AGE ENCRYPTED FILE-----\n",
        Failure::Armour, "longer than 64");

    std::string shortLine = good;
    // A line feed after 30 columns leaves a short line in the middle of the armour.
    shortLine.insert(begin.size() + 30, "\n");
    row("short line inside", shortLine, Failure::Armour, "shorter than 64");

    std::string emptyLine = good;
    emptyLine.insert(begin.size(), "\n");
    row("empty line", emptyLine, Failure::Armour, "empty line");

    row("trailing text", good + "and more\n", Failure::Armour, "follows");
    // 33 is the length of the END line with its line feed, so this cuts off exactly that line.
    row("no END line", good.substr(0, good.size() - 33), Failure::Armour, "no line");
    row("nothing inside", std::string(begin) + "-----END AGE ENCRYPTED FILE-----\n",
        Failure::Armour, "no data");
    row("not an armour", "Hello", Failure::Armour, "does not start");

    // "YQ==" is the byte 'a'; "YR==" keeps a bit that its padding drops.
    std::string notCanonical = age::armour(Bytes("a"));
    notCanonical.replace(notCanonical.find("YQ=="), 4, "YR==");
    row("non-canonical base64", notCanonical, Failure::Armour, "canonical");

    std::string thousand = "age-encryption.org/v1\n";
    for (int i = 0; i < 1000; ++i)
        thousand += "-> x\n\n";
    // 43 base64 characters without padding encode the 32-byte MAC.
    thousand += "--- AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n";
    row("a thousand stanzas", armoured(Bytes(thousand)), Failure::Header, "more than 32");

    // No MAC line ever comes, and 100,000 bytes run past the 64 KiB header limit.
    std::string endless = "age-encryption.org/v1\n-> x\n" + std::string(100000, 'A');
    row("endless header", armoured(Bytes(endless)), Failure::Header, "64 KiB");

    std::string innerText = Text(inner);
    // Replaces the exponent kTestLogN as the scrypt stanza writes it (" 10" and a line feed) with
    // another one.
    const auto withFactor = [&](const std::string& factor) {
        std::string changed = innerText;
        const std::size_t at = changed.find(" 10\n");
        changed.replace(at, 4, " " + factor + "\n");
        return armoured(Bytes(changed));
    };
    row("huge work factor", withFactor("63"), Failure::Header, "work factor of 2^63");
    row("work factor above the bound", withFactor("21"), Failure::Header, "2^21");
    row("work factor of 64", withFactor("64"), Failure::Header, "2^64");
    // A three-digit exponent is refused as malformed instead of being reported as a work factor.
    row("work factor of 100", withFactor("100"), Failure::Header, "malformed");

    std::vector<std::uint8_t> badMac = inner;
    // Searching back only within the header finds the "--- " of the MAC line; macAt is the MAC's
    // first base64 character.
    const std::size_t macAt = std::string_view(reinterpret_cast<const char*>(badMac.data()),
                                  headerSize).rfind("--- ") + 4;
    // Swapping one letter for another keeps the line valid base64, so only the MAC check can catch
    // it.
    badMac[macAt] = badMac[macAt] == 'A' ? 'B' : 'A';
    row("wrong MAC", armoured(badMac), Failure::HeaderMac, "MAC");

    // libsodium's base64 reader takes a byte above 127 for a letter; found by fuzzing.
    std::vector<std::uint8_t> highByte = inner;
    highByte[macAt + 30] = 0xba;
    // The failure expected is Header, not HeaderMac: the malformed line is refused before any MAC
    // is computed.
    row("MAC line with a byte above 127", armoured(highByte), Failure::Header, "MAC line");

    std::vector<std::uint8_t> cut(inner.begin(), inner.end() - 1);
    row("payload cut by a byte", armoured(cut), Failure::Payload, "altered");
    // Ten bytes past the header fall short of the 16-byte nonce.
    std::vector<std::uint8_t> noPayload(inner.begin(), inner.begin() + static_cast<long>(headerSize) + 10);
    row("payload cut inside its nonce", armoured(noPayload), Failure::Payload, "cut short");
    // The whole nonce is there, but no part follows it.
    std::vector<std::uint8_t> onlyNonce(inner.begin(), inner.begin() + static_cast<long>(headerSize) + 16);
    row("payload of its nonce alone", armoured(onlyNonce), Failure::Payload, "cut short");
    // A text of two parts cut where its first part ends: the stream stops where more should
    // follow.
    const std::vector<std::uint8_t> twoParts = Inner(Protected(std::string(64 * 1024 + 10, 'p')));
    const std::size_t twoPartsHeader = HeaderSize(twoParts);
    std::vector<std::uint8_t> atPartEnd(twoParts.begin(),
        twoParts.begin() + static_cast<long>(twoPartsHeader + 16 + 64 * 1024 + 16));
    row("payload cut at a part's end", armoured(atPartEnd), Failure::Payload, "cut short");
    std::vector<std::uint8_t> trailing = inner;
    trailing.push_back('!');
    row("trailing bytes", armoured(trailing), Failure::Payload, "follow");
    std::vector<std::uint8_t> flipped = inner;
    // headerSize + 20 is four bytes into the first part, after the nonce; flipping one bit there
    // makes its tag fail.
    flipped[headerSize + 20] ^= 1;
    row("altered payload", armoured(flipped), Failure::Payload, "altered");

    std::string v2 = innerText;
    // The first 21 bytes are the version line "age-encryption.org/v1" without its line feed.
    v2.replace(0, 21, "age-encryption.org/v2");
    row("other version", armoured(Bytes(v2)), Failure::Header, "version");
    row("not an age file", armoured(Bytes("just some bytes")), Failure::Header,
        "does not hold an age file");
}

// Every broken armour is refused with one plain sentence, before any costly work.
void TestAge::hostile()
{
    QFETCH(QByteArray, armour);
    QFETCH(age::Failure, failure);
    QFETCH(QByteArray, message);
    // The text starts out non-empty, so the check at the end shows a failure empties it rather
    // than leaving it untouched.
    std::string text = "left over";
    const age::Outcome outcome = age::unprotect(armour.toStdString(), kPassphrase, text);
    QCOMPARE(outcome.failure, failure);
    // The message only needs to contain the row's fragment, not match it in full.
    QVERIFY2(outcome.message.find(message.toStdString()) != std::string::npos,
        outcome.message.c_str());
    QVERIFY(outcome.message.ends_with('.'));
    QVERIFY(outcome.message.find('\n') == std::string::npos);
    QVERIFY(text.empty());
}

void TestAge::wrongPassphraseLeavesNothing()
{
    const std::string armour = Protected("secret");
    std::string text;
    const age::Outcome outcome = age::unprotect(armour, "not the passphrase", text);
    QCOMPARE(outcome.failure, Failure::WrongPassphrase);
    // A wrong passphrase gets this exact sentence.
    QCOMPARE(outcome.message, std::string("The passphrase is wrong."));
    QVERIFY(text.empty());
}

void TestAge::readInPieces_data()
{
    QTest::addColumn<int>("piece");
    QTest::newRow("a byte at a time") << 1;
    QTest::newRow("three bytes") << 3;
    // 64 is one armour line without its line feed, and 65 is one with it, so the pieces fall
    // differently across line ends.
    QTest::newRow("a line without its line feed") << 64;
    QTest::newRow("a line and its line feed") << 65;
    QTest::newRow("4 KiB") << 4096;
}

// The armour given in any pieces gives the text back, part by part as each is opened; the
// header is read from the armour's first lines alone.
void TestAge::readInPieces()
{
    QFETCH(int, piece);
    std::string text(3 * 64 * 1024 - 5, '\0');
    // A cycling alphabet makes any byte that moves or repeats show in the comparison.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    const std::string armour = Protected(text);
    const auto size = static_cast<std::size_t>(piece);

    age::Unprotector unprotector(kTestLogN);
    std::size_t at = 0;
    // Pieces are fed until the header is known; at ends up just past the last piece given.
    for (; !unprotector.headerRead() && at < armour.size(); at += size)
        QVERIFY2(unprotector.readHeader(std::string_view(armour).substr(at, size)),
            unprotector.outcome().message.c_str());
    QVERIFY(unprotector.headerRead());
    // 6 × 65 + 4096 = 4486 bytes: the header must be known within the first six armour lines, plus
    // at most one overshooting piece of the largest size.
    QVERIFY2(at <= 6 * 65 + 4096, qPrintable(QString::number(at)));
    QCOMPARE(unprotector.logN(), kTestLogN);
    QVERIFY(unprotector.checkPassphrase(kPassphrase));

    std::string back;
    int parts = 0;
    const age::TextSink sink = [&](std::string_view part) {
        back.append(part);
        ++parts;
        return true;
    };
    // The text reading starts again from the armour's first byte, header included;
    // secondReadingOfAnotherArmour shows that header is compared with the one checked.
    for (at = 0; at < armour.size(); at += size)
        QVERIFY2(unprotector.readText(std::string_view(armour).substr(at, size), sink),
            unprotector.outcome().message.c_str());
    // finishText delivers the last part and reports the end of the stream.
    QCOMPARE(unprotector.finishText(sink).message, std::string());
    // One sink call for each part: 65,536, then 65,536, then 65,531 bytes.
    QCOMPARE(parts, 3);
    QVERIFY(back == text);
}

// A wrong passphrase is known from the header: the payload is never needed for it.
void TestAge::headerAloneChecksThePassphrase()
{
    // 200 KiB of text, of which only the first 6 × 65 bytes of armour are given.
    const std::string armour = Protected(std::string(200 * 1024, 'h'));
    const std::size_t headerLines = 6 * 65;
    for (const std::string& passphrase : { kPassphrase, std::string("not the passphrase") }) {
        // Each passphrase is checked by a new Unprotector.
        age::Unprotector unprotector(kTestLogN);
        QVERIFY(unprotector.readHeader(std::string_view(armour).substr(0, headerLines)));
        QVERIFY(unprotector.headerRead());
        const age::Outcome outcome = unprotector.checkPassphrase(passphrase);
        QCOMPARE(outcome.failure,
            passphrase == kPassphrase ? Failure::None : Failure::WrongPassphrase);
    }
}

// The second reading must be of the armour whose header was checked.
void TestAge::secondReadingOfAnotherArmour()
{
    const std::string first = Protected("first"), second = Protected("second");
    age::Unprotector unprotector(kTestLogN);
    QVERIFY(unprotector.readHeader(first));
    QVERIFY(unprotector.checkPassphrase(kPassphrase));
    std::string text;
    const age::TextSink sink = [&text](std::string_view part) {
        text.append(part);
        return true;
    };
    // The mismatch may show in readText or only in finishText, so the test takes the outcome from
    // whichever step ended the reading.
    const bool read = unprotector.readText(second, sink);
    const age::Outcome outcome = read ? unprotector.finishText(sink) : unprotector.outcome();
    QCOMPARE(outcome.failure, Failure::Header);
    QVERIFY2(outcome.message.find("differs") != std::string::npos, outcome.message.c_str());
    // No byte of the second armour may reach the sink.
    QVERIFY(text.empty());
}

void TestAge::looksProtected_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("armour") << QByteArray::fromStdString(Protected("x")) << true;
    // Blank space around the armour is allowed.
    QTest::newRow("blank space around") << ("\n  " + QByteArray::fromStdString(Protected("x")) + "\n\n")
                                        << true;
    QTest::newRow("plain text") << QByteArray("Hello") << false;
    // A BEGIN line that does not open the text does not count.
    QTest::newRow("armour quoted in a text") << QByteArray("See:\n-----BEGIN AGE ENCRYPTED FILE-----")
                                             << false;
}

void TestAge::looksProtected()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, expected);
    QCOMPARE(age::looksProtected(text.toStdString()), expected);
}

// Runs without a GUI application, which none of these tests needs.
QTEST_GUILESS_MAIN(TestAge)
#include "tst_age.moc"
