// SPDX-License-Identifier: MIT
#include "main_window/decodingrun.h"

#include "main_window/background.h"
#include "block_picture/block_walk.h"
#include "block_picture/capture_search.h"
#include "display/canvas.h"
#include "block_picture/errors.h"
#include "main_window/frameclock.h"
#include "main_window/frameloop.h"
#include "files/hugepages.h"
#include "block_picture/picture_reading.h"
#include "main_window/progress.h"
#include "main_window/runwindow.h"

#include <QImage>

#include <future>
#include <utility>

using namespace tintscribe;

namespace {

// Blocks read per step: each is one pixel read and three bytes written, so a step takes a
// fraction of a millisecond.
constexpr std::int64_t kStepBlocks = std::int64_t { 1 } << 15;

// What a decoding finds before it changes the window: the picture in the canvas's own pixels,
// and how it is read; or why it cannot be.
struct Prepared {
    Error error = Error::None;
    QString detail;
    QImage image;
    FoundReading found;
};

// Loads the picture and finds its reading. Runs on a worker thread: it touches nothing of the
// window, only a canvas of its own; waiting for a stream, it gives up once `cancel` is raised.
Prepared Prepare(
    const QString& path, const std::optional<QByteArray>& bytes, const CancelSignal& cancel)
{
    Prepared prepared;
    Canvas loaded;
    prepared.error = bytes ? loaded.SetPictureFromData(*bytes, &prepared.detail)
                           : loaded.SetPictureFromFile(path, &prepared.detail, &cancel);
    if (prepared.error != Error::None)
        return prepared;
    prepared.found = FindReading(loaded);
    prepared.image = loaded.Image();
    return prepared;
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
    // its count. A large picture takes a while to read (a FIFO may never give one), so that
    // happens on a worker thread while events run here every frame: Esc is answered, and a
    // confirmed stop or a closed window ends the run at once, leaving the worker behind. The
    // worker owns what it reads.
    Background::Task<Prepared> preparing(
        [path = mPath, bytes = std::exchange(mBytes, std::nullopt)](
            const CancelSignal& cancel) { return Prepare(path, bytes, cancel); });
    const Background::End waited
        = Background::Wait(w, preparing, QStringLiteral("0% decoded"), Background::OnStop::Abandon);
    if (waited == Background::End::Closed)
        return;
    if (waited == Background::End::Stopped) {
        // Nothing has changed yet: the window and the earlier picture stay as they were.
        w.EndRun(caption, false);
        return;
    }
    Prepared prepared = preparing.Take();
    if (prepared.error != Error::None) {
        w.FailRun({ Subject(), prepared.error, prepared.detail });
        return;
    }
    const FoundReading& found = prepared.found;
    PictureReading reading = found.reading;
    if (found.error == Error::SeveralPictures) {
        // Never one of them silently: the user chooses, seeing where each lies.
        std::vector<QRect> places;
        for (const PictureReading& picture : found.pictures)
            places.emplace_back(static_cast<int>(picture.place.x),
                static_cast<int>(picture.place.y), static_cast<int>(picture.place.side),
                static_cast<int>(picture.place.side));
        bool closed = false;
        const std::optional<std::size_t> chosen = w.ChoosePicture(prepared.image, places, closed);
        if (closed)
            return;
        if (!chosen) {
            w.EndRun(caption, false);
            return;
        }
        reading = found.pictures[*chosen];
    } else if (found.error != Error::None) {
        w.FailRun({ Subject(), found.error, {} });
        return;
    }
    const std::int64_t count = reading.count;
    if (count == 0) {
        w.FailRun({ Subject(), Error::NoText, {} });
        return;
    }
    // A picture found inside a capture is the picture shown, saved and copied: it is cut out.
    if (reading.place.side > 0) {
        prepared.image = prepared.image.copy(static_cast<int>(reading.place.x),
            static_cast<int>(reading.place.y), static_cast<int>(reading.place.side),
            static_cast<int>(reading.place.side));
        reading = AsFound(std::move(reading));
    }
    const HeaderReading& header = reading.header;
    Canvas& canvas = w.NewPreviewCanvas();
    canvas.SetPicture(std::move(prepared.image)); // the canvas's is the only copy
    prepared.image = QImage();
    BlockDecoder decoder(canvas, reading);

    w.ShowWorking();
    // The walk makes room for a whole row of blocks at a time, the marker's row too: room for
    // one more row spares a copy of everything decoded when it reaches the marker.
    const std::int64_t blocksPerRow = reading.byRule
        ? canvas.ScaleWidth() / (kTwipsPerPixel * header.resolution)
        : reading.grid.columns;
    decoder.Reserve(count + 3 * (blocksPerRow + 1));
    AdviseHugePages(decoder.Text().data(), decoder.Text().capacity());

    FrameClock frames(w.FramePeriod());
    const std::int64_t step = frames.Step(kStepBlocks);
    if (!w.PassEvents())
        return;
    frames.Restart();
    bool more = true;
    const FrameLoop::End end = FrameLoop::Run(
        w, frames, [&] { return more; },
        [&] {
            const auto percent
                = Progress::Percent(static_cast<std::int64_t>(decoder.Text().size()), count);
            return FrameLoop::Progress { QStringLiteral("%1% done").arg(percent),
                QStringLiteral("%1% decoded").arg(percent) };
        },
        [&] { more = decoder.DecodeBlocks(step); });
    if (end == FrameLoop::End::Closed)
        return;

    // The one place where the decoded bytes and the header's settings go to the window, also
    // after a stop: until then the text and settings stay as they were.
    w.PutDecoded(decoder.TakeText(), QString::fromStdString(header.resolutionText),
        QString::number(header.offset));
    w.ShowPreviewBeside();
    w.ShowInFront();
    w.EndRun(caption, true);
}
