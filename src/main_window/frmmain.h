#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

class CommonDialog;
class InputBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TextByteCounter;
class frmPreview;

// The main window and the program's controller: the text, the two settings, the live length and
// size labels, the checks that offer Generate!, the stop flag and the seconds counter, and the
// commands that start encoding, decoding, loading and saving.
class frmMain : public QWidget {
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

    // The command-line text as a picture path: surrounding double quotes removed.
    static QString PathFromCommandLine(const QString& commandLine);

    // The preview window, made afresh (hidden) when there is none.
    frmPreview* Preview();
    bool HasPreview() const { return !mPreview.isNull(); }
    // True while an encoding or decoding run holds the window.
    bool IsBusy() const { return mBusy; }
    // The input box's text exactly as typed (line breaks as "\n", no other character changed).
    QString InputText() const;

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

    // Window state.
    std::unique_ptr<CommonDialog> mDialog;
    bool mStopRequested = false;
    std::int32_t mSeconds = 0;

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class EncodingRun;
    friend class DecodingRun;

    void BuildControls();
    void UpdateSizeLabel();
    void UpdateLengthLabel();
    void CheckSettings();
    bool PressDefaultButton();
    void DiscardPreview();
    void Preview_Unload();
    // Shows the preview with its top at ours and its left 100 twips right of our right edge.
    void PlacePreview();
    // Working state: buttons swapped for STOP! (true) or back (false).
    void ShowWorkingButtons(bool working);
    // Lets pending events run once; false when the window was closed meanwhile.
    bool DoEvents();
    void ShowFailure(const QString& path, const QString& what, const QString& detail);
    // The same for a source that is no file: "`source` `what`."
    void ShowFailureOf(const QString& source, const QString& what, const QString& detail);
    // The question behind STOP!, `done` saying how far the run is ("42% done"); true for Yes.
    bool ConfirmStop(const QString& done);

    QPointer<frmPreview> mPreview;
    TextByteCounter* mByteCounter = nullptr; // the input box's text in UTF-8 bytes
    std::int64_t mLength = 0;
    bool mBusy = false;
    bool mClosing = false;
};
