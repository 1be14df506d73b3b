// SPDX-License-Identifier: MIT
#include "main_window/startup_arguments.h"

StartupArguments StartupArguments::Parse(const QStringList& arguments)
{
    StartupArguments parsed;
    // No arguments means opening the window with nothing to decode.
    if (arguments.isEmpty())
        return parsed;
    // Only the first piece can be an option: the later ones may be pieces of a path.
    const QString& first = arguments.first();
    // Only the first argument is tested: "x.bmp --help" is taken as a path, not as a request for
    // help.
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        parsed.action = Action::Help;
    } else if (first == QLatin1String("--version")) {
        parsed.action = Action::Version;
    } else if (first == QLatin1String("--")) {
        // "--" is dropped and the rest joined, so "-- -a.bmp" yields the path "-a.bmp" and "--"
        // alone an empty one.
        parsed.commandLine = arguments.mid(1).join(QLatin1Char(' '));
    } else if (first.startsWith(QLatin1Char('-')) && first != QLatin1String("-")) {
        // A lone "-" is not refused here; it reaches the last branch as the name of standard
        // input.
        parsed.action = Action::Refuse;
        parsed.problem = QStringLiteral("unknown option \"%1\" (a picture whose name starts with "
                                        "\"-\" follows \"--\")")
                             .arg(first);
    } else {
        // Pieces are joined with single blanks: "My" and "Pic.bmp" give "My Pic.bmp"; several
        // blanks in a row come back as one.
        parsed.commandLine = arguments.join(QLatin1Char(' '));
    }
    return parsed;
}

QString StartupArguments::Usage()
{
    return QStringLiteral(
        "Usage: tintscribe [--] [PICTURE]\n"
        "Turns a text into a block picture and back. PICTURE (a BMP or PNG file; \"-\": standard\n"
        "input) is decoded at start-up, as Load! would.\n"
        "\n"
        "Options:\n"
        "  -h, --help  Prints this help and exits.\n"
        "  --version   Prints the version and exits.\n"
        "  --          Ends the options: the PICTURE that follows may start with \"-\".\n"
        "The options of the Qt toolkit (-platform, -style, ...) are taken as well.\n");
}
