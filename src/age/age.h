// SPDX-License-Identifier: MIT
#pragma once

// A text protected with a passphrase, as an age v1 file (age-encryption.org/v1) with one scrypt
// recipient, in its ASCII armour. Any age tool (`age -d`) reads what protect() writes, and
// unprotect() reads what `age -p -a` writes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintscribe::age {

// The work factor (log2 of scrypt's N) a new protection uses: age's own, 18, about a second
// and 256 MiB here.
inline constexpr int kDefaultLogN = 18;
// The largest work factor unprotect() computes. scrypt with r = 8 needs 128 * 8 * 2^logN bytes
// and time in proportion: 20 is 1 GiB and about four times age's default, so a file made by
// any age tool on a machine up to four times faster than the default assumes still opens,
// while a hostile picture cannot make the program spend gigabytes or minutes.
inline constexpr int kMaxLogN = 20;
// The longest armour unprotect() reads, and the largest number of stanzas in a header.
inline constexpr std::size_t kMaxArmourBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxStanzas = 32;
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

enum class Failure {
    None,
    Armour, // the armour is broken: bad base64, a line too long, trailing bytes...
    Header, // the age header is broken, or its scrypt stanza is malformed or too costly
    NoPassphrase, // a valid age file, but not protected with a passphrase
    WrongPassphrase, // the passphrase does not open the file
    HeaderMac, // the passphrase opens the file, but its header was altered
    Payload, // the text itself is cut short, altered or followed by other bytes
    OutOfMemory, // scrypt could not have its memory
    Stopped, // the receiver of the text stopped the reading
};

struct Outcome {
    Failure failure = Failure::None;
    std::string message; // one plain sentence when failure != None
    explicit operator bool() const { return failure == Failure::None; }
};

// Overwrites `size` bytes with zeros in a way the compiler keeps: for passphrases and keys.
void wipe(void *data, std::size_t size);
inline void wipe(std::string &text)
{
    wipe(text.data(), text.size());
    text.clear();
}

// True when the text, less the blank space around it, starts as an age armour does; such a text
// may still be broken, which unprotect() says.
bool looksProtected(std::string_view text);

// The armoured age file of `text`, protected with `passphrase` at the given work factor.
std::string protect(std::string_view text, std::string_view passphrase, int logN = kDefaultLogN);

// The text of an armoured age file; on failure, `text` is left empty and the outcome says why.
Outcome unprotect(std::string_view armour, std::string_view passphrase, std::string &text,
                  int maxLogN = kMaxLogN);

// Receives a protected text part by part, each part as soon as it is authenticated; returns
// false to stop the reading (its own output failed, say).
using TextSink = std::function<bool(std::string_view part)>;

// Removes the passphrase from an armour read piece by piece, in three steps, so that a wrong
// passphrase or a broken header costs only the header, and neither the armour nor the text is
// ever held whole:
//   1. readHeader() with the armour's text from its start, until headerRead() (finishHeader()
//      when the text ends first): the header is read and its passphrase stanza checked;
//   2. checkPassphrase(): scrypt at the header's work factor, the file key, the header's MAC;
//   3. readText() with the whole armour again from its start, then finishText(): the text goes
//      to the sink one authenticated part (64 KiB) at a time. The header read again must be
//      the one checked.
// Each step returns false (or a failed outcome) on failure, and outcome() says why; keys are
// wiped when the object goes.
class Unprotector {
public:
    explicit Unprotector(int maxLogN = kMaxLogN);
    ~Unprotector();
    Unprotector(const Unprotector &) = delete;
    Unprotector &operator=(const Unprotector &) = delete;

    bool readHeader(std::string_view piece);
    bool finishHeader();
    bool headerRead() const;
    // The work factor (log2 of scrypt's N) that checkPassphrase() computes.
    int logN() const;

    Outcome checkPassphrase(std::string_view passphrase);

    bool readText(std::string_view piece, const TextSink &sink);
    Outcome finishText(const TextSink &sink);

    const Outcome &outcome() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

// The parts, for the tests and the fuzz target.

// The text of an age file in its binary form.
Outcome decrypt(const std::vector<std::uint8_t> &file, std::string_view passphrase,
                std::string &text, int maxLogN = kMaxLogN);

// The bytes of an armour (blank space around it allowed); nullopt and the reason on failure.
std::optional<std::vector<std::uint8_t>> dearmour(std::string_view armour, Outcome &outcome);
// The armour of `bytes`: base64 in lines of 64 columns between the BEGIN and END lines.
std::string armour(const std::vector<std::uint8_t> &bytes);

struct Stanza {
    std::vector<std::string> arguments; // the first is the recipient type
    std::vector<std::uint8_t> body;
    bool operator==(const Stanza &) const = default;
};

struct Header {
    std::vector<Stanza> stanzas;
    std::vector<std::uint8_t> mac; // 32 bytes
    std::size_t macEnd = 0; // bytes up to and including the "---" that the MAC covers
    std::size_t size = 0; // bytes up to and including the MAC line's line feed
    bool operator==(const Header &) const = default;
};

std::optional<Header> parseHeader(const std::vector<std::uint8_t> &file, Outcome &outcome);
// The header as bytes, MAC line included; parseHeader() of it gives the same header.
std::vector<std::uint8_t> writeHeader(const Header &header);

} // namespace tintscribe::age
