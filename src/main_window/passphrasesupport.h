// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QObject>

#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QMenu;
class frmMain;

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
    explicit PassphraseSupport(frmMain& window);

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
    frmMain& mWindow;
    bool mWorking = false;
};
