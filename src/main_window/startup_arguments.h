// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// What the program's command line asks for, once Qt has taken its own options (-platform,
// -style, ...): the picture to decode at start-up, or the usage or version printed instead of
// opening the window. "--" ends the options, so that a picture whose name starts with "-" can
// be named; "-" alone is standard input.
struct StartupArguments {
    enum class Action {
        Open, // open the window and decode `commandLine` when it names a picture
        Help, // print Usage() and exit
        Version, // print the version and exit
        Refuse, // an option the program does not know: `problem` says which
    };
    Action action = Action::Open;
    // The rest of the command line, its pieces joined with blanks (an unquoted path with blanks
    // arrives in pieces), as frmMain::Form_Load takes it.
    QString commandLine;
    QString problem;

    // `arguments` without the program's name.
    static StartupArguments Parse(const QStringList& arguments);
    static QString Usage();
};
