// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>

#include <vector>

class QLabel;
class QListWidget;

// Asks which of the pictures a screen capture holds to read: the capture, scaled to fit, with
// each picture outlined and numbered where it lies, and a list of them; the one chosen in the list
// is outlined boldly. Read (or Enter) reads it; Cancel (or Esc) reads none.
class PictureChoice : public QDialog {
    Q_OBJECT
public:
    PictureChoice(const QImage& capture, std::vector<QRect> places, QWidget* parent = nullptr);

    // The picture chosen in the list, from 0.
    int Chosen() const;

private:
    void ShowPlaces();

    QImage mCapture;
    std::vector<QRect> mPlaces;
    QLabel* mView;
    QListWidget* mList;
};
