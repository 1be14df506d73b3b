// SPDX-License-Identifier: MIT
#pragma once

// The main window's controls as the tests and benchmarks reach them: found by their names, as a
// user finds them by their captions; the window keeps them to itself.

#include "main_window/frmmain.h"
#include "main_window/inputbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

struct MainControls {
    InputBox* txtInput = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtResolution = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtOffset = nullptr;
    QLabel* lblSize = nullptr;
    QLabel* lblLength = nullptr;
    QPushButton* cmdGenerate = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdLoad = nullptr;
    QTimer* tmrAddTime = nullptr;
};

inline MainControls Ui(const frmMain& window)
{
    const auto find = [&window]<typename T>(T*& control, const char* name) {
        control = window.findChild<T*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    };
    MainControls c;
    find(c.txtInput, "txtInput");
    find(c.Label1, "Label1");
    find(c.txtResolution, "txtResolution");
    find(c.Label2, "Label2");
    find(c.txtOffset, "txtOffset");
    find(c.lblSize, "lblSize");
    find(c.lblLength, "lblLength");
    find(c.cmdGenerate, "cmdGenerate");
    find(c.cmdStop, "cmdStop");
    find(c.cmdSave, "cmdSave");
    find(c.cmdLoad, "cmdLoad");
    find(c.tmrAddTime, "tmrAddTime");
    return c;
}

inline MainControls Ui(const frmMain* window) { return Ui(*window); }
inline MainControls Ui(const std::unique_ptr<frmMain>& window) { return Ui(*window); }
