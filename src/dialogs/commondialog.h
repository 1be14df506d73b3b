// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/boundedarray.h"
#include "dialogs/dialogerror.h"
#include "dialogs/system_dialogs.h"

#include <QObject>
#include <QString>

class QPrinter;
class QWidget;

// The standard open, save, colour, font, print and print set-up dialogs behind properties and
// methods that take and give plain strings and Booleans.
//
// Options are properties that each stand for one bit of an option word; setting one changes
// only its own bit, and nothing resets the words, so a dialog carries every option set earlier
// on the same object. A cancelled dialog sets every result string to "Error" (callers test the
// results against "" and "Error"); inconsistent arguments raise DialogError number 1000.
// Description(name) gives the help text of every property and method.
class CommonDialog : public QObject {
    Q_OBJECT

    // Open and save options.
    Q_PROPERTY(bool OSPCheckReadOnly READ OSPCheckReadOnly WRITE SetOSPCheckReadOnly)
    Q_PROPERTY(bool OSPPromptIfExists READ OSPPromptIfExists WRITE SetOSPPromptIfExists)
    Q_PROPERTY(bool OSPHideReadOnly READ OSPHideReadOnly WRITE SetOSPHideReadOnly)
    Q_PROPERTY(bool OSPPreserveCurrentDirectory READ OSPPreserveCurrentDirectory WRITE
            SetOSPPreserveCurrentDirectory)
    Q_PROPERTY(bool OSPNoValidate READ OSPNoValidate WRITE SetOSPNoValidate)
    Q_PROPERTY(bool OSPPathMustExist READ OSPPathMustExist WRITE SetOSPPathMustExist)
    Q_PROPERTY(bool OSPFileMustExist READ OSPFileMustExist WRITE SetOSPFileMustExist)
    Q_PROPERTY(bool OSPPromptCreateIfNotExists READ OSPPromptCreateIfNotExists WRITE
            SetOSPPromptCreateIfNotExists)
    Q_PROPERTY(bool OSPIgnoreSharing READ OSPIgnoreSharing WRITE SetOSPIgnoreSharing)
    Q_PROPERTY(bool OSPNoTestFile READ OSPNoTestFile WRITE SetOSPNoTestFile)
    Q_PROPERTY(bool OSPHideNetworkButton READ OSPHideNetworkButton WRITE SetOSPHideNetworkButton)
    Q_PROPERTY(bool OSPReturnShortcutFile READ OSPReturnShortcutFile WRITE SetOSPReturnShortcutFile)

    // Open and save results.
    Q_PROPERTY(QString OSRPathFile READ OSRPathFile)
    Q_PROPERTY(QString OSRPath READ OSRPath)
    Q_PROPERTY(QString OSRFile READ OSRFile)
    Q_PROPERTY(QString OSRExtension READ OSRExtension)
    Q_PROPERTY(QString OSR83File READ OSR83File)
    Q_PROPERTY(QString OSR83PathFile READ OSR83PathFile)
    Q_PROPERTY(bool OSRReadOnly READ OSRReadOnly)

    // Colour options.
    Q_PROPERTY(bool CPFullOpen READ CPFullOpen WRITE SetCPFullOpen)
    Q_PROPERTY(bool CPDisableFullOpen READ CPDisableFullOpen WRITE SetCPDisableFullOpen)
    Q_PROPERTY(bool CPSolidColorsOnly READ CPSolidColorsOnly WRITE SetCPSolidColorsOnly)
    Q_PROPERTY(bool CPAnyColor READ CPAnyColor WRITE SetCPAnyColor)

    // Font results.
    Q_PROPERTY(QString FontName READ FontName)
    Q_PROPERTY(qint16 FontSize READ FontSize)
    Q_PROPERTY(bool FontBold READ FontBold)
    Q_PROPERTY(bool FontItalic READ FontItalic)
    Q_PROPERTY(bool FontStrikeThru READ FontStrikeThru)
    Q_PROPERTY(bool FontUnderline READ FontUnderline)

public:
    explicit CommonDialog(QObject* parent = nullptr);

    // The help text of a property or method named as above ("OSPHideReadOnly", "ShowOpen"),
    // empty for an unknown name.
    static QString Description(const QString& name);

    // Open and save options (bits of FileFlags()).
    bool OSPCheckReadOnly() const;
    void SetOSPCheckReadOnly(bool value);
    bool OSPPromptIfExists() const;
    void SetOSPPromptIfExists(bool value);
    bool OSPHideReadOnly() const;
    void SetOSPHideReadOnly(bool value);
    bool OSPPreserveCurrentDirectory() const;
    void SetOSPPreserveCurrentDirectory(bool value);
    bool OSPNoValidate() const;
    void SetOSPNoValidate(bool value);
    bool OSPPathMustExist() const;
    void SetOSPPathMustExist(bool value);
    bool OSPFileMustExist() const;
    void SetOSPFileMustExist(bool value);
    bool OSPPromptCreateIfNotExists() const;
    void SetOSPPromptCreateIfNotExists(bool value);
    bool OSPIgnoreSharing() const;
    void SetOSPIgnoreSharing(bool value);
    bool OSPNoTestFile() const;
    void SetOSPNoTestFile(bool value);
    bool OSPHideNetworkButton() const;
    void SetOSPHideNetworkButton(bool value);
    bool OSPReturnShortcutFile() const;
    void SetOSPReturnShortcutFile(bool value);

    // Open and save results of the last ShowOpen or ShowSave.
    QString OSRPathFile() const { return mOSRPathFile; }
    QString OSRPath() const { return mOSRPath; }
    QString OSRFile() const { return mOSRFile; }
    QString OSRExtension() const { return mOSRExtension; }
    QString OSR83File() const { return mOSR83File; }
    QString OSR83PathFile() const { return mOSR83PathFile; }
    bool OSRReadOnly() const { return mOSRReadOnly; }

    // Colour options (bits of ColorFlags()).
    bool CPFullOpen() const;
    void SetCPFullOpen(bool value);
    bool CPDisableFullOpen() const;
    void SetCPDisableFullOpen(bool value);
    bool CPSolidColorsOnly() const;
    void SetCPSolidColorsOnly(bool value);
    bool CPAnyColor() const;
    void SetCPAnyColor(bool value);

    // Font results of the last ShowFont.
    QString FontName() const { return mFontName; }
    qint16 FontSize() const { return mFontSize; }
    bool FontBold() const { return mFontBold; }
    bool FontItalic() const { return mFontItalic; }
    bool FontStrikeThru() const { return mFontStrikeThru; }
    bool FontUnderline() const { return mFontUnderline; }

    // The option words as the dialogs get them.
    quint32 FileFlags() const { return mFileFlags; }
    quint32 ColorFlags() const { return mColorFlags; }
    // The record handed to the last open or save dialog.
    const SystemDialogs::OpenFileName& FileRecord() const { return mFileRecord; }

    // Shows the Open File dialog box. The filter arrays pair display names with patterns
    // ("*.bmp"; several separated by ';') and must have the same bounds, else DialogError 1000
    // is thrown and nothing else happens. intFilterIndex (1-based) picks the filter shown
    // first. True when a file was chosen; the results are in the OSR properties. With blnMulti,
    // several files may be chosen: OSRPath is then their folder and OSRFile their names
    // separated by blanks (a name holding a blank in double quotes).
    bool ShowOpen(QWidget* frmObject, const QString& strDefaultFileName,
        const QString& strDefaultFolder, const BoundedArray<QString>& strFilterNames,
        const BoundedArray<QString>& strFilterTypes, qint16 intFilterIndex,
        const QString& strDefaultExt, const QString& strDialogTitle, bool blnMulti = false);
    // Shows the Save File dialog box; as ShowOpen, for one file.
    bool ShowSave(QWidget* frmObject, const QString& strDefaultFileName,
        const QString& strDefaultFolder, const BoundedArray<QString>& strFilterNames,
        const BoundedArray<QString>& strFilterTypes, qint16 intFilterIndex,
        const QString& strDefaultExt, const QString& strDialogTitle);

    // Shows the Choose Color dialog box, starting from lngRGBInit (red + 256 green + 65536
    // blue). Returns the chosen colour value, or -1 when cancelled.
    qint32 ShowColor(QWidget* frmObject, qint32 lngRGBInit);

    // Shows the Choose Font dialog box, starting from the given font. True when a font was
    // chosen; the results are in the Font properties ("Error", 0 and false when cancelled).
    bool ShowFont(QWidget* frmObject, const QString& strDefaultFontName, qint16 intDefaultFontSize,
        bool bBold, bool bItalic, bool bUnderline, bool bStrikeThru);

    // The print and print set-up dialogs; true when accepted, false when cancelled or when no
    // printer is installed.
    bool ShowPrint(QWidget* frmObject);
    bool ShowPrintSetup(QWidget* frmObject);
    // The print dialog for printing on `printer`, which it sets up as the user chooses: a
    // printer, or "Print to File (PDF)" (offered also when no printer is installed). True when
    // accepted; the caller then prints on `printer`.
    bool ShowPrint(QWidget* frmObject, QPrinter& printer);

    // The text before its first NUL, or all of it when it holds none.
    static QString StripAtNull(const QString& text);
    // A size in tenths of a point to whole points, to the nearest and halves to even.
    static qint16 TenthsToPoints(qint32 lngTenths);

private:
    bool ShowFileDialog(bool save, QWidget* frmObject, const QString& strDefaultFileName,
        const QString& strDefaultFolder, const BoundedArray<QString>& strFilterNames,
        const BoundedArray<QString>& strFilterTypes, qint16 intFilterIndex,
        const QString& strDefaultExt, const QString& strDialogTitle, bool blnMulti);
    void SetFileFlag(quint32 bit, bool value);
    void SetColorFlag(quint32 bit, bool value);

    quint32 mFileFlags = 0;
    quint32 mColorFlags = 0;
    SystemDialogs::OpenFileName mFileRecord;

    QString mOSRPathFile;
    QString mOSRPath;
    QString mOSRFile;
    QString mOSRExtension;
    QString mOSR83File;
    QString mOSR83PathFile;
    bool mOSRReadOnly = false;

    QString mFontName;
    qint16 mFontSize = 0;
    bool mFontBold = false;
    bool mFontItalic = false;
    bool mFontStrikeThru = false;
    bool mFontUnderline = false;
};
