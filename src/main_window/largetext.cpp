// SPDX-License-Identifier: MIT
#include "largetext.h"

#include "commondialog.h"
#include "errors.h"
#include "output_file.h"
#include "runwindow.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace LargeText {

bool FitsTheInputBox(std::string_view bytes)
{
    if (bytes.size() > kMostShownBytes)
        return false;
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t end = bytes.find_first_of("\n\r", lineStart);
        const std::size_t lineEnd = end == std::string_view::npos ? bytes.size() : end;
        if (lineEnd - lineStart > kLongestShownLine)
            return false;
        if (end == std::string_view::npos)
            return true;
        lineStart = end + 1;
    }
}

namespace {

// Writes the bytes as every output is written; empty when saved, otherwise why not.
QString Save(const QString& path, const std::string& bytes)
{
    OutputFile file(path, OutputFile::FifoReader::Required);
    QString detail;
    if (file.Open(&detail) && file.Write(bytes.data(), static_cast<qint64>(bytes.size()), &detail)
        && file.Commit(&detail))
        return {};
    return detail.isEmpty() ? QStringLiteral("it cannot be written") : detail;
}

bool IsChosen(const QString& path)
{
    return !path.isEmpty() && path != QLatin1String("Error");
}

} // namespace

bool OfferToSave(QWidget* parent, CommonDialog& dialog, const std::string& bytes)
{
    const QString question = QStringLiteral(
        "The picture holds a text of %1 bytes, more than the text box shows well (up to %2 "
        "bytes, in lines of up to %3).\n\nSave the text to a file instead?")
                                 .arg(bytes.size())
                                 .arg(kMostShownBytes)
                                 .arg(kLongestShownLine);
    for (;;) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Tintscribe"), question,
            QMessageBox::NoButton, parent);
        QPushButton* save = box.addButton(QStringLiteral("&Save Text..."), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Discard);
        box.setDefaultButton(save);
        box.exec();
        if (box.clickedButton() != save)
            return false;

        dialog.SetOSPHideReadOnly(true);
        dialog.SetOSPPathMustExist(true);
        dialog.SetOSPPromptIfExists(true);
        dialog.SetOSPFileMustExist(false);
        dialog.ShowSave(parent, QString(), QString(),
            BoundedArray<QString>(
                1, { QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)") }),
            BoundedArray<QString>(1, { QStringLiteral("*.txt"), QStringLiteral("*") }), 1,
            QStringLiteral(".txt"), QStringLiteral("Save Decoded Text"));
        const QString path = dialog.OSRPathFile();
        if (!IsChosen(path))
            continue;
        const QString why = Save(path, bytes);
        if (why.isEmpty())
            return true;
        QMessageBox failed(QMessageBox::Warning, QStringLiteral("Tintscribe"),
            QStringLiteral("%1 %2.\n\n%3")
                .arg(FileSubject(path),
                    QString::fromUtf8(tintscribe::ErrorMessage(tintscribe::Error::CannotWrite)),
                    why),
            QMessageBox::Ok, parent);
        failed.exec();
    }
}

} // namespace LargeText
