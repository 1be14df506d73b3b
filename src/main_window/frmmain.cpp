// SPDX-License-Identifier: MIT
#include "main_window/frmmain.h"

#include "age/age.h"
#include "block_picture/block_picture.h"
#include "dialogs/commondialog.h"
#include "main_window/decodingrun.h"
#include "main_window/dropsupport.h"
#include "main_window/encodingrun.h"
#include "main_window/failure.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "main_window/largetext.h"
#include "block_picture/number_conversion.h"
#include "main_window/passphrasesupport.h"
#include "main_window/pastesupport.h"
#include "main_window/picturechoice.h"
#include "display/picture_format.h"
#include "main_window/pictureprint.h"
#include "main_window/rememberedfolders.h"
#include "main_window/settingscheck.h"
#include "main_window/text_codec.h"
#include "main_window/textbytecounter.h"
#include "display/twips.h"
#include "version.h"
#include "main_window/windowcascade.h"
#include "main_window/windowplacement.h"

#include <QAbstractUndoItem>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace {

// A small block picture of our own: a header block, data blocks and fill (packaging/icons, the
// same files the icon theme gets).
QIcon AppIcon()
{
    QIcon icon;
    for (int size : { 16, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/icons/tintscribe-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
              | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tintscribe " TINTSCRIBE_VERSION_SHORT));
    setWindowIcon(AppIcon());
    QFont font = this->font();
    font.setPointSizeF(8);
    setFont(font);
    setFixedSize(Twips::ToPixels(3744, 6504, this));
    BuildControls();
    mLaidOutWidth = width();
    mLaidOutHeight = height();
    mLabelsWidth = WidestLabelWidth();
    FitWidth();
    passphrase = new PassphraseSupport(*this);
    const auto busy = [this] { return mBusy || passphrase->IsWorking(); };
    // Files dropped on the window and the input box.
    auto* drops = new DropSupport(*this, *txtInput, { txtResolution, txtOffset }, busy);
    connect(drops, &DropSupport::PictureDropped, this, &frmMain::DecodePicture);
    // Pictures pasted from the clipboard.
    auto* pastes = new PasteSupport(*this, *txtInput, { txtResolution, txtOffset }, busy);
    connect(pastes, &PasteSupport::PicturePasted, this, &frmMain::DecodePictureData);
    connect(pastes, &PasteSupport::InputMenuShowing, passphrase, &PassphraseSupport::AddMenuActions);
    connect(pastes, &PasteSupport::InputMenuShowing, this, &frmMain::AddInputMenuActions);
}

frmMain::~frmMain()
{
    mClosing = true;
    delete mPreview.data();
}

void frmMain::BuildControls()
{
    auto place = [this](QWidget* widget, const char* name, double left, double top, double width,
                     double height) {
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(QRect(Twips::ToPixels(QPointF(left, top), this),
            Twips::ToPixels(width, height, this)));
    };
    auto label = [this, &place](const char* name, const QString& caption, double top,
                     double width) {
        auto* l = new QLabel(caption, this);
        place(l, name, 0, top, width, 192);
        l->adjustSize();
        return l;
    };
    auto button = [this, &place](const char* name, const QString& caption, double top,
                      const QString& tip) {
        auto* b = new QPushButton(caption, this);
        place(b, name, 0, top, 3732, 492);
        b->setCursor(Qt::CrossCursor);
        b->setToolTip(tip);
        b->installEventFilter(this);
        return b;
    };

    txtInput = new InputBox(this);
    place(txtInput, "txtInput", 0, 0, 3732, 2652);
    txtInput->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtInput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtInput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtInput->setTabChangesFocus(true);
    txtInput->setToolTip(
        QStringLiteral("Type your input text here.\nIts picture can be at most %1 x %1 pixels: "
                       "up to %2 bytes at resolution 1, fewer at larger resolutions.\nPress "
                       "Ctrl-Enter for a line break")
            .arg(tintscribe::kMaxPictureSide)
            .arg(QLocale(QLocale::English)
                    .toString(static_cast<qlonglong>(tintscribe::kMaxTextBytes))));
    txtInput->PressDefaultButton = [this] { return PressDefaultButton(); };
    mByteCounter = new TextByteCounter(txtInput->document());
    connect(
        txtInput->document(), &QTextDocument::contentsChange, this, &frmMain::InputContentsChange);

    Label1 = label("Label1", QStringLiteral("&Resolution:"), 2760, 804);
    const QString resolutionTip
        = QStringLiteral("Side of each block of colour in pixels, a whole number from %1 to %2")
              .arg(tintscribe::kMinResolution)
              .arg(tintscribe::kMaxResolution);
    Label1->setToolTip(resolutionTip);
    txtResolution = new QLineEdit(QStringLiteral("1"), this);
    place(txtResolution, "txtResolution", 0, 3000, 3732, 288);
    txtResolution->setToolTip(resolutionTip);
    Label1->setBuddy(txtResolution);

    Label2 = label("Label2", QStringLiteral("&Offset:"), 3480, 444);
    const QString offsetTip
        = QStringLiteral("A shift added to every byte, a whole number from %1 to %2.\nIt is no "
                         "encryption: anyone can read the text back.\nTo protect a text, use "
                         "Protect with Passphrase\u2026 in the text box's menu")
              .arg(tintscribe::kMinOffset)
              .arg(tintscribe::kMaxOffset);
    Label2->setToolTip(offsetTip);
    txtOffset = new QLineEdit(QStringLiteral("0"), this);
    place(txtOffset, "txtOffset", 0, 3720, 3732, 288);
    txtOffset->setToolTip(offsetTip);
    Label2->setBuddy(txtOffset);

    lblSize = label("lblSize", QStringLiteral("Size of Picture: 1 x 1 pixels (1 total)"), 4200, 2400);
    lblLength = label("lblLength", QStringLiteral("Length of Text: 0 bytes"), 4440, 1584);

    cmdGenerate = button("cmdGenerate", QStringLiteral("Generate!"), 4800,
        QStringLiteral("Make an encoded picture"));
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(7.8);
    bold.setBold(true);
    cmdGenerate->setFont(bold);
    cmdStop = button("cmdStop", QStringLiteral("STOP!"), 4800,
        QStringLiteral("Stop the encoding process"));
    cmdStop->hide();
    cmdSave = button("cmdSave", QStringLiteral("Save!"), 5400,
        QStringLiteral("Save the current picture (must have preview window opened!)"));
    cmdSave->setEnabled(false);
    cmdLoad = button("cmdLoad", QStringLiteral("Load!"), 6000,
        QStringLiteral("Load and decode an encoded picture"));

    mPlacement = new WindowPlacement(*this, [this] { return !mBusy && !mClosing; });

    tmrAddTime = new QTimer(this);
    tmrAddTime->setObjectName(QStringLiteral("tmrAddTime"));
    tmrAddTime->setInterval(1000);

    setTabOrder(txtInput, txtResolution);
    setTabOrder(txtResolution, txtOffset);
    setTabOrder(txtOffset, cmdGenerate);
    setTabOrder(cmdGenerate, cmdStop);
    setTabOrder(cmdStop, cmdSave);
    setTabOrder(cmdSave, cmdLoad);

    // Enter in a one-line box presses the default button; Esc the cancel button.
    connect(txtResolution, &QLineEdit::returnPressed, this, &frmMain::PressDefaultButton);
    connect(txtOffset, &QLineEdit::returnPressed, this, &frmMain::PressDefaultButton);
    // Esc asks to stop a run, also while it prepares its work before STOP! is shown.
    // The keys every program has: open (Load!), save (Save!) and quit, each while its button
    // would take a click.
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, [this] {
        if (!mBusy && cmdLoad->isVisible() && cmdLoad->isEnabled())
            cmdLoad->click();
    });
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] {
        if (!mBusy && cmdSave->isVisible() && cmdSave->isEnabled())
            cmdSave->click();
    });
    // Where the platform names no quit key, Ctrl+Q as on most desktops.
    auto* quit = new QShortcut(QKeySequence::keyBindings(QKeySequence::Quit).isEmpty()
            ? QKeySequence(Qt::CTRL | Qt::Key_Q)
            : QKeySequence(QKeySequence::Quit),
        this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (mBusy)
            cmdStop_Click();
    });

    connect(txtInput, &QPlainTextEdit::textChanged, this, &frmMain::txtInput_Change);
    connect(txtResolution, &QLineEdit::textChanged, this, &frmMain::txtResolution_Change);
    connect(txtOffset, &QLineEdit::textChanged, this, &frmMain::txtOffset_Change);
    connect(cmdGenerate, &QPushButton::clicked, this, &frmMain::cmdGenerate_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmMain::cmdStop_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmMain::cmdSave_Click);
    connect(cmdLoad, &QPushButton::clicked, this, &frmMain::cmdLoad_Click);
    connect(tmrAddTime, &QTimer::timeout, this, &frmMain::tmrAddTime_Timer);

    txtInput->setFocus();
}

void frmMain::Form_Load(const QString& commandLine)
{
    setCursor(Qt::WaitCursor);
    mDialog = std::make_unique<CommonDialog>();
    if (const std::optional<QFont> font = RememberedFolders::InputFont())
        txtInput->setFont(*font);
    txtInput_Change();
    FitHeight();
    // Open centred on the screen, a step down and right of each window open before (a second
    // one does not hide the first); on a screen too small for the window, its title bar (the
    // top left) stays on it, so that it can be grabbed and closed.
    mCascade = std::make_unique<WindowCascade>(
        mCascadePrefix.isEmpty() ? WindowCascade::DefaultPrefix() : mCascadePrefix);
    if (const QScreen* screen = this->screen()) {
        int titleBar = frameGeometry().height() - height();
        if (titleBar <= 0)
            titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        const int step = std::max(titleBar, Twips::ToPixelsY(360, this));
        move(WindowCascade::Position(screen->availableGeometry(), frameGeometry().size(),
            mCascade->Number(), QPoint(step, step)));
    }
    txtInput->setFocus();
    const QString path = PathFromCommandLine(commandLine);
    if (!path.isEmpty()) {
        show();
        DecodePicture(path); // restores the pointer when it ends
    } else {
        unsetCursor();
    }
    if (!mClosing)
        show();
}

QString frmMain::PathFromCommandLine(const QString& commandLine)
{
    QString path = commandLine.trimmed();
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    return path;
}

QString frmMain::InputText() const
{
    // toPlainText() would also turn no-break spaces into blanks.
    return txtInput->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QByteArray frmMain::InputBytes() const
{
    if (mDecodedBytes)
        return QByteArray(mDecodedBytes->data(), static_cast<qsizetype>(mDecodedBytes->size()));
    // The paragraphs' separators are the line breaks.
    return TextCodec::ToBytes(txtInput->document()->toRawText(), mLineBreak);
}

void frmMain::InputContentsChange(int, int charsRemoved, int charsAdded)
{
    // The first edit of a decoded text: from now on the box's text is what counts (a run that is
    // encoding the decoded bytes keeps its own hold on them).
    if (!mPuttingText && mDecodedBytes && (charsRemoved > 0 || charsAdded > 0)
        && txtInput->document()->availableUndoSteps() != mDecodedAtStep)
        mDecodedBytes.reset();
}

void frmMain::txtInput_Change()
{
    if (mPuttingText)
        return; // the text is in place: counted once, below
    mLength
        = mDecodedBytes ? static_cast<std::int64_t>(mDecodedBytes->size()) : mByteCounter->Bytes();
    UpdateSizeLabel();
    UpdateLengthLabel();
    CheckSettings();
    PreviewChangedLater();
}

void frmMain::txtResolution_Change()
{
    UpdateSizeLabel();
    CheckSettings();
    PreviewChangedLater();
}

void frmMain::txtOffset_Change()
{
    CheckSettings();
    PreviewChangedLater();
}

namespace {

QString SizeCaption(double side)
{
    using tintscribe::FormatNumber;
    return QStringLiteral("Size of Picture: %1 x %1 pixels (%2 total)")
        .arg(QString::fromStdString(FormatNumber(side)),
            QString::fromStdString(FormatNumber(side * side)));
}

QString LengthCaption(std::int64_t bytes)
{
    return QStringLiteral("Length of Text: %1 bytes").arg(bytes);
}

} // namespace

void frmMain::UpdateSizeLabel()
{
    const double side = tintscribe::GetPictureSide(mLength, txtResolution->text().toStdString());
    lblSize->setText(SizeCaption(side));
    lblSize->adjustSize();
    FitWidth();
}

void frmMain::UpdateLengthLabel()
{
    lblLength->setText(LengthCaption(mLength));
    lblLength->adjustSize();
    FitWidth();
}

int frmMain::WidestLabelWidth() const
{
    // The size label of the largest picture and the length label of the longest text it holds,
    // with each digit tried in every place, in case the font's digits differ in width.
    const std::int64_t side = tintscribe::kMaxPictureSide;
    const QStringList widest
        = { SizeCaption(static_cast<double>(side)), LengthCaption(3 * (side * side - 1)) };
    QLabel probe;
    probe.setFont(lblSize->font());
    int width = 0;
    for (const QString& caption : widest) {
        for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1)) {
            QString text = caption;
            for (QChar& c : text) {
                if (c.isDigit())
                    c = digit;
            }
            probe.setText(text);
            width = std::max(width, probe.sizeHint().width());
        }
    }
    return width;
}

void frmMain::FitWidth()
{
    if (mLaidOutWidth == 0)
        return; // still being built
    // A label for a picture beyond the largest (settings that Generate! refuses) may need more
    // still; the window then widens for as long as it shows it.
    int needed = std::max(mLaidOutWidth, mLabelsWidth);
    for (const QLabel* label : { lblSize, lblLength })
        needed = std::max(needed, label->x() + label->sizeHint().width());
    if (needed == width())
        return;
    const int extra = needed - width();
    for (QWidget* control : std::initializer_list<QWidget*> {
             txtInput, txtResolution, txtOffset, cmdGenerate, cmdStop, cmdSave, cmdLoad })
        control->resize(control->width() + extra, control->height());
    setFixedWidth(needed);
}

void frmMain::FitHeight()
{
    const QScreen* screen = this->screen();
    if (!screen || mLaidOutHeight == 0)
        return;
    // Before the window is shown its frame is not known: the style's title bar and borders
    // stand in for the window manager's.
    int frame = frameGeometry().height() - height();
    if (frame <= 0) {
        frame = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this)
            + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    }
    const int room = screen->availableGeometry().height() - frame;
    // The box keeps three lines of text and its scroll bar.
    const int laidOutBox = txtInput->height() + mHeightGivenUp;
    const int smallest = 3 * txtInput->fontMetrics().lineSpacing()
        + txtInput->horizontalScrollBar()->sizeHint().height() + 2 * txtInput->frameWidth() + 8;
    const int givenUp
        = std::clamp(mLaidOutHeight - room, 0, std::max(laidOutBox - smallest, 0));
    const int change = givenUp - mHeightGivenUp;
    if (change == 0)
        return;
    const int below = txtInput->geometry().bottom();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control != txtInput && control->y() > below)
            control->move(control->x(), control->y() - change);
    }
    txtInput->resize(txtInput->width(), txtInput->height() - change);
    setFixedHeight(height() - change);
    mHeightGivenUp = givenUp;
}

namespace {

// A box whose setting is wrong looks so: the platform's base colour tinted red, as desktops
// mark an invalid entry; `invalid` is also its "invalid" property.
void ShowInvalid(QLineEdit* box, bool invalid)
{
    if (box->property("invalid").toBool() == invalid)
        return;
    box->setProperty("invalid", invalid);
    QPalette palette = box->parentWidget() ? box->parentWidget()->palette() : QPalette();
    if (invalid) {
        const QColor base = palette.color(QPalette::Active, QPalette::Base);
        const QColor red(220, 40, 40);
        const auto mix = [](int a, int b) { return (a * 3 + b) / 4; };
        palette.setColor(QPalette::Base,
            QColor(mix(base.red(), red.red()), mix(base.green(), red.green()),
                mix(base.blue(), red.blue())));
    }
    box->setPalette(palette);
}

} // namespace

void frmMain::CheckSettings()
{
    const SettingsCheck check = CheckSettingsOf(mLength, txtResolution->text(), txtOffset->text());
    ShowInvalid(txtResolution, check.resolutionWrong);
    ShowInvalid(txtOffset, check.offsetWrong);
    cmdGenerate->setEnabled(check.enabled);
    cmdGenerate->setToolTip(check.enabled
            ? QStringLiteral("Make an encoded picture")
            : QStringLiteral("Generate! is off. %1").arg(check.why));
}

bool frmMain::PressDefaultButton()
{
    if (!cmdGenerate->isVisible() || !cmdGenerate->isEnabled())
        return false;
    cmdGenerate->click();
    return true;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{

    // Enter on a focused button presses that button.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            if (auto* b = qobject_cast<QPushButton*>(watched); b && b->isEnabled()) {
                b->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::cmdGenerate_Click()
{
    if (mBusy)
        return;
    EncodingRun(*this).Run();
}

void frmMain::cmdStop_Click() { mStopRequested = true; }

void frmMain::tmrAddTime_Timer() { mSeconds += 1; }

namespace {

// The file types Load! and Save! offer. Load! offers every picture it reads first, then each
// format alone and any file; the filter last chosen is the one shown next time. Save!'s bitmap
// filter comes first and is the default; it writes PNG for a name that ends in .png.
struct PictureFilters {
    BoundedArray<QString> names;
    BoundedArray<QString> types;
};

PictureFilters LoadFilters()
{
    return { BoundedArray<QString>(1,
                 { QStringLiteral("Tintscribe Pictures (*.bmp *.png)"),
                     QStringLiteral("Tintscribe Bitmap Pictures (*.bmp)"),
                     QStringLiteral("PNG Pictures (*.png)"), QStringLiteral("All Files (*)") }),
        BoundedArray<QString>(1,
            { QStringLiteral("*.bmp;*.png"), QStringLiteral("*.bmp"), QStringLiteral("*.png"),
                QStringLiteral("*") }) };
}

PictureFilters SaveFilters()
{
    return { BoundedArray<QString>(1,
                 { QStringLiteral("Tintscribe Bitmap Pictures (*.bmp)"),
                     QStringLiteral("PNG Pictures (*.png)") }),
        BoundedArray<QString>(1, { QStringLiteral("*.bmp"), QStringLiteral("*.png") }) };
}

bool IsChosen(const QString& path) { return !path.isEmpty() && path != QLatin1String("Error"); }

} // namespace

void frmMain::cmdSave_Click()
{
    if (!mPreview || !mPreview->isVisible()) {
        cmdSave->setEnabled(false);
        return;
    }
    if (!SaveAsShownOrGenerate())
        return;
    SavePicture();
}

bool frmMain::SaveAsShownOrGenerate()
{
    const QString changed = PreviewChanged();
    if (changed.isEmpty() || mSaveAsShownAnswered)
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Save Encoded Picture"),
        QStringLiteral("The picture in the preview was made before the %1 changed: it does not "
                       "hold the text as it stands now.\n\nSave the picture as shown, or make it "
                       "afresh with Generate! first?")
            .arg(changed),
        QMessageBox::NoButton, this);
    QPushButton* asShown = box.addButton(QStringLiteral("Save as &Shown"), QMessageBox::AcceptRole);
    QPushButton* generate
        = box.addButton(QStringLiteral("&Generate! First"), QMessageBox::ActionRole);
    generate->setEnabled(cmdGenerate->isEnabled());
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(generate->isEnabled() ? generate : asShown);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == asShown) {
        mSaveAsShownAnswered = true;
        return true;
    }
    if (box.clickedButton() == generate && cmdGenerate->isEnabled()) {
        // The save dialog follows once the new picture is shown (not after a stop).
        mSaveAfterRun = true;
        cmdGenerate_Click();
    }
    return false;
}

void frmMain::SavePicture()
{
    setCursor(Qt::WaitCursor);
    const PictureFilters filters = SaveFilters();
    mDialog->SetOSPHideReadOnly(true);
    mDialog->SetOSPPathMustExist(true);
    mDialog->SetOSPPromptIfExists(true);
    // Left over from an earlier Load!, this would allow saving only over existing files.
    mDialog->SetOSPFileMustExist(false);
    using RememberedFolders::Command;
    mDialog->ShowSave(this, QString(), RememberedFolders::FolderFor(Command::Save), filters.names,
        filters.types, 1, QStringLiteral(".bmp"), QStringLiteral("Save Encoded Picture"));
    const QString path = mDialog->OSRPathFile();
    if (IsChosen(path))
        RememberedFolders::Remember(Command::Save, path);
    if (IsChosen(path) && mPreview) {
        QString detail;
        const tintscribe::Error error
            = mPreview->canvas().SaveImage(path, &detail, PictureFormatForPath(path).constData());
        if (error != tintscribe::Error::None) {
            unsetCursor();
            ShowFailure(this, { FileSubject(path), error, detail });
        }
    }
    unsetCursor();
}

void frmMain::cmdLoad_Click()
{
    if (mBusy)
        return;
    setCursor(Qt::WaitCursor);
    const PictureFilters filters = LoadFilters();
    mDialog->SetOSPFileMustExist(true);
    mDialog->SetOSPHideReadOnly(true);
    mDialog->SetOSPPathMustExist(true);
    using RememberedFolders::Command;
    const int filterCount = filters.names.UBound() - filters.names.LBound() + 1;
    mDialog->ShowOpen(this, QString(), RememberedFolders::FolderFor(Command::Load), filters.names,
        filters.types,
        static_cast<qint16>(RememberedFolders::FilterFor(Command::Load, filterCount)),
        QStringLiteral(".bmp"), QStringLiteral("Open an Encoded Picture"), false);
    const QString path = mDialog->OSRPathFile();
    if (IsChosen(path)) {
        RememberedFolders::Remember(Command::Load, path);
        RememberedFolders::RememberFilter(
            Command::Load, static_cast<int>(mDialog->FileRecord().filterIndex));
        DecodePicture(path); // restores the pointer when it ends
    } else {
        unsetCursor();
    }
}

void frmMain::DecodePicture(const QString& path)
{
    if (mBusy)
        return;
    DecodingRun(*this, path).Run();
}

void frmMain::DecodePictureData(const QByteArray& bytes, const QString& sourceName)
{
    if (mBusy)
        return;
    DecodingRun(*this, bytes, sourceName).Run();
}

frmPreview* frmMain::Preview()
{
    if (!mPreview) {
        mPreview = new frmPreview();
        connect(mPreview, &frmPreview::Unloaded, this, &frmMain::Preview_Unload);
        connect(mPreview, &frmPreview::PrintRequested, this, &frmMain::PrintPicture);
    }
    return mPreview;
}

void frmMain::Preview_Unload()
{
    cmdSave->setEnabled(false);
    mPreviewSource.reset();
    mPreviewChanged.clear();
}

void frmMain::DiscardPreview()
{
    delete mPreview.data();
    mPreview.clear();
    cmdSave->setEnabled(false);
    mPreviewSource.reset();
    mPreviewChanged.clear();
}

void frmMain::ShowWorkingButtons(bool working)
{
    cmdGenerate->setVisible(!working);
    cmdSave->setVisible(!working);
    cmdLoad->setVisible(!working);
    cmdStop->setVisible(working);
}

// What the runs see of the window.

bool frmMain::BeginRun()
{
    if (mBusy)
        return false;
    mBusy = true;
    mStopRequested = false;
    mPlacement->RunBegun();
    return true;
}

void frmMain::EndRun(const QString& caption, bool pictureShown)
{
    setWindowTitle(caption);
    if (pictureShown) {
        cmdSave->setEnabled(true);
        mPreviewSource = std::move(mRunSource);
        mSaveAsShownAnswered = false;
        ShowPreviewChanged();
    }
    mRunSource.reset();
    ShowWorkingButtons(false);
    tmrAddTime->stop();
    unsetCursor();
    mBusy = false;
    mPlacement->RunEnded();
    OfferTextToSave();
    if (mOfferRemoval) {
        mOfferRemoval = false;
        QTimer::singleShot(0, passphrase, &PassphraseSupport::OfferRemoval);
    }
    const bool save = std::exchange(mSaveAfterRun, false) && pictureShown && mPreview
        && mPreview->isVisible() && PreviewChanged().isEmpty();
    emit RunFinished();
    if (save)
        SavePicture();
}

void frmMain::OfferTextToSave()
{
    if (!mTextToOffer)
        return;
    const std::string text = std::move(*mTextToOffer);
    mTextToOffer.reset();
    const QString savedIn = LargeText::OfferToSave(this, *mDialog, text);
    // The box keeps its own text: say where the decoded one went.
    if (!savedIn.isEmpty()) {
        QMessageBox note(QMessageBox::Information, QStringLiteral("Tintscribe"),
            QStringLiteral("The decoded text (%1 bytes) was saved in \u201c%2\u201d.")
                .arg(text.size())
                .arg(savedIn),
            QMessageBox::Ok, this);
        note.exec();
    }
}

void frmMain::FailRun(const Failure& failure)
{
    mOfferRemoval = false;
    mSaveAfterRun = false;
    mRunSource.reset();
    // The earlier preview stays, with its picture and Save!: a picture made and not yet saved
    // is not lost because the next one could not be read.
    if (isMinimized())
        showNormal();
    ShowWorkingButtons(false);
    tmrAddTime->stop();
    unsetCursor();
    mPlacement->RunEnded();
    ShowFailure(this, failure);
    mBusy = false;
    emit RunFinished();
}

void frmMain::ShowBusyPointer()
{
    setCursor(Qt::WaitCursor);
}

void frmMain::ShowWorking()
{
    mStopRequested = false;
    ShowWorkingButtons(true);
    // Minimized once the run has lasted a moment, so that its progress shows in the task bar.
    mPlacement->RunWorking();
}

QString frmMain::Caption() const
{
    return windowTitle();
}

void frmMain::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

bool frmMain::PassEvents()
{
    mPlacement->RunPassing();
    QCoreApplication::processEvents();
    return !mClosing;
}

RunWindow::StopAnswer frmMain::ConfirmStop(const QString& done)
{
    mPlacement->RunAsked();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm Stop"),
        QStringLiteral("Really stop processing?  The picture is %1.").arg(done),
        QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    const bool stop = box.exec() == QMessageBox::Yes;
    // Closed while asking: whatever the answer, nothing is shown again.
    if (mClosing)
        return StopAnswer::Closed;
    if (stop)
        return StopAnswer::Stop;
    mStopRequested = false;
    return StopAnswer::GoOn;
}

std::optional<std::size_t> frmMain::ChoosePicture(
    const QImage& capture, const std::vector<QRect>& places, bool& closed)
{
    mPlacement->RunAsked();
    PictureChoice choice(capture, places, this);
    const bool read = choice.exec() == QDialog::Accepted;
    // Closed while asking: nothing is read.
    closed = mClosing;
    if (closed || !read)
        return std::nullopt;
    return static_cast<std::size_t>(choice.Chosen());
}

void frmMain::StartSeconds()
{
    mSeconds = 0;
    tmrAddTime->start();
}

Canvas& frmMain::NewPreviewCanvas()
{
    DiscardPreview();
    return Preview()->canvas();
}

void frmMain::ShowPreviewBeside() { mPlacement->ShowPreviewBeside(*Preview()); }

void frmMain::ShowInFront() { mPlacement->ShowInFront(); }

void frmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && mPlacement)
        mPlacement->WindowStateChanged();
}

std::optional<RunWindow::EncodingInput> frmMain::TakeEncodingInput()
{
    const auto resolution = tintscribe::ToWholeNumber(txtResolution->text().toStdString());
    const auto offset = tintscribe::ToWholeNumber(txtOffset->text().toStdString());
    if (!cmdGenerate->isEnabled() || !resolution || !offset)
        return std::nullopt;
    EncodingInput input;
    if (mDecodedBytes) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(mDecodedBytes->data());
        input = EncodingInput { { data, mDecodedBytes->size() }, mDecodedBytes, *resolution,
            *offset };
    } else {
        auto bytes = std::make_shared<const QByteArray>(InputBytes());
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->constData());
        input = EncodingInput { { data, static_cast<std::size_t>(bytes->size()) }, bytes,
            *resolution, *offset };
    }
    mRunSource = PictureSource { input.owner,
        { reinterpret_cast<const char*>(input.bytes.data()), input.bytes.size() },
        txtResolution->text(), txtOffset->text() };
    return input;
}

void frmMain::PutDecoded(std::string bytes, const QString& resolution, const QString& offset)
{
    auto decoded = std::make_shared<const std::string>(std::move(bytes));
    mRunSource = PictureSource { decoded, *decoded, resolution, offset };
    // A text too large for the box is offered for saving instead, once the run has ended; the
    // box keeps its text and settings.
    if (!LargeText::FitsTheInputBox(*decoded)) {
        mTextToOffer = *decoded;
        return;
    }
    mOfferRemoval = tintscribe::age::looksProtected(*decoded);
    ReplaceText(*decoded, std::pair(resolution, offset), true);
}

void frmMain::PutText(std::string bytes, bool undoable)
{
    mOfferRemoval = false;
    if (!LargeText::FitsTheInputBox(bytes)) {
        mTextToOffer = std::move(bytes);
        OfferTextToSave();
        return;
    }
    ReplaceText(std::move(bytes), std::nullopt, undoable);
}

namespace {

// The window's part of a replacement of the box's text, on the box's own undo stack: one item
// before the text's change and one after it, so that whichever way the step is taken, the
// window's state follows once the text is in place.
class StateStep : public QAbstractUndoItem {
public:
    StateStep(std::function<void()> onUndo, std::function<void()> onRedo)
        : mOnUndo(std::move(onUndo))
        , mOnRedo(std::move(onRedo))
    {
    }
    void undo() override
    {
        if (mOnUndo)
            mOnUndo();
    }
    void redo() override
    {
        if (mOnRedo)
            mOnRedo();
    }

private:
    std::function<void()> mOnUndo;
    std::function<void()> mOnRedo;
};

} // namespace

frmMain::TextState frmMain::CurrentState() const
{
    return { txtResolution->text(), txtOffset->text(), mDecodedBytes, mLineBreak,
        txtInput->document()->availableUndoSteps() };
}

void frmMain::ApplyState(const TextState& state)
{
    mLineBreak = state.lineBreak;
    mByteCounter->SetLineBreakBytes(TextCodec::LineBreakBytes(mLineBreak));
    mByteCounter->Pause();
    mDecodedBytes = state.decodedBytes;
    mDecodedAtStep = state.undoSteps;
    if (txtResolution->text() != state.resolution)
        txtResolution->setText(state.resolution);
    if (txtOffset->text() != state.offset)
        txtOffset->setText(state.offset);
}

void frmMain::ReplaceText(std::string bytes,
    const std::optional<std::pair<QString, QString>>& settings, bool undoable)
{
    // Shown as text; until that text is edited, Generate! encodes these very bytes and the
    // length label counts them, line breaks (CRLF, a lone CR) and all.
    // The state after is shared with the undo step, which learns the box's undo steps once the
    // step is complete.
    auto after = std::make_shared<TextState>();
    after->lineBreak = TextCodec::LineBreakStyle(bytes);
    const QString text = TextCodec::FromBytes(bytes);
    after->decodedBytes = std::make_shared<const std::string>(std::move(bytes));
    const TextState before = CurrentState();
    after->resolution = settings ? settings->first : before.resolution;
    after->offset = settings ? settings->second : before.offset;

    QTextDocument* document = txtInput->document();
    mByteCounter->SetLineBreakBytes(TextCodec::LineBreakBytes(after->lineBreak));
    mByteCounter->Pause();
    mPuttingText = true;
    if (undoable) {
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        document->appendUndoItem(new StateStep([this, before] { ApplyState(before); }, {}));
        cursor.select(QTextCursor::Document);
        if (text.isEmpty())
            cursor.removeSelectedText();
        else
            cursor.insertText(text);
        document->appendUndoItem(new StateStep({}, [this, after] { ApplyState(*after); }));
        cursor.endEditBlock();
        txtInput->setTextCursor(cursor);
    } else {
        // The box's undo history goes with the text it held.
        txtInput->setPlainText(text);
    }
    mPuttingText = false;
    after->undoSteps = document->availableUndoSteps();
    ApplyState(*after);
    txtInput_Change();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program at once: any run in progress is abandoned when it
    // next lets events run, and the preview goes with us.
    mClosing = true;
    mStopRequested = true;
    if (mPreview)
        mPreview->close();
    event->accept();
    QCoreApplication::quit();
}

void frmMain::SetTimeSource(TimeSource now) { mPlacement->SetTimeSource(std::move(now)); }

namespace {

// Two settings texts say the same when they are the same text, or the same valid whole number
// ("10" and "10.0").
bool SameSetting(const QString& a, const QString& b, int low, int high)
{
    if (a == b)
        return true;
    const auto x = tintscribe::ToSetting(a.toStdString(), low, high);
    return x && x == tintscribe::ToSetting(b.toStdString(), low, high);
}

} // namespace

QString frmMain::PreviewChanged() const
{
    if (!mPreviewSource || !mPreview)
        return {};
    const PictureSource& source = *mPreviewSource;
    bool textChanged = true;
    if (mDecodedBytes) {
        textChanged = std::string_view(*mDecodedBytes) != source.bytes;
    } else if (mLength == static_cast<std::int64_t>(source.bytes.size())) {
        const QByteArray bytes = InputBytes();
        textChanged = std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))
            != source.bytes;
    }
    using namespace tintscribe;
    const bool settingsChanged
        = !SameSetting(txtResolution->text(), source.resolution, kMinResolution, kMaxResolution)
        || !SameSetting(txtOffset->text(), source.offset, kMinOffset, kMaxOffset);
    if (textChanged && settingsChanged)
        return QStringLiteral("text and settings");
    if (textChanged)
        return QStringLiteral("text");
    return settingsChanged ? QStringLiteral("settings") : QString();
}

void frmMain::PreviewChangedLater()
{
    // During a run the preview is being made afresh: its picture is compared once shown.
    if (mPreviewCheckPending || !mPreviewSource || mPuttingText)
        return;
    mPreviewCheckPending = true;
    QTimer::singleShot(0, this, [this] {
        mPreviewCheckPending = false;
        ShowPreviewChanged();
    });
}

void frmMain::ShowPreviewChanged()
{
    const QString changed = PreviewChanged();
    if (changed.isEmpty() || mPreviewChanged.isEmpty())
        mSaveAsShownAnswered = false; // a new change asks again
    mPreviewChanged = changed;
    if (mPreview)
        mPreview->ShowChanged(changed);
}

void frmMain::PrintPicture()
{
    if (!mPreview || mBusy)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Tintscribe picture"));
    if (!mDialog->ShowPrint(mPreview, printer))
        return;
    QString detail;
    setCursor(Qt::WaitCursor);
    const tintscribe::Error error
        = PicturePrint::Print(printer, mPreview->canvas().Image(), &detail);
    unsetCursor();
    if (error != tintscribe::Error::None)
        ShowFailure(mPreview, { QStringLiteral("The picture"), error, detail });
}

void frmMain::AddInputMenuActions(QMenu* menu)
{
    menu->addSeparator();
    QAction* font = menu->addAction(QStringLiteral("&Font\u2026"));
    font->setObjectName(QStringLiteral("input-font"));
    // Once the menu has gone: the font dialog is modal.
    connect(font, &QAction::triggered, this,
        [this] { QTimer::singleShot(0, this, &frmMain::ChooseInputFont); });
}

void frmMain::ChooseInputFont()
{
    const QFont current = txtInput->font();
    const auto size = static_cast<qint16>(std::clamp(qRound(current.pointSizeF()), 1, 255));
    if (!mDialog->ShowFont(this, current.family(), size, current.bold(), current.italic(),
            current.underline(), current.strikeOut()))
        return;
    QFont chosen(mDialog->FontName());
    chosen.setPointSize(mDialog->FontSize());
    chosen.setBold(mDialog->FontBold());
    chosen.setItalic(mDialog->FontItalic());
    chosen.setUnderline(mDialog->FontUnderline());
    chosen.setStrikeOut(mDialog->FontStrikeThru());
    txtInput->setFont(chosen);
    RememberedFolders::RememberInputFont(chosen);
}
