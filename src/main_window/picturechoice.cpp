// SPDX-License-Identifier: MIT
#include "main_window/picturechoice.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The capture is shown at most this large, and enlarged crisp up to this many times.
constexpr int kViewWidth = 480;
// Together with the width, this bounds the view. A capture larger than 480 x 360 is shrunk to fit
// inside it.
constexpr int kViewHeight = 360;
// Enlargement stops at four times. For example, a 50 x 40 capture fits nine times but is shown at
// 200 x 160.
constexpr int kMostEnlarged = 4;

} // namespace

// Row i of the list, and the label i + 1 in the view, stand for mPlaces[i].
PictureChoice::PictureChoice(const QImage& capture, std::vector<QRect> places, QWidget* parent)
    : QDialog(parent)
    , mCapture(capture)
    , mPlaces(std::move(places))
    , mView(new QLabel(this))
    , mList(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Choose a Picture"));
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(
        QStringLiteral("This picture holds %1 Tintscribe pictures. Which one should be read?")
            .arg(mPlaces.size()),
        this);
    question->setWordWrap(true);
    layout->addWidget(question);
    mView->setObjectName(QStringLiteral("captureView"));
    mView->setAlignment(Qt::AlignCenter);
    layout->addWidget(mView);
    mList->setObjectName(QStringLiteral("pictureList"));
    for (std::size_t i = 0; i < mPlaces.size(); ++i) {
        const QRect& place = mPlaces[i];
        // Pictures are numbered from 1 for the user, while rows and Chosen() count from 0.
        mList->addItem(QStringLiteral("Picture %1: at x %2, y %3, %4 x %5 pixels")
                           .arg(i + 1)
                           .arg(place.x())
                           .arg(place.y())
                           .arg(place.width())
                           .arg(place.height()));
    }
    // The first picture starts chosen, so Read with no click reads picture 1.
    mList->setCurrentRow(0);
    layout->addWidget(mList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* read = buttons->addButton(QStringLiteral("&Read"), QDialogButtonBox::AcceptRole);
    read->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Changing the row redraws the whole view, so the bold outline moves to the new choice.
    connect(mList, &QListWidget::currentRowChanged, this, [this] { ShowPlaces(); });
    // A double-click reads the picture at once, as Read does.
    connect(mList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    ShowPlaces();
}

int PictureChoice::Chosen() const
{
    // A row of -1 (no current row) is read as 0.
    return std::max(mList->currentRow(), 0);
}

void PictureChoice::ShowPlaces()
{
    // Crisp: a capture is pixels, and the pictures in it are blocks.
    const double fit = std::min(static_cast<double>(kViewWidth) / mCapture.width(),
        static_cast<double>(kViewHeight) / mCapture.height());
    // Enlargement is cut to a whole number, so every pixel becomes an equal square: 2.4 becomes 2,
    // giving 400 x 200. Shrinking keeps the fraction: 960 x 720 gives 0.5.
    const double scale
        = fit >= 1 ? std::min<double>(kMostEnlarged, std::max(1, static_cast<int>(fit))) : fit;
    // Converted to a format QPainter can draw on. FastTransformation picks the nearest pixel
    // without blending, and each side is at least 1 pixel.
    QImage view = mCapture.convertToFormat(QImage::Format_RGB32)
                      .scaled(std::max(1, static_cast<int>(mCapture.width() * scale)),
                          std::max(1, static_cast<int>(mCapture.height() * scale)),
                          Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPainter painter(&view);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    for (std::size_t i = 0; i < mPlaces.size(); ++i) {
        const QRect& place = mPlaces[i];
        // The outline sits 2 pixels outside the picture so it does not cover its edge blocks. For
        // example, a place at 10, 10 of 20 x 20 at scale 2 gives 18, 18, 44 x 44.
        const QRectF shown(place.x() * scale - 2, place.y() * scale - 2, place.width() * scale + 4,
            place.height() * scale + 4);
        const bool chosen = static_cast<int>(i) == Chosen();
        // The chosen picture gets a red pen 3 pixels wide; the others get a blue one, 1 pixel
        // wide.
        painter.setPen(QPen(chosen ? QColor(220, 40, 40) : QColor(40, 90, 220), chosen ? 3 : 1));
        painter.drawRect(shown);
        // The number's 22 x 16 tag sits just above the outline's top-left corner. It is moved down
        // to the top edge when the outline is near the top.
        const QRectF label(shown.left(), std::max(0.0, shown.top() - 16), 22, 16);
        painter.fillRect(label, chosen ? QColor(220, 40, 40) : QColor(40, 90, 220));
        painter.setPen(Qt::white);
        painter.drawText(label, Qt::AlignCenter, QString::number(i + 1));
    }
    // The painter is ended before the image is turned into a pixmap.
    painter.end();
    mView->setPixmap(QPixmap::fromImage(view));
}
