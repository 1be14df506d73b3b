#include "frmpreview.h"

#include "twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>

frmPreview::frmPreview(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
              | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Encoded Image Preview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::ToPixels(13476, 9420, this));

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->move(0, 0);
    Picture1->setToolTip(
        QStringLiteral("Shows a preview of the encoded picture.  If you close this, you can't save!"));
    Picture1->installEventFilter(this);
    connect(Picture1, &PictureBox::Resized, this, &frmPreview::Picture1_Resize);
    Picture1->canvas().SetOuterSize(13452, 9372);
    Picture1_Resize();
}

frmPreview::~frmPreview() { Unload(); }

void frmPreview::Unload()
{
    if (mUnloaded)
        return;
    mUnloaded = true;
    emit Unloaded();
}

void frmPreview::Picture1_Resize()
{
    // The window's border adds nothing to the inner size Qt works in: fit the canvas exactly.
    setFixedSize(Picture1->size());
}

void frmPreview::showEvent(QShowEvent* event)
{
    if (!mCentred) {
        mCentred = true;
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            const QSize outer = frameGeometry().size();
            move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
        }
    }
    QWidget::showEvent(event);
}

void frmPreview::closeEvent(QCloseEvent* event)
{
    Unload();
    QWidget::closeEvent(event);
}

void frmPreview::MouseDown(QPointF position)
{
    mDragX = static_cast<float>(Twips::FromPixelsX(position.x(), this));
    mDragY = static_cast<float>(Twips::FromPixelsY(position.y(), this));
    mDragging = true;
}

void frmPreview::MouseMove(QPointF position)
{
    if (!mDragging)
        return;
    const double dx = Twips::FromPixelsX(position.x(), this) - mDragX;
    const double dy = Twips::FromPixelsY(position.y(), this) - mDragY;
    const QPoint step(Twips::ToPixelsX(dx, this), Twips::ToPixelsY(dy, this));
    if (step.isNull())
        return;
    move(pos() + step);
    QCoreApplication::processEvents();
}

void frmPreview::MouseUp() { mDragging = false; }

void frmPreview::mousePressEvent(QMouseEvent* event) { MouseDown(event->position()); }

void frmPreview::mouseMoveEvent(QMouseEvent* event) { MouseMove(event->position()); }

void frmPreview::mouseReleaseEvent(QMouseEvent*) { MouseUp(); }

bool frmPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Picture1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            MouseDown(static_cast<QMouseEvent*>(event)->position());
            return true;
        case QEvent::MouseMove:
            MouseMove(static_cast<QMouseEvent*>(event)->position());
            return true;
        case QEvent::MouseButtonRelease:
            MouseUp();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
