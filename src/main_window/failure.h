// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/errors.h"

#include <QString>

class QWidget;

// A failure as the window shows it, the one way it fails: what failed ("The file “name.bmp”",
// "The pasted picture"), what is wrong with it (the core's sentence for `error`) and the
// technical detail, for a bug report.
struct Failure {
    QString subject;
    tintscribe::Error error = tintscribe::Error::None;
    QString detail;

    // "The file “name.bmp” cannot be read." followed by the detail, if any.
    QString Text() const;
};

// How a message names a picture or text file: "The file “name.bmp”".
QString FileSubject(const QString& path);

// The failure in a warning box over `parent`, waiting for it to be answered.
void ShowFailure(QWidget* parent, const Failure& failure);

// The same once the events under way have run (a drop that must end before its source program is
// let go); nothing is shown when `parent` has gone by then.
void ShowFailureLater(QWidget* parent, const Failure& failure);
