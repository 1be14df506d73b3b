// SPDX-License-Identifier: MIT
#pragma once

class RunWindow;

// What Generate! does: paints the text, with the resolution and offset, into a fresh block
// picture on a new preview's canvas. The blocks of a frame go straight through; between frames
// the run shows the progress and the time left in the minimized main window's caption, asks
// before honouring STOP! and lets events run. The text and settings are taken as they are when
// the run starts.
class EncodingRun {
public:
    explicit EncodingRun(RunWindow& window)
        : mWindow(window)
    {
    }
    void Run();

private:
    RunWindow& mWindow;
};
