// SPDX-License-Identifier: MIT
// tintscribe-cli: the block picture encoder and decoder for scripts and batch use, over the same
// core and canvas as the main window.

#include "cli/commands.h"
#include "cli/console.h"
#include "files/standard_streams.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>

namespace {

// Builds the command part of --help from kCommands. Each command gets a line "  tintscribe-cli
// SYNOPSIS" and then its description, indented six spaces. Notes on "-" and the exit statuses
// follow.
QString Overview()
{
    QString text = QStringLiteral("Commands:\n");
    for (const Command& command : kCommands) {
        text += QStringLiteral("  %1 %2\n      %3\n")
                    .arg(QLatin1String(Console::kProgramName), QLatin1String(command.synopsis),
                        QLatin1String(command.description));
    }
    text += QStringLiteral(
        "\n\"-\" stands for standard input or output. Run \"%1 COMMAND --help\" for a command's "
        "options.\nExit status: 0 done, 1 failed, 2 wrong command line.\n")
                .arg(QLatin1String(Console::kProgramName));
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before anything opens a descriptor: a closed standard output must not be taken over.
    StandardStreams::Reserve();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(Console::kProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(TINTSCRIBE_VERSION));
    // This runs once the application object exists and before any parsing. From then on Qt's
    // messages are dropped, and our own lines go through the saved copy of standard error.
    Console::SilenceQtMessages();

    // The command's own options follow its name; this parser looks only at what comes before.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Turns a text into a block picture and back."));
    // Everything from the command name on is kept as positional arguments. So in "encode --output
    // p.png", this parser does not reject --output as an unknown option.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.addPositionalArgument(QStringLiteral("command"),
        QStringLiteral("encode, decode or info (see below)."), QStringLiteral("COMMAND [...]"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QStringList arguments = QCoreApplication::arguments();
    // A parse failure is a usage error (exit status 2), with Qt's wording reshaped by ParserError.
    if (!parser.parse(arguments))
        return static_cast<int>(Console::UsageError(Console::ParserError(parser.errorText())));
    // Help and version go to standard output. If that write fails, Print returns Failure, so the
    // exit status becomes 1 instead of 0.
    if (parser.isSet(help))
        return static_cast<int>(Console::Print(parser.helpText() + QLatin1Char('\n') + Overview()));
    if (parser.isSet(version)) {
        return static_cast<int>(Console::Print(QStringLiteral("%1 %2\n").arg(
            QCoreApplication::applicationName(), QCoreApplication::applicationVersion())));
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return static_cast<int>(Console::UsageError(QStringLiteral("no command given")));
    const QString name = positional.first();
    for (const Command& command : kCommands) {
        if (name == QLatin1String(command.name))
            return static_cast<int>(command.run(QStringList { arguments.first() } + positional));
    }
    // The name is compared exactly and case-sensitively with each entry of kCommands; a name that
    // matches none ends with exit status 2.
    return static_cast<int>(
        Console::UsageError(QStringLiteral("unknown command \"%1\"").arg(name)));
}
