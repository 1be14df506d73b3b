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

int FilterFor(Command command, int count, int fallback)
{
    const QSettings settings(QSettings::UserScope, kOrganization, kApplication);
    bool ok = false;
    const int index = settings.value(Key(command) + QStringLiteral("Filter")).toInt(&ok);
    return ok && index >= 1 && index <= count ? index : fallback;
}

void RememberFilter(Command command, int filterIndex)
{
    QSettings settings(QSettings::UserScope, kOrganization, kApplication);
    settings.setValue(Key(command) + QStringLiteral("Filter"), filterIndex);
}

} // namespace RememberedFolders
