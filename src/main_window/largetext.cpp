// SPDX-License-Identifier: MIT
#include "main_window/largetext.h"

#include "dialogs/commondialog.h"
#include "block_picture/errors.h"
#include "files/output_file.h"
#include "main_window/failure.h"

#include <QMessageBox>
#include <QPushButton>

namespace LargeText {

namespace {

// Writes the bytes as every output is written; empty when saved, otherwise why not.
QString Save(const QString& path, const std::string& bytes)
{
    // Open, Write and Commit run in that order and stop at the first that fails; whichever fails
    // may leave its reason in `detail`.
    OutputFile file(path, OutputFile::FifoReader::Required);
    QString detail;
    if (file.Open(&detail) && file.Write(bytes.data(), static_cast<qint64>(bytes.size()), &detail)
        && file.Commit(&detail))
        return {};
    // A failure that left no detail still gets a reason, so the result is empty only when all
    // three steps succeeded.
    return detail.isEmpty() ? QStringLiteral("it cannot be written") : detail;
}

// An empty path, or the path "Error", counts as no file chosen.
bool IsChosen(const QString& path)
{
    return !path.isEmpty() && path != QLatin1String("Error");
}

} // namespace

QString OfferToSave(QWidget* parent, CommonDialog& dialog, const std::string& bytes)
{
    const QString question = QString::fromStdString(tintscribe::WhyNotShown(bytes))
        + QStringLiteral("\n\nSave the text to a file instead?");
    // Each turn asks the question afresh. Only Discard (or Esc, or the close button) returns
    // empty, and only a save that succeeded returns a path.
    for (;;) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Tintscribe"), question,
            QMessageBox::NoButton, parent);
        QPushButton* save = box.addButton(QStringLiteral("&Save Text..."), QMessageBox::AcceptRole);
        QAbstractButton* discard = box.addButton(QMessageBox::Discard);
        discard->setText(QStringLiteral("&Discard"));
        box.setDefaultButton(save);
        // Esc and the close button let the text go, as Discard does.
        box.setEscapeButton(discard);
        box.exec();
        // Any outcome other than Save, including Esc and the close button, lets the text go.
        if (box.clickedButton() != save)
            return {};

        // The save options are set again on every turn, just before the dialog is shown.
        dialog.SetOSPHideReadOnly(true);
        dialog.SetOSPPathMustExist(true);
        dialog.SetOSPPromptIfExists(true);
        dialog.SetOSPFileMustExist(false);
        // Offers a text-file filter and an all-files filter, with ".txt" as the default extension.
        dialog.ShowSave(parent, QString(), QString(),
            BoundedArray<QString>(
                1, { QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)") }),
            BoundedArray<QString>(1, { QStringLiteral("*.txt"), QStringLiteral("*") }), 1,
            QStringLiteral(".txt"), QStringLiteral("Save Decoded Text"));
        const QString path = dialog.OSRPathFile();
        // A cancelled dialog goes back to the question instead of discarding the text.
        if (!IsChosen(path))
            continue;
        const QString why = Save(path, bytes);
        if (why.isEmpty())
            return path;
        // After the failure is shown, the loop asks again, so the text is not lost to a bad path.
        ShowFailure(parent, { FileSubject(path), tintscribe::Error::CannotWrite, why });
    }
}

} // namespace LargeText
