// SPDX-License-Identifier: MIT
#include "cli/console.h"

#include "cli/progress.h"
#include "files/standard_streams.h"
#include "files/system_error.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace Console {

namespace {

// Our own copy of standard error, untouched by QuietLibraries.
int gErrorFd = STDERR_FILENO;

// One line, whatever the names in it hold: a newline in a file name is written as \n.
void PrintError(const QString& line)
{
    // The progress line is erased before the message is written, so the message starts on a clean
    // line instead of being appended to a half-drawn progress line.
    Progress::EraseCurrent();
    WriteError(QStringLiteral("%1: %2\n")
                   .arg(QLatin1String(kProgramName), PrintablePath(line))
                   .toLocal8Bit());
}

} // namespace

ExitCode Fail(const QString& what)
{
    PrintError(what);
    return ExitCode::Failure;
}

ExitCode UsageError(const QString& what)
{
    // For example, "no command given" is printed as "tintscribe-cli: no command given (see
    // tintscribe-cli --help)", and the exit status is 2.
    PrintError(QStringLiteral("%1 (see %2 --help)").arg(what, QLatin1String(kProgramName)));
    return ExitCode::Usage;
}

QString ParserError(QString text)
{
    // "Unknown option 'x'." becomes "unknown option 'x'": the trailing period goes first. The
    // emptiness check keeps text[0] from indexing an empty string, such as one left from a lone
    // ".".
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

ExitCode Print(const QString& text)
{
    // If StandardStreams reports standard output closed, the call fails with its own line instead
    // of attempting the write.
    if (StandardStreams::WasClosed(STDOUT_FILENO))
        return Fail(QStringLiteral("standard output cannot be written: it is closed"));
    const QByteArray bytes = text.toLocal8Bit();
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // errno is zeroed first, so the value read after a failed fwrite or fflush comes from that
    // call and not from an earlier one.
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0)
        return ExitCode::Success;
    const int error = errno;
    // Clears the error and end-of-file indicators of stdout, so this failure does not carry over
    // to later writes.
    std::clearerr(stdout);
    return Fail(QStringLiteral("standard output cannot be written: %1").arg(SystemError(error)));
}

void SilenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // The copy is placed at descriptor 3 or above and is close-on-exec, so it never lands on 0 to
    // 2. If the dup fails, gErrorFd stays STDERR_FILENO and QuietLibraries then does nothing.
    const int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (copy >= 0)
        gErrorFd = copy;
}

void WriteError(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // write may take fewer bytes than asked, so the loop continues from where it stopped. On an
    // error or a zero write it gives up silently, because there is no other place to report to.
    while (left > 0) {
        const ssize_t written = write(gErrorFd, data, static_cast<std::size_t>(left));
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

bool ErrorIsTerminal()
{
    return isatty(gErrorFd) == 1;
}

QuietLibraries::QuietLibraries()
{
    // Without a separate copy from SilenceQtMessages, our own lines would be shut out along with
    // the libraries' output, so no redirection happens.
    if (gErrorFd == STDERR_FILENO)
        return;
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing < 0)
        return;
    // Buffered stderr output is flushed before the redirection, so bytes written earlier reach the
    // real stream and not /dev/null.
    std::fflush(stderr);
    mSaved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    // Descriptor 2 is pointed at /dev/null only when the real descriptor was saved, so the
    // destructor can always put it back.
    if (mSaved >= 0)
        dup2(nothing, STDERR_FILENO);
    close(nothing);
}

QuietLibraries::~QuietLibraries()
{
    if (mSaved < 0)
        return;
    // Flushing before restoring sends anything the libraries buffered during the quiet span to
    // /dev/null, not to the terminal.
    std::fflush(stderr);
    dup2(mSaved, STDERR_FILENO);
    close(mSaved);
}

} // namespace Console
