// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class frmMain;
class QDropEvent;
class QMimeData;
class QPoint;

// Files dropped on the main window. A picture dropped anywhere on the window is decoded as Load!
// decodes it; a text file dropped on the input box is inserted where it is dropped, read as UTF-8
// with Windows-1252 for the bytes that are not. Only a drop of exactly one local file is taken;
// several files, a folder or a drop that is no file are refused, and so is every file drop while
// a run holds the window. Other drops on the input box (text, web links) work as in any text box.
//
// It watches the window and its boxes as an event filter; the window owns it.
class DropSupport : public QObject {
    Q_OBJECT
public:
    explicit DropSupport(frmMain& form);

    // What a drop would do.
    enum class Action { Refuse, DecodePicture, InsertText };
    // `onInput`: the drop is over the input box. Returns Refuse for anything that is no drop of
    // one local file, and for every file while the window is busy.
    Action ActionFor(const QMimeData* data, bool onInput) const;

    // True when the file holds a picture we read (by its content), or is named .bmp or .png (a
    // damaged picture then goes to the decoder, which says what is wrong with it).
    static bool IsPicture(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HasFileUrls(const QMimeData* data) const;
    void InsertTextFile(const QString& path, const QPoint& viewportPos);
    // A message naming the file, shown once the drop has ended.
    void ShowFailure(const QString& path, const QString& what, const QString& detail);

    frmMain& mForm;
};
