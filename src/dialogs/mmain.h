// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/system_dialogs.h"

#include <QString>

class QWidget;

// The folder browser.
namespace mMain {

// The folder that the browser preselects when it opens; set by BrowseForFolder.
extern QString mInitialFolder;

// Shows the folder browser over frmOwner with strTitle as its caption (a default caption when
// empty), with strInitialFolder preselected when it is an existing folder. Returns the chosen
// folder's path, or "" when the browser was cancelled.
QString BrowseForFolder(
    const QString& strInitialFolder, QWidget* frmOwner, const QString& strTitle);

// The browser's callback: when it has initialised, selects mInitialFolder (when not empty).
// Always returns 0.
qint32 BrowseCallback(QWidget* frmBrowser, quint32 lngMessage, qintptr lngParam, qintptr lngData);

// The callback as the value the browser's record holds.
SystemDialogs::BrowseCallbackProc PassAddress(SystemDialogs::BrowseCallbackProc lngAddress);

} // namespace mMain
