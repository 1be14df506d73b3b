// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>

#include <optional>

// The folders that Load! and Save! last chose a file in, and the input box's font, kept for each user between runs of the
// program (QSettings: on Linux ~/.config/Tintscribe/Tintscribe.conf), one for each command. A
// settings file that is no regular file (a FIFO, a device, a folder) is neither read nor written:
// the dialogs then open in the current folder.
namespace RememberedFolders {

enum class Command { Load, Save };

// Where the command's dialog opens: the folder last used for it while that still exists,
// otherwise the current folder.
QString FolderFor(Command command);

// Remembers the folder of a file just chosen for the command.
void Remember(Command command, const QString& chosenFile);

// The filter the command's dialog last had chosen (1 for the first), `fallback` when none is
// remembered or it is not one of `count`.
int FilterFor(Command command, int count, int fallback = 1);
void RememberFilter(Command command, int filterIndex);

// The input box's font, as last chosen with Font... in its menu; none when never chosen.
std::optional<QFont> InputFont();
void RememberInputFont(const QFont& font);

} // namespace RememberedFolders
