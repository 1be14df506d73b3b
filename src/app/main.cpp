// SPDX-License-Identifier: MIT
#include "main_window/background.h"
#include "main_window/frmmain.h"
#include "main_window/startup_arguments.h"
#include "files/standard_streams.h"
#include "version.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Prints the usage or the version for --help and --version, or refuses an unknown option; the
// exit status, or -1 to go on.
int Answer(const StartupArguments& arguments)
{
    switch (arguments.action) {
    case StartupArguments::Action::Help:
        std::fputs(StartupArguments::Usage().toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case StartupArguments::Action::Version:
        std::fputs("tintscribe " TINTSCRIBE_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case StartupArguments::Action::Refuse:
        std::fprintf(stderr, "tintscribe: %s (see tintscribe --help)\n",
            arguments.problem.toLocal8Bit().constData());
        return 2;
    case StartupArguments::Action::Open:
        break;
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before anything opens a descriptor: a closed standard output or error must not be taken
    // over by a file the program opens, nor the messages it prints land in that file.
    StandardStreams::Reserve();
    // --help and --version need no display: answered before the toolkit connects to one.
    {
        QStringList raw;
        for (int i = 1; i < argc; ++i)
            raw << QString::fromLocal8Bit(argv[i]);
        const StartupArguments early = StartupArguments::Parse(raw);
        if (early.action == StartupArguments::Action::Help
            || early.action == StartupArguments::Action::Version)
            return Answer(early);
    }
    // A FIFO whose reader goes away during Save! is a failed save with a message, not the end of
    // the program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tintscribe"));
    QApplication::setApplicationVersion(QStringLiteral(TINTSCRIBE_VERSION));
    // Lets Wayland compositors and task bars match our windows to tintscribe.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tintscribe"));
    // The one window's close ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);

    // The command line, after Qt has taken its own options, is one picture path; an unquoted path
    // with blanks arrives in pieces, so the pieces are joined again.
    const StartupArguments arguments = StartupArguments::Parse(QApplication::arguments().mid(1));
    if (const int status = Answer(arguments); status >= 0)
        return status;
    const QString commandLine = arguments.commandLine;

    frmMain window;
    QTimer::singleShot(0, &window, [&window, commandLine] { window.Form_Load(commandLine); });
    const int status = app.exec();
    // A worker that a run abandoned ends by itself as soon as what it waits on gives up; one
    // that cannot (a file on a mount that no longer answers) must neither keep the program
    // alive nor see the libraries it uses taken down under it.
    if (!Background::Settle(std::chrono::milliseconds(250))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
