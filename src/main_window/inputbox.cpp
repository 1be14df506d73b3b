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
    // Qt's text box pastes whatever the clipboard hands over, and an empty clipboard (no data at
    // all, or data of no format) ends the program there: nothing to paste, nothing happens.
    if (event->matches(QKeySequence::Paste) && !canPaste()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
