// SPDX-License-Identifier: MIT
#pragma once

#include "main_window/frameclock.h"
#include "main_window/passphrasesupport.h"
#include "main_window/runwindow.h"
#include "main_window/text_codec.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class CommonDialog;
class InputBox;
class QLabel;
class QMenu;
class QLineEdit;
class QPushButton;
class QTimer;
class TextByteCounter;
class WindowCascade;
class WindowPlacement;
class frmPreview;

// The main window and the program's controller: the text, the two settings, the live length and
// size labels, the checks that offer Generate!, the stop flag and the seconds counter, and the
// commands that start encoding, decoding, loading and saving. The encoding and decoding runs work
// in it through RunWindow, the passphrase commands through PassphraseSupport::Window.
class frmMain : public QWidget, private RunWindow, private PassphraseSupport::Window {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up: labels and checks, and a picture named on the command line decoded (the window
    // is shown first). An empty path means none.
    void Form_Load(const QString& commandLine = {});

    // Decodes a picture file into the input box and settings, showing it in the preview.
    void DecodePicture(const QString& path);
    // The same for a picture that is no file: its file's bytes, and what messages call it
    // ("The pasted picture").
    void DecodePictureData(const QByteArray& bytes, const QString& sourceName);

    // Puts a text's bytes into the input box as a decoding does (the box's text then stands for
    // these very bytes); one too large for the box is offered for saving instead, the box kept
    // as it is. `undoable`: the replacement is one step of the box's undo; otherwise the box's
    // undo keeps nothing of the text it held.
    void PutText(std::string bytes, bool undoable) override;

    // The command-line text as a picture path: surrounding double quotes removed.
    static QString PathFromCommandLine(const QString& commandLine);

    // The preview window, made afresh (hidden) when there is none.
    frmPreview* Preview();
    bool HasPreview() const { return !mPreview.isNull(); }
    // True while an encoding or decoding run holds the window.
    bool IsBusy() const override { return mBusy; }
    // The input box's text exactly as typed (line breaks as "\n", no other character changed).
    QString InputText() const override;
    // The bytes Generate! would encode: the decoded bytes themselves while the decoded text is
    // not edited, otherwise the text as UTF-8 with line breaks in the text's style.
    QByteArray InputBytes() const override;

    // How long a run works between two passes of events (about a frame). Zero: a pass after
    // every block.
    void SetFramePeriod(std::chrono::nanoseconds period) { mFramePeriod = period; }
    // Where the minimize rule and the window's placement read the time.
    void SetTimeSource(TimeSource now);
    // The names the window's place among the open windows is taken from (see WindowCascade);
    // before Form_Load.
    void UseCascade(const QString& prefix) { mCascadePrefix = prefix; }

    // What no longer matches the preview's picture ("text", "settings", "text and settings"),
    // empty when all do or there is no preview.
    QString PreviewChanged() const;

    // What the tests and the benchmarks read of the window's state; its controls they find by
    // their names, as a user finds them by their captions.
    bool StopRequested() const override { return mStopRequested; }
    std::int64_t Seconds() const override { return mSeconds; }
    const CommonDialog& Dialog() const { return *mDialog; }
    PassphraseSupport& Passphrase() { return *passphrase; }

signals:
    // A run has ended (finished, stopped or failed) and the window is idle again.
    void RunFinished();

public slots:
    void txtInput_Change();
    void txtResolution_Change();
    void txtOffset_Change();
    void cmdGenerate_Click();
    void cmdStop_Click();
    void cmdSave_Click();
    void cmdLoad_Click();
    void tmrAddTime_Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // RunWindow: what the encoding and decoding runs see of the window.
    bool BeginRun() override;
    void EndRun(const QString& caption, bool pictureShown) override;
    void FailRun(const Failure& failure) override;
    void ShowBusyPointer() override;
    void ShowWorking() override;
    QString Caption() const override;
    void SetCaption(const QString& caption) override;
    bool PassEvents() override;
    std::chrono::nanoseconds FramePeriod() const override { return mFramePeriod; }
    StopAnswer ConfirmStop(const QString& done) override;
    std::optional<std::size_t> ChoosePicture(
        const QImage& capture, const std::vector<QRect>& places, bool& closed) override;
    void StartSeconds() override;
    Canvas& NewPreviewCanvas() override;
    void ShowPreviewBeside() override;
    void ShowInFront() override;
    std::optional<EncodingInput> TakeEncodingInput() override;
    void PutDecoded(std::string bytes, const QString& resolution, const QString& offset) override;
    // PassphraseSupport::Window
    QWidget& Widget() override { return *this; }

    void BuildControls();
    // The window and its full-width controls as wide as the labels need, never narrower than
    // the laid-out twips.
    void FitWidth();
    // On a screen too low for the window, the input box gives up height (down to a few lines)
    // and the controls below it move up, so that every button stays on the screen.
    void FitHeight();
    int WidestLabelWidth() const;
    void UpdateSizeLabel();
    void UpdateLengthLabel();
    void CheckSettings();
    bool PressDefaultButton();
    void DiscardPreview();
    void Preview_Unload();
    // Working state: buttons swapped for STOP! (true) or back (false).
    void ShowWorkingButtons(bool working);
    void InputContentsChange(int from, int charsRemoved, int charsAdded);
    // A decoded text too large for the box, offered for saving now.
    void OfferTextToSave();

    // What the box's text stands for besides its characters: the settings beside it, and the
    // exact bytes of a decoded text while it stands unedited.
    struct TextState {
        QString resolution;
        QString offset;
        std::shared_ptr<const std::string> decodedBytes;
        TextCodec::LineBreak lineBreak = TextCodec::LineBreak::Lf;
        int undoSteps = 0; // the box's undo steps while this state is the box's
    };
    TextState CurrentState() const;
    void ApplyState(const TextState& state);
    // Replaces the box's text by the decoded `bytes`, and the settings when given: one step of
    // the box's undo that gives back the text and settings as they were, or (not undoable) with
    // the box's undo emptied.
    void ReplaceText(std::string bytes, const std::optional<std::pair<QString, QString>>& settings,
        bool undoable);

    // The picture in the preview against the text and settings now: the title says what
    // changed. Coalesced: looked at once the edits under way are done.
    void PreviewChangedLater();
    void ShowPreviewChanged();
    // Save! of a preview that no longer matches: asks once whether to save it as shown or to
    // Generate! first. False when nothing is to be saved now.
    bool SaveAsShownOrGenerate();
    void SavePicture();

    // The preview's "Print..." and the input box's "Font...".
    void PrintPicture();
    void AddInputMenuActions(QMenu* menu);
    void ChooseInputFont();

    // The controls, named as in the rest of the program.
    InputBox* txtInput = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtResolution = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtOffset = nullptr;
    QLabel* lblSize = nullptr;
    QLabel* lblLength = nullptr;
    QPushButton* cmdGenerate = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdLoad = nullptr;
    QTimer* tmrAddTime = nullptr;
    // "Protect with Passphrase..." and "Remove Passphrase..." in the input box's menu.
    PassphraseSupport* passphrase = nullptr;

    // Window state.
    std::unique_ptr<CommonDialog> mDialog;
    bool mStopRequested = false;
    std::int32_t mSeconds = 0;

    QPointer<frmPreview> mPreview;
    // What the preview's picture was made from: the bytes (kept alive by their owner) and the
    // settings as their boxes said them; and the same for the run under way, until it shows
    // its picture.
    struct PictureSource {
        std::shared_ptr<const void> owner;
        std::string_view bytes;
        QString resolution;
        QString offset;
    };
    std::optional<PictureSource> mPreviewSource;
    std::optional<PictureSource> mRunSource;
    QString mPreviewChanged;
    bool mPreviewCheckPending = false;
    // "Save as shown" was answered for the preview as it stands changed.
    bool mSaveAsShownAnswered = false;
    // Generate! was chosen first: Save! goes on once it has shown the new picture.
    bool mSaveAfterRun = false;
    TextByteCounter* mByteCounter = nullptr; // the input box's text in UTF-8 bytes
    std::int64_t mLength = 0;
    // The bytes of the last decoded text, kept while that text stands unedited in the box.
    std::shared_ptr<const std::string> mDecodedBytes;
    // The box's undo steps while mDecodedBytes stand for its text.
    int mDecodedAtStep = 0;
    // A decoded text too large for the box, offered for saving once the run has ended.
    std::optional<std::string> mTextToOffer;
    bool mPuttingText = false;
    // The decoding just ended put an armoured (passphrase-protected) text in the box.
    bool mOfferRemoval = false;
    TextCodec::LineBreak mLineBreak = TextCodec::LineBreak::Lf;
    std::chrono::nanoseconds mFramePeriod = std::chrono::milliseconds(10);
    // Inner widths in pixels: as laid out in twips, and what the widest label the program can
    // show needs.
    int mLaidOutWidth = 0;
    int mLabelsWidth = 0;
    // The inner height as laid out in twips, and how much of it the input box has given up.
    int mLaidOutHeight = 0;
    int mHeightGivenUp = 0;
    // The preview beside us, the minimize during a run and the way back in front.
    WindowPlacement* mPlacement = nullptr;
    QString mCascadePrefix;
    std::unique_ptr<WindowCascade> mCascade;
    bool mBusy = false;
    bool mClosing = false;
};
