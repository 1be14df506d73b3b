// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class RunWindow;

// What Load!, a dropped or pasted picture and a picture on the command line do: loads the
// picture, reads its header and counts the bytes it holds (on a worker thread, events running
// meanwhile; Esc asks to stop), puts it into a new preview's canvas, then decodes the bytes into
// the input box and the header's settings into theirs. The blocks of a frame go straight
// through; between frames the run shows the percentage in the minimized main window's caption,
// asks before honouring STOP! and lets events run. A picture that cannot be decoded ends in a
// message naming the file, with the text and settings as they were.
class DecodingRun {
public:
    DecodingRun(RunWindow& window, QString path)
        : mWindow(window)
        , mPath(std::move(path))
    {
    }
    // A picture that is no file (one pasted from the clipboard): its file's bytes, read by the
    // same rules as a file, and what the messages call it ("The pasted picture").
    DecodingRun(RunWindow& window, QByteArray pictureBytes, QString sourceName)
        : mWindow(window)
        , mBytes(std::move(pictureBytes))
        , mSourceName(std::move(sourceName))
    {
    }
    void Run();

private:
    // What a failure message calls the picture.
    QString Subject() const;

    RunWindow& mWindow;
    QString mPath;
    std::optional<QByteArray> mBytes;
    QString mSourceName;
};
