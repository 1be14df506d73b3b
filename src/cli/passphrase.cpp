// SPDX-License-Identifier: MIT
#include "cli/passphrase.h"

#include "age/age.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The longest passphrase taken, in bytes: a line, not a file's contents.
constexpr std::size_t kMaxBytes = 4096;

// Closes the descriptor when done with it.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        // A value of -1 means there is nothing to close. ReadFile sets fd back to -1 for standard
        // input, so descriptor 0 stays open.
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads up to the first line feed (or the end), refusing more than kMaxBytes; the bytes read
// past the line are wiped, never kept. `ended`, when given, tells whether the input ended
// before its first byte. One byte at a time: nothing after the line is taken from a stream.
bool ReadLine(int fd, std::string& line, bool& tooLong, bool* ended = nullptr)
{
    // Each character passes through this one byte, which is wiped at the end so the last character
    // read does not stay on the stack.
    char byte = 0;
    tooLong = false;
    if (ended)
        *ended = false;
    for (bool first = true;; first = false) {
        const ssize_t got = ::read(fd, &byte, 1);
        // A read interrupted by a signal is retried instead of being taken as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // End of input on the very first read means the input holds no bytes at all. ReadFile uses
        // this to tell an empty file from one that starts with an empty line.
        if (got == 0 && first && ended)
            *ended = true;
        if (got == 0 || byte == '\n')
            break;
        // Once kMaxBytes bytes are held, the next byte that is not a line feed sets tooLong. A
        // line of exactly 4096 bytes followed by "\n" passes; 4097 bytes do not.
        if (line.size() == kMaxBytes) {
            tooLong = true;
            break;
        }
        line.push_back(byte);
    }
    tintscribe::age::wipe(&byte, 1);
    // One trailing carriage return is dropped, so "secret\r\n" yields "secret".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Writes the whole prompt, retrying after EINTR and after partial writes. Any other failure, or a
// zero write, ends it silently.
void Write(int fd, const char* text)
{
    const std::size_t size = std::strlen(text);
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, text + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<std::size_t>(put);
    }
}

} // namespace

// The passphrase bytes are wiped when the object is destroyed, whether or not they were used.
Passphrase::~Passphrase() { tintscribe::age::wipe(mText); }

bool Passphrase::ReadFile(const QString& path, QString* error)
{
    // "-": standard input, as everywhere else.
    const bool standardInput = path == QLatin1String("-");
    const QString where
        = standardInput ? QStringLiteral("standard input") : QStringLiteral("the passphrase file ") + path;
    Descriptor file;
    file.fd = standardInput
        ? STDIN_FILENO
        : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    bool tooLong = false, empty = false;
    const bool read = file.fd >= 0 && ReadLine(file.fd, mText, tooLong, &empty);
    // errno is captured at once, before anything else can change it. It comes from open when the
    // open failed, or from read when the read failed.
    const int why = errno;
    if (standardInput)
        file.fd = -1; // not ours to close
    if (!read) {
        *error = QStringLiteral("cannot read %1: %2")
                     .arg(where, QString::fromLocal8Bit(std::strerror(why)));
        return false;
    }
    if (tooLong) {
        // The partial first line held so far is wiped before the error is returned.
        tintscribe::age::wipe(mText);
        *error = QStringLiteral("%1 has a first line longer than %2 bytes").arg(where).arg(kMaxBytes);
        return false;
    }
    // "empty" is tested before mText.empty(). A file with no bytes reports "is empty"; one whose
    // first byte is a line feed reports "starts with an empty line".
    if (empty) {
        *error = QStringLiteral("%1 is empty").arg(where);
        return false;
    }
    if (mText.empty()) {
        *error = QStringLiteral("%1 starts with an empty line").arg(where);
        return false;
    }
    return true;
}

bool Passphrase::Ask(bool twice, QString* error)
{
    Descriptor tty;
    // The passphrase is asked at /dev/tty, not standard input, so it can be typed even when
    // standard input carries the text.
    tty.fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    termios saved {};
    if (tty.fd < 0 || ::tcgetattr(tty.fd, &saved) != 0) {
        *error = QStringLiteral("cannot ask for a passphrase: there is no terminal (use "
                                "--passphrase-file)");
        return false;
    }
    termios quiet = saved;
    // With ECHO off, typed characters stay hidden. ECHONL still echoes the line feed, so the
    // cursor moves on after Enter.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(tty.fd, TCSAFLUSH, &quiet);
    std::string again;
    bool tooLong = false, tooLongAgain = false;
    Write(tty.fd, "Passphrase: ");
    bool ok = ReadLine(tty.fd, mText, tooLong);
    // The confirmation is asked only when the first answer was read and is acceptable; otherwise
    // its error is reported without a second prompt.
    if (ok && twice && !mText.empty() && !tooLong) {
        Write(tty.fd, "Passphrase again: ");
        ok = ReadLine(tty.fd, again, tooLongAgain);
    }
    ::tcsetattr(tty.fd, TCSAFLUSH, &saved);
    // If the first answer is empty or too long, again stays empty and differ may be true, but the
    // branches below report those cases first.
    const bool differ = twice && again != mText;
    tintscribe::age::wipe(again);
    if (!ok) {
        *error = QStringLiteral("cannot read the passphrase from the terminal");
    } else if (mText.empty()) {
        *error = QStringLiteral("the passphrase is empty");
    } else if (tooLong || tooLongAgain) {
        *error = QStringLiteral("the passphrase is longer than %1 bytes").arg(kMaxBytes);
    } else if (differ) {
        *error = QStringLiteral("the two passphrases differ");
    } else {
        return true;
    }
    // Every failure path reaches this wipe, so Text() never holds a rejected passphrase.
    tintscribe::age::wipe(mText);
    return false;
}
