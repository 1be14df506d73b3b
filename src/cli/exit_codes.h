// SPDX-License-Identifier: MIT
#pragma once

// What tintscribe-cli returns to the shell.
enum class ExitCode : int {
    Success = 0,
    Failure = 1, // the job failed: a file cannot be read or written, is no block picture, ...
    Usage = 2, // the command line is wrong: an unknown option, a bad setting, a missing argument
};
