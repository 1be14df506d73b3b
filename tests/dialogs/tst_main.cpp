// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QStandardPaths>

int RunFileDialogTests(int argc, char** argv);
int RunPickerDialogTests(int argc, char** argv);
int RunFolderBrowserTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt's colour dialog stores its custom colours in the user's settings: keep tests out of them.
    QStandardPaths::setTestModeEnabled(true);
    int failed = 0;
    failed += RunFileDialogTests(argc, argv);
    failed += RunPickerDialogTests(argc, argv);
    failed += RunFolderBrowserTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
