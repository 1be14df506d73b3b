#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class frmMain;

// What Load! and a picture on the command line do: loads the picture into a new preview's canvas,
// sets the resolution and offset boxes from its header, counts the bytes it holds, then decodes
// them block by block into the input box, with the percentage in the minimized main window's
// caption and STOP! honoured after a question. A picture that cannot be decoded ends in a message
// naming the file, with the text and settings as they were.
class DecodingRun {
public:
    DecodingRun(frmMain& form, QString path)
        : mForm(form)
        , mPath(std::move(path))
    {
    }
    // A picture that is no file (one pasted from the clipboard): its file's bytes, read by the
    // same rules as a file, and what the messages call it ("The pasted picture").
    DecodingRun(frmMain& form, QByteArray pictureBytes, QString sourceName)
        : mForm(form)
        , mBytes(std::move(pictureBytes))
        , mSourceName(std::move(sourceName))
    { }
    void Run();

private:
    // Back to idle after a failure: the text and settings as they were before the run.
    void Fail(const QString& what, const QString& detail = {});
    void Complete(const QString& text, const QString& caption);

    frmMain& mForm;
    QString mPath;
    std::optional<QByteArray> mBytes;
    QString mSourceName;
    QString mOldText;
    QString mOldResolution;
    QString mOldOffset;
    QString mOldCaption;
};
