// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QMenu>
#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>

class InputBox;
class QContextMenuEvent;

class QMimeData;

// Pictures pasted into the main window. Ctrl+V anywhere in the window, when the clipboard holds
// a picture and no text (a screenshot, a picture copied in a browser or in the preview), decodes
// the picture as Load! decodes a file; with text on the clipboard Ctrl+V pastes the text as it
// always did. The input box's context menu offers "Paste Picture" after its own Paste, whenever
// the clipboard holds a picture, text or not. Nothing is pasted as a picture during a run.
//
// It watches the window and its boxes as an event filter, and asks for a picture to be decoded
// with PicturePasted(); the window owns it.
class PasteSupport : public QObject {
    Q_OBJECT
public:
    // `window`: where Ctrl+V is taken; `input`: the box with the "Paste Picture" menu item;
    // `otherBoxes`: boxes where Ctrl+V may paste a picture too; `busy`: true while a run holds
    // the window.
    PasteSupport(QWidget& window, InputBox& input, std::initializer_list<QWidget*> otherBoxes,
        std::function<bool()> busy);

    // The clipboard flavour that holds a picture: PNG, then a bitmap, then any other image type
    // (the decoder then says what is wrong with it); empty when there is none.
    static QString PictureFormat(const QMimeData* data);

    // Decodes the picture on the clipboard, if any; false when there was none or a run holds
    // the window.
    bool PastePicture();

signals:
    // A picture's file bytes from the clipboard, to be decoded as Load! decodes a file, and
    // what messages call it ("The pasted picture"). The window shows the busy pointer already.
    void PicturePasted(const QByteArray& bytes, const QString& sourceName);
    // The input box's menu is about to be shown: more items may be added to its end.
    void InputMenuShowing(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowInputMenu(const QContextMenuEvent& event);

    QWidget& mWindow;
    InputBox& mInput;
    std::function<bool()> mBusy;
};
