#include "encodingrun.h"

#include "block_walk.h"
#include "frmmain.h"
#include "frmpreview.h"
#include "inputbox.h"
#include "number_conversion.h"
#include "progress.h"
#include "text_codec.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>
#include <span>

using namespace tintscribe;

void EncodingRun::Run()
{
    frmMain& f = mForm;
    const auto resolution = ToWholeNumber(f.txtResolution->text().toStdString());
    const auto offset = ToWholeNumber(f.txtOffset->text().toStdString());
    if (!f.cmdGenerate->isEnabled() || !resolution || !offset)
        return;
    // The picture is made from the text and settings as they are now; edits during the run only
    // update the labels.
    const QByteArray text = TextCodec::ToBytes(f.InputText());
    const auto length = static_cast<std::int64_t>(text.size());
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(text.constData()), text.size());

    f.mBusy = true;
    f.setCursor(Qt::WaitCursor);
    f.DiscardPreview();
    f.showMinimized();
    f.mStopRequested = false;
    f.ShowWorkingButtons(true);

    Canvas& canvas = f.Preview()->canvas();
    canvas.SetNoPicture();
    canvas.Clear();
    const std::int64_t side = BlockEncoder::PictureSidePixels(length, *resolution);
    canvas.SetOuterSize(side * kTwipsPerPixel, side * kTwipsPerPixel);
    if (!f.DoEvents())
        return;

    BlockEncoder encoder(canvas, bytes, *resolution, *offset);
    encoder.PaintHeader();
    const QString caption = f.windowTitle();
    f.mSeconds = 0;
    f.tmrAddTime->start();

    // The caption is worked out before every block but only rewritten when it changes.
    std::optional<Progress::EncodeProgress> shown;
    while (encoder.HasDataBlock()) {
        const std::int64_t position = encoder.Position();
        const auto progress = Progress::EncodeEstimate(position, length, f.mSeconds);
        if (progress != shown) {
            shown = progress;
            f.setWindowTitle(Progress::EncodeCaption(progress));
        }
        if (f.mStopRequested) {
            const bool stop = f.ConfirmStop(QStringLiteral("%1% done").arg(progress.percent));
            // Closed while asking: whatever the answer, nothing is shown again.
            if (f.mClosing)
                return;
            if (stop) {
                // The partial picture is shown as it is; the main window stays as it was.
                f.PlacePreview();
                Finish(caption);
                return;
            }
            f.mStopRequested = false;
        }
        encoder.PaintDataBlock();
        if (!f.DoEvents())
            return;
    }
    encoder.PaintFill();

    f.showNormal();
    f.PlacePreview();
    f.raise();
    f.activateWindow();
    Finish(caption);
}

void EncodingRun::Finish(const QString& caption)
{
    frmMain& f = mForm;
    f.setWindowTitle(caption);
    f.cmdSave->setEnabled(true);
    f.ShowWorkingButtons(false);
    f.tmrAddTime->stop();
    f.unsetCursor();
    f.mBusy = false;
    emit f.RunFinished();
}
