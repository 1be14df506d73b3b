#pragma once

#include "picturebox.h"

#include <QWidget>

// The preview: a fixed tool window that always fits its canvas `Picture1` and can be dragged by
// the picture. The main window makes a fresh one for every run; closing or discarding it throws
// the picture away, which it announces with Unloaded().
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

signals:
    void Unloaded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Picture1_Resize();
    void MouseDown(QPointF position);
    void MouseMove(QPointF position);
    void MouseUp();
    void Unload();

    bool mUnloaded = false;
    bool mCentred = false;
};
