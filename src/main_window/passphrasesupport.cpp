// SPDX-License-Identifier: MIT
#include "main_window/passphrasesupport.h"

#include "age/age.h"
#include "main_window/background.h"
#include "main_window/inputbox.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <new>

namespace {

// A secret handed to the worker: wiped when the last owner lets it go.
struct Secret {
    std::string text;
    // The worker's lambda and the calling function each hold a shared_ptr to the Secret. The text
    // is wiped only when the last of them lets it go.
    ~Secret() { tintscribe::age::wipe(text); }
};

// Runs `work` on a worker thread; meanwhile the window shows the busy pointer and goes on
// painting, but takes no input.
template <typename T, typename Work> T InBackground(QWidget& window, Work work)
{
    // The pointer is set before the task starts and restored after it ends, on the window only.
    window.setCursor(Qt::WaitCursor);
    Background::Task<T> task([work = std::move(work)](const CancelSignal&) { return work(); });
    // Polls every 10 ms. processEvents without user input keeps the window painting, but clicks
    // and keys are not handled until the work ends. The cancel signal the task passes is ignored.
    while (!task.WaitFor(std::chrono::milliseconds(10)))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    window.unsetCursor();
    return task.Take();
}

void Warn(QWidget* parent, const QString& text)
{
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Tintscribe"), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

PassphraseDialog::PassphraseDialog(
    QWidget* parent, const QString& title, const QString& prompt, bool twice)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PassphraseDialog"));
    setWindowTitle(title);
    // Prompt, one or two password boxes, the mismatch note and then OK/Cancel are stacked top to
    // bottom.
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    const auto box = [this, layout](const char* name, const QString& placeholder) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        edit->setPlaceholderText(placeholder);
        // Every keystroke in either box runs Check, so the OK button and the note follow the text
        // as it is typed.
        connect(edit, &QLineEdit::textChanged, this, &PassphraseDialog::Check);
        layout->addWidget(edit);
        return edit;
    };
    passphrase = box("passphrase", QStringLiteral("Passphrase"));
    if (twice)
        again = box("passphraseAgain", QStringLiteral("The same passphrase again"));
    note = new QLabel(this);
    note->setObjectName(QStringLiteral("note"));
    layout->addWidget(note);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Sets the starting state: the passphrase box is empty, so OK starts disabled.
    Check();
}

PassphraseDialog::~PassphraseDialog()
{
    // Clears the boxes so the passphrase does not stay in the widgets after a cancel.
    passphrase->clear();
    if (again)
        again->clear();
}

void PassphraseDialog::Check()
{
    // The note shows only once the second box has text. For example, "abc" with an empty second
    // box shows nothing, while "abc" with "ab" shows that they differ.
    const bool differ = again && !again->text().isEmpty() && again->text() != passphrase->text();
    note->setText(differ ? QStringLiteral("The two passphrases differ.") : QString());
    // OK needs a non-empty passphrase and, when asked twice, an exact match. "abc"/"abc" enables
    // it; "abc"/"" does not.
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(
            !passphrase->text().isEmpty() && (!again || again->text() == passphrase->text()));
}

std::string PassphraseDialog::TakePassphrase()
{
    // Copies the UTF-8 bytes into the returned string, then wipes the QByteArray's buffer so only
    // the returned copy remains.
    QByteArray utf8 = passphrase->text().toUtf8();
    std::string text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    tintscribe::age::wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    passphrase->clear();
    if (again)
        again->clear();
    return text;
}

// Parented to the window's widget, so Qt deletes it together with the window.
PassphraseSupport::PassphraseSupport(Window& window)
    : QObject(&window.Widget())
    , mWindow(window)
{
    setObjectName(QStringLiteral("passphraseSupport"));
}

void PassphraseSupport::AddMenuActions(QMenu* menu)
{
    // Neither item can be used while a run holds the window or a protection or removal is being
    // computed.
    const bool idle = !mWindow.IsBusy() && !mWorking;
    const QString text = mWindow.InputText();
    menu->addSeparator();
    // Only one of the two items is added: Remove when the text looks like an armour, Protect
    // otherwise.
    if (tintscribe::age::looksProtected(text.toStdString())) {
        auto* remove = menu->addAction(QStringLiteral("Remove Pass&phrase\u2026"));
        remove->setObjectName(QStringLiteral("remove-passphrase"));
        remove->setEnabled(idle);
        // Defers Unprotect to the event loop, so its dialog opens after the triggered signal has
        // returned.
        connect(remove, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &PassphraseSupport::Unprotect); });
    } else {
        auto* protect = menu->addAction(QStringLiteral("Protect with Pass&phrase\u2026"));
        protect->setObjectName(QStringLiteral("protect-passphrase"));
        // Protecting also needs some text.
        protect->setEnabled(idle && !text.isEmpty());
        connect(protect, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &PassphraseSupport::Protect); });
    }
}

void PassphraseSupport::Protect()
{
    // Checked again because the call is deferred, and the window may have become busy or empty in
    // the meantime.
    if (mWindow.IsBusy() || mWorking || mWindow.InputText().isEmpty())
        return;
    auto secret = std::make_shared<Secret>();
    {
        // The dialog lives in its own scope, so its boxes are cleared before the long work starts.
        PassphraseDialog dialog(&mWindow.Widget(), QStringLiteral("Protect with Passphrase"),
            QStringLiteral("The text will be replaced by its protected form (age), which any "
                           "age tool reads with the passphrase. Passphrase:"),
            true);
        if (dialog.exec() != QDialog::Accepted) {
            // Finished is emitted on a cancel too, so listeners hear of every end.
            emit Finished();
            return;
        }
        secret->text = dialog.TakePassphrase();
    }
    const QByteArray bytes = mWindow.InputBytes();
    // The plain bytes are also held in a Secret, so the worker's copy of the text is wiped when it
    // is released.
    auto text = std::make_shared<Secret>();
    text->text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Set before the worker starts. Menus built during processEvents see it and disable both
    // items.
    mWorking = true;
    const std::string armour = InBackground<std::string>(mWindow.Widget(), [secret, text] {
        try {
            return tintscribe::age::protect(text->text, secret->text);
        } catch (const std::bad_alloc&) {
            return std::string();
        }
    });
    // Releases this function's share of the passphrase. The Secret is wiped once the worker's
    // lambda has released its share too.
    secret.reset();
    mWorking = false;
    if (armour.empty())
        Warn(&mWindow.Widget(), QStringLiteral("There is not enough memory to protect the text."));
    else
        mWindow.PutText(armour, false);
    emit Finished();
}

void PassphraseSupport::Unprotect()
{
    if (mWindow.IsBusy() || mWorking)
        return;
    const QByteArray armour = mWindow.InputBytes();
    // Text that is not an armour ends the command before any passphrase is asked for.
    if (!tintscribe::age::looksProtected(
            { armour.constData(), static_cast<std::size_t>(armour.size()) })) {
        emit Finished();
        return;
    }
    auto secret = std::make_shared<Secret>();
    {
        PassphraseDialog dialog(&mWindow.Widget(), QStringLiteral("Remove Passphrase"),
            QStringLiteral("The passphrase that protects the text:"), false);
        if (dialog.exec() != QDialog::Accepted) {
            emit Finished();
            return;
        }
        secret->text = dialog.TakePassphrase();
    }
    // Carries both the outcome and the recovered text back from the worker in one value.
    struct Result {
        tintscribe::age::Outcome outcome;
        std::string text;
    };
    mWorking = true;
    // unprotect() reads the armour's header first: a wrong passphrase costs scrypt and the
    // header, whatever the text's length. The armour is shared with the worker, not copied.
    Result result = InBackground<Result>(mWindow.Widget(), [secret, armour] {
        Result r;
        r.outcome = tintscribe::age::unprotect(
            { armour.constData(), static_cast<std::size_t>(armour.size()) }, secret->text, r.text);
        return r;
    });
    secret.reset();
    mWorking = false;
    // A false outcome carries its message, which is shown with the note that nothing changed.
    if (!result.outcome) {
        // The armour stays in the box as it was.
        Warn(&mWindow.Widget(),
            QString::fromStdString(result.outcome.message)
                + QStringLiteral("\n\nThe text stays as it was."));
    } else {
        // Undoable, so Ctrl+Z brings back the armour the box held.
        mWindow.PutText(std::move(result.text), true);
    }
    emit Finished();
}

void PassphraseSupport::OfferRemoval()
{
    // Nothing is asked, and Finished is not emitted, when the window is busy, work is running, or
    // the text is not an armour.
    if (mWindow.IsBusy() || mWorking
        || !tintscribe::age::looksProtected(mWindow.InputText().toStdString()))
        return;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tintscribe"),
        QStringLiteral("The decoded text is protected with a passphrase. Remove the passphrase "
                       "now?"),
        QMessageBox::Yes | QMessageBox::No, &mWindow.Widget());
    // Enter accepts the removal.
    box.setDefaultButton(QMessageBox::Yes);
    // On Yes, Unprotect emits Finished itself; on No it is emitted here.
    if (box.exec() == QMessageBox::Yes)
        Unprotect();
    else
        emit Finished();
}
