// The base of the program's dialogs: data exchange between members and
// controls, the initialisation step run once before the dialog first shows,
// and OK / Cancel that end the dialog with IDOK / IDCANCEL.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

class QHBoxLayout;
class QLabel;

#include "dialogs/data_exchange.h"
#include "platform/prompt.h"

class DialogBase : public QDialog {
    Q_OBJECT
public:
    explicit DialogBase(QWidget* parent = nullptr);

    // Runs the data exchange: true reads and checks the controls, false fills
    // them from the members. False when a check failed (its message was shown).
    bool UpdateData(bool saveAndValidate = true);

    // Runs OnInitDialog once; called on the first show, and by tests and the
    // gallery that work with a dialog that is never shown.
    void InitDialog();
    bool IsInitialized() const { return initialized_; }

    // Ends a modal run with the given result (exec() returns it).
    void EndDialog(int result) { done(result); }

    // Modeless windows: shown over the middle of the owner's window, deleted
    // when they close; BringToFront shows an open one again on top (nothing
    // for null).
    void ShowModeless();
    static void BringToFront(QWidget* window);

    // Where validation messages go (the process's prompt by default).
    void SetPrompt(plat::Prompt* prompt) { prompt_ = prompt; }

    // A rectangle in dialog units (a quarter of the average character width,
    // an eighth of the character height) in pixels of this dialog's font.
    QRect DialogUnits(int x, int y, int width, int height) const;

public slots:
    // OK: the data exchange, then IDOK when it passed.
    virtual void OnOK();
    // Cancel, Escape and the close box: IDCANCEL.
    virtual void OnCancel();

protected:
    virtual void DoDataExchange(DataExchange&) {}
    // Fills the controls from the members; subclasses call it first.
    virtual bool OnInitDialog();

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void showEvent(QShowEvent* event) override;

private:
    plat::Prompt* prompt_ = nullptr;
    bool initialized_ = false;
};

// OK (the default button) and Cancel at the right of a row, wired to the
// dialog's OnOK and OnCancel; the buttons' texts may be others.
QHBoxLayout* OkCancelRow(DialogBase* dlg, const QString& ok = QStringLiteral("OK"),
                         const QString& cancel = QStringLiteral("Cancel"));
// A label whose mnemonic moves the focus to its buddy control.
QLabel* BuddyLabel(const char* text, QWidget* buddy, QWidget* parent);
