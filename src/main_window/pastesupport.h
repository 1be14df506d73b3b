// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class frmMain;
class QContextMenuEvent;
class QMimeData;

// Pictures pasted into the main window. Ctrl+V anywhere in the window, when the clipboard holds
// a picture and no text (a screenshot, a picture copied in a browser or in the preview), decodes
// the picture as Load! decodes a file; with text on the clipboard Ctrl+V pastes the text as it
// always did. The input box's context menu offers "Paste Picture" after its own Paste, whenever
// the clipboard holds a picture, text or not. Nothing is pasted as a picture during a run.
//
// It watches the window and its boxes as an event filter; the window owns it.
class PasteSupport : public QObject {
    Q_OBJECT
public:
    explicit PasteSupport(frmMain& form);

    // The clipboard flavour that holds a picture: PNG, then a bitmap, then any other image type
    // (the decoder then says what is wrong with it); empty when there is none.
    static QString PictureFormat(const QMimeData* data);

    // Decodes the picture on the clipboard, if any; false when there was none or a run holds
    // the window.
    bool PastePicture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowInputMenu(const QContextMenuEvent& event);

    frmMain& mForm;
};
