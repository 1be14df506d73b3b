// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QObject>
#include <QString>

#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;

// Asks for a passphrase, in password echo mode: once to remove one, twice to protect a text (OK
// is offered once both agree). The boxes are emptied as soon as the passphrase is taken.
class PassphraseDialog : public QDialog {
    Q_OBJECT
public:
    PassphraseDialog(QWidget* parent, const QString& title, const QString& prompt, bool twice);
    ~PassphraseDialog() override;

    // The passphrase in UTF-8; the boxes are emptied.
    std::string TakePassphrase();

    QLineEdit* passphrase = nullptr;
    QLineEdit* again = nullptr; // null when asked once
    QLabel* note = nullptr;
    QDialogButtonBox* buttons = nullptr;

private:
    void Check();
};

// "Protect with Passphrase..." and "Remove Passphrase..." in the input box's menu: the text is
// replaced by its age armour (which Generate! then encodes as any text), or the armour by its
// text. After a decoding that gives an armour, the window offers to remove the passphrase at
// once. The work (scrypt, about a second) runs on a worker thread while the window shows the
// busy pointer and keeps painting. Passphrases are never kept: each is wiped after its use.
class PassphraseSupport : public QObject {
    Q_OBJECT
public:
    // What the commands need of the window whose text they protect.
    class Window {
    public:
        virtual ~Window() = default;
        // The parent of the questions, which shows the busy pointer meanwhile.
        virtual QWidget& Widget() = 0;
        // True while a run holds the window: nothing is protected or removed then.
        virtual bool IsBusy() const = 0;
        virtual QString InputText() const = 0;
        // The bytes the text stands for, which are protected.
        virtual QByteArray InputBytes() const = 0;
        // Puts the armour, or the text it protected, into the box in place of its text.
        // `undoable`: Ctrl+Z gives back the text the box held; otherwise the box's undo keeps
        // nothing of it (a protected text must not stay around in plain).
        virtual void PutText(std::string bytes, bool undoable) = 0;
    };

    explicit PassphraseSupport(Window& window);

    // Adds the two items to the input box's menu, about to be shown.
    void AddMenuActions(QMenu* menu);
    // True while a protection or a removal is being computed.
    bool IsWorking() const { return mWorking; }

public slots:
    void Protect();
    void Unprotect();
    // After a decoding: asks whether to remove the passphrase of the armour now in the box.
    void OfferRemoval();

signals:
    // A protection or removal has ended (done, refused or cancelled).
    void Finished();

private:
    Window& mWindow;
    bool mWorking = false;
};
