// SPDX-License-Identifier: MIT
#pragma once

#include "display/picturebox.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

class QAction;
class QMimeData;

// The preview: a fixed tool window that always fits its canvas `Picture1` and can be dragged by
// the picture. It stays within the screen area it is given: a picture larger than that is shown
// whole, scaled down for the display only, and a tiny one enlarged (see PictureBox). The main
// window makes a fresh one for every run; closing or discarding it throws the picture away,
// which it announces with Unloaded().
//
// The picture goes out of it the usual ways: Ctrl+C or "Copy Picture" in its context menu puts
// it on the clipboard, and a drag with Ctrl held, or one started after "Drag Picture Out" in the
// context menu, carries it to another program as image data and as a PNG file. A plain drag
// moves the window, as ever. "Print..." in the context menu (Ctrl+P) asks for it to be printed
// with PrintRequested().
//
// Its title says when the picture no longer matches the text and settings it was made from.
class frmPreview : public QWidget {
    Q_OBJECT
public:
    explicit frmPreview(QWidget* parent = nullptr);
    ~frmPreview() override;

    PictureBox* Picture1 = nullptr;
    Canvas& canvas() { return Picture1->canvas(); }

    // Where the pointer went down, in twips of the receiving object.
    float mDragX = 0;
    float mDragY = 0;
    bool mDragging = false;

    QAction* mnuCopyPicture = nullptr;
    QAction* mnuDragPictureOut = nullptr;
    QAction* mnuPrint = nullptr;

    // What no longer matches the picture, for its title: "text", "settings", "text and
    // settings"; empty when all do.
    void ShowChanged(const QString& what);

    // Keeps the whole window, its frame (`frame`: the frame's widths around the inside, as far
    // as they are known) included, within `available`, a screen's available area.
    void FitWithin(const QRect& available, const QMargins& frame);
    // The frame's widths around the inside: the window manager's, once the window is framed.
    QMargins FrameMargins() const;

    // Puts the picture on the clipboard (PNG and bitmap).
    void CopyPicture();
    // The next drag on the picture carries it out instead of moving the window.
    void ArmPictureDrag();
    bool IsPictureDragArmed() const { return mPictureDragArmed; }

signals:
    void Unloaded();
    // A drag of the picture is starting, carrying `data` (the drag owns it).
    void PictureDragStarting(const QMimeData* data);
    // "Print..." was chosen.
    void PrintRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Picture1_Resize();
    void MouseDown(QPointF position);
    void MouseMove(QPointF position);
    void MouseUp();
    void Unload();
    // A press that may become a drag of the picture: with Ctrl held, or once armed.
    bool PictureDragPress(const QMouseEvent* event);
    // True when the pointer went past the drag distance and the picture drag was made.
    bool PictureDragMove(const QMouseEvent* event);
    void StartPictureDrag(QPoint hotSpot);
    void DisarmPictureDrag();

    bool mUnloaded = false;
    bool mCentred = false;
    bool mPictureDragArmed = false;
    bool mPictureDragPending = false;
    QPoint mPictureDragFrom; // pixels of the box
};
