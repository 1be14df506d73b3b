// SPDX-License-Identifier: MIT
#include "dialogs/commondialog.h"

#include <QCoreApplication>
#include <QPrinterInfo>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstring>

using namespace SystemDialogs;

namespace {

// One entry pairs a property or method name with its help text, which Description looks up.
struct MemberInfo {
    const char* name;
    const char* description;
};

// The help text of every property and method.
constexpr std::array kDescriptions {
    MemberInfo { "OSPCheckReadOnly", "Check the Open As Read Only box." },
    MemberInfo { "OSPPromptIfExists", "Prompt the user if the chosen file already exists." },
    MemberInfo { "OSPHideReadOnly", "Hide the Open As Read Only check box." },
    MemberInfo { "OSPPreserveCurrentDirectory",
        "Don't change Windows's current directory to match the one chosen in the dialog box." },
    MemberInfo { "OSPNoValidate", "Don't check the filename for invalid characters." },
    MemberInfo { "OSPPathMustExist", "Only allow the selection of existing paths." },
    MemberInfo { "OSPFileMustExist", "Only allow the selection of existing files." },
    MemberInfo { "OSPPromptCreateIfNotExists", "Prompt if a non-existing file is chosen." },
    MemberInfo { "OSPIgnoreSharing", "Ignore any file sharing violations." },
    MemberInfo { "OSPNoTestFile",
        "Do not create a test file before the box closes. Normally, this check is done to verify "
        "that the disk exists, that there is sufficient disk space, etc. However, this check "
        "should not be used on a create-nonmodify network share. Setting this flag to True " },
    MemberInfo { "OSPHideNetworkButton", "Hide and disable the Network button in the dialog box." },
    MemberInfo { "OSPReturnShortcutFile",
        "If a shortcut file (.lnk or .pif) is chosen, return the shortcut file itself instead of "
        "the file or directory it points to." },
    MemberInfo { "OSRPathFile", "The path name, file name, and extension of the selected file." },
    MemberInfo { "OSRPath", "The path name only of the selected file." },
    MemberInfo { "OSRFile", "The file name and extension only of the selected file." },
    MemberInfo { "OSRExtension", "The extension only of the selected file." },
    MemberInfo { "OSR83File", "The 8.3 file name and extension only of the selected file." },
    MemberInfo {
        "OSR83PathFile", "The 8.3 path name, file name, and extension of the selected file." },
    MemberInfo { "OSRReadOnly", "The read-only attribute of the selected file." },
    MemberInfo {
        "CPFullOpen", "Automatically display the Define Custom Colors half of the dialog box." },
    MemberInfo { "CPDisableFullOpen",
        "Disable the button that displays the Define Custom Colors half of the dialog box." },
    MemberInfo { "CPSolidColorsOnly",
        "Only allow the user to select solid colors. If the user attempts to select a non-solid "
        "color, convert it to the closest solid color.\n" },
    MemberInfo { "CPAnyColor", "Allow the user to select any color." },
    MemberInfo { "FontName", "The selected font name." },
    MemberInfo { "FontSize", "The selected font size." },
    MemberInfo { "FontBold", "The selected bold setting." },
    MemberInfo { "FontItalic", "The selected italic setting." },
    MemberInfo { "FontStrikeThru", "The selected strikethru setting." },
    MemberInfo { "FontUnderline", "The selected underline setting." },
    MemberInfo { "ShowOpen", "Shows the Open File dialog box." },
    MemberInfo { "ShowSave", "Shows the Save File dialog box." },
    MemberInfo { "ShowColor", "Shows the Choose Color dialog box." },
    MemberInfo { "ShowFont", "Shows the Choose Font dialog box." },
    MemberInfo { "ShowPrint", "Shows the Print dialog box." },
    MemberInfo { "ShowPrintSetup", "Shows the Print Setup dialog box." },
};

// The text that every result string takes when a file or font dialog is cancelled or fails.
const QString kError = QStringLiteral("Error");

// Buffer sizes handed to the file dialog, as blanks after the caller's text.
constexpr int kFileBufferBlanks = 1024;
// Blanks padding the file-title buffer. Together with the leading NUL and two trailing NULs, the
// buffer is 515 characters long.
constexpr int kFileTitleBlanks = 512;
// The first size tried for the short path. A longer result triggers a second call sized to what
// the first reported.
constexpr quint32 kShortPathBuffer = 128;

// Two NUL characters, appended to the strings handed to the dialog record so each ends in a double
// NUL.
QString TwoNulls()
{
    return QString(2, QChar::Null);
}

} // namespace

CommonDialog::CommonDialog(QObject* parent)
    : QObject(parent)
{ }

// A linear, exact, case-sensitive search by name; a name not in the table gives an empty string.
QString CommonDialog::Description(const QString& name)
{
    for (const MemberInfo& member : kDescriptions) {
        if (name == QLatin1String(member.name))
            return QString::fromUtf8(member.description);
    }
    return {};
}

// The text up to the first NUL, or the whole text when it has none. For example, "a.txt" followed
// by a NUL and blanks gives "a.txt".
QString CommonDialog::StripAtNull(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar::Null);
    return nul < 0 ? text : text.left(nul);
}

qint16 CommonDialog::TenthsToPoints(qint32 lngTenths)
{
    // Halves go to the even neighbour: 105 tenths give 10 points, 115 give 12.
    const qint64 tenths = lngTenths;
    // Integer division truncates toward zero. For negative input the quotient is moved down one
    // and the remainder up by ten. For example, -15 gives points -2 and rest 5; then, -2 being
    // even, it stays -2.
    qint64 points = tenths / 10;
    qint64 rest = tenths % 10;
    if (rest < 0) {
        points -= 1;
        rest += 10;
    }
    if (rest > 5 || (rest == 5 && points % 2 != 0))
        points += 1;
    // The arithmetic runs in 64 bits and is then clamped into qint16. For example, 2147483647
    // tenths round to 214748365 points and clamp to 32767.
    return qint16(std::clamp<qint64>(points, -32768, 32767));
}

// ---- options -------------------------------------------------------------------------------

void CommonDialog::SetFileFlag(quint32 bit, bool value)
{
    // mFileFlags is what ShowFileDialog passes as the record's flags, so a setting takes effect on
    // the next dialog shown.
    if (value)
        mFileFlags |= bit;
    else
        mFileFlags &= ~bit;
}

// mColorFlags is combined with RgbInit in ShowColor.
void CommonDialog::SetColorFlag(quint32 bit, bool value)
{
    if (value)
        mColorFlags |= bit;
    else
        mColorFlags &= ~bit;
}

// Each use defines a getter that tests Bit in mFileFlags and a Set setter that switches it through
// SetFileFlag.
#define TINTSCRIBE_FILE_OPTION(Name, Bit)                                                          \
    bool CommonDialog::Name() const                                                                \
    {                                                                                              \
        return (mFileFlags & (Bit)) != 0;                                                          \
    }                                                                                              \
    void CommonDialog::Set##Name(bool value)                                                       \
    {                                                                                              \
        SetFileFlag((Bit), value);                                                                 \
    }

// Several names map to bits of other names: OSPPreserveCurrentDirectory to NoChangeDir,
// OSPIgnoreSharing to ShareAware, OSPNoTestFile to NoTestFileCreate and OSPReturnShortcutFile to
// NoDereferenceLinks.
TINTSCRIBE_FILE_OPTION(OSPCheckReadOnly, Ofn::ReadOnly)
TINTSCRIBE_FILE_OPTION(OSPPromptIfExists, Ofn::OverwritePrompt)
TINTSCRIBE_FILE_OPTION(OSPHideReadOnly, Ofn::HideReadOnly)
TINTSCRIBE_FILE_OPTION(OSPPreserveCurrentDirectory, Ofn::NoChangeDir)
TINTSCRIBE_FILE_OPTION(OSPNoValidate, Ofn::NoValidate)
TINTSCRIBE_FILE_OPTION(OSPPathMustExist, Ofn::PathMustExist)
TINTSCRIBE_FILE_OPTION(OSPFileMustExist, Ofn::FileMustExist)
TINTSCRIBE_FILE_OPTION(OSPPromptCreateIfNotExists, Ofn::CreatePrompt)
TINTSCRIBE_FILE_OPTION(OSPIgnoreSharing, Ofn::ShareAware)
TINTSCRIBE_FILE_OPTION(OSPNoTestFile, Ofn::NoTestFileCreate)
TINTSCRIBE_FILE_OPTION(OSPHideNetworkButton, Ofn::NoNetworkButton)
TINTSCRIBE_FILE_OPTION(OSPReturnShortcutFile, Ofn::NoDereferenceLinks)

#undef TINTSCRIBE_FILE_OPTION

#define TINTSCRIBE_COLOR_OPTION(Name, Bit)                                                         \
    bool CommonDialog::Name() const                                                                \
    {                                                                                              \
        return (mColorFlags & (Bit)) != 0;                                                         \
    }                                                                                              \
    void CommonDialog::Set##Name(bool value)                                                       \
    {                                                                                              \
        SetColorFlag((Bit), value);                                                                \
    }

TINTSCRIBE_COLOR_OPTION(CPFullOpen, Cc::FullOpen)
TINTSCRIBE_COLOR_OPTION(CPDisableFullOpen, Cc::PreventFullOpen)
TINTSCRIBE_COLOR_OPTION(CPSolidColorsOnly, Cc::SolidColor)
TINTSCRIBE_COLOR_OPTION(CPAnyColor, Cc::AnyColor)

#undef TINTSCRIBE_COLOR_OPTION

// ---- open and save -------------------------------------------------------------------------

bool CommonDialog::ShowOpen(QWidget* frmObject, const QString& strDefaultFileName,
    const QString& strDefaultFolder, const BoundedArray<QString>& strFilterNames,
    const BoundedArray<QString>& strFilterTypes, qint16 intFilterIndex,
    const QString& strDefaultExt, const QString& strDialogTitle, bool blnMulti)
{
    // An open dialog: the caller's blnMulti is passed on, so several files may be chosen.
    return ShowFileDialog(false, frmObject, strDefaultFileName, strDefaultFolder, strFilterNames,
        strFilterTypes, intFilterIndex, strDefaultExt, strDialogTitle, blnMulti);
}

bool CommonDialog::ShowSave(QWidget* frmObject, const QString& strDefaultFileName,
    const QString& strDefaultFolder, const BoundedArray<QString>& strFilterNames,
    const BoundedArray<QString>& strFilterTypes, qint16 intFilterIndex,
    const QString& strDefaultExt, const QString& strDialogTitle)
{
    // A save dialog never allows multiple selection, whatever the flags say.
    return ShowFileDialog(true, frmObject, strDefaultFileName, strDefaultFolder, strFilterNames,
        strFilterTypes, intFilterIndex, strDefaultExt, strDialogTitle, false);
}

bool CommonDialog::ShowFileDialog(bool save, QWidget* frmObject, const QString& strDefaultFileName,
    const QString& strDefaultFolder, const BoundedArray<QString>& strFilterNames,
    const BoundedArray<QString>& strFilterTypes, qint16 intFilterIndex,
    const QString& strDefaultExt, const QString& strDialogTitle, bool blnMulti)
{
    // Entry i of each filter array forms one pair, so both arrays must share their bounds.
    // Otherwise DialogError 1000 is thrown, naming the public method that was called.
    if (strFilterNames.LBound() != strFilterTypes.LBound()
        || strFilterNames.UBound() != strFilterTypes.UBound())
        throw DialogError(1000, save ? QStringLiteral("ShowSave") : QStringLiteral("ShowOpen"),
            QStringLiteral("The boundaries and sizes of the Filter arrays must be the same."));

    QString filter;
    // Builds "name NUL types NUL" for each pair. For example, names {"Text"} and types {"*.txt"}
    // give "Text", NUL, "*.txt", NUL. Empty arrays give an empty filter.
    for (int i = strFilterNames.LBound(); i <= strFilterNames.UBound(); ++i)
        filter += strFilterNames[i] + QChar::Null + strFilterTypes[i] + QChar::Null;

    OpenFileName& ofn = mFileRecord;
    // The member record is reset on each call, so nothing from the previous dialog carries over.
    ofn = OpenFileName {};
    ofn.structSize = OpenFileName::StructSize;
    ofn.owner = frmObject ? frmObject->window() : nullptr;
    ofn.filter = filter;
    // A negative filter index is passed as 0.
    ofn.filterIndex = quint32(qMax<qint16>(intFilterIndex, 0));
    ofn.file = strDefaultFileName + QString(kFileBufferBlanks, u' ') + TwoNulls();
    // maxFile is the whole buffer, blanks and NULs included. A 5-character default name gives 5 +
    // 1024 + 2 = 1031.
    ofn.maxFile = quint32(ofn.file.size());
    ofn.defaultExtension = strDefaultExt + TwoNulls();
    ofn.fileTitle = QChar::Null + QString(kFileTitleBlanks, u' ') + TwoNulls();
    ofn.maxFileTitle = quint32(ofn.fileTitle.size());
    ofn.initialDir = strDefaultFolder + TwoNulls();
    ofn.title = strDialogTitle;
    // AllowMultiSelect is added only for an open dialog with blnMulti set.
    ofn.flags = mFileFlags | (!save && blnMulti ? Ofn::AllowMultiSelect : 0);

    // The results are read back from the same record afterwards: file, fileOffset, fileExtension
    // and flags.
    const bool chosen = save ? GetSaveFileName(ofn) : GetOpenFileName(ofn);
    if (!chosen) {
        // On cancel or failure, every path result reads "Error" and read-only is false.
        mOSRPathFile = mOSRPath = mOSRFile = kError;
        mOSRExtension = mOSR83File = mOSR83PathFile = kError;
        mOSRReadOnly = false;
        return false;
    }

    const QString& buffer = ofn.file;
    const qsizetype nameOffset = ofn.fileOffset;
    mOSRPathFile = StripAtNull(buffer);
    // The text before fileOffset is the folder. For one chosen file, that is the path up to where
    // its name starts.
    mOSRPath = StripAtNull(buffer.left(nameOffset));
    const bool multi = !save && blnMulti;
    // Several names come back as "folder name1 name2": the folder ends with that blank.
    if (multi && mOSRPath.endsWith(u' '))
        mOSRPath.chop(1);
    // The name runs from fileOffset up to the first NUL; the buffer's last character is never
    // included.
    mOSRFile = StripAtNull(buffer.mid(nameOffset, buffer.size() - nameOffset - 1));

    // With multiple selection, no extension, short names or read-only state are worked out: they
    // are cleared, and read-only is false.
    if (multi) {
        mOSRExtension.clear();
        mOSR83PathFile.clear();
        mOSR83File.clear();
        mOSRReadOnly = false;
        return true;
    }

    const qsizetype extensionOffset = ofn.fileExtension;
    // An extension offset past the name's start means the name has an extension. For example,
    // "C:\a\b.txt" with name offset 5 and extension offset 7 gives "txt".
    mOSRExtension
        = extensionOffset > nameOffset ? StripAtNull(buffer.mid(extensionOffset)) : QString();

    QString shortPath(kShortPathBuffer, QChar::Null);
    quint32 length = GetShortPathName(mOSRPathFile, shortPath, kShortPathBuffer);
    if (length > kShortPathBuffer) {
        // Too long for the usual buffer: ask again with the size the call asked for.
        const quint32 needed = length;
        shortPath = QString(qsizetype(needed), QChar::Null);
        length = GetShortPathName(mOSRPathFile, shortPath, needed);
        // A second result that is not below the size given counts as failure; length 0 then leaves
        // both short names empty.
        if (length >= needed)
            length = 0;
    }
    // Paths here are case-sensitive, so the short form keeps its case: in lower case it could
    // name another file or none.
    mOSR83PathFile = shortPath.left(length);
    // The short file name is what follows the last backslash or slash. With neither, separator is
    // -1 and the whole string is taken.
    const qsizetype separator
        = qMax(mOSR83PathFile.lastIndexOf(u'\\'), mOSR83PathFile.lastIndexOf(u'/'));
    mOSR83File = mOSR83PathFile.mid(separator + 1);
    // The read-only answer comes from the flags as the dialog left them in the record.
    mOSRReadOnly = (ofn.flags & Ofn::ReadOnly) != 0;
    return true;
}

// ---- colour --------------------------------------------------------------------------------

qint32 CommonDialog::ShowColor(QWidget* frmObject, qint32 lngRGBInit)
{
    // Sixteen custom colours, all black, in a block the dialog may write; not kept afterwards.
    MemoryBlock customColors(CustomColorCount * sizeof(quint32));

    ChooseColorRecord cc;
    cc.structSize = ChooseColorRecord::StructSize;
    cc.owner = frmObject ? frmObject->window() : nullptr;
    cc.rgbResult = lngRGBInit;
    // RgbInit is always added, so the dialog opens on lngRGBInit.
    cc.flags = mColorFlags | Cc::RgbInit;
    cc.customColors = static_cast<quint32*>(customColors.Lock());

    const bool chosen = ChooseColor(cc);
    customColors.Unlock();
    // The chosen colour, or -1 when the dialog was cancelled or failed; the custom colours are
    // dropped either way.
    return chosen ? cc.rgbResult : -1;
}

// ---- font ----------------------------------------------------------------------------------

bool CommonDialog::ShowFont(QWidget* frmObject, const QString& strDefaultFontName,
    qint16 intDefaultFontSize, bool bBold, bool bItalic, bool bUnderline, bool bStrikeThru)
{
    LogFont font;
    // Weight 700 for bold, 400 otherwise; ShowFont reads the result back as bold at 700 or more.
    font.weight = bBold ? 700 : 400;
    font.italic = bItalic ? 1 : 0;
    font.underline = bUnderline ? 1 : 0;
    font.strikeOut = bStrikeThru ? 1 : 0;
    font.charSet = 1;
    font.pitchAndFamily = 16;
    // A name of 32 characters or more is cut to 31 so that its NUL still fits the field.
    SetFaceName(font, strDefaultFontName, u' ');

    MemoryBlock block(sizeof(LogFont));
    void* locked = block.Lock();
    // The font settings are copied into the locked block the dialog reads. They are copied back
    // only when a font was chosen, and the block is unlocked in both cases.
    MoveMemory(locked, &font, sizeof font);

    ChooseFontRecord cf;
    cf.structSize = ChooseFontRecord::StructSize;
    cf.owner = frmObject ? frmObject->window() : nullptr;
    cf.printer = QPrinterInfo::defaultPrinterName();
    cf.logFont = static_cast<LogFont*>(locked);
    // The dialog works in tenths of a point, so a size of 12 is passed as 120.
    cf.pointSize = qint32(intDefaultFontSize) * 10;
    cf.flags = Cf::ScreenFonts | Cf::PrinterFonts | Cf::InitToLogFontStruct | Cf::Effects
        | Cf::LimitSize | Cf::ForceFontExist;
    cf.colors = 0;
    cf.fontType = Cf::RegularFontType;
    cf.sizeMin = 1;
    // With LimitSize set, the dialog offers sizes from 1 to 255 only.
    cf.sizeMax = 255;

    const bool chosen = ChooseFont(cf);
    if (chosen)
        MoveMemory(&font, locked, sizeof font);
    block.Unlock();

    // On cancel, the name reads "Error", the size is 0 and every style is false.
    if (!chosen) {
        mFontName = kError;
        mFontSize = 0;
        mFontBold = mFontItalic = mFontUnderline = mFontStrikeThru = false;
        return false;
    }
    mFontName = FaceName(font);
    // The size comes back in tenths and is rounded half to even: 115 gives 12.
    mFontSize = TenthsToPoints(cf.pointSize);
    // A weight of 700 or more reads as bold, so 600 is not bold.
    mFontBold = font.weight >= 700;
    mFontItalic = font.italic != 0;
    mFontUnderline = font.underline != 0;
    mFontStrikeThru = font.strikeOut != 0;
    return true;
}

// ---- print ---------------------------------------------------------------------------------

bool CommonDialog::ShowPrint(QWidget* frmObject)
{
    PrintDlgRecord pd;
    pd.structSize = PrintDlgRecord::StructSize;
    pd.owner = frmObject ? frmObject->window() : nullptr;
    pd.deviceContext = frmObject;
    pd.instance = QCoreApplication::instance();
    // The selection and page-number choices, the print-to-file box and the network button are all
    // turned off; the result tells whether the dialog was accepted.
    pd.flags = Pd::NoSelection | Pd::NoPageNums | Pd::HidePrintToFile | Pd::NoNetworkButton;
    return PrintDlg(pd);
}

bool CommonDialog::ShowPrint(QWidget* frmObject, QPrinter& printer)
{
    PrintDlgRecord pd;
    pd.structSize = PrintDlgRecord::StructSize;
    pd.owner = frmObject ? frmObject->window() : nullptr;
    pd.deviceContext = frmObject;
    pd.printer = &printer;
    pd.instance = QCoreApplication::instance();
    // Unlike the other overload, this one hands over the caller's printer and sets ReturnDC.
    // HidePrintToFile is not set, so the print-to-file box stays.
    pd.flags = Pd::NoSelection | Pd::NoPageNums | Pd::NoNetworkButton | Pd::ReturnDC;
    return PrintDlg(pd);
}

bool CommonDialog::ShowPrintSetup(QWidget* frmObject)
{
    PrintDlgRecord pd;
    pd.structSize = PrintDlgRecord::StructSize;
    pd.owner = frmObject ? frmObject->window() : nullptr;
    pd.deviceContext = frmObject;
    pd.instance = QCoreApplication::instance();
    // Only PrintSetup is set, so the dialog shows the setup page instead of the print page.
    pd.flags = Pd::PrintSetup;
    return PrintDlg(pd);
}
