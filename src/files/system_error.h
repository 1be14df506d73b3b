// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The system's own words for an errno value ("No space left on device"), never "Unknown error"
// for a real one.
QString SystemError(int error);

// A path fit for a one-line message: control characters (a newline in a file name) written as
// escapes (\n, \t, \x1b), so that a message about the file stays on one line.
QString PrintablePath(const QString& path);
