// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>

#include <functional>

// The multi-line input box. Enter presses the window's default button while it is available and
// otherwise inserts a line break; Ctrl+Enter always inserts a line break. The paste keys (Ctrl+V,
// Shift+Insert) do nothing while the clipboard holds nothing.
class InputBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit InputBox(QWidget* parent = nullptr);

    // Returns true when it pressed the default button.
    std::function<bool()> PressDefaultButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
