// SPDX-License-Identifier: MIT
#include "main_window/background.h"
#include "main_window/frmmain.h"
#include "files/standard_streams.h"
#include "version.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    // Before anything opens a descriptor: a closed standard output or error must not be taken
    // over by a file the program opens, nor the messages it prints land in that file.
    StandardStreams::Reserve();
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
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));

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
