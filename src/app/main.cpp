// SPDX-License-Identifier: MIT
#include "frmmain.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <csignal>

int main(int argc, char* argv[])
{
    // A FIFO whose reader goes away during Save! is a failed save with a message, not the end of
    // the program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tintscribe"));
    QApplication::setApplicationVersion(QStringLiteral("1.1"));
    // Lets Wayland compositors and task bars match our windows to tintscribe.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tintscribe"));
    // The one window's close ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);

    // The command line, after Qt has taken its own options, is one picture path; an unquoted path
    // with blanks arrives in pieces, so the pieces are joined again.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));

    frmMain window;
    QTimer::singleShot(0, &window, [&window, commandLine] { window.Form_Load(commandLine); });
    return app.exec();
}
