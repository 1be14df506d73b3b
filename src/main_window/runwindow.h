// SPDX-License-Identifier: MIT
#pragma once

#include "main_window/failure.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class Canvas;

// The window an encoding or decoding run works in, as the runs see it: everything a run shows
// or asks goes through here, so the runs need nothing else of the window.
class RunWindow {
public:
    // The text and settings Generate! paints, taken as they are when it is pressed: the bytes,
    // and what keeps them alive for the run whatever happens to the text meanwhile.
    struct EncodingInput {
        std::span<const std::uint8_t> bytes;
        std::shared_ptr<const void> owner;
        int resolution = 0;
        int offset = 0;
    };
    enum class StopAnswer {
        GoOn, // No: the stop request is withdrawn
        Stop, // Yes
        Closed, // the window was closed while asking: the run is abandoned
    };

    virtual ~RunWindow() = default;

    // Takes the window for a run, with no stop requested; false while another run holds it (the
    // new one is refused).
    virtual bool BeginRun() = 0;
    // The run has ended: Generate!, Save! and Load! back in place of STOP!, the caption restored,
    // the seconds counter stopped, the default pointer; Save! on when a picture was made or
    // loaded. The window is free again.
    virtual void EndRun(const QString& caption, bool pictureShown) = 0;
    // A run that could not start its work: the window back to idle, the earlier preview, its
    // picture and Save! as they were, and the failure shown (its subject "The file “name.bmp”"
    // or "The pasted picture"). The text and settings are as they were.
    virtual void FailRun(const Failure& failure) = 0;

    // The hourglass pointer; shown while a run prepares its work as well.
    virtual void ShowBusyPointer() = 0;
    // Working: STOP! in place of Generate!, Save! and Load!, the stop request cleared; the window
    // minimizes once the run is still going after a moment (WindowPlacement::kMinimizeAfter).
    virtual void ShowWorking() = 0;
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString& caption) = 0;

    // Lets pending events run once (the timer ticks, STOP! and edits take effect then); false
    // when the window was closed meanwhile, and the run is then abandoned.
    virtual bool PassEvents() = 0;
    // How long a run works between two passes of events.
    virtual std::chrono::nanoseconds FramePeriod() const = 0;
    virtual bool StopRequested() const = 0;
    // The "Confirm Stop" question; `done` says how far the run is ("42% done").
    virtual StopAnswer ConfirmStop(const QString& done) = 0;
    // A capture that holds several pictures that read: which to read, showing where each lies
    // (`places`, in the capture's pixels). The index chosen; nothing when the user declined, or
    // closed the window (then `closed` is set and the run is abandoned).
    virtual std::optional<std::size_t> ChoosePicture(
        const QImage& capture, const std::vector<QRect>& places, bool& closed)
        = 0;
    // The seconds counter from 0, ticking while events run.
    virtual void StartSeconds() = 0;
    virtual std::int64_t Seconds() const = 0;

    // A fresh, hidden preview (the old one discarded, Save! off) and its canvas.
    virtual Canvas& NewPreviewCanvas() = 0;
    // Shows the preview within the screen, with its top at the main window's and its left 100
    // twips right of it where it fits (see WindowPlacement).
    virtual void ShowPreviewBeside() = 0;
    // The main window in its normal state and in front, whatever the window manager does with
    // requests still pending from the run's start.
    virtual void ShowInFront() = 0;

    // Encoding: the text and settings to paint, or nothing when Generate! is not offered.
    virtual std::optional<EncodingInput> TakeEncodingInput() = 0;

    // Decoding: the decoded bytes and the header's settings, handed over once, at the end of a
    // decoding (also after a stop); until then the text and settings stay as they were.
    virtual void PutDecoded(std::string bytes, const QString& resolution, const QString& offset)
        = 0;
};
