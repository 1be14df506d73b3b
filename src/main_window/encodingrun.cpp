// SPDX-License-Identifier: MIT
#include "main_window/encodingrun.h"

#include "main_window/background.h"
#include "block_picture/block_walk.h"
#include "display/canvas.h"
#include "main_window/frameclock.h"
#include "main_window/frameloop.h"
#include "main_window/progress.h"
#include "main_window/runwindow.h"

#include <algorithm>
#include <optional>
#include <span>

using namespace tintscribe;

namespace {

// About a quarter of a million pixels painted per step: a fraction of a millisecond.
std::int64_t StepBlocks(int resolution)
{
    constexpr std::int64_t kStepPixels = std::int64_t { 1 } << 18;
    return std::max<std::int64_t>(1, kStepPixels / (std::int64_t { resolution } * resolution));
}

// Pixels cleared in well under a millisecond: a smaller picture is not worth a thread.
constexpr std::int64_t kClearedWithoutThread = std::int64_t { 1 } << 18;

} // namespace

void EncodingRun::Run()
{
    RunWindow& w = mWindow;
    const std::optional<RunWindow::EncodingInput> input = w.TakeEncodingInput();
    if (!input || !w.BeginRun())
        return;
    const std::span<const std::uint8_t> bytes = input->bytes;
    const auto length = static_cast<std::int64_t>(bytes.size());

    w.ShowBusyPointer();
    Canvas& canvas = w.NewPreviewCanvas();
    w.ShowWorking();
    // The picture starts white. Clearing a large one takes a while: that happens on a worker
    // thread while events run, so Esc is answered meanwhile.
    const auto side = static_cast<int>(std::clamp<std::int64_t>(
        BlockEncoder::PictureSidePixels(length, input->resolution), 0, kMaxPictureSide));
    Background::Task<QImage> clearing(
        [side](const CancelSignal&) { return Canvas::WhitePicture(side, side); },
        std::int64_t { side } * side > kClearedWithoutThread);
    const Background::End waited
        = Background::Wait(w, clearing, QStringLiteral("0% done"), Background::OnStop::Finish);
    if (waited == Background::End::Closed)
        return;
    canvas.SetPicture(clearing.Take());
    if (!w.PassEvents())
        return;

    BlockEncoder encoder(canvas, bytes, input->resolution, input->offset);
    encoder.PaintHeader();
    const QString caption = w.Caption();
    // A stop: the partial picture is shown as it is; the main window stays as it was.
    auto endStopped = [&] {
        w.ShowPreviewBeside();
        w.EndRun(caption, true);
    };
    if (waited == Background::End::Stopped) {
        endStopped();
        return;
    }
    w.StartSeconds();
    FrameClock frames(w.FramePeriod());
    const std::int64_t step = frames.Step(StepBlocks(input->resolution));
    const FrameLoop::End end = FrameLoop::Run(
        w, frames, [&] { return encoder.HasDataBlock(); },
        [&] {
            const auto progress
                = Progress::EncodeEstimate(encoder.Position(), length, w.Seconds());
            return FrameLoop::Progress { Progress::EncodeCaption(progress),
                QStringLiteral("%1% done").arg(progress.percent) };
        },
        [&] { encoder.PaintDataBlocks(step); });
    switch (end) {
    case FrameLoop::End::Closed:
        return;
    case FrameLoop::End::Stopped:
        endStopped();
        return;
    case FrameLoop::End::Done:
        break;
    }
    encoder.PaintFill();

    w.ShowPreviewBeside();
    w.ShowInFront();
    w.EndRun(caption, true);
}
