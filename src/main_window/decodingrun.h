#pragma once

#include <QString>

class RunWindow;

// What Load!, a dropped picture and a picture on the command line do: loads the picture into a
// new preview's canvas, reads its header and counts the bytes it holds, then decodes them into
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
    void Run();

private:
    RunWindow& mWindow;
    QString mPath;
};
