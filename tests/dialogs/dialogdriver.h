// SPDX-License-Identifier: MIT
#pragma once

// Drives the real dialogs from inside their own event loops: WhenShown<T>(act) runs act on the
// first visible modal dialog of type T, once it is up. Acts only read state into variables and
// press buttons; the test checks what they saw after the call returns.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace DialogDriver {

inline QList<QPointer<QTimer>>& PendingWatches()
{
    static QList<QPointer<QTimer>> watches;
    return watches;
}

// If no such dialog appears in a long while, the watch rejects whatever modal dialog is open,
// so a broken test fails on its results instead of hanging.
template <typename T> void WhenShown(std::function<void(T*)> act)
{
    auto* timer = new QTimer(qApp);
    PendingWatches() << timer;
    const QDeadlineTimer deadline(20000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                open->reject();
        }
    });
    timer->start(10);
}

// Drops the watches whose dialog never came (call from cleanup()).
inline void CancelWatches()
{
    for (const QPointer<QTimer>& timer : PendingWatches())
        delete timer.data();
    PendingWatches().clear();
}

inline void Reject(QDialog* dialog)
{
    dialog->reject();
}

// Presses OK (through QDialog, as QFileDialog hides its accept()).
inline void Accept(QDialog* dialog)
{
    dialog->accept();
}

inline QLineEdit* FileNameEdit(QFileDialog* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Types text into the file dialog's name box and presses OK. What is typed replaces any file
// picked in the lists, as it does when the user types (the box has no keyboard focus here, so
// the dialog would otherwise keep the earlier pick as well).
inline void TypeAndAccept(QFileDialog* dialog, const QString& text)
{
    for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
        if (view->selectionModel())
            view->selectionModel()->clearSelection();
    }
    if (auto* edit = FileNameEdit(dialog))
        edit->setText(text);
    Accept(dialog);
}

inline QCheckBox* CheckBoxNamed(QWidget* parent, const QString& textWithoutAmpersand)
{
    for (auto* box : parent->findChildren<QCheckBox*>()) {
        if (box->text().remove(u'&') == textWithoutAmpersand)
            return box;
    }
    return nullptr;
}

} // namespace DialogDriver
