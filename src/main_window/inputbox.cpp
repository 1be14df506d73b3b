// SPDX-License-Identifier: MIT
#include "main_window/inputbox.h"

#include <QKeyEvent>

InputBox::InputBox(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

void InputBox::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
        if (!ctrl && PressDefaultButton && PressDefaultButton()) {
            event->accept();
            return;
        }
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
