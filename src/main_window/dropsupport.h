// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>

class InputBox;
class QDropEvent;
class QMimeData;
class QPoint;

// Files dropped on the main window. A picture dropped anywhere on the window is decoded as Load!
// decodes it; a text file dropped on the input box is inserted where it is dropped, read as UTF-8
// with Windows-1252 for the bytes that are not. Only a drop of exactly one local file is taken;
// several files, a folder or a drop that is no file are refused, and so is every file drop while
// a run holds the window. Other drops on the input box (text, web links) work as in any text box.
//
// It watches the window and its boxes as an event filter, and asks for a picture to be decoded
// with PictureDropped(); the window owns it.
class DropSupport : public QObject {
    Q_OBJECT
public:
    // `window`: where a picture may be dropped; `input`: the box a text file goes into;
    // `otherBoxes`: boxes where a file drop goes to the window; `busy`: true while a run holds
    // the window.
    DropSupport(QWidget& window, InputBox& input, std::initializer_list<QWidget*> otherBoxes,
        std::function<bool()> busy);

    // What a drop would do.
    enum class Action { Refuse, DecodePicture, InsertText };
    // `onInput`: the drop is over the input box. Returns Refuse for anything that is no drop of
    // one local file, and for every file while the window is busy.
    Action ActionFor(const QMimeData* data, bool onInput) const;

    // True when the file holds a picture we read (by its content), or is named .bmp or .png (a
    // damaged picture then goes to the decoder, which says what is wrong with it).
    static bool IsPicture(const QString& path);

signals:
    // A picture file was dropped, to be decoded as Load! decodes it. Sent once the drop has
    // ended, and only while the window is not busy.
    void PictureDropped(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HasFileUrls(const QMimeData* data) const;
    void InsertTextFile(const QString& path, const QPoint& viewportPos);

    QWidget& mWindow;
    InputBox& mInput;
    std::function<bool()> mBusy;
};
