// SPDX-License-Identifier: MIT
#include "main_window/pastesupport.h"

#include "main_window/inputbox.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

// Owned by the window as its QObject parent, so it goes away with the window.
PasteSupport::PasteSupport(QWidget& window, InputBox& input,
    std::initializer_list<QWidget*> otherBoxes, std::function<bool()> busy)
    : QObject(&window)
    , mWindow(window)
    , mInput(input)
    , mBusy(std::move(busy))
{
    // Ctrl+V reaches the focused box first; from a button it goes on to the window.
    window.installEventFilter(this);
    // On the input box, the filter sees key presses and keyboard-requested menus before the box
    // handles them.
    input.installEventFilter(this);
    for (QWidget* box : otherBoxes)
        box->installEventFilter(this);
    // A menu asked for with the mouse comes through the input box's viewport.
    input.viewport()->installEventFilter(this);
}

QString PasteSupport::PictureFormat(const QMimeData* data)
{
    // Returns empty for a missing clipboard.
    if (!data)
        return {};
    const QStringList formats = data->formats();
    // A preferred format wins wherever it sits in the list. For example, {"text/plain",
    // "image/jpeg", "image/png"} gives "image/png".
    for (const char* preferred : { "image/png", "image/bmp", "image/x-bmp", "image/x-ms-bmp" }) {
        if (formats.contains(QLatin1String(preferred)))
            return QLatin1String(preferred);
    }
    // Otherwise the first image type listed is used: {"image/jpeg"} gives "image/jpeg".
    for (const QString& format : formats) {
        if (format.startsWith(QLatin1String("image/")))
            return format;
    }
    return {};
}

bool PasteSupport::PastePicture()
{
    // During a run nothing is pasted and the clipboard is not read.
    if (mBusy())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString format = PictureFormat(data);
    if (format.isEmpty())
        return false;
    mWindow.setCursor(Qt::WaitCursor); // another program may take a while to hand it over
    const QByteArray bytes = data->data(format);
    // The pointer set above stays until whatever handles the signal restores it.
    emit PicturePasted(bytes, QStringLiteral("The pasted picture")); // the run restores the pointer
    return true;
}

bool PasteSupport::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+V is taken over only when the clipboard has a picture and no text, and no run holds the
    // window. Returning true stops the focused box from pasting. Every other Paste returns false
    // and goes on as usual.
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (data && !data->hasText() && !PictureFormat(data).isEmpty() && !mBusy()) {
            PastePicture();
            return true;
        }
        return false;
    }
    // A menu asked for on the input box or its viewport is replaced by this one. Returning true
    // keeps the box's own menu from showing.
    if (event->type() == QEvent::ContextMenu
        && (watched == &mInput || watched == mInput.viewport())) {
        ShowInputMenu(*static_cast<QContextMenuEvent*>(event));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PasteSupport::ShowInputMenu(const QContextMenuEvent& event)
{
    QMenu* menu = mInput.createStandardContextMenu();
    // Deleted when closed, since popup() does not wait and nothing else owns the menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* pastePicture = new QAction(QStringLiteral("Paste P&icture"), menu);
    pastePicture->setObjectName(QStringLiteral("edit-paste-picture"));
    // Enabled by the clipboard and busy state at the moment the menu is built. The state is not
    // rechecked while the menu is open.
    pastePicture->setEnabled(
        !mBusy() && !PictureFormat(QGuiApplication::clipboard()->mimeData()).isEmpty());
    // The decoding starts once the menu has gone.
    connect(pastePicture, &QAction::triggered, this,
        [this] { QTimer::singleShot(0, this, [this] { PastePicture(); }); });
    const QList<QAction*> actions = menu->actions();
    QAction* after = nullptr;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions[i]->objectName() == QLatin1String("edit-paste")) {
            // Inserting before the action that follows Paste places the new item right after
            // Paste.
            after = i + 1 < actions.size() ? actions[i + 1] : nullptr;
            break;
        }
    }
    // With Paste last or not found, `after` is null and insertAction appends the item at the end.
    menu->insertAction(after, pastePicture); // after Paste, or last
    // Listeners may add items to the menu before it pops up.
    emit InputMenuShowing(menu);
    menu->popup(event.globalPos());
}
