// SPDX-License-Identifier: MIT
#pragma once

// Small helpers that drive the real main window in tests: answering the message boxes it shows
// and making block pictures to load.

#include "main_window/frmmain.h"
#include "main_window/main_controls.h"
#include "fixtures/picture_files.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

// Watches for modal message boxes while the window runs, notes what they say and answers them.
// It polls on every pass of the event loop, which the window's runs give once per frame (once per
// block when the window has no frame period).
class MessageBoxAnswerer : public QObject {
    Q_OBJECT
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : mAnswer(answer)
    {
        connect(&mTimer, &QTimer::timeout, this, &MessageBoxAnswerer::Poll);
        mTimer.start(0);
    }

    // Answers come from this list in turn, then the default answer.
    QList<QMessageBox::StandardButton> answers;
    QStringList titles;
    QStringList texts;
    QList<QWidget*> parents;
    // Called on every poll, for tests that act while the run goes on.
    std::function<void()> onPoll;

private:
    void Poll()
    {
        if (onPoll)
            onPoll();
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        titles << box->windowTitle();
        texts << box->text();
        parents << box->parentWidget();
        const auto answer = answers.isEmpty() ? mAnswer : answers.takeFirst();
        // A box without the answer's button (a plain message) is answered with its own default.
        QAbstractButton* button = box->button(answer);
        if (!button)
            button = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
        if (button)
            QTimer::singleShot(0, button, [button] { button->click(); });
    }

    QMessageBox::StandardButton mAnswer;
    QTimer mTimer;
};

// Points the user's settings (the window's remembered folders, and the file dialog's own) at a
// folder of the test's for as long as it lives, so that no test reads or changes the settings of
// whoever runs it.
class TemporaryUserSettings {
public:
    TemporaryUserSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mFolder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mFolder.path());
    }
    QString Path() const { return mFolder.path(); }

private:
    QTemporaryDir mFolder;
};

// A block picture of `bytes`, as the window would make it.
inline QImage MakePicture(const QByteArray& bytes, int resolution, int offset)
{
    return PictureFiles::BlockPicture(bytes, resolution, offset);
}

// The window is idle again: not busy, not minimized, Generate!, Load! and Save! shown and STOP!
// hidden, its caption back and the default pointer.
inline void VerifyIdle(const frmMain& w, const QString& caption)
{
    QVERIFY(!w.IsBusy());
    QVERIFY(!w.isMinimized());
    QVERIFY(Ui(w).cmdGenerate->isVisible());
    QVERIFY(Ui(w).cmdLoad->isVisible());
    QVERIFY(Ui(w).cmdSave->isVisible());
    QVERIFY(!Ui(w).cmdStop->isVisible());
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}
