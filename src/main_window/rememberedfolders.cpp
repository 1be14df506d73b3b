// SPDX-License-Identifier: MIT
#include "main_window/rememberedfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <optional>

#include <sys/stat.h>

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

// The file QSettings keeps this program's user settings in, found without opening it: a
// settings object of a format no file has, for the same scope and names, reads nothing, and its
// file's name differs from ours only in its ending.
QString SettingsPath()
{
    static const QSettings::Format probe = QSettings::registerFormat(
        QStringLiteral("tintscribe-unused"),
        [](QIODevice&, QSettings::SettingsMap&) { return false; },
        [](QIODevice&, const QSettings::SettingsMap&) { return false; });
    const QSettings settings(probe, QSettings::UserScope, kOrganization, kApplication);
    const QFileInfo file(settings.fileName());
    return file.path() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".conf");
}

// What a path that is no regular file is, for the message.
QString KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("no regular file");
}

// The settings file when it may be read and written: a regular file (through a symlink too), or
// none yet. Anything else is left alone, said once on standard error: a FIFO would hold the
// window until some program wrote into it, and a device or a folder holds no settings.
std::optional<QString> UsableSettingsPath()
{
    const QString path = SettingsPath();
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    // Nothing there (or nothing we may see): QSettings makes the file, or fails, without waiting.
    if (stat(name.constData(), &info) != 0 || S_ISREG(info.st_mode))
        return path;
    struct stat link { };
    const bool linked = lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    const QString kind
        = (linked ? QStringLiteral("a symlink to ") : QString()) + KindOf(info.st_mode);
    static QString said;
    const QString why = QStringLiteral("Tintscribe: the settings file \u201c%1\u201d is %2, not a "
                                       "regular file: it is neither read nor written, and the "
                                       "folders Load! and Save! last used are not remembered.")
                            .arg(path, kind);
    if (why != said) {
        said = why;
        qWarning("%s", qUtf8Printable(why));
    }
    return std::nullopt;
}

} // namespace

QString FolderFor(Command command)
{
    if (const std::optional<QString> path = UsableSettingsPath()) {
        const QSettings settings(*path, QSettings::IniFormat);
        const QString folder = settings.value(Key(command)).toString();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::currentPath();
}

void Remember(Command command, const QString& chosenFile)
{
    if (const std::optional<QString> path = UsableSettingsPath()) {
        QSettings settings(*path, QSettings::IniFormat);
        settings.setValue(Key(command), QFileInfo(chosenFile).absolutePath());
    }
}

int FilterFor(Command command, int count, int fallback)
{
    const std::optional<QString> path = UsableSettingsPath();
    if (!path)
        return fallback;
    const QSettings settings(*path, QSettings::IniFormat);
    bool ok = false;
    const int index = settings.value(Key(command) + QStringLiteral("Filter")).toInt(&ok);
    return ok && index >= 1 && index <= count ? index : fallback;
}

void RememberFilter(Command command, int filterIndex)
{
    if (const std::optional<QString> path = UsableSettingsPath()) {
        QSettings settings(*path, QSettings::IniFormat);
        settings.setValue(Key(command) + QStringLiteral("Filter"), filterIndex);
    }
}

std::optional<QFont> InputFont()
{
    const std::optional<QString> path = UsableSettingsPath();
    if (!path)
        return std::nullopt;
    const QSettings settings(*path, QSettings::IniFormat);
    QFont font;
    const QString described = settings.value(QStringLiteral("Fonts/Input")).toString();
    if (described.isEmpty() || !font.fromString(described))
        return std::nullopt;
    return font;
}

void RememberInputFont(const QFont& font)
{
    if (const std::optional<QString> path = UsableSettingsPath()) {
        QSettings settings(*path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Fonts/Input"), font.toString());
    }
}

} // namespace RememberedFolders
