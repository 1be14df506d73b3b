// SPDX-License-Identifier: MIT
#pragma once

#include "cli/exit_codes.h"

#include <QStringList>

// The subcommands. Each gets the whole command line (program, command name, then its own
// arguments) and returns the exit status; messages go through Console.
ExitCode RunEncode(const QStringList& arguments);
ExitCode RunDecode(const QStringList& arguments);
ExitCode RunInfo(const QStringList& arguments);

struct Command {
    const char* name;
    const char* synopsis;
    const char* description;
    ExitCode (*run)(const QStringList& arguments);
};

// Every subcommand, in the order --help lists them.
inline constexpr Command kCommands[] = {
    { "encode",
        "encode [--resolution R] [--offset K] [--passphrase-file FILE | --ask-passphrase] "
        "--output PICTURE [TEXTFILE]",
        "Turns the bytes of TEXTFILE (or standard input) into a block picture; with a "
        "passphrase, the picture holds them protected (age, readable by age -d).",
        RunEncode },
    { "decode", "decode [--passphrase-file FILE | --ask-passphrase] [--output TEXTFILE] PICTURE",
        "Reads the bytes a block picture holds back into TEXTFILE (or standard output); with a "
        "passphrase, removes the protection.",
        RunDecode },
    { "info", "info PICTURE",
        "Tells a block picture's resolution, offset, bytes held, size, block grid, whether it "
        "was rescaled and whether its text is protected with a passphrase.",
        RunInfo },
};
