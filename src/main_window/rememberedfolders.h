// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The folders that Load! and Save! last chose a file in, kept for each user between runs of the
// program (QSettings: on Linux ~/.config/Tintscribe/Tintscribe.conf), one for each command.
namespace RememberedFolders {

enum class Command { Load, Save };

// Where the command's dialog opens: the folder last used for it while that still exists,
// otherwise the current folder.
QString FolderFor(Command command);

// Remembers the folder of a file just chosen for the command.
void Remember(Command command, const QString& chosenFile);

} // namespace RememberedFolders
