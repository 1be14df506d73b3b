// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QString>

#include <optional>
#include <string>

// A passphrase for tintscribe-cli: the first line of a file, or typed at the terminal without
// echo. Never an argument: the process list shows those to every user.
class Passphrase {
public:
    Passphrase() = default;
    ~Passphrase();
    Passphrase(const Passphrase&) = delete;
    Passphrase& operator=(const Passphrase&) = delete;

    // The first line of `path` ("-": standard input), less its line end; an empty one or a
    // failure is an error.
    bool ReadFile(const QString& path, QString* error);
    // Asked at the controlling terminal (/dev/tty), without echo; `twice` asks again to confirm.
    bool Ask(bool twice, QString* error);

    const std::string& Text() const { return mText; }

private:
    std::string mText;
};
