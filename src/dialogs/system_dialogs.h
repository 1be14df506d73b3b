// SPDX-License-Identifier: MIT
#pragma once

// The standard dialogs that CommonDialog and the folder browser show, as records and calls of
// our own: the caller fills a record, the call shows the matching Qt dialog (never the
// platform's native one, so it behaves the same everywhere) and fills the record back.
//
// Strings that stand for fixed-size text buffers are QStrings that may hold NULs: a buffer's
// text ends at its first NUL, and a call that writes into a buffer never writes past its stated
// size. Every call returns false (or 0, or null) when the dialog was cancelled or could not be
// shown; a cancelled dialog changes nothing in the record.

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <memory>

class QCoreApplication;
class QPaintDevice;
class QPrinter;
class QWidget;

namespace SystemDialogs {

// Options of the open and save dialogs (OpenFileName::flags).
namespace Ofn {
constexpr quint32 ReadOnly = 0x1; // in: read-only box checked; out: it was checked
constexpr quint32 OverwritePrompt = 0x2;
constexpr quint32 HideReadOnly = 0x4;
constexpr quint32 NoChangeDir = 0x8;
constexpr quint32 NoValidate = 0x100;
constexpr quint32 AllowMultiSelect = 0x200;
constexpr quint32 ExtensionDifferent = 0x400; // out: the extension differs from the default
constexpr quint32 PathMustExist = 0x800;
constexpr quint32 FileMustExist = 0x1000;
constexpr quint32 CreatePrompt = 0x2000;
constexpr quint32 ShareAware = 0x4000;
constexpr quint32 NoTestFileCreate = 0x10000;
constexpr quint32 NoNetworkButton = 0x20000;
constexpr quint32 NoDereferenceLinks = 0x100000;
}

// Options of the colour dialog (ChooseColorRecord::flags).
namespace Cc {
constexpr quint32 RgbInit = 0x1;
constexpr quint32 FullOpen = 0x2;
constexpr quint32 PreventFullOpen = 0x4;
constexpr quint32 SolidColor = 0x80;
constexpr quint32 AnyColor = 0x100;
}

// Options of the font dialog (ChooseFontRecord::flags) and the font types it reports.
namespace Cf {
constexpr quint32 ScreenFonts = 0x1;
constexpr quint32 PrinterFonts = 0x2;
constexpr quint32 InitToLogFontStruct = 0x40;
constexpr quint32 Effects = 0x100;
constexpr quint32 LimitSize = 0x2000;
constexpr quint32 ForceFontExist = 0x10000;

constexpr quint16 BoldFontType = 0x100;
constexpr quint16 ItalicFontType = 0x200;
constexpr quint16 RegularFontType = 0x400;
constexpr quint16 ScreenFontType = 0x2000;
}

// Options of the print dialog (PrintDlgRecord::flags).
namespace Pd {
constexpr quint32 NoSelection = 0x4;
constexpr quint32 NoPageNums = 0x8;
constexpr quint32 PrintSetup = 0x40;
constexpr quint32 NoWarning = 0x80; // no message when no printer is installed
// The dialog sets up the caller's printer (PrintDlgRecord::printer) as chosen, to print on it.
constexpr quint32 ReturnDC = 0x100;
constexpr quint32 DisablePrintToFile = 0x80000;
constexpr quint32 HidePrintToFile = 0x100000;
constexpr quint32 NoNetworkButton = 0x200000;
}

// Folder browser options and the messages between the browser and its callback.
namespace Bif {
constexpr quint32 ReturnOnlyFsDirs = 0x1;
}
namespace Bffm {
constexpr quint32 Initialized = 1;
constexpr quint32 SetSelection = 1126; // wParam true: lParam is a folder path to select
}

// The longest path a path buffer has to hold on this platform (PATH_MAX), NUL included.
constexpr int MaxPath = 4096;

// ---------------------------------------------------------------------------------------------
// Memory blocks handed to a dialog that writes into them.

// A zero-filled block of memory that a dialog may read and write while it is locked. The block
// is released when the object goes, on every path; LiveBlocks() counts the blocks not released
// yet, so a leak shows up in the tests.
class MemoryBlock {
public:
    explicit MemoryBlock(std::size_t bytes);
    ~MemoryBlock();
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    std::size_t Size() const { return mSize; }

    // The block's address, valid until the matching Unlock (locks nest).
    void* Lock();
    void Unlock();
    bool IsLocked() const { return mLocks > 0; }

    static int LiveBlocks();

private:
    std::unique_ptr<std::byte[]> mData;
    std::size_t mSize;
    int mLocks = 0;
};

// Copies bytes between possibly overlapping places.
void MoveMemory(void* destination, const void* source, std::size_t bytes);

// ---------------------------------------------------------------------------------------------
// Open and save dialogs.

struct OpenFileName {
    static constexpr quint32 StructSize = 76;

    quint32 structSize = 0;
    QWidget* owner = nullptr;
    QCoreApplication* instance = nullptr;
    // Pairs of display name, NUL, patterns ("*.bmp", several separated by ';'), NUL; the list
    // ends at an empty name or at the end of the string.
    QString filter;
    QString customFilter;
    quint32 maxCustomFilter = 0;
    quint32 filterIndex = 0; // 1-based, in and out; out of range selects the first filter
    // In: the initial file name up to its first NUL (trailing blanks ignored). Out: the chosen
    // path and a NUL, or with several files chosen the folder, a blank and the names separated
    // by blanks (a name holding a blank is put in double quotes).
    QString file;
    quint32 maxFile = 0;
    QString fileTitle; // out: the chosen file's name, cut to fit
    quint32 maxFileTitle = 0;
    QString initialDir;
    QString title;
    quint32 flags = 0;
    quint16 fileOffset = 0; // out: 0-based offset of the (first) name in file
    quint16 fileExtension = 0; // out: offset of the extension after its dot; the NUL when none
    QString defaultExtension; // appended when the typed name has none; a leading dot is ignored
    qintptr customData = 0;
    void* hook = nullptr;
    QString templateName;
};

bool GetOpenFileName(OpenFileName& ofn);
bool GetSaveFileName(OpenFileName& ofn);

// The short form of an existing path into buffer (path and NUL; the buffer grows to bufferSize
// if needed). This platform has no 8.3 names, so the short form is the path itself. Returns its
// length; the size needed (NUL included) when bufferSize is too small, buffer then untouched;
// 0 when the path does not exist.
quint32 GetShortPathName(const QString& longPath, QString& buffer, quint32 bufferSize);

// ---------------------------------------------------------------------------------------------
// Colour dialog.

struct ChooseColorRecord {
    static constexpr quint32 StructSize = 36;

    quint32 structSize = 0;
    QWidget* owner = nullptr;
    QCoreApplication* instance = nullptr;
    qint32 rgbResult = 0; // in: the initial colour with Cc::RgbInit; out: the chosen colour
    quint32* customColors = nullptr; // 16 colour values, shown and written back by the dialog
    quint32 flags = 0;
    qintptr customData = 0;
    void* hook = nullptr;
    QString templateName;
};

constexpr int CustomColorCount = 16;

bool ChooseColor(ChooseColorRecord& cc);

// ---------------------------------------------------------------------------------------------
// Font dialog.

// A logical font as the font dialog reads and writes it; trivially copyable so it can live in a
// MemoryBlock. The face name field holds at most FaceSize - 1 characters and a NUL.
struct LogFont {
    static constexpr int FaceSize = 32;

    qint32 height = 0;
    qint32 width = 0;
    qint32 escapement = 0;
    qint32 orientation = 0;
    qint32 weight = 0; // 400 normal, 700 bold
    quint8 italic = 0;
    quint8 underline = 0;
    quint8 strikeOut = 0;
    quint8 charSet = 0;
    quint8 outPrecision = 0;
    quint8 clipPrecision = 0;
    quint8 quality = 0;
    quint8 pitchAndFamily = 0;
    char16_t faceName[FaceSize] = {};
};

// The face name up to its first NUL (the whole field when it holds none).
QString FaceName(const LogFont& font);
// Writes name into the face name field: at most FaceSize - 1 characters (never half of a
// surrogate pair), a NUL, and then the field filled with pad.
void SetFaceName(LogFont& font, QStringView name, char16_t pad = u'\0');

struct ChooseFontRecord {
    static constexpr quint32 StructSize = 60;

    quint32 structSize = 0;
    QWidget* owner = nullptr;
    QString printer; // the device the fonts are for: a printer's name, empty for the screen
    LogFont* logFont = nullptr; // in with Cf::InitToLogFontStruct; out: the chosen font
    qint32 pointSize = 0; // tenths of a point; in: the initial size when positive; out
    quint32 flags = 0;
    quint32 colors = 0;
    qintptr customData = 0;
    void* hook = nullptr;
    QString templateName;
    QCoreApplication* instance = nullptr;
    QString style;
    quint16 fontType = 0;
    qint32 sizeMin = 0; // points, with Cf::LimitSize
    qint32 sizeMax = 0;
};

bool ChooseFont(ChooseFontRecord& cf);

// ---------------------------------------------------------------------------------------------
// Print and page set-up dialogs.

struct PrintDlgRecord {
    static constexpr quint32 StructSize = 66;

    quint32 structSize = 0;
    QWidget* owner = nullptr;
    qintptr devMode = 0;
    qintptr devNames = 0;
    QPaintDevice* deviceContext = nullptr;
    // With Pd::ReturnDC: the printer the dialog sets up (the one chosen, or a PDF file).
    QPrinter* printer = nullptr;
    quint32 flags = 0;
    quint16 fromPage = 0;
    quint16 toPage = 0;
    quint16 minPage = 0;
    quint16 maxPage = 0;
    quint16 copies = 0; // out: the number of copies chosen
    QCoreApplication* instance = nullptr;
    qintptr customData = 0;
    void* printHook = nullptr;
    void* setupHook = nullptr;
    QString printTemplateName;
    QString setupTemplateName;
};

// Shows the print dialog, or the page set-up dialog with Pd::PrintSetup, for the default
// printer. With no printer installed it shows a message (unless Pd::NoWarning) and returns false,
// except for a print dialog with Pd::ReturnDC that offers printing to a file: it then offers the
// file alone.
bool PrintDlg(PrintDlgRecord& pd);

// ---------------------------------------------------------------------------------------------
// Folder browser.

// A chosen folder, handed out by SHBrowseForFolder and freed with CoTaskMemFree.
struct ItemIdList {
    QString path;
};

using BrowseCallbackProc
    = qint32 (*)(QWidget* window, quint32 message, qintptr parameter, qintptr data);

struct BrowseInfo {
    QWidget* owner = nullptr;
    const ItemIdList* root = nullptr; // null: start from the home folder
    QString displayName; // out: the chosen folder's name, cut to the buffer's size
    QString title; // shown as the browser's caption when not empty
    quint32 flags = 0;
    BrowseCallbackProc callback = nullptr; // called with Bffm::Initialized before showing
    qintptr parameter = 0; // handed to the callback as its data
    qint32 image = 0;
};

// The chosen folder, or null when cancelled. Free the result with CoTaskMemFree.
ItemIdList* SHBrowseForFolder(BrowseInfo& bi);
// Writes the folder's path and a NUL into buffer; false when there is no item or the path and
// its NUL do not fit the buffer.
bool SHGetPathFromIDList(const ItemIdList* item, QString& buffer);
void CoTaskMemFree(ItemIdList* item);

// Sends message to a browser window shown by SHBrowseForFolder. Only Bffm::SetSelection with a
// true wParam is understood: lParam is a folder path to select; returns 1 when it was selected.
qintptr SendMessage(QWidget* window, quint32 message, qintptr wParam, const QString& lParam);

} // namespace SystemDialogs
