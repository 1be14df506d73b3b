#include "decodingrun.h"

#include "block_walk.h"
#include "canvas.h"
#include "errors.h"
#include "frameclock.h"
#include "hugepages.h"
#include "picture_reading.h"
#include "progress.h"
#include "runwindow.h"

using namespace tintscribe;

namespace {

// Blocks read per step: each is one pixel read and three bytes written, so a step takes a
// fraction of a millisecond.
constexpr std::int64_t kStepBlocks = std::int64_t { 1 } << 15;

QString Phrase(Error error)
{
    return QString::fromUtf8(ErrorMessage(error));
}

} // namespace

QString DecodingRun::Subject() const
{
    return mSourceName.isEmpty() ? FileSubject(mPath) : mSourceName;
}

void DecodingRun::Run()
{
    RunWindow& w = mWindow;
    if (!w.BeginRun())
        return;
    w.ShowBusyPointer();
    const QString caption = w.Caption();

    // Everything that can fail is found before the window changes: the picture, its header and
    // its count. No events run until the work begins, so the order is not seen.
    Canvas& canvas = w.NewPreviewCanvas();
    canvas.Clear();
    QString detail;
    const Error error = mBytes ? canvas.SetPictureFromData(*mBytes, &detail)
                               : canvas.SetPictureFromFile(mPath, &detail);
    mBytes.reset(); // the canvas holds the picture now
    if (error != Error::None) {
        w.FailRun(Subject(), Phrase(error), detail);
        return;
    }
    const FoundReading found = FindReading(canvas);
    if (found.error != Error::None) {
        w.FailRun(Subject(), Phrase(found.error), {});
        return;
    }
    const HeaderReading& header = found.reading.header;
    BlockDecoder decoder(canvas, found.reading);
    const std::int64_t count = found.reading.count;
    if (count == 0) {
        w.FailRun(Subject(), Phrase(Error::NoText), {});
        return;
    }

    w.ShowWorking();
    w.ClearText();
    w.SetSettings(QString::fromStdString(header.resolutionText), QString::number(header.offset));
    // The walk makes room for a whole row of blocks at a time, the marker's row too: room for
    // one more row spares a copy of everything decoded when it reaches the marker.
    const std::int64_t blocksPerRow = found.reading.byRule
        ? canvas.ScaleWidth() / (kTwipsPerPixel * header.resolution)
        : found.reading.grid.columns;
    decoder.Reserve(count + 3 * (blocksPerRow + 1));
    AdviseHugePages(decoder.Text().data(), decoder.Text().capacity());

    FrameClock frames(w.FramePeriod());
    const std::int64_t step = frames.Step(kStepBlocks);
    if (!w.PassEvents())
        return;
    frames.Restart();
    std::int64_t shown = -1;
    for (bool more = true; more;) {
        const auto percent
            = Progress::Percent(static_cast<std::int64_t>(decoder.Text().size()), count);
        if (percent != shown) {
            shown = percent;
            w.SetCaption(QStringLiteral("%1% done").arg(percent));
        }
        if (w.StopRequested()) {
            const auto answer = w.ConfirmStop(QStringLiteral("%1% decoded").arg(percent));
            if (answer == RunWindow::StopAnswer::Closed)
                return;
            if (answer == RunWindow::StopAnswer::Stop)
                break;
        }
        do
            more = decoder.DecodeBlocks(step);
        while (more && !frames.Due());
        if (!w.PassEvents())
            return;
        frames.Restart();
    }

    // The one place where the decoded bytes go to the window, also after a stop.
    w.PutDecodedText(decoder.TakeText());
    w.ShowPreviewBeside();
    w.ShowInFront();
    w.EndRun(caption, true);
}
