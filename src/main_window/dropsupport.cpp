// SPDX-License-Identifier: MIT
#include "main_window/dropsupport.h"

#include "block_picture/block_picture.h"
#include "files/input_file.h"
#include "files/text_file.h"
#include "main_window/inputbox.h"
#include "main_window/failure.h"
#include "main_window/text_codec.h"
#include "picture_files/kind.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include <string_view>

DropSupport::DropSupport(QWidget& window, InputBox& input,
    std::initializer_list<QWidget*> otherBoxes, std::function<bool()> busy)
    : QObject(&window)
    , mWindow(window)
    , mInput(input)
    , mBusy(std::move(busy))
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
    for (QWidget* box : otherBoxes)
        box->installEventFilter(this);
    // Drag events reach a text box through its viewport.
    input.viewport()->installEventFilter(this);
}

bool DropSupport::IsPicture(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("bmp") || suffix == QLatin1String("png"))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    namespace files = tintscribe::picture_files;
    const QByteArray head = file.read(files::kKindBytes);
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(head.constData()),
        static_cast<std::size_t>(head.size()));
    // Pictures of other formats, dropped, get the decoder's word on what they are rather than
    // being inserted as text.
    switch (files::KindOf(bytes)) {
    case files::Kind::Bmp:
    case files::Kind::Png:
    case files::Kind::Jpeg:
        return true;
    case files::Kind::Empty:
        return false;
    case files::Kind::Other:
        break;
    }
    return !files::OtherFormat(bytes).empty();
}

bool DropSupport::HasFileUrls(const QMimeData* data) const
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return false;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return false;
    }
    return true;
}

DropSupport::Action DropSupport::ActionFor(const QMimeData* data, bool onInput) const
{
    if (mBusy() || !HasFileUrls(data) || data->urls().size() != 1)
        return Action::Refuse;
    const QString path = data->urls().constFirst().toLocalFile();
    if (!QFileInfo(path).isFile())
        return Action::Refuse;
    if (IsPicture(path))
        return Action::DecodePicture;
    return onInput ? Action::InsertText : Action::Refuse;
}

bool DropSupport::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);

    auto* drop = static_cast<QDropEvent*>(event); // QDragEnterEvent and QDragMoveEvent derive
    const bool onInput = watched == mInput.viewport();
    // On the boxes, drops that are no local files (text, web links) stay theirs.
    if (watched != &mWindow && !HasFileUrls(drop->mimeData()))
        return QObject::eventFilter(watched, event);

    const Action action = ActionFor(drop->mimeData(), onInput);
    if (action == Action::Refuse) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type != QEvent::Drop)
        return true;

    const QString path = drop->mimeData()->urls().constFirst().toLocalFile();
    if (action == Action::InsertText) {
        InsertTextFile(path, drop->position().toPoint());
    } else {
        // Decoding runs for a while and lets events run: it starts once the drop has ended, so
        // the program the file came from is not kept waiting.
        QTimer::singleShot(0, this, [this, path] {
            if (!mBusy())
                emit PictureDropped(path);
        });
    }
    return true;
}

void DropSupport::InsertTextFile(const QString& path, const QPoint& viewportPos)
{
    InputFile file;
    QString detail;
    tintscribe::Error error = tintscribe::Error::CannotRead;
    StreamBytes bytes(tintscribe::kMaxTextBytes + 1); // address space, backed as it fills
    if (file.Open(path, &detail))
        error = TextFile::Read(file, bytes, tintscribe::kMaxTextBytes, &detail);
    if (error != tintscribe::Error::None) {
        // After the drop has ended, as for a picture.
        ShowFailureLater(&mWindow, { FileSubject(path), error, detail });
        return;
    }
    QTextCursor cursor = mInput.cursorForPosition(viewportPos);
    cursor.insertText(TextCodec::FromBytes(
        std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size()))));
    mInput.setTextCursor(cursor);
    mInput.setFocus();
}
