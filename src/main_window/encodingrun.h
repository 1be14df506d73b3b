#pragma once

class frmMain;
class QString;

// What Generate! does: paints the input box's text, with the current resolution and offset, into
// a fresh block picture on a new preview's canvas, one block at a time. Between blocks it shows
// the progress and the time left in the minimized main window's caption, lets events run once and
// asks before honouring STOP!. The text and settings are taken as they are when the run starts.
class EncodingRun {
public:
    explicit EncodingRun(frmMain& form)
        : mForm(form)
    {
    }
    void Run();

private:
    void Finish(const QString& caption);

    frmMain& mForm;
};
