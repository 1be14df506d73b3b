#include "decodingrun.h"

#include "block_walk.h"
#include "errors.h"
#include "frmmain.h"
#include "frmpreview.h"
#include "inputbox.h"
#include "picture_reading.h"
#include "progress.h"
#include "text_codec.h"

#include <QLineEdit>
#include <QPushButton>

using namespace tintscribe;

namespace {

QString Phrase(Error error) { return QString::fromUtf8(ErrorMessage(error)); }

} // namespace

void DecodingRun::Run()
{
    frmMain& f = mForm;
    f.mBusy = true;
    mOldText = f.InputText();
    mOldResolution = f.txtResolution->text();
    mOldOffset = f.txtOffset->text();
    mOldCaption = f.windowTitle();

    f.DiscardPreview();
    Canvas& canvas = f.Preview()->canvas();
    canvas.Clear();
    QString detail;
    if (const Error error = canvas.SetPictureFromFile(mPath, &detail); error != Error::None) {
        Fail(Phrase(error), detail);
        return;
    }

    f.showMinimized();
    f.ShowWorkingButtons(true);
    f.txtInput->clear();
    f.mStopRequested = false;

    const FoundReading found = FindReading(canvas);
    const HeaderReading& header = found.reading.header;
    f.txtResolution->setText(QString::fromStdString(header.resolutionText));
    f.txtOffset->setText(QString::number(header.offset));
    if (found.error != Error::None) {
        Fail(Phrase(found.error));
        return;
    }

    BlockDecoder decoder(canvas, found.reading);
    const std::int64_t count = decoder.Count();
    if (count == 0) {
        Fail(Phrase(Error::NoText));
        return;
    }
    decoder.Reserve(count);

    const QString caption = f.windowTitle();
    std::int64_t shown = -1;
    for (;;) {
        const auto percent = Progress::Percent(static_cast<std::int64_t>(decoder.Text().size()),
            count);
        if (percent != shown) {
            shown = percent;
            f.setWindowTitle(QStringLiteral("%1% done").arg(percent));
        }
        if (f.mStopRequested) {
            const bool stop = f.ConfirmStop(QStringLiteral("%1% decoded").arg(percent));
            // Closed while asking: whatever the answer, nothing is shown again.
            if (f.mClosing)
                return;
            if (stop)
                break;
            f.mStopRequested = false;
        }
        if (!decoder.DecodeBlock())
            break;
        if (!f.DoEvents())
            return;
    }
    Complete(TextCodec::FromBytes(decoder.Text()), caption);
}

void DecodingRun::Complete(const QString& text, const QString& caption)
{
    frmMain& f = mForm;
    f.txtInput->setPlainText(text);
    f.showNormal();
    f.PlacePreview();
    f.raise();
    f.activateWindow();
    f.ShowWorkingButtons(false);
    f.setWindowTitle(caption);
    f.unsetCursor();
    f.cmdSave->setEnabled(true);
    f.mBusy = false;
    emit f.RunFinished();
}

void DecodingRun::Fail(const QString& what, const QString& detail)
{
    frmMain& f = mForm;
    f.DiscardPreview();
    if (f.isMinimized())
        f.showNormal();
    f.ShowWorkingButtons(false);
    f.setWindowTitle(mOldCaption);
    if (f.txtResolution->text() != mOldResolution)
        f.txtResolution->setText(mOldResolution);
    if (f.txtOffset->text() != mOldOffset)
        f.txtOffset->setText(mOldOffset);
    if (f.InputText() != mOldText)
        f.txtInput->setPlainText(mOldText);
    f.unsetCursor();
    f.ShowFailure(mPath, what, detail);
    f.mBusy = false;
    emit f.RunFinished();
}
