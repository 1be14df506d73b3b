// SPDX-License-Identifier: MIT
#include "rememberedfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace RememberedFolders {

namespace {

QString Key(Command command)
{
    return command == Command::Load ? QStringLiteral("Folders/Load")
                                    : QStringLiteral("Folders/Save");
}

// The user's own settings of this program, whatever the application object is called.
const QString kOrganization = QStringLiteral("Tintscribe");
const QString kApplication = QStringLiteral("Tintscribe");

} // namespace

QString FolderFor(Command command)
{
    const QSettings settings(QSettings::UserScope, kOrganization, kApplication);
    const QString folder = settings.value(Key(command)).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::currentPath();
}

void Remember(Command command, const QString& chosenFile)
{
    QSettings settings(QSettings::UserScope, kOrganization, kApplication);
    settings.setValue(Key(command), QFileInfo(chosenFile).absolutePath());
}

} // namespace RememberedFolders
