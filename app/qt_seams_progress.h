// The progress window of the link's long operations in the program: the
// progress dialog over the main window, application-modal, so the person
// sees the operation move, can cancel it, and starts nothing else meanwhile.
// The operation runs on the GUI thread; every check for Cancel runs the
// pending events, so the windows repaint and timers fire between its steps.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "platform/prompt.h"

class CProgressDlg;

class QtLinkProgress final : public plat::Progress {
public:
    // owner: the window the dialog stays in front of and disables while open.
    explicit QtLinkProgress(QWidget* owner);
    ~QtLinkProgress() override;

    bool Open() override;
    void Close() override;
    void SetRange(int lower, int upper) override;
    void SetStep(int step) override;
    void StepIt() override;
    void SetPos(int pos) override;
    int GetPos() const override;
    void SetMessage(const std::string& text) override;
    void SetPercentText(const std::string& text) override;
    bool CheckCancel() override;
    void SetButtonText(const std::string& text) override;
    void SetCaption(const std::string& text) override;
    void SetCancelEnabled(bool enabled) override;
    bool CancelEnabled() const override;

    // The dialog, made when first needed (tests look at it).
    CProgressDlg& Dialog() const;

private:
    QPointer<QWidget> owner_;
    mutable std::unique_ptr<CProgressDlg> dlg_;
};
