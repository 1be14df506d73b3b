// SPDX-License-Identifier: MIT
#include "age/age.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <new>

namespace tintscribe::age {
namespace {

constexpr std::string_view kBegin = "-----BEGIN AGE ENCRYPTED FILE-----";
constexpr std::string_view kEnd = "-----END AGE ENCRYPTED FILE-----";
constexpr std::string_view kVersionLine = "age-encryption.org/v1\n";
constexpr std::string_view kScryptLabel = "age-encryption.org/v1/scrypt";
constexpr std::size_t kColumns = 64;
constexpr std::size_t kFileKeyBytes = 16;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kTag = crypto_aead_chacha20poly1305_ietf_ABYTES;
using Key = std::array<std::uint8_t, 32>;

// Wipes a key or passphrase copy when it goes out of scope.
template <typename T> struct Wiped {
    T value{};
    Wiped() = default;
    Wiped(const Wiped &) = delete;
    Wiped &operator=(const Wiped &) = delete;
    ~Wiped() { sodium_memzero(value.data(), value.size() * sizeof(value[0])); }
};

void initialise()
{
    if (sodium_init() < 0)
        throw std::bad_alloc(); // libsodium cannot start: no source of random bytes
}

Outcome fail(Failure failure, std::string message) { return {failure, std::move(message)}; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isBase64(char c)
{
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
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t size = 0;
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
    for (std::string_view message : {message1, message2})
        if (!message.empty())
            crypto_auth_hmacsha256_update(
                &state, reinterpret_cast<const unsigned char *>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, out.data());
    sodium_memzero(&state, sizeof state);
}

// HKDF-SHA-256 with 32 bytes of output: one HMAC to extract, one to expand.
void hkdf(const std::uint8_t *ikm, std::size_t ikmSize, const std::uint8_t *salt,
          std::size_t saltSize, std::string_view info, Key &out)
{
    Wiped<Key> prk;
    hmac(salt, saltSize, {reinterpret_cast<const char *>(ikm), ikmSize}, {}, prk.value);
    hmac(prk.value.data(), prk.value.size(), info, std::string_view("\x01", 1), out);
}

std::string_view asText(const std::vector<std::uint8_t> &bytes, std::size_t from, std::size_t to)
{
    return {reinterpret_cast<const char *>(bytes.data()) + from, to - from};
}

bool scrypt(std::string_view passphrase, const std::vector<std::uint8_t> &salt, int logN,
            Key &out)
{
    std::vector<std::uint8_t> fullSalt(kScryptLabel.begin(), kScryptLabel.end());
    fullSalt.insert(fullSalt.end(), salt.begin(), salt.end());
    return crypto_pwhash_scryptsalsa208sha256_ll(
               reinterpret_cast<const std::uint8_t *>(passphrase.data()), passphrase.size(),
               fullSalt.data(), fullSalt.size(), std::uint64_t{1} << logN, 8, 1, out.data(),
               out.size())
        == 0;
}

void chunkNonce(std::array<std::uint8_t, 12> &nonce, std::uint64_t counter, bool last)
{
    nonce.fill(0);
    for (int i = 10; i >= 3 && counter; --i, counter >>= 8)
        nonce[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(counter);
    nonce[11] = last ? 1 : 0;
}

Outcome decryptPayload(const std::vector<std::uint8_t> &file, std::size_t from,
                       const std::uint8_t *fileKey, std::string &text)
{
    const Outcome cut = fail(Failure::Payload, "The protected text is cut short.");
    if (file.size() - from < 16)
        return cut;
    Wiped<Key> key;
    hkdf(fileKey, kFileKeyBytes, file.data() + from, 16, "payload", key.value);
    std::size_t at = from + 16;
    if (at == file.size())
        return cut;
    std::array<std::uint8_t, 12> nonce{};
    std::string out;
    out.reserve(file.size() - at);
    std::vector<std::uint8_t> plain(kChunk);
    for (std::uint64_t counter = 0;; ++counter) {
        const std::size_t left = file.size() - at;
        const bool last = left <= kChunk + kTag;
        const std::size_t size = last ? left : kChunk + kTag;
        if (size < kTag)
            return cut;
        chunkNonce(nonce, counter, last);
        unsigned long long plainSize = 0;
        if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr,
                                                      file.data() + at, size, nullptr, 0,
                                                      nonce.data(), key.value.data())
            != 0) {
            sodium_memzero(out.data(), out.size());
            return fail(Failure::Payload,
                        last ? "The protected text was altered, or other bytes follow it."
                             : "The protected text was altered.");
        }
        if (last && plainSize == 0 && counter > 0) {
            sodium_memzero(out.data(), out.size());
            return fail(Failure::Payload, "The protected text ends with an empty part.");
        }
        out.append(reinterpret_cast<const char *>(plain.data()), plainSize);
        at += size;
        if (last)
            break;
    }
    sodium_memzero(plain.data(), plain.size());
    text = std::move(out);
    return {};
}

Outcome malformedScrypt()
{
    return fail(Failure::Header, "The passphrase stanza of the age header is malformed.");
}

} // namespace

void wipe(void *data, std::size_t size)
{
    if (size)
        sodium_memzero(data, size);
}

bool looksProtected(std::string_view text) { return trimmed(text).starts_with(kBegin); }

std::string armour(const std::vector<std::uint8_t> &bytes)
{
    const std::string encoded = base64(bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string out;
    out.reserve(encoded.size() + encoded.size() / kColumns + kBegin.size() + kEnd.size() + 4);
    out.append(kBegin).push_back('\n');
    for (std::size_t i = 0; i < encoded.size(); i += kColumns)
        out.append(encoded, i, kColumns).push_back('\n');
    out.append(kEnd).push_back('\n');
    return out;
}

std::optional<std::vector<std::uint8_t>> dearmour(std::string_view text, Outcome &outcome)
{
    initialise();
    const auto armourFailure = [&](std::string message) {
        outcome = fail(Failure::Armour, std::move(message));
        return std::nullopt;
    };
    if (text.size() > kMaxArmourBytes)
        return armourFailure("The protected text is longer than 256 MiB.");
    text = trimmed(text);
    if (!text.starts_with(kBegin))
        return armourFailure("The text does not start with the line "
                             "-----BEGIN AGE ENCRYPTED FILE-----.");
    std::string encoded;
    std::size_t at = kBegin.size();
    bool shortLineSeen = false;
    bool ended = false;
    while (at < text.size()) {
        if (text[at] != '\n' && !(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n'))
            return armourFailure("The armour's first line goes on past "
                                 "-----BEGIN AGE ENCRYPTED FILE-----.");
        at += text[at] == '\r' ? 2 : 1;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::size_t lineEnd = end;
        if (lineEnd > at && text[lineEnd - 1] == '\r' && end != text.size())
            --lineEnd;
        std::string_view line = text.substr(at, lineEnd - at);
        if (line == kEnd) {
            if (end != text.size())
                return armourFailure("Other text follows the armour's END line.");
            ended = true;
            break;
        }
        if (line.starts_with("-----END"))
            return armourFailure("The armour's END line is not "
                                 "-----END AGE ENCRYPTED FILE-----.");
        if (line.size() > kColumns)
            return armourFailure("The armour has a line longer than 64 characters.");
        if (line.empty())
            return armourFailure("The armour has an empty line.");
        if (shortLineSeen)
            return armourFailure("The armour has a line shorter than 64 characters before its "
                                 "last line.");
        for (std::size_t i = 0; i < line.size(); ++i) {
            const bool padding = line[i] == '=' && line.size() - i <= 2;
            if (!isBase64(line[i]) && !padding)
                return armourFailure("The armour holds a character that is not base64.");
            if (padding && line[line.size() - 1] != '=')
                return armourFailure("The armour holds a character that is not base64.");
        }
        if (line.size() < kColumns || line.back() == '=')
            shortLineSeen = true;
        encoded.append(line);
        at = end;
    }
    if (!ended)
        return armourFailure("The armour has no line -----END AGE ENCRYPTED FILE-----; it may "
                             "be cut short.");
    if (encoded.empty())
        return armourFailure("The armour holds no data.");
    auto bytes = unbase64(encoded, sodium_base64_VARIANT_ORIGINAL);
    if (!bytes)
        return armourFailure("The armour's base64 is not padded or not in its one canonical "
                             "form.");
    return bytes;
}

std::optional<Header> parseHeader(const std::vector<std::uint8_t> &file, Outcome &outcome)
{
    initialise();
    const auto headerFailure = [&](std::string message) {
        outcome = fail(Failure::Header, std::move(message));
        return std::nullopt;
    };
    const std::string_view all = asText(file, 0, std::min(file.size(), kMaxHeaderBytes));
    if (!all.starts_with("age-encryption.org/"))
        return headerFailure("The armour does not hold an age file.");
    if (!all.starts_with(kVersionLine))
        return headerFailure("The age file is of a version this program does not read.");
    Header header;
    std::size_t at = kVersionLine.size();
    const auto nextLine = [&](std::string_view &line) {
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
            return headerFailure(cut);
        if (line.starts_with("-> ")) {
            if (header.stanzas.size() == kMaxStanzas)
                return headerFailure("The age header has more than 32 recipient stanzas.");
            Stanza stanza;
            std::string_view rest = line.substr(3);
            for (;;) {
                const std::size_t space = rest.find(' ');
                std::string_view argument = rest.substr(0, space);
                if (argument.empty())
                    return headerFailure("A stanza of the age header has an empty argument.");
                for (char c : argument)
                    if (c < 0x21 || c > 0x7e)
                        return headerFailure("A stanza of the age header holds a character "
                                             "that is not printable.");
                stanza.arguments.emplace_back(argument);
                if (space == std::string_view::npos)
                    break;
                rest.remove_prefix(space + 1);
            }
            std::string encoded;
            for (;;) {
                std::string_view bodyLine;
                if (!nextLine(bodyLine))
                    return headerFailure(cut);
                if (bodyLine.size() > kColumns)
                    return headerFailure("A stanza body of the age header has a line longer "
                                         "than 64 characters.");
                if (!std::all_of(bodyLine.begin(), bodyLine.end(), isBase64))
                    return headerFailure("A stanza body of the age header is not base64.");
                encoded.append(bodyLine);
                if (bodyLine.size() < kColumns)
                    break;
            }
            auto body = unbase64(encoded, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
            if (!body)
                return headerFailure("A stanza body of the age header is not canonical "
                                     "base64.");
            stanza.body = std::move(*body);
            header.stanzas.push_back(std::move(stanza));
        } else if (line.starts_with("---")) {
            if (header.stanzas.empty())
                return headerFailure("The age header has no recipient stanza.");
            auto mac = line.size() == 47 && line[3] == ' '
                ? unbase64(line.substr(4), sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
                : std::nullopt;
            if (!mac || mac->size() != 32)
                return headerFailure("The MAC line of the age header is malformed.");
            header.mac = std::move(*mac);
            header.macEnd = at - line.size() - 1 + 3;
            header.size = at;
            return header;
        } else {
            return headerFailure("The age header has a line that is neither a stanza nor "
                                 "its MAC.");
        }
    }
}

std::vector<std::uint8_t> writeHeader(const Header &header)
{
    std::string out(kVersionLine);
    for (const Stanza &stanza : header.stanzas) {
        out += "->";
        for (const std::string &argument : stanza.arguments)
            out.append(" ").append(argument);
        out += '\n';
        const std::string body = base64(stanza.body.data(), stanza.body.size(),
                                        sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
        std::size_t i = 0;
        for (; i + kColumns <= body.size(); i += kColumns)
            out.append(body, i, kColumns).push_back('\n');
        out.append(body, i).push_back('\n');
    }
    out += "--- ";
    out += base64(header.mac.data(), header.mac.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    out += '\n';
    return {out.begin(), out.end()};
}

Outcome decrypt(const std::vector<std::uint8_t> &file, std::string_view passphrase,
                std::string &text, int maxLogN)
{
    initialise();
    text.clear();
    Outcome outcome;
    const std::optional<Header> header = parseHeader(file, outcome);
    if (!header)
        return outcome;
    const auto isScrypt = [](const Stanza &s) { return s.arguments[0] == "scrypt"; };
    const auto scryptStanza = std::find_if(header->stanzas.begin(), header->stanzas.end(),
                                           isScrypt);
    if (scryptStanza == header->stanzas.end())
        return fail(Failure::NoPassphrase,
                    "The text is protected for an age key, not with a passphrase.");
    if (header->stanzas.size() != 1)
        return fail(Failure::Header,
                    "The age header puts a passphrase beside other recipients.");
    const Stanza &stanza = *scryptStanza;
    if (stanza.arguments.size() != 3)
        return malformedScrypt();
    const auto salt = unbase64(stanza.arguments[1], sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    if (!salt || salt->size() != 16)
        return malformedScrypt();
    const std::string &factor = stanza.arguments[2];
    if (factor.empty() || factor.size() > 2 || factor[0] == '0'
        || !std::all_of(factor.begin(), factor.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return malformedScrypt();
    const int logN = std::stoi(factor);
    if (logN > maxLogN)
        return fail(Failure::Header,
                    "The passphrase protection asks for a work factor of 2^" + factor
                        + ", more than the 2^" + std::to_string(maxLogN)
                        + " this program computes.");
    if (stanza.body.size() != kFileKeyBytes + kTag)
        return malformedScrypt();
    Wiped<Key> wrapKey;
    if (!scrypt(passphrase, *salt, logN, wrapKey.value))
        return fail(Failure::OutOfMemory,
                    "There is not enough memory to check the passphrase.");
    Wiped<std::array<std::uint8_t, kFileKeyBytes>> fileKey;
    static const std::array<std::uint8_t, 12> zeroNonce{};
    if (crypto_aead_chacha20poly1305_ietf_decrypt(fileKey.value.data(), nullptr, nullptr,
                                                  stanza.body.data(), stanza.body.size(),
                                                  nullptr, 0, zeroNonce.data(),
                                                  wrapKey.value.data())
        != 0)
        return fail(Failure::WrongPassphrase, "The passphrase is wrong.");
    Wiped<Key> macKey;
    hkdf(fileKey.value.data(), kFileKeyBytes, nullptr, 0, "header", macKey.value);
    Key mac;
    hmac(macKey.value.data(), macKey.value.size(), asText(file, 0, header->macEnd), {}, mac);
    if (crypto_verify_32(mac.data(), header->mac.data()) != 0)
        return fail(Failure::HeaderMac,
                    "The age header was altered: its MAC does not match.");
    return decryptPayload(file, header->size, fileKey.value.data(), text);
}

Outcome unprotect(std::string_view armoured, std::string_view passphrase, std::string &text,
                  int maxLogN)
{
    text.clear();
    Outcome outcome;
    const auto file = dearmour(armoured, outcome);
    if (!file)
        return outcome;
    return decrypt(*file, passphrase, text, maxLogN);
}

std::string protect(std::string_view text, std::string_view passphrase, int logN)
{
    initialise();
    Wiped<std::array<std::uint8_t, kFileKeyBytes>> fileKey;
    randombytes_buf(fileKey.value.data(), fileKey.value.size());
    std::vector<std::uint8_t> salt(16);
    randombytes_buf(salt.data(), salt.size());
    Wiped<Key> wrapKey;
    if (!scrypt(passphrase, salt, logN, wrapKey.value))
        throw std::bad_alloc();
    static const std::array<std::uint8_t, 12> zeroNonce{};
    std::array<std::uint8_t, kFileKeyBytes + kTag> body{};
    crypto_aead_chacha20poly1305_ietf_encrypt(body.data(), nullptr, fileKey.value.data(),
                                              fileKey.value.size(), nullptr, 0, nullptr,
                                              zeroNonce.data(), wrapKey.value.data());
    std::string head(kVersionLine);
    head += "-> scrypt " + base64(salt.data(), salt.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
        + " " + std::to_string(logN) + "\n";
    head += base64(body.data(), body.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING) + "\n---";
    Wiped<Key> macKey;
    hkdf(fileKey.value.data(), kFileKeyBytes, nullptr, 0, "header", macKey.value);
    Key mac;
    hmac(macKey.value.data(), macKey.value.size(), head, {}, mac);
    head += " " + base64(mac.data(), mac.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING) + "\n";

    std::vector<std::uint8_t> file(head.begin(), head.end());
    std::array<std::uint8_t, 16> payloadNonce{};
    randombytes_buf(payloadNonce.data(), payloadNonce.size());
    file.insert(file.end(), payloadNonce.begin(), payloadNonce.end());
    Wiped<Key> payloadKey;
    hkdf(fileKey.value.data(), kFileKeyBytes, payloadNonce.data(), payloadNonce.size(), "payload",
         payloadKey.value);
    std::array<std::uint8_t, 12> nonce{};
    std::size_t at = 0;
    for (std::uint64_t counter = 0;; ++counter) {
        const std::size_t size = std::min(kChunk, text.size() - at);
        const bool last = at + size == text.size();
        chunkNonce(nonce, counter, last);
        const std::size_t start = file.size();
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
