// SPDX-License-Identifier: MIT
#include "age/age.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <new>

namespace tintscribe::age {
namespace {

// The armour's opening line, also what looksProtected searches for after trimming blank space;
// firstLine compares a gathered line with it exactly.
constexpr std::string_view kBegin = "-----BEGIN AGE ENCRYPTED FILE-----";
constexpr std::string_view kEnd = "-----END AGE ENCRYPTED FILE-----";
constexpr std::string_view kVersionLine = "age-encryption.org/v1\n";
constexpr std::string_view kScryptLabel = "age-encryption.org/v1/scrypt";
// Width of an armour line and of a header stanza body line; 64 base64 characters hold 48 whole
// bytes.
constexpr std::size_t kColumns = 64;
constexpr std::size_t kFileKeyBytes = 16;
// Plaintext size of each payload part except the last, which may be shorter but not longer.
constexpr std::size_t kChunk = 64 * 1024;
// Poly1305 tag that each sealed part and the sealed file key carry, so a full sealed part is
// kChunk + kTag bytes.
constexpr std::size_t kTag = crypto_aead_chacha20poly1305_ietf_ABYTES;
using Key = std::array<std::uint8_t, 32>;

// Wipes a key or passphrase copy when it goes out of scope.
template <typename T> struct Wiped {
    // The wrapped key or buffer; callers read and write it directly and rely on the destructor to
    // clear it.
    T value{};
    Wiped() = default;
    // Copying is deleted so that no second, unwiped copy of the secret can be made through this
    // wrapper.
    Wiped(const Wiped &) = delete;
    Wiped &operator=(const Wiped &) = delete;
    // Clears the whole storage in bytes, so it works for arrays of any element type.
    ~Wiped() { sodium_memzero(value.data(), value.size() * sizeof(value[0])); }
};

void initialise()
{
    // sodium_init returns 0 on the first call, 1 when already started and -1 on failure, so only a
    // negative result is an error and repeated calls are harmless.
    if (sodium_init() < 0)
        throw std::bad_alloc(); // libsodium cannot start: no source of random bytes
}

// Builds the Outcome every failing path returns: a failure kind and a message for the user.
Outcome fail(Failure failure, std::string message) { return {failure, std::move(message)}; }

// Blank space for the armour and header checks: space, tab, carriage return and line feed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isBase64(char c)
{
    // The standard base64 alphabet without '='; padding is handled separately by each caller.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
        || c == '/';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string base64(const std::uint8_t *bytes, std::size_t size, int variant)
{
    // sodium_base64_encoded_len counts the terminating NUL, so the string is one byte longer than
    // the text it will hold.
    std::string out(sodium_base64_encoded_len(size, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, variant);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

// Canonical base64 only: libsodium refuses stray bits in the last character and, for the
// padded variant, missing or extra padding.
std::optional<std::vector<std::uint8_t>> unbase64(std::string_view text, int variant)
{
    // libsodium stops at the first character outside the alphabet; refuse those here, so that
    // no byte after them can be taken for the end of the text.
    const std::string_view data = text.substr(0, text.find_last_not_of('=') + 1);
    if (!std::all_of(data.begin(), data.end(), isBase64))
        return std::nullopt;
    // Room for at least the decoded size: every 4 characters give at most 3 bytes, plus 3 for a
    // partial group, so 64 characters get 51 bytes of room for 48 of output.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t size = 0;
    // Passing nullptr for the end pointer makes libsodium fail unless the whole text is consumed,
    // so trailing characters cannot be ignored.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size,
                          nullptr, variant)
        != 0)
        return std::nullopt;
    out.resize(size);
    return out;
}

void hmac(const std::uint8_t *key, std::size_t keySize, std::string_view message1,
          std::string_view message2, Key &out)
{
    static const std::uint8_t none = 0; // libsodium takes no null pointer, even for 0 bytes
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, keySize ? key : &none, keySize);
    // Both messages feed one HMAC as if joined, so hkdf can add its counter byte without building
    // a joined copy.
    for (std::string_view message : {message1, message2})
        if (!message.empty())
            crypto_auth_hmacsha256_update(
                &state, reinterpret_cast<const unsigned char *>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, out.data());
    // The state holds key-dependent values and is cleared before the stack frame is reused.
    sodium_memzero(&state, sizeof state);
}

// HKDF-SHA-256 with 32 bytes of output: one HMAC to extract, one to expand.
void hkdf(const std::uint8_t *ikm, std::size_t ikmSize, const std::uint8_t *salt,
          std::size_t saltSize, std::string_view info, Key &out)
{
    Wiped<Key> prk;
    // Extract: the salt is the HMAC key; a zero-length salt gives an HMAC key of nothing, which
    // HMAC pads with zeros just as the all-zero salt of HKDF.
    hmac(salt, saltSize, {reinterpret_cast<const char *>(ikm), ikmSize}, {}, prk.value);
    // Expand: one block, T(1) = HMAC(PRK, info || 0x01), which is exactly the 32 bytes needed, so
    // no further counter is used.
    hmac(prk.value.data(), prk.value.size(), info, std::string_view("\x01", 1), out);
}

// Views bytes [from, to) of a byte vector as text without copying; the caller keeps from <= to <=
// size.
std::string_view asText(const std::vector<std::uint8_t> &bytes, std::size_t from, std::size_t to)
{
    return {reinterpret_cast<const char *>(bytes.data()) + from, to - from};
}

bool scrypt(std::string_view passphrase, const std::vector<std::uint8_t> &salt, int logN,
            Key &out)
{
    // The salt fed to scrypt is the label followed by the stanza's 16 random bytes.
    std::vector<std::uint8_t> fullSalt(kScryptLabel.begin(), kScryptLabel.end());
    fullSalt.insert(fullSalt.end(), salt.begin(), salt.end());
    // N = 2^logN, r = 8, p = 1; false when libsodium refuses, which callers report as lack of
    // memory.
    return crypto_pwhash_scryptsalsa208sha256_ll(
               reinterpret_cast<const std::uint8_t *>(passphrase.data()), passphrase.size(),
               fullSalt.data(), fullSalt.size(), std::uint64_t{1} << logN, 8, 1, out.data(),
               out.size())
        == 0;
}

// Builds the 12-byte ChaCha20-Poly1305 nonce of a payload part: a big-endian counter in bytes
// 3..10 and a last-part flag in byte 11, bytes 0..2 staying zero.
void chunkNonce(std::array<std::uint8_t, 12> &nonce, std::uint64_t counter, bool last)
{
    nonce.fill(0);
    // Writes the counter from the low byte upward and stops once it is zero; counter 0x0102 gives
    // nonce[10] = 0x02 and nonce[9] = 0x01.
    for (int i = 10; i >= 3 && counter; --i, counter >>= 8)
        nonce[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(counter);
    // The same counter with a different flag gives a different nonce, so a part sealed as last
    // cannot be opened as a middle part and the reverse.
    nonce[11] = last ? 1 : 0;
}

// Shared by finish and by open, which both can detect a stream that stops early.
const char *const kCutShort = "The protected text is cut short.";

// The payload after the header: a 16-byte nonce, then parts of 64 KiB sealed one by one, the
// last one marked. Bytes come in any pieces; each part goes to the sink once it is opened, and
// only the part that ends the stream may be the last.
class PayloadReader {
public:
    // Precondition: fileKey points to kFileKeyBytes readable bytes, which are copied into wiped
    // storage.
    explicit PayloadReader(const std::uint8_t *fileKey)
    {
        std::copy(fileKey, fileKey + kFileKeyBytes, mFileKey.value.begin());
        // One full sealed part plus the byte that proves more follows; reserving it keeps insert
        // from reallocating and leaving ciphertext copies behind.
        mSealed.reserve(kChunk + kTag + 1);
    }
    // Clears the whole plaintext buffer even if open already wiped the used part.
    ~PayloadReader() { sodium_memzero(mPlain.data(), mPlain.size()); }

    bool add(const std::uint8_t *data, std::size_t size, const TextSink &sink, Outcome &outcome)
    {
        while (size > 0) {
            // The first 16 bytes of the payload are its nonce, which may arrive split over several
            // calls.
            if (mNonceSize < mNonce.size()) {
                const std::size_t take = std::min(size, mNonce.size() - mNonceSize);
                std::copy(data, data + take, mNonce.begin() + static_cast<long>(mNonceSize));
                mNonceSize += take;
                data += take;
                size -= take;
                // The payload key is derived exactly once, when the nonce is complete, so every
                // later part uses the same key.
                if (mNonceSize == mNonce.size())
                    hkdf(mFileKey.value.data(), kFileKeyBytes, mNonce.data(), mNonce.size(),
                         "payload", mKey.value);
                continue;
            }
            // A whole part is opened only once a byte after it shows that it is not the last.
            const std::size_t take = std::min(size, kChunk + kTag + 1 - mSealed.size());
            mSealed.insert(mSealed.end(), data, data + take);
            data += take;
            size -= take;
            if (mSealed.size() == kChunk + kTag + 1) {
                if (!open(kChunk + kTag, false, sink, outcome))
                    return false;
                // Only the opened part is removed; the single remaining byte stays as the start of
                // the next part.
                mSealed.erase(mSealed.begin(), mSealed.begin() + static_cast<long>(kChunk + kTag));
            }
        }
        return true;
    }

    bool finish(const TextSink &sink, Outcome &outcome)
    {
        // Fails when the nonce is incomplete, when no payload byte follows the nonce, or when
        // fewer bytes than a tag remain, since even an empty last part is a whole tag.
        if (mNonceSize < mNonce.size() || mSealed.empty() || mSealed.size() < kTag) {
            outcome = fail(Failure::Payload, kCutShort);
            return false;
        }
        // Whatever is gathered, from kTag up to a full sealed part, is opened as the last part.
        return open(mSealed.size(), true, sink, outcome);
    }

private:
    bool open(std::size_t size, bool last, const TextSink &sink, Outcome &outcome)
    {
        std::array<std::uint8_t, 12> nonce{};
        // The nonce is built from the running counter, so parts must be opened in order.
        chunkNonce(nonce, mCounter, last);
        unsigned long long plainSize = 0;
        if (crypto_aead_chacha20poly1305_ietf_decrypt(mPlain.data(), &plainSize, nullptr,
                                                      mSealed.data(), size, nullptr, 0,
                                                      nonce.data(), mKey.value.data())
            != 0) {
            // A whole part that opens as one with more after it: the stream stops at a part's
            // end, where more parts should follow.
            chunkNonce(nonce, mCounter, false);
            // Only a full-size part is tried again as a middle part; if it opens so, the data is
            // genuine but ends where another part was due.
            const bool cutAtPart = last && size == kChunk + kTag
                && crypto_aead_chacha20poly1305_ietf_decrypt(mPlain.data(), &plainSize, nullptr,
                                                             mSealed.data(), size, nullptr, 0,
                                                             nonce.data(), mKey.value.data())
                    == 0;
            // Any partial output of the failed attempts is cleared before returning.
            sodium_memzero(mPlain.data(), mPlain.size());
            outcome = fail(Failure::Payload,
                           cutAtPart ? kCutShort
                               : last ? "The protected text was altered, or other bytes follow it."
                                      : "The protected text was altered.");
            return false;
        }
        // An empty last part is accepted only as the sole part, i.e. for an empty text; after
        // other parts it is rejected.
        if (last && plainSize == 0 && mCounter > 0) {
            outcome = fail(Failure::Payload, "The protected text ends with an empty part.");
            return false;
        }
        // The counter advances before the sink runs, so the next part gets the next nonce even if
        // the sink is slow to return.
        ++mCounter;
        // Empty plaintext is never passed to the sink.
        const bool taken = plainSize == 0
            || sink({reinterpret_cast<const char *>(mPlain.data()), plainSize});
        // Only the bytes the sink saw are cleared; the rest of the buffer was not written by this
        // part.
        sodium_memzero(mPlain.data(), plainSize);
        if (!taken)
            outcome = fail(Failure::Stopped, "The text could not be passed on.");
        return taken;
    }

    // Copy of the file key, needed only to derive mKey once the payload nonce is complete.
    Wiped<std::array<std::uint8_t, kFileKeyBytes>> mFileKey;
    // Payload key from HKDF of the file key, salted with the payload nonce and labelled "payload".
    Wiped<Key> mKey;
    std::array<std::uint8_t, 16> mNonce{};
    // How many nonce bytes have arrived, from 0 to 16; payload parts are gathered only once it
    // reaches 16.
    std::size_t mNonceSize = 0;
    // Sealed bytes not yet opened: at most one full part and one extra byte.
    std::vector<std::uint8_t> mSealed;
    // Plaintext of the part just opened; it is cleared after the sink sees it.
    std::array<std::uint8_t, kChunk> mPlain{};
    // Index of the next part to open, which feeds its nonce.
    std::uint64_t mCounter = 0;
};

// One message for every shape fault of the passphrase stanza, so callers learn no detail of which
// field was wrong.
Outcome malformedScrypt()
{
    return fail(Failure::Header, "The passphrase stanza of the age header is malformed.");
}

// An armour's bytes, from its text given piece by piece: each line is checked and decoded as it
// completes (a line of 64 columns is 48 whole bytes), so neither the text nor its bytes need be
// held whole. Blank space around the armour is allowed.
class Dearmourer {
public:
    // Decodes the lines that `piece` completes, appending their bytes; false when the armour is
    // broken.
    bool add(std::string_view piece, std::vector<std::uint8_t> &bytes, Outcome &outcome)
    {
        // The count covers all characters given, blank space included, and is checked before the
        // piece is scanned.
        mSeen += piece.size();
        if (mSeen > kMaxArmourBytes)
            return broken("The protected text is longer than 256 MiB.", outcome);
        for (const char c : piece) {
            switch (mPlace) {
            // Leading blank space is skipped; the first other character starts the BEGIN line.
            case Place::Before:
                if (isBlank(c))
                    continue;
                mPlace = Place::FirstLine;
                break;
            // Past the END line only blank space may follow.
            case Place::After:
                if (!isBlank(c))
                    return broken("Other text follows the armour's END line.", outcome);
                continue;
            case Place::FirstLine:
            case Place::Body:
                break;
            }
            // Characters gather until a line feed; the line is judged only once it is complete.
            if (c != '\n') {
                mLine.push_back(c);
                // No line of an armour is this long; the test keeps a hostile line from
                // being gathered.
                if (mLine.size() > kLongestLine)
                    return mPlace == Place::FirstLine
                        ? firstLine(outcome)
                        : broken("The armour has a line longer than 64 characters.", outcome);
                continue;
            }
            // A carriage return before the line feed is dropped, so CRLF text reads like LF text.
            if (!mLine.empty() && mLine.back() == '\r')
                mLine.pop_back();
            // The first line must be the BEGIN line; every later line goes to bodyLine.
            const bool done = mPlace == Place::FirstLine ? firstLine(outcome)
                                                         : bodyLine(mLine, bytes, outcome);
            // Cleared whether or not the line passed, so a failed call leaves no stale line.
            mLine.clear();
            if (!done)
                return false;
        }
        return true;
    }

    // At the end of the text: the last line, which needs no line feed.
    bool finish(std::vector<std::uint8_t> &bytes, Outcome &outcome)
    {
        // Trailing blank space of an unterminated last line is trimmed first.
        while (!mLine.empty() && isBlank(mLine.back()))
            mLine.pop_back();
        // Only blank space, or nothing at all, was ever seen.
        if (mPlace == Place::Before)
            return broken(kNoBegin, outcome);
        // A first line that never ended with a line feed: a line equal to kBegin alone moves on,
        // anything else fails with firstLine's message.
        if (mPlace == Place::FirstLine && mLine != kBegin)
            return firstLine(outcome);
        // A last body line without a line feed is judged like any other; an END line there moves
        // mPlace to After.
        if (mPlace == Place::Body && !mLine.empty() && !bodyLine(mLine, bytes, outcome))
            return false;
        mLine.clear();
        // Reaching the end of the text anywhere but after the END line means the armour is
        // incomplete.
        if (mPlace != Place::After)
            return broken("The armour has no line -----END AGE ENCRYPTED FILE-----; it may be "
                          "cut short.",
                          outcome);
        return true;
    }

private:
    // Twice kColumns; any longer line fails at once, before its line feed arrives.
    static constexpr std::size_t kLongestLine = 128;
    static constexpr const char *kNoBegin
        = "The text does not start with the line -----BEGIN AGE ENCRYPTED FILE-----.";

    static bool broken(std::string message, Outcome &outcome)
    {
        outcome = fail(Failure::Armour, std::move(message));
        return false;
    }

    bool firstLine(Outcome &outcome)
    {
        // Compared with trailing blank space included, so "-----BEGIN AGE ENCRYPTED FILE----- " is
        // a line that goes on past the BEGIN text.
        const std::string_view line = mLine;
        if (line == kBegin) {
            mPlace = Place::Body;
            return true;
        }
        // A line that is neither a start of kBegin nor starts with it is some other text.
        if (!line.starts_with(kBegin) && !kBegin.starts_with(line))
            return broken(kNoBegin, outcome);
        // A line that is only a start of kBegin, such as "-----BEGIN AGE", is still no BEGIN line.
        if (line.size() <= kBegin.size())
            return broken(kNoBegin, outcome);
        return broken("The armour's first line goes on past "
                      "-----BEGIN AGE ENCRYPTED FILE-----.",
                      outcome);
    }

    bool bodyLine(std::string_view line, std::vector<std::uint8_t> &bytes, Outcome &outcome)
    {
        // Any line starting "-----END" is taken as the closing line and must be exactly kEnd apart
        // from trailing blank space.
        if (line.starts_with("-----END")) {
            std::string_view end = line;
            while (!end.empty() && isBlank(end.back()))
                end.remove_suffix(1);
            if (end != kEnd)
                return broken("The armour's END line is not -----END AGE ENCRYPTED FILE-----.",
                              outcome);
            // A blank line before the END line is rejected even though blank space after END is
            // allowed.
            if (mEmptyLine)
                return broken("The armour has an empty line.", outcome);
            if (!mData)
                return broken("The armour holds no data.", outcome);
            // The held short line is decoded only now that it is known to be the last.
            if (!mLastLine.empty() && !decode(mLastLine, bytes, outcome))
                return false;
            mPlace = Place::After;
            return true;
        }
        // A blank line is an error unless nothing but blank space follows it.
        if (std::all_of(line.begin(), line.end(), isBlank)) {
            mEmptyLine = true;
            return true;
        }
        if (mEmptyLine)
            return broken("The armour has an empty line.", outcome);
        // A line of 65 to 128 characters is caught here; longer ones were stopped while being
        // gathered.
        if (line.size() > kColumns)
            return broken("The armour has a line longer than 64 characters.", outcome);
        // A data line after a short one means the short one was not the last.
        if (mShortLine)
            return broken("The armour has a line shorter than 64 characters before its last "
                          "line.",
                          outcome);
        for (std::size_t i = 0; i < line.size(); ++i) {
            // '=' counts as padding only in the last two positions, and only when the line ends
            // with '='; "ab=c" fails at index 2 since its last character is 'c'.
            const bool padding = line[i] == '=' && line.size() - i <= 2;
            if ((!isBase64(line[i]) && !padding) || (padding && line.back() != '='))
                return broken("The armour holds a character that is not base64.", outcome);
        }
        mData = true;
        // A short line must be the last, and is decoded once the END line shows that it is.
        if (line.size() < kColumns || line.back() == '=') {
            mShortLine = true;
            mLastLine = line;
            return true;
        }
        // A full 64-character line decodes to 48 bytes at once, so no line is held beyond its own.
        return decode(line, bytes, outcome);
    }

    static bool decode(std::string_view line, std::vector<std::uint8_t> &bytes, Outcome &outcome)
    {
        // The armour uses padded base64, so a short last line must carry its '=' padding.
        auto decoded = unbase64(line, sodium_base64_VARIANT_ORIGINAL);
        if (!decoded)
            return broken("The armour's base64 is not padded or not in its one canonical form.",
                          outcome);
        bytes.insert(bytes.end(), decoded->begin(), decoded->end());
        return true;
    }

    enum class Place { Before, FirstLine, Body, After };
    // Where the reader is: skipping leading blanks, on the BEGIN line, among data lines, or past
    // END.
    Place mPlace = Place::Before;
    // The line being gathered, without its line feed.
    std::string mLine;
    std::string mLastLine; // a short line, the last one
    // Characters seen across all pieces, checked against kMaxArmourBytes.
    std::size_t mSeen = 0;
    // Set once a short or padded line is held; any later data line is then an error.
    bool mShortLine = false;
    // Set by a blank line; it is only an error if a non-blank line follows.
    bool mEmptyLine = false;
    // Set by the first data line, so an armour of BEGIN and END alone fails.
    bool mData = false;
};

} // namespace

void wipe(void *data, std::size_t size)
{
    // A zero size is skipped, so an empty buffer needs no valid pointer.
    if (size)
        sodium_memzero(data, size);
}

// Only the start is checked; the rest of the armour is not validated.
bool looksProtected(std::string_view text) { return trimmed(text).starts_with(kBegin); }

std::string armour(const std::vector<std::uint8_t> &bytes)
{
    const std::string encoded = base64(bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string out;
    // Room for the text, one line feed per 64 characters, both marker lines and their line feeds,
    // with a little spare.
    out.reserve(encoded.size() + encoded.size() / kColumns + kBegin.size() + kEnd.size() + 4);
    out.append(kBegin).push_back('\n');
    // std::string::append clamps the count, so the last line takes whatever remains, from 1 to 64
    // characters.
    for (std::size_t i = 0; i < encoded.size(); i += kColumns)
        out.append(encoded, i, kColumns).push_back('\n');
    out.append(kEnd).push_back('\n');
    return out;
}

std::optional<std::vector<std::uint8_t>> dearmour(std::string_view text, Outcome &outcome)
{
    initialise();
    Dearmourer reader;
    std::vector<std::uint8_t> bytes;
    // The whole text goes in as one piece; finish then handles a last line without a line feed and
    // checks for the END line.
    if (!reader.add(text, bytes, outcome) || !reader.finish(bytes, outcome))
        return std::nullopt;
    return bytes;
}

namespace {

// parseHeader(), which on the first bytes of a file also tells whether more bytes could
// complete the header (`*incomplete` set, when given, besides the failure).
std::optional<Header> parseHeaderOf(const std::vector<std::uint8_t> &file, Outcome &outcome,
                                    bool *incomplete)
{
    // Also gives the parse the ability to run without a separate library start, as every entry
    // point does.
    initialise();
    const auto headerFailure = [&](std::string message) {
        outcome = fail(Failure::Header, std::move(message));
        return std::nullopt;
    };
    // Only the first kMaxHeaderBytes are searched, so a header without its MAC line inside that
    // window is reported as cut short or too long.
    const std::string_view all = asText(file, 0, std::min(file.size(), kMaxHeaderBytes));
    const auto cutShort = [&](std::string message) {
        // More bytes could still complete the header only if the file is below the window's size;
        // a full window that failed is final.
        if (incomplete)
            *incomplete = file.size() < kMaxHeaderBytes;
        return headerFailure(std::move(message));
    };
    // A proper prefix of the version line, including an empty file, may still grow into a valid
    // header.
    if (all.size() < kVersionLine.size() && kVersionLine.starts_with(all))
        return cutShort("The armour does not hold an age file.");
    // Another magic text is no age file at all; the age prefix with another version gets its own
    // message next.
    if (!all.starts_with("age-encryption.org/"))
        return headerFailure("The armour does not hold an age file.");
    if (!all.starts_with(kVersionLine))
        return headerFailure("The age file is of a version this program does not read.");
    Header header;
    std::size_t at = kVersionLine.size();
    const auto nextLine = [&](std::string_view &line) {
        // Only lines closed by a line feed count, so a last line without one reads as a cut-short
        // header.
        const std::size_t end = all.find('\n', at);
        if (end == std::string_view::npos)
            return false;
        line = all.substr(at, end - at);
        at = end + 1;
        return true;
    };
    const std::string cut = "The age header is cut short, or longer than 64 KiB.";
    for (;;) {
        std::string_view line;
        if (!nextLine(line))
            return cutShort(cut);
        if (line.starts_with("-> ")) {
            // Refused before a 33rd stanza is parsed.
            if (header.stanzas.size() == kMaxStanzas)
                return headerFailure("The age header has more than 32 recipient stanzas.");
            Stanza stanza;
            std::string_view rest = line.substr(3);
            for (;;) {
                const std::size_t space = rest.find(' ');
                // Arguments are split on single spaces, so a double space, a trailing space or a
                // bare "-> " gives an empty argument and fails.
                std::string_view argument = rest.substr(0, space);
                if (argument.empty())
                    return headerFailure("A stanza of the age header has an empty argument.");
                for (char c : argument)
                    if (c < 0x21 || c > 0x7e)
                        return headerFailure("A stanza of the age header holds a character "
                                             "that is not printable.");
                // Every stored stanza thus has at least one non-empty argument.
                stanza.arguments.emplace_back(argument);
                if (space == std::string_view::npos)
                    break;
                rest.remove_prefix(space + 1);
            }
            std::string encoded;
            for (;;) {
                std::string_view bodyLine;
                if (!nextLine(bodyLine))
                    return cutShort(cut);
                if (bodyLine.size() > kColumns)
                    return headerFailure("A stanza body of the age header has a line longer "
                                         "than 64 characters.");
                if (!std::all_of(bodyLine.begin(), bodyLine.end(), isBase64))
                    return headerFailure("A stanza body of the age header is not base64.");
                encoded.append(bodyLine);
                // The body ends at its first line shorter than 64 characters, so a body whose text
                // is a multiple of 64 long needs a final empty line.
                if (bodyLine.size() < kColumns)
                    break;
            }
            // Unpadded base64 that libsodium also checks for stray bits in the last character.
            auto body = unbase64(encoded, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
            if (!body)
                return headerFailure("A stanza body of the age header is not canonical "
                                     "base64.");
            stanza.body = std::move(*body);
            header.stanzas.push_back(std::move(stanza));
        } else if (line.starts_with("---")) {
            // A MAC line is refused until at least one stanza precedes it.
            if (header.stanzas.empty())
                return headerFailure("The age header has no recipient stanza.");
            // "--- " and 43 unpadded base64 characters, which is the length of 32 bytes, give 47;
            // any other line fails.
            auto mac = line.size() == 47 && line[3] == ' '
                ? unbase64(line.substr(4), sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
                : std::nullopt;
            if (!mac || mac->size() != 32)
                return headerFailure("The MAC line of the age header is malformed.");
            header.mac = std::move(*mac);
            // The MAC covers the header through "---": if the MAC line starts at offset 100, at is
            // 148 and macEnd is 148 - 47 - 1 + 3 = 103.
            header.macEnd = at - line.size() - 1 + 3;
            // Offset of the first payload byte, just after the MAC line's line feed.
            header.size = at;
            return header;
        } else {
            return headerFailure("The age header has a line that is neither a stanza nor "
                                 "its MAC.");
        }
    }
}

} // namespace

std::optional<Header> parseHeader(const std::vector<std::uint8_t> &file, Outcome &outcome)
{
    // No incomplete flag is asked for, so any cut-short header is a plain failure.
    return parseHeaderOf(file, outcome, nullptr);
}

std::vector<std::uint8_t> writeHeader(const Header &header)
{
    std::string out(kVersionLine);
    for (const Stanza &stanza : header.stanzas) {
        // Each argument is written after a space, matching the single-space split of the parser.
        out += "->";
        for (const std::string &argument : stanza.arguments)
            out.append(" ").append(argument);
        out += '\n';
        const std::string body = base64(stanza.body.data(), stanza.body.size(),
                                        sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
        std::size_t i = 0;
        // Full 64-character lines first; the remainder, possibly empty, always gets its own line,
        // which the parser needs to see where the body ends.
        for (; i + kColumns <= body.size(); i += kColumns)
            out.append(body, i, kColumns).push_back('\n');
        out.append(body, i).push_back('\n');
    }
    // The MAC is written unpadded after "--- ", the shape parseHeaderOf checks.
    out += "--- ";
    out += base64(header.mac.data(), header.mac.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    out += '\n';
    return {out.begin(), out.end()};
}

namespace {

// What the one passphrase stanza of a header gives: scrypt's salt and work factor, and the
// sealed file key.
struct ScryptStanza {
    std::vector<std::uint8_t> salt;
    int logN = 0;
    std::vector<std::uint8_t> body;
};

// The header's passphrase stanza, checked before anything costly is computed.
std::optional<ScryptStanza> scryptStanza(const Header &header, int maxLogN, Outcome &outcome)
{
    // Stores the failure and returns an empty optional, keeping each check to one line.
    const auto failure = [&outcome](Outcome out) {
        outcome = std::move(out);
        return std::nullopt;
    };
    // Headers from parseHeaderOf always have a first argument, so arguments[0] exists.
    const auto isScrypt = [](const Stanza &s) { return s.arguments[0] == "scrypt"; };
    const auto found = std::find_if(header.stanzas.begin(), header.stanzas.end(), isScrypt);
    if (found == header.stanzas.end())
        return failure(fail(Failure::NoPassphrase,
                            "The text is protected for an age key, not with a passphrase."));
    // An scrypt stanza must be the only stanza; it is found first so that a header without one
    // reports NoPassphrase instead.
    if (header.stanzas.size() != 1)
        return failure(
            fail(Failure::Header, "The age header puts a passphrase beside other recipients."));
    const Stanza &stanza = *found;
    if (stanza.arguments.size() != 3)
        return failure(malformedScrypt());
    // The salt is unpadded base64 of exactly 16 bytes.
    auto salt = unbase64(stanza.arguments[1], sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    if (!salt || salt->size() != 16)
        return failure(malformedScrypt());
    const std::string &factor = stanza.arguments[2];
    // One or two digits without a leading zero, so logN is 1 to 99 and std::stoi cannot throw.
    if (factor.empty() || factor.size() > 2 || factor[0] == '0'
        || !std::all_of(factor.begin(), factor.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return failure(malformedScrypt());
    const int logN = std::stoi(factor);
    // The cap is checked here, before scrypt runs, so an oversized work factor costs nothing.
    if (logN > maxLogN)
        return failure(fail(Failure::Header,
                            "The passphrase protection asks for a work factor of 2^" + factor
                                + ", more than the 2^" + std::to_string(maxLogN)
                                + " this program computes."));
    // The body must be the sealed 16-byte file key and its tag, 32 bytes.
    if (stanza.body.size() != kFileKeyBytes + kTag)
        return failure(malformedScrypt());
    return ScryptStanza{std::move(*salt), logN, stanza.body};
}

// scrypt of the passphrase opens the file key, and the file key checks the header's MAC over
// `headerBytes` (the header as read).
Outcome openFileKey(const Header &header, const ScryptStanza &stanza,
                    const std::vector<std::uint8_t> &headerBytes, std::string_view passphrase,
                    std::array<std::uint8_t, kFileKeyBytes> &fileKey)
{
    Wiped<Key> wrapKey;
    // The scrypt output, the wrap key, is the only input that depends on the passphrase.
    if (!scrypt(passphrase, stanza.salt, stanza.logN, wrapKey.value))
        return fail(Failure::OutOfMemory, "There is not enough memory to check the passphrase.");
    // The wrap key comes from a salt of its own and seals only the file key, so one fixed nonce
    // suffices.
    static const std::array<std::uint8_t, 12> zeroNonce{};
    // A failed open of the file key is taken to mean a wrong passphrase, since the stanza's shape
    // was already checked.
    if (crypto_aead_chacha20poly1305_ietf_decrypt(fileKey.data(), nullptr, nullptr,
                                                  stanza.body.data(), stanza.body.size(),
                                                  nullptr, 0, zeroNonce.data(),
                                                  wrapKey.value.data())
        != 0)
        return fail(Failure::WrongPassphrase, "The passphrase is wrong.");
    Wiped<Key> macKey;
    // The MAC key is HKDF of the file key with an empty salt and the label "header", the same
    // derivation protect uses.
    hkdf(fileKey.data(), kFileKeyBytes, nullptr, 0, "header", macKey.value);
    Key mac;
    // headerBytes must be the header exactly as read, since the MAC covers those bytes up to
    // macEnd.
    hmac(macKey.value.data(), macKey.value.size(), asText(headerBytes, 0, header.macEnd), {}, mac);
    // crypto_verify_32 compares in constant time.
    if (crypto_verify_32(mac.data(), header.mac.data()) != 0)
        return fail(Failure::HeaderMac, "The age header was altered: its MAC does not match.");
    return {};
}

TextSink appendTo(std::string &text)
{
    // The sink never refuses, so only decryption failures stop the payload reader.
    return [&text](std::string_view part) {
        // Grown by hand, so that no copy of the text is left behind unwiped.
        if (text.size() + part.size() > text.capacity()) {
            std::string larger;
            larger.reserve(std::max(text.capacity() * 2, text.size() + part.size()));
            larger.append(text);
            wipe(text);
            text.swap(larger);
        }
        text.append(part);
        return true;
    };
}

} // namespace

Outcome decrypt(const std::vector<std::uint8_t> &file, std::string_view passphrase,
                std::string &text, int maxLogN)
{
    initialise();
    // Cleared first, so that every failure leaves text empty.
    text.clear();
    Outcome outcome;
    const std::optional<Header> header = parseHeader(file, outcome);
    if (!header)
        return outcome;
    const std::optional<ScryptStanza> stanza = scryptStanza(*header, maxLogN, outcome);
    if (!stanza)
        return outcome;
    Wiped<std::array<std::uint8_t, kFileKeyBytes>> fileKey;
    outcome = openFileKey(*header, *stanza, file, passphrase, fileKey.value);
    if (!outcome)
        return outcome;
    std::string out;
    const TextSink sink = appendTo(out);
    // PayloadReader holds a 64 KiB plaintext array, which make_unique places on the heap.
    const auto reader = std::make_unique<PayloadReader>(fileKey.value.data());
    // The payload starts at header->size; bytes already decrypted are wiped if any later part
    // fails.
    if (!reader->add(file.data() + header->size, file.size() - header->size, sink, outcome)
        || !reader->finish(sink, outcome)) {
        wipe(out);
        return outcome;
    }
    // Output is handed over only after the last part has opened.
    text = std::move(out);
    return {};
}

struct Unprotector::State {
    // Highest accepted work factor, set by the constructor.
    int maxLogN = kMaxLogN;
    // The first failure, kept so that every later call returns it unchanged.
    Outcome outcome;
    Dearmourer dearmourer;
    // Decoded bytes: during the header reading they accumulate until the header parses; during the
    // text reading they hold one piece's bytes.
    std::vector<std::uint8_t> bytes; // decoded and not yet used
    std::optional<Header> header;
    // The header bytes as first read, used for the MAC and for comparing the second reading.
    std::vector<std::uint8_t> headerBytes;
    std::optional<ScryptStanza> stanza;
    // The file key, filled once the passphrase opens it, and copied into the payload reader.
    Wiped<std::array<std::uint8_t, kFileKeyBytes>> fileKey;
    bool passphraseChecked = false;
    // The second reading: how much of the header it has seen again, and the payload after it.
    std::size_t headerSeen = 0;
    // Created by checkPassphrase; readText and finishText need it.
    std::unique_ptr<PayloadReader> payload;

    bool failed() const { return outcome.failure != Failure::None; }

    bool takeHeader(bool ended)
    {
        // The header is parsed again from the start of all accumulated bytes on each call until it
        // completes.
        bool incomplete = false;
        Outcome parsed;
        // At the end of the text no flag is asked for, so a failure is always recorded.
        header = parseHeaderOf(bytes, parsed, ended ? nullptr : &incomplete);
        if (!header) {
            // A header that more bytes could complete is not an error yet; reading goes on.
            if (!incomplete)
                outcome = parsed;
            return !failed();
        }
        // Payload bytes already decoded are dropped, since the text reading starts over from the
        // armour's beginning.
        headerBytes.assign(bytes.begin(), bytes.begin() + static_cast<long>(header->size));
        bytes.clear();
        stanza = scryptStanza(*header, maxLogN, outcome);
        // Without a usable passphrase stanza the header is dropped again, so headerRead stays
        // false.
        if (!stanza)
            header.reset();
        return !failed();
    }
};

Unprotector::Unprotector(int maxLogN)
    : mState(std::make_unique<State>())
{
    initialise();
    // Stored after construction so that every State field starts from its default first.
    mState->maxLogN = maxLogN;
}

Unprotector::~Unprotector() = default;

const Outcome &Unprotector::outcome() const { return mState->outcome; }

// True only once the header parsed and its passphrase stanza was accepted.
bool Unprotector::headerRead() const { return mState->header.has_value(); }

// 0 until a passphrase stanza has been accepted.
int Unprotector::logN() const { return mState->stanza ? mState->stanza->logN : 0; }

bool Unprotector::readHeader(std::string_view piece)
{
    State &state = *mState;
    // After a failure or once the header is read, further pieces are ignored.
    if (state.failed() || state.header)
        return !state.failed();
    if (!state.dearmourer.add(piece, state.bytes, state.outcome))
        return false;
    return state.takeHeader(false);
}

bool Unprotector::finishHeader()
{
    State &state = *mState;
    if (state.failed() || state.header)
        return !state.failed();
    // Flushes the armour's last line into the bytes before the final parse.
    if (!state.dearmourer.finish(state.bytes, state.outcome))
        return false;
    return state.takeHeader(true);
}

Outcome Unprotector::checkPassphrase(std::string_view passphrase)
{
    State &state = *mState;
    // Called without a complete header: treated like a header that never ended.
    if (!state.failed() && !state.header)
        state.outcome = fail(Failure::Header, "The age header is cut short, or longer than 64 KiB.");
    if (state.failed())
        return state.outcome;
    // Runs scrypt, so it should come only after the header is read and the work factor checked.
    state.outcome = openFileKey(*state.header, *state.stanza, state.headerBytes, passphrase,
                                state.fileKey.value);
    if (state.failed())
        return state.outcome;
    state.passphraseChecked = true;
    // The second reading starts over with a fresh dearmourer, since the caller passes the armour
    // again from its start.
    state.dearmourer = Dearmourer();
    state.bytes.clear();
    // The payload reader gets its own copy of the file key.
    state.payload = std::make_unique<PayloadReader>(state.fileKey.value.data());
    return {};
}

bool Unprotector::readText(std::string_view piece, const TextSink &sink)
{
    State &state = *mState;
    // Text is read only after a successful checkPassphrase.
    if (state.failed() || !state.passphraseChecked)
        return false;
    // Only this piece's decoded bytes are handled, so memory stays bounded by the piece size.
    state.bytes.clear();
    if (!state.dearmourer.add(piece, state.bytes, state.outcome))
        return false;
    std::size_t from = 0;
    if (state.headerSeen < state.headerBytes.size()) {
        // The first bytes of this reading must match the header first read; with a 200-byte header
        // and 48-byte pieces, the fifth piece checks 8 bytes and passes 40 to the payload.
        from = std::min(state.bytes.size(), state.headerBytes.size() - state.headerSeen);
        if (!std::equal(state.bytes.begin(), state.bytes.begin() + static_cast<long>(from),
                        state.headerBytes.begin() + static_cast<long>(state.headerSeen))) {
            state.outcome = fail(Failure::Header,
                                 "The age header read again differs from the one first read.");
            return false;
        }
        // Counts matched header bytes so the next piece resumes the comparison.
        state.headerSeen += from;
    }
    return state.payload->add(state.bytes.data() + from, state.bytes.size() - from, sink,
                              state.outcome);
}

Outcome Unprotector::finishText(const TextSink &sink)
{
    State &state = *mState;
    if (!state.failed() && !state.passphraseChecked)
        state.outcome = fail(Failure::Header, "The passphrase was not checked.");
    if (state.failed())
        return state.outcome;
    // The last line may come without a line feed.
    if (!readText({}, sink) || !state.dearmourer.finish(state.bytes, state.outcome))
        return state.outcome;
    // The armour ended before the whole header was seen again.
    if (state.headerSeen < state.headerBytes.size())
        state.outcome = fail(Failure::Header,
                             "The age header read again differs from the one first read.");
    else if (state.payload->add(state.bytes.data(), state.bytes.size(), sink, state.outcome))
        state.payload->finish(sink, state.outcome);
    return state.outcome;
}

Outcome unprotect(std::string_view armoured, std::string_view passphrase, std::string &text,
                  int maxLogN)
{
    // Cleared first so a failure leaves text empty.
    text.clear();
    // The header first, in small pieces: a wrong passphrase or a broken header costs no more
    // than the header, whatever the armour's length.
    constexpr std::size_t kPiece = 4096;
    Unprotector unprotector(maxLogN);
    std::size_t at = 0;
    bool read = true;
    // Stops at the first failure, once the header is read, or at the end of the armour.
    for (; read && !unprotector.headerRead() && at < armoured.size(); at += kPiece)
        read = unprotector.readHeader(armoured.substr(at, kPiece));
    // finishHeader returns at once when the header was already read, so it only matters for short
    // or broken armours.
    if (!read || !unprotector.finishHeader()) {
        // Not for a passphrase: a broken armour is still said first, as a reader of the whole
        // armour would say it.
        if (unprotector.outcome().failure == Failure::NoPassphrase) {
            // Pieces are decoded and their bytes discarded, so checking the whole armour holds
            // only one piece at a time.
            Dearmourer whole;
            std::vector<std::uint8_t> bytes;
            Outcome armourOutcome;
            for (std::size_t from = 0; from < armoured.size(); from += kPiece, bytes.clear())
                if (!whole.add(armoured.substr(from, kPiece), bytes, armourOutcome))
                    return armourOutcome;
            if (!whole.finish(bytes, armourOutcome))
                return armourOutcome;
        }
        // An intact armour without a passphrase stanza falls through to NoPassphrase.
        return unprotector.outcome();
    }
    // A wrong passphrase returns here, before any payload is read.
    if (const Outcome checked = unprotector.checkPassphrase(passphrase); !checked)
        return checked;
    std::string out;
    const TextSink sink = appendTo(out);
    Outcome outcome;
    // The whole armour is read again from its start, and the header inside it is compared with the
    // first reading.
    if (unprotector.readText(armoured, sink))
        outcome = unprotector.finishText(sink);
    else
        outcome = unprotector.outcome();
    // A failure after some parts opened wipes the partial text.
    if (!outcome) {
        wipe(out);
        return outcome;
    }
    text = std::move(out);
    return {};
}

std::string protect(std::string_view text, std::string_view passphrase, int logN)
{
    initialise();
    Wiped<std::array<std::uint8_t, kFileKeyBytes>> fileKey;
    // A fresh random file key and salt for each call.
    randombytes_buf(fileKey.value.data(), fileKey.value.size());
    std::vector<std::uint8_t> salt(16);
    randombytes_buf(salt.data(), salt.size());
    Wiped<Key> wrapKey;
    // No valid file can be written without the wrap key, so failure throws like the library start
    // does.
    if (!scrypt(passphrase, salt, logN, wrapKey.value))
        throw std::bad_alloc();
    static const std::array<std::uint8_t, 12> zeroNonce{};
    // The sealed file key: 16 bytes and a 16-byte tag, the body size scryptStanza requires.
    std::array<std::uint8_t, kFileKeyBytes + kTag> body{};
    crypto_aead_chacha20poly1305_ietf_encrypt(body.data(), nullptr, fileKey.value.data(),
                                              fileKey.value.size(), nullptr, 0, nullptr,
                                              zeroNonce.data(), wrapKey.value.data());
    std::string head(kVersionLine);
    head += "-> scrypt " + base64(salt.data(), salt.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
        + " " + std::to_string(logN) + "\n";
    // The MAC is computed over the header through "---", the span that parseHeaderOf marks with
    // macEnd.
    head += base64(body.data(), body.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING) + "\n---";
    Wiped<Key> macKey;
    hkdf(fileKey.value.data(), kFileKeyBytes, nullptr, 0, "header", macKey.value);
    Key mac;
    hmac(macKey.value.data(), macKey.value.size(), head, {}, mac);
    // The 43-character MAC completes the line "--- " plus MAC that the parser checks as 47
    // characters.
    head += " " + base64(mac.data(), mac.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING) + "\n";

    std::vector<std::uint8_t> file(head.begin(), head.end());
    // Random 16-byte payload nonce, written right after the header and used as the HKDF salt for
    // the payload key.
    std::array<std::uint8_t, 16> payloadNonce{};
    randombytes_buf(payloadNonce.data(), payloadNonce.size());
    file.insert(file.end(), payloadNonce.begin(), payloadNonce.end());
    Wiped<Key> payloadKey;
    hkdf(fileKey.value.data(), kFileKeyBytes, payloadNonce.data(), payloadNonce.size(), "payload",
         payloadKey.value);
    std::array<std::uint8_t, 12> nonce{};
    std::size_t at = 0;
    // At least one part is always written: an empty text gives one empty last part.
    for (std::uint64_t counter = 0;; ++counter) {
        const std::size_t size = std::min(kChunk, text.size() - at);
        // A text of exactly 64 KiB gives one full part flagged last; PayloadReader opens it in
        // finish as the last part.
        const bool last = at + size == text.size();
        chunkNonce(nonce, counter, last);
        const std::size_t start = file.size();
        // Each part is sealed in place at the end of the file, growing it by the part and its tag.
        file.resize(start + size + kTag);
        crypto_aead_chacha20poly1305_ietf_encrypt(
            file.data() + start, nullptr, reinterpret_cast<const std::uint8_t *>(text.data()) + at,
            size, nullptr, 0, nullptr, nonce.data(), payloadKey.value.data());
        at += size;
        if (last)
            break;
    }
    return armour(file);
}

} // namespace tintscribe::age
