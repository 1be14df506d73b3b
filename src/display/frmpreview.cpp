// SPDX-License-Identifier: MIT
#include "display/frmpreview.h"

#include "display/picturemimedata.h"
#include "display/twips.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDrag>
#include <QMenu>
#include <QTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// A fresh path for the PNG file that a drag of the picture offers. The files stay while the
// program runs (a file manager may copy one after the drop has ended) and go with it.
QString PictureDragFile()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tintscribe-XXXXXX"));
    static int drags = 0;
    if (!folder.isValid())
        return {};
    const QString dragFolder = folder.filePath(QString::number(++drags));
    if (!QDir().mkpath(dragFolder))
        return {};
    return dragFolder + QStringLiteral("/tintscribe-picture.png");
}

} // namespace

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
    if (const QScreen* screen = this->screen())
        FitWithin(screen->availableGeometry(), {});
    Picture1_Resize();

    mnuCopyPicture = new QAction(QStringLiteral("&Copy Picture"), this);
    mnuCopyPicture->setObjectName(QStringLiteral("mnuCopyPicture"));
    mnuCopyPicture->setShortcut(QKeySequence::Copy);
    connect(mnuCopyPicture, &QAction::triggered, this, &frmPreview::CopyPicture);
    addAction(mnuCopyPicture); // Ctrl+C anywhere in the window
    mnuDragPictureOut = new QAction(QStringLiteral("&Drag Picture Out"), this);
    mnuDragPictureOut->setObjectName(QStringLiteral("mnuDragPictureOut"));
    connect(mnuDragPictureOut, &QAction::triggered, this, &frmPreview::ArmPictureDrag);
    mnuPrint = new QAction(QStringLiteral("&Print\u2026"), this);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuPrint->setShortcut(QKeySequence::Print);
    // Once the menu has gone: the print dialog is modal.
    connect(mnuPrint, &QAction::triggered, this,
        [this] { QTimer::singleShot(0, this, &frmPreview::PrintRequested); });
    addAction(mnuPrint); // Ctrl+P anywhere in the window
}

void frmPreview::ShowChanged(const QString& what)
{
    const QString title = QStringLiteral("Encoded Image Preview");
    const QString tip = QStringLiteral(
        "Shows a preview of the encoded picture.  If you close this, you can't save!");
    // A small preview's title bar has no room for the title: its tip says it too.
    if (what.isEmpty()) {
        setWindowTitle(title);
        Picture1->setToolTip(tip);
        return;
    }
    setWindowTitle(QStringLiteral("%1 \u2014 %2 changed").arg(title, what));
    Picture1->setToolTip(QStringLiteral("%1\n\nThe %2 changed since this picture was made: "
                                        "Generate! makes it afresh.")
                             .arg(tip, what));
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

QMargins frmPreview::FrameMargins() const
{
    const QRect inside = geometry();
    const QRect frame = frameGeometry();
    return { inside.left() - frame.left(), inside.top() - frame.top(),
        frame.right() - inside.right(), frame.bottom() - inside.bottom() };
}

void frmPreview::FitWithin(const QRect& available, const QMargins& frame)
{
    const QSize inside = available.marginsRemoved(frame).size();
    Picture1->SetLargestSize(inside.expandedTo(QSize(1, 1)));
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

void frmPreview::MouseUp()
{
    mDragging = false;
    // A click that never became a drag ends the armed state too.
    if (mPictureDragPending)
        DisarmPictureDrag();
}

void frmPreview::CopyPicture()
{
    QGuiApplication::clipboard()->setMimeData(new PictureMimeData(canvas().Image()));
}

void frmPreview::ArmPictureDrag()
{
    mPictureDragArmed = true;
    Picture1->setCursor(Qt::OpenHandCursor);
}

void frmPreview::DisarmPictureDrag()
{
    mPictureDragArmed = false;
    mPictureDragPending = false;
    Picture1->unsetCursor();
}

bool frmPreview::PictureDragPress(const QMouseEvent* event)
{
    const bool wanted = event->button() == Qt::LeftButton
        && (mPictureDragArmed || event->modifiers().testFlag(Qt::ControlModifier));
    if (!wanted)
        return false;
    mPictureDragPending = true;
    mPictureDragFrom = event->position().toPoint();
    return true;
}

bool frmPreview::PictureDragMove(const QMouseEvent* event)
{
    if (!mPictureDragPending)
        return false;
    const QPoint position = event->position().toPoint();
    if ((position - mPictureDragFrom).manhattanLength() >= QApplication::startDragDistance())
        StartPictureDrag(mPictureDragFrom);
    return true;
}

void frmPreview::StartPictureDrag(QPoint hotSpot)
{
    DisarmPictureDrag();
    const QImage& picture = canvas().Image();
    auto* data = new PictureMimeData(picture);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString file = PictureDragFile();
    if (!file.isEmpty() && canvas().SaveImage(file, nullptr, "png") == tintscribe::Error::None)
        data->setUrls({ QUrl::fromLocalFile(file) });
    QGuiApplication::restoreOverrideCursor();

    // Qt lets the drag go when it has ended. It is not ours: a drop on the main window starts a
    // run there, which discards this window, maybe before the drag has returned.
    auto* drag = new QDrag(qApp);
    drag->setMimeData(data);
    // A small likeness under the pointer, the grabbed point where it was grabbed.
    constexpr int kLikeness = 96;
    const QImage likeness = picture.width() > kLikeness || picture.height() > kLikeness
        ? picture.scaled(kLikeness, kLikeness, Qt::KeepAspectRatio, Qt::FastTransformation)
        : picture;
    drag->setPixmap(QPixmap::fromImage(likeness));
    const QPoint grabbed = Picture1->ToPicture(hotSpot); // the box may show it scaled
    if (picture.width() > 0 && picture.height() > 0)
        drag->setHotSpot(QPoint(grabbed.x() * likeness.width() / picture.width(),
            grabbed.y() * likeness.height() / picture.height()));
    emit PictureDragStarting(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction); // nothing of this window is used after it
}

void frmPreview::mousePressEvent(QMouseEvent* event)
{
    if (!PictureDragPress(event))
        MouseDown(event->position());
}

void frmPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (!PictureDragMove(event))
        MouseMove(event->position());
}

void frmPreview::mouseReleaseEvent(QMouseEvent*) { MouseUp(); }

void frmPreview::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu takes the mouse: the button that opened it is let go over the menu.
    mDragging = false;
    mPictureDragPending = false;
    QMenu menu(this);
    menu.addAction(mnuCopyPicture);
    menu.addAction(mnuDragPictureOut);
    menu.addSeparator();
    menu.addAction(mnuPrint);
    menu.exec(event->globalPos());
}

void frmPreview::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && mPictureDragArmed) {
        DisarmPictureDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Picture1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (!PictureDragPress(static_cast<QMouseEvent*>(event)))
                MouseDown(static_cast<QMouseEvent*>(event)->position());
            return true;
        case QEvent::MouseMove:
            if (!PictureDragMove(static_cast<QMouseEvent*>(event)))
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
