// SPDX-License-Identifier: MIT
#include "dialogs/mmain.h"

#include <memory>

using namespace SystemDialogs;

namespace mMain {

QString mInitialFolder;

namespace {
constexpr int kDisplayNameBuffer = 260;

QString StripAtNull(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar::Null);
    return nul < 0 ? text : text.left(nul);
}
}

QString BrowseForFolder(const QString& strInitialFolder, QWidget* frmOwner, const QString& strTitle)
{
    BrowseInfo bi;
    bi.owner = frmOwner;
    bi.root = nullptr;
    bi.displayName = QString(kDisplayNameBuffer, QChar::Null);
    if (!strTitle.isEmpty())
        bi.title = strTitle;
    bi.flags = Bif::ReturnOnlyFsDirs;
    bi.callback = PassAddress(&BrowseCallback);
    bi.parameter = 0;
    bi.image = 0;
    // Must be set before SHBrowseForFolder, which runs BrowseCallback with Bffm::Initialized
    // before the dialog shows; the callback reads this.
    mInitialFolder = strInitialFolder;

    // The deleter frees the item on every return; a cancelled or empty choice gives null.
    const std::unique_ptr<ItemIdList, decltype(&CoTaskMemFree)> item(
        SHBrowseForFolder(bi), &CoTaskMemFree);
    if (!item)
        return QString();

    // Room for the longest path this platform has.
    QString path(MaxPath, QChar::Null);
    // SHGetPathFromIDList fails when the path plus its NUL exceeds the buffer, giving "";
    // StripAtNull drops the padding NULs.
    return SHGetPathFromIDList(item.get(), path) ? StripAtNull(path) : QString();
}

qint32 BrowseCallback(QWidget* frmBrowser, quint32 lngMessage, qintptr lngParam, qintptr lngData)
{
    Q_UNUSED(lngParam);
    Q_UNUSED(lngData);
    if (lngMessage == Bffm::Initialized && !mInitialFolder.isEmpty())
        SendMessage(frmBrowser, Bffm::SetSelection, -1, mInitialFolder);
    return 0;
}

BrowseCallbackProc PassAddress(BrowseCallbackProc lngAddress)
{
    return lngAddress;
}

} // namespace mMain
