// The progress window of long operations on the GUI thread: a message line,
// a bar with its percentage and a Cancel button. Create disables the owner
// window, CheckCancelButton keeps the program responsive between the
// operation's steps and reports a press of Cancel once, DestroyWindow
// enables the owner again. The object is reused: every operation creates and
// destroys the window anew.
//
// Through the platform's Progress interface, SetPos and StepIt also update
// the percentage, as every caller does right after moving the bar.
#pragma once

#include <QPointer>

#include <string>

#include "dialogs/dialog_base.h"
#include "platform/prompt.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CProgressDlg : public DialogBase, public plat::Progress {
    Q_OBJECT
public:
    // Control ids.
    static constexpr int IDD = 2010;
    static constexpr int IDC_PROGRESS = 2003;
    static constexpr int IDC_PERCENT = 2004;
    static constexpr int IDC_MESSAGE = 2005;

    // parent: the window whose top-level window Open disables. It does not
    // own this object (the link or the document holds it for its life).
    explicit CProgressDlg(QWidget* parent = nullptr);
    ~CProgressDlg() override;

    // Disables the owner (the top-level window of parent) when it is enabled
    // and shows the window. The parent may be null (no owner).
    bool Create(QWidget* parent);
    // Hides the window and enables the owner again if Create disabled it.
    bool DestroyWindow();
    // Runs the pending events; true once for every press of Cancel.
    bool CheckCancelButton();
    // Shows the percentage of position in the range ("40%"); positions past
    // the range wrap around. An empty range (upper equal to lower) is an
    // operation that counts no steps: the bar moves to and fro and no
    // percentage is shown.
    void UpdatePercent(int position);
    // The percentage text of a position (empty for an empty range).
    static std::string PercentText(int position, int lower, int upper);

    // plat::Progress: Open creates the window with the parent given to the
    // constructor as its owner's window, Close destroys it.
    bool Open() override { return Create(m_pParent); }
    void Close() override { DestroyWindow(); }
    void SetRange(int lower, int upper) override;
    void SetStep(int step) override;
    void StepIt() override;
    void SetPos(int pos) override;
    int GetPos() const override { return m_nPos; }
    void SetMessage(const std::string& text) override;
    void SetPercentText(const std::string& text) override;
    bool CheckCancel() override { return CheckCancelButton(); }
    // The button's text ("OK" once an operation has finished), the window's
    // title for one operation, and a Cancel that cannot be pressed while the
    // instrument finishes what it was told. Every Create starts with the
    // template's "Cancel", enabled, and the caption of m_nCaptionID.
    void SetButtonText(const std::string& text) override;
    void SetCaption(const std::string& text) override;
    void SetCancelEnabled(bool enabled) override;
    bool CancelEnabled() const override;

    QPointer<QWidget> m_pParent;
    QPointer<QWidget> m_pOwner;
    unsigned m_nCaptionID;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 10;
    bool m_bCancel = false;
    bool m_bOwnerDisabled = false;
    bool m_bCreated = false;

public slots:
    // Cancel, Escape and the close box only note the press.
    void OnCancel() override;

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowPos(int barPos, int percentPos);

    QLabel* m_message;
    QLabel* m_percent;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    int m_nPos = 0;
};
