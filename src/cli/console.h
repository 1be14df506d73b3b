// SPDX-License-Identifier: MIT
#pragma once

#include "cli/exit_codes.h"

#include <QString>

// Everything tintscribe-cli says goes through here: results on standard output, one line per
// failure on standard error ("tintscribe-cli: <what went wrong>"), and the progress line.
namespace Console {

inline constexpr const char* kProgramName = "tintscribe-cli";

// Prints the failure and returns ExitCode::Failure.
ExitCode Fail(const QString& what);
// Prints what is wrong with the command line and returns ExitCode::Usage.
ExitCode UsageError(const QString& what);
// QCommandLineParser's "Unknown option 'x'." as our lines read: "unknown option 'x'".
QString ParserError(QString text);
// Writes to standard output: Success, or Failure with its line printed when it cannot be written.
ExitCode Print(const QString& text);

// Drops Qt's own warnings (image readers, plugins), and keeps a handle on standard error for our
// own lines, so that QuietLibraries can shut the libraries' direct writes out.
void SilenceQtMessages();

// Writes one of our own lines to standard error.
void WriteError(const QByteArray& bytes);
// Whether standard error is a terminal.
bool ErrorIsTerminal();

// While it lives, whatever the image libraries print to standard error themselves (libpng's
// "libpng error: ...") goes nowhere: nothing but our one line reaches standard error.
class QuietLibraries {
public:
    QuietLibraries();
    ~QuietLibraries();
    QuietLibraries(const QuietLibraries&) = delete;
    QuietLibraries& operator=(const QuietLibraries&) = delete;

private:
    int mSaved = -1;
};

} // namespace Console
