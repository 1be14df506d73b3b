// SPDX-License-Identifier: MIT
#include "dialogs/system_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

namespace SystemDialogs {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("SystemDialogs", text);
}

QString UpToNull(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar::Null);
    return nul < 0 ? text : text.left(nul);
}

// Writes text and a NUL at the start of a buffer of the given size; false if they do not fit.
bool WriteBuffer(QString& buffer, quint32 size, const QString& text)
{
    if (quint32(text.size()) + 1 > size)
        return false;
    if (buffer.size() < qsizetype(size))
        buffer.resize(size, QChar::Null);
    buffer.replace(0, text.size() + 1, text + QChar::Null);
    return true;
}

std::atomic<int> liveBlocks { 0 };

// ---- open and save dialogs -----------------------------------------------------------

// The display names and patterns of a filter text, as Qt name filters "name (patterns)".
// The dialog is told to hide the "(patterns)" part, so the user sees each name as given.
QStringList NameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QChar::Null);
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& name = parts[i];
        if (name.isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        patterns = patterns.simplified();
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        result << name.simplified() + QStringLiteral(" (") + patterns + u')';
    }
    return result;
}

struct FileResult {
    QString text;
    qsizetype fileOffset = 0;
    qsizetype extensionOffset = 0;
};

// What the dialog hands back for the chosen files: one file as its full path with the
// offsets of its name and extension; several as the folder, a blank and the names.
FileResult ComposeResult(const QStringList& files)
{
    FileResult result;
    if (files.size() == 1) {
        const QString path = QDir::cleanPath(files.first());
        const QString name = QFileInfo(path).fileName();
        result.text = path;
        result.fileOffset = path.size() - name.size();
        const qsizetype dot = name.lastIndexOf(u'.');
        // No dot, or a dot at the end: the extension is empty (the offset of the NUL).
        result.extensionOffset
            = (dot < 0 || dot == name.size() - 1) ? path.size() : result.fileOffset + dot + 1;
        return result;
    }
    const QString folder = QDir::cleanPath(QFileInfo(files.first()).absolutePath());
    QStringList names;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        names << (name.contains(u' ') ? u'"' + name + u'"' : name);
    }
    result.text = folder + u' ' + names.join(u' ');
    result.fileOffset = folder.size() + 1;
    result.extensionOffset = 0;
    return result;
}

// The files a dialog hands back. Qt may list a file twice (a typed name and the same file picked
// in the list), and only multiple selection may give more than one.
QStringList ChosenFiles(const QFileDialog& dialog, bool multi)
{
    QStringList files = dialog.selectedFiles();
    files.removeDuplicates();
    if (!multi && files.size() > 1)
        files.resize(1);
    return files;
}

// The open or save dialog, refusing on OK what the options forbid, with a message that
// says why, so the user can correct the choice without losing the dialog.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* owner, quint32 flags, quint32 maxFile)
        : QFileDialog(owner)
        , mFlags(flags)
        , mMaxFile(maxFile)
    { }

    // The extension given to a typed name that has none. In a save dialog the chosen filter's
    // own extension is given instead when the filter stands for one ("*.png"), as the system's
    // save dialog does, so a name typed under "PNG Pictures" becomes a .png file.
    // Call once the accept mode and the filters are set.
    void SetDefaultExtension(const QString& extension)
    {
        mDefaultExtension = extension;
        setDefaultSuffix(extension);
        if (acceptMode() != QFileDialog::AcceptSave || extension.isEmpty())
            return;
        // Followed as the filter changes, not only on OK: the dialog picks the file a typed
        // name stands for as it is typed.
        // The filter as given, patterns and all: the box shows only its name.
        auto* combo = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto follow = [this, combo] {
            const QString filter
                = combo ? nameFilters().value(combo->currentIndex()) : selectedNameFilter();
            setDefaultSuffix(FilterExtension(filter, mDefaultExtension));
        };
        if (combo)
            connect(combo, &QComboBox::currentIndexChanged, this, follow);
        follow();
    }

    void accept() override
    {
        // Opening, a name without an extension that names a file opens that file: the default
        // extension is given only when some such name names none.
        if (acceptMode() == QFileDialog::AcceptOpen && !mDefaultExtension.isEmpty()) {
            setDefaultSuffix(QString());
            const QStringList typed = ChosenFiles(*this, fileMode() == QFileDialog::ExistingFiles);
            const bool allExist = std::all_of(typed.begin(), typed.end(), [](const QString& file) {
                const QFileInfo info(file);
                return info.fileName().contains(u'.') || info.exists();
            });
            if (!allExist)
                setDefaultSuffix(mDefaultExtension);
        }
        const QStringList files = ChosenFiles(*this, fileMode() == QFileDialog::ExistingFiles);
        if (files.isEmpty() || (files.size() == 1 && QFileInfo(files.first()).isDir())) {
            QFileDialog::accept(); // opens the folder
            return;
        }
        for (const QString& file : files) {
            const QFileInfo info(file);
            if ((mFlags & Ofn::PathMustExist) && !info.absoluteDir().exists()) {
                Refuse(Tr("%1\nThe folder %2 does not exist.\nCheck the path and try again.")
                           .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())));
                return;
            }
            if ((mFlags & Ofn::FileMustExist) && !info.exists()) {
                Refuse(Tr("%1\nFile not found.\nCheck the file name and try again.")
                           .arg(info.fileName()));
                return;
            }
        }
        if (mFlags & Ofn::CreatePrompt) {
            for (const QString& file : files) {
                const QFileInfo info(file);
                if (!info.exists()
                    && QMessageBox::question(this, windowTitle(),
                           Tr("%1\nThis file does not exist.\nCreate the file?")
                               .arg(info.fileName()))
                        != QMessageBox::Yes)
                    return;
            }
        }
        if (quint32(ComposeResult(files).text.size()) + 1 > mMaxFile) {
            Refuse(Tr("The chosen names are too long to be handed back (more than %1 "
                      "characters).\nChoose fewer files or a shorter path.")
                       .arg(mMaxFile - 1));
            return;
        }
        QFileDialog::accept();
    }

private:
    void Refuse(const QString& message) { QMessageBox::warning(this, windowTitle(), message); }

    // The one extension a name filter "name (*.ext)" stands for, or `fallback`.
    static QString FilterExtension(const QString& filter, const QString& fallback)
    {
        const qsizetype open = filter.lastIndexOf(u'(');
        const qsizetype close = filter.lastIndexOf(u')');
        if (open < 0 || close < open)
            return fallback;
        const QStringList patterns
            = filter.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
        if (patterns.size() != 1 || !patterns.first().startsWith(QLatin1String("*.")))
            return fallback;
        const QString extension = patterns.first().mid(2);
        for (const QChar c : extension) {
            if (!c.isLetterOrNumber() && c != u'_')
                return fallback;
        }
        return extension.isEmpty() ? fallback : extension;
    }

    quint32 mFlags;
    quint32 mMaxFile;
    QString mDefaultExtension;
};

bool ShowFileDialog(OpenFileName& ofn, bool save)
{
    if (ofn.structSize != OpenFileName::StructSize || ofn.maxFile == 0)
        return false;
    const quint32 flags = ofn.flags;
    const bool multi = !save && (flags & Ofn::AllowMultiSelect);

    FileDialog dlg(ofn.owner, flags, ofn.maxFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        dlg.setFileMode(QFileDialog::AnyFile);
    else if (multi)
        dlg.setFileMode(QFileDialog::ExistingFiles);
    else
        dlg.setFileMode(
            (flags & Ofn::FileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(flags & Ofn::OverwritePrompt));
    dlg.setOption(QFileDialog::DontResolveSymlinks, flags & Ofn::NoDereferenceLinks);

    const QString title = UpToNull(ofn.title);
    dlg.setWindowTitle(!title.isEmpty() ? title : save ? Tr("Save As") : Tr("Open"));

    const QStringList filters = NameFilters(ofn.filter);
    if (!filters.isEmpty()) {
        dlg.setOption(QFileDialog::HideNameFilterDetails);
        dlg.setNameFilters(filters);
        const qsizetype index
            = ofn.filterIndex >= 1 && ofn.filterIndex <= filters.size() ? ofn.filterIndex - 1 : 0;
        dlg.selectNameFilter(filters[index]);
    }
    dlg.SetDefaultExtension(UpToNull(ofn.defaultExtension).trimmed());

    const QString folder = UpToNull(ofn.initialDir);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        dlg.setDirectory(folder);
    const QString initialName = UpToNull(ofn.file).trimmed();
    if (!initialName.isEmpty())
        dlg.selectFile(initialName);

    QCheckBox* readOnlyBox = nullptr;
    if (!save && !(flags & Ofn::HideReadOnly)) {
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
            readOnlyBox = new QCheckBox(Tr("Open as &read-only"), &dlg);
            readOnlyBox->setObjectName(QStringLiteral("readOnlyBox"));
            readOnlyBox->setChecked(flags & Ofn::ReadOnly);
            grid->addWidget(readOnlyBox, grid->rowCount(), 0, 1, -1);
        }
    }

    if (dlg.exec() != QDialog::Accepted)
        return false;
    const QStringList files = ChosenFiles(dlg, multi);
    if (files.isEmpty())
        return false;
    const FileResult result = ComposeResult(files);
    if (!WriteBuffer(ofn.file, ofn.maxFile, result.text))
        return false;

    ofn.fileOffset = quint16(result.fileOffset);
    ofn.fileExtension = quint16(result.extensionOffset);
    if (ofn.maxFileTitle > 0) {
        const QString name = result.text.mid(result.fileOffset).left(ofn.maxFileTitle - 1);
        WriteBuffer(ofn.fileTitle, ofn.maxFileTitle, name);
    }
    if (readOnlyBox) {
        if (readOnlyBox->isChecked())
            ofn.flags |= Ofn::ReadOnly;
        else
            ofn.flags &= ~Ofn::ReadOnly;
    }
    ofn.flags &= ~Ofn::ExtensionDifferent;
    QString defaultExtension = UpToNull(ofn.defaultExtension).trimmed();
    if (defaultExtension.startsWith(u'.'))
        defaultExtension.remove(0, 1);
    if (files.size() == 1 && !defaultExtension.isEmpty()
        && result.text.mid(result.extensionOffset).compare(defaultExtension, Qt::CaseInsensitive)
            != 0)
        ofn.flags |= Ofn::ExtensionDifferent;
    if (auto* combo = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        combo && !filters.isEmpty() && combo->currentIndex() >= 0)
        ofn.filterIndex = quint32(combo->currentIndex()) + 1;
    return true;
}

// ---- colours -------------------------------------------------------------------------

QColor FromColorValue(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The family's style nearest to a weight and slant, preferring plain names ("Bold" over
// "Condensed Bold"). Qt's font dialog picks a style by name, and families name their
// regular style differently ("Regular", "Book", "Roman"), so the name has to come from the
// family itself.
QString MatchingStyle(const QString& family, int weight, bool italic)
{
    QString best;
    qint64 bestScore = 0;
    for (const QString& style : QFontDatabase::styles(family)) {
        const QFont font = QFontDatabase::font(family, style, 12);
        const qint64 score = qAbs(QFontDatabase::weight(family, style) - weight)
            + ((font.style() != QFont::StyleNormal) != italic ? 10000 : 0) + style.size();
        if (best.isEmpty() || score < bestScore) {
            best = style;
            bestScore = score;
        }
    }
    return best;
}

quint32 ToColorValue(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16;
}

} // namespace

// ---- memory blocks -------------------------------------------------------------------------

MemoryBlock::MemoryBlock(std::size_t bytes)
    : mData(new std::byte[bytes > 0 ? bytes : 1]())
    , mSize(bytes)
{
    ++liveBlocks;
}

MemoryBlock::~MemoryBlock()
{
    --liveBlocks;
}

void* MemoryBlock::Lock()
{
    ++mLocks;
    return mData.get();
}

void MemoryBlock::Unlock()
{
    if (mLocks > 0)
        --mLocks;
}

int MemoryBlock::LiveBlocks()
{
    return liveBlocks;
}

void MoveMemory(void* destination, const void* source, std::size_t bytes)
{
    if (bytes > 0)
        std::memmove(destination, source, bytes);
}

// ---- open and save -------------------------------------------------------------------------

bool GetOpenFileName(OpenFileName& ofn)
{
    return ShowFileDialog(ofn, false);
}

bool GetSaveFileName(OpenFileName& ofn)
{
    return ShowFileDialog(ofn, true);
}

quint32 GetShortPathName(const QString& longPath, QString& buffer, quint32 bufferSize)
{
    const QString path = UpToNull(longPath);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return 0;
    if (!WriteBuffer(buffer, bufferSize, path))
        return quint32(path.size()) + 1;
    return quint32(path.size());
}

// ---- colour --------------------------------------------------------------------------------

bool ChooseColor(ChooseColorRecord& cc)
{
    if (cc.structSize != ChooseColorRecord::StructSize)
        return false;

    QColorDialog dlg(cc.owner);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    dlg.setWindowTitle(Tr("Color"));
    // Qt keeps one set of custom colours for the whole program; the caller's block decides
    // what this dialog shows, and gets back what the user defined in it.
    const int customCount = std::min(QColorDialog::customCount(), CustomColorCount);
    if (cc.customColors) {
        for (int i = 0; i < customCount; ++i)
            QColorDialog::setCustomColor(i, FromColorValue(cc.customColors[i]));
    }
    // The top byte of a colour value is not part of the colour: such a value is no colour.
    const bool validInitial = (cc.flags & Cc::RgbInit) && (quint32(cc.rgbResult) >> 24) == 0;
    dlg.setCurrentColor(validInitial ? FromColorValue(quint32(cc.rgbResult)) : QColor(Qt::black));

    const bool chosen = dlg.exec() == QDialog::Accepted;
    if (cc.customColors) {
        for (int i = 0; i < customCount; ++i)
            cc.customColors[i] = ToColorValue(QColorDialog::customColor(i));
    }
    if (!chosen)
        return false;
    cc.rgbResult = qint32(ToColorValue(dlg.selectedColor()));
    return true;
}

// ---- font ----------------------------------------------------------------------------------

static_assert(std::is_trivially_copyable_v<LogFont>);

QString FaceName(const LogFont& font)
{
    const auto* end = std::find(std::begin(font.faceName), std::end(font.faceName), u'\0');
    return QString::fromUtf16(font.faceName, end - std::begin(font.faceName));
}

void SetFaceName(LogFont& font, QStringView name, char16_t pad)
{
    qsizetype length = std::min<qsizetype>(name.size(), LogFont::FaceSize - 1);
    if (length > 0 && length < name.size() && name[length - 1].isHighSurrogate())
        --length;
    std::fill(std::begin(font.faceName), std::end(font.faceName), pad);
    std::copy_n(name.utf16(), length, font.faceName);
    font.faceName[length] = u'\0';
}

bool ChooseFont(ChooseFontRecord& cf)
{
    if (cf.structSize != ChooseFontRecord::StructSize || !cf.logFont)
        return false;
    LogFont& lf = *cf.logFont;
    const bool limit = (cf.flags & Cf::LimitSize) && cf.sizeMin > 0 && cf.sizeMax >= cf.sizeMin;

    QFontDialog dlg(cf.owner);
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    dlg.setWindowTitle(Tr("Font"));

    QFont initial = dlg.currentFont();
    if (cf.flags & Cf::InitToLogFontStruct) {
        const QString family = FaceName(lf).trimmed();
        if (!family.isEmpty())
            initial.setFamilies({ family });
        initial.setWeight(
            lf.weight > 0 ? QFont::Weight(std::clamp(lf.weight, 1, 1000)) : QFont::Normal);
        initial.setItalic(lf.italic != 0);
        const QString style = MatchingStyle(initial.family(), initial.weight(), lf.italic != 0);
        if (!style.isEmpty())
            initial.setStyleName(style);
        initial.setUnderline(lf.underline != 0);
        initial.setStrikeOut(lf.strikeOut != 0);
    }
    if (cf.pointSize > 0)
        initial.setPointSizeF(cf.pointSize / 10.0);
    if (limit)
        initial.setPointSizeF(std::clamp<qreal>(initial.pointSizeF(), cf.sizeMin, cf.sizeMax));
    const bool effects = cf.flags & Cf::Effects;
    if (!effects) {
        initial.setUnderline(false);
        initial.setStrikeOut(false);
        for (auto* group : dlg.findChildren<QGroupBox*>())
            group->hide();
    }
    dlg.setCurrentFont(initial);

    if (dlg.exec() != QDialog::Accepted)
        return false;

    const QFont chosen = dlg.selectedFont();
    qint32 tenths = qRound(chosen.pointSizeF() * 10);
    if (limit)
        tenths = std::clamp(tenths, cf.sizeMin * 10, cf.sizeMax * 10);
    const QScreen* screen = cf.owner ? cf.owner->screen() : QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;

    lf = LogFont {};
    lf.height = -qRound(tenths * dpi / 720.0);
    lf.weight = chosen.weight();
    lf.italic = chosen.italic() ? 1 : 0;
    lf.underline = effects && chosen.underline() ? 1 : 0;
    lf.strikeOut = effects && chosen.strikeOut() ? 1 : 0;
    lf.charSet = 1;
    SetFaceName(lf, chosen.family());

    cf.pointSize = tenths;
    cf.fontType = Cf::ScreenFontType | (lf.weight >= QFont::Bold ? Cf::BoldFontType : 0)
        | (lf.italic ? Cf::ItalicFontType : 0)
        | (lf.weight < QFont::Bold && !lf.italic ? Cf::RegularFontType : 0);
    return true;
}

// ---- print ---------------------------------------------------------------------------------

bool PrintDlg(PrintDlgRecord& pd)
{
    if (pd.structSize != PrintDlgRecord::StructSize)
        return false;
    const bool setup = pd.flags & Pd::PrintSetup;
    const bool toFile = !(pd.flags & (Pd::HidePrintToFile | Pd::DisablePrintToFile));
    QPrinter* const given = (pd.flags & Pd::ReturnDC) && !setup ? pd.printer : nullptr;

    QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull()) {
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        if (!printers.isEmpty())
            target = printers.first();
    }
    if (target.isNull() && !(given && toFile)) {
        if (!(pd.flags & Pd::NoWarning))
            QMessageBox::warning(pd.owner, setup ? Tr("Page Setup") : Tr("Print"),
                Tr("No printer is installed.\nInstall a printer, then try again."));
        return false;
    }

    QPrinter own;
    QPrinter& printer = given ? *given : own;
    if (!target.isNull() && printer.outputFileName().isEmpty())
        printer.setPrinterName(target.printerName());
    else if (target.isNull())
        printer.setOutputFormat(QPrinter::PdfFormat); // the file is all there is
    if (setup) {
        QPageSetupDialog dlg(&printer, pd.owner);
        return dlg.exec() == QDialog::Accepted;
    }

    QPrintDialog dlg(&printer, pd.owner);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, toFile);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, !(pd.flags & Pd::NoSelection));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, !(pd.flags & Pd::NoPageNums));
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (pd.copies > 0)
        printer.setCopyCount(pd.copies);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    pd.copies = quint16(std::clamp(printer.copyCount(), 1, 0xFFFF));
    return true;
}

// ---- folder browser ------------------------------------------------------------------------

ItemIdList* SHBrowseForFolder(BrowseInfo& bi)
{
    QFileDialog dlg(bi.owner);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    const QString title = UpToNull(bi.title);
    dlg.setWindowTitle(title.isEmpty() ? Tr("Browse for Folder") : title);
    dlg.setDirectory(
        bi.root && QFileInfo(bi.root->path).isDir() ? bi.root->path : QDir::homePath());
    if (bi.callback)
        bi.callback(&dlg, Bffm::Initialized, 0, bi.parameter);

    if (dlg.exec() != QDialog::Accepted)
        return nullptr;
    const QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty())
        return nullptr;
    auto item = std::make_unique<ItemIdList>();
    item->path = QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath());
    if (!bi.displayName.isEmpty()) {
        QString name = QFileInfo(item->path).fileName();
        if (name.isEmpty())
            name = item->path; // the root folder
        WriteBuffer(
            bi.displayName, quint32(bi.displayName.size()), name.left(bi.displayName.size() - 1));
    }
    return item.release();
}

bool SHGetPathFromIDList(const ItemIdList* item, QString& buffer)
{
    if (!item || item->path.isEmpty())
        return false;
    return WriteBuffer(buffer, quint32(buffer.size()), item->path);
}

void CoTaskMemFree(ItemIdList* item)
{
    delete item;
}

qintptr SendMessage(QWidget* window, quint32 message, qintptr wParam, const QString& lParam)
{
    auto* browser = qobject_cast<QFileDialog*>(window);
    if (!browser || message != Bffm::SetSelection || wParam == 0)
        return 0;
    const QFileInfo info(UpToNull(lParam));
    if (info.filePath().isEmpty() || !info.isDir())
        return 0;
    const QString folder = QDir::cleanPath(info.absoluteFilePath());
    QDir parent(folder);
    if (!parent.cdUp()) {
        browser->setDirectory(folder); // the root has no parent to show it in
        return 1;
    }
    // Show the folder's parent with the folder picked, as if the user had clicked it.
    browser->setDirectory(parent.path());
    browser->selectFile(folder);
    return 1;
}

} // namespace SystemDialogs
