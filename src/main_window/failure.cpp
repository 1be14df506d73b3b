// SPDX-License-Identifier: MIT
#include "main_window/failure.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

QString Failure::Text() const
{
    // The core's sentence follows the subject, with a full stop added after it; the detail comes
    // after a blank line, and only when there is one.
    QString text = QStringLiteral("%1 %2.").arg(
        subject, QString::fromUtf8(tintscribe::ErrorMessage(error)));
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n%1").arg(detail);
    return text;
}

QString FileSubject(const QString& path)
{
    return QStringLiteral("The file \u201c%1\u201d").arg(path);
}

void ShowFailure(QWidget* parent, const Failure& failure)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tintscribe"), failure.Text(),
        QMessageBox::Ok, parent);
    box.exec();
}

void ShowFailureLater(QWidget* parent, const Failure& failure)
{
    // The QPointer turns null if the parent is deleted before the zero-delay timer fires, so no
    // box is shown over a widget that has gone.
    QPointer<QWidget> guarded(parent);
    QTimer::singleShot(0, parent, [guarded, failure] {
        if (guarded)
            ShowFailure(guarded, failure);
    });
}
