/*
 * Passes the progress calls of long link operations on to one dialog. The main frame makes the
 * adapter on first request, and the adapter makes the dialog on first need. Both are then kept, so
 * later operations reuse them.
 */
#include "app/qt_seams_progress.h"

#include "app/main_frame.h"
#include "dialogs/progress_dlg.h"

QtLinkProgress::QtLinkProgress(QWidget* owner) : owner_(owner) {}

// Defined here because destroying the unique_ptr needs the full CProgressDlg, which the header
// only declares.
QtLinkProgress::~QtLinkProgress() = default;

// Const, yet it may create the dialog through the mutable dlg_, so that const queries such as
// GetPos can use it.
CProgressDlg& QtLinkProgress::Dialog() const
{
    // Made on first use, so the program's start does not pay for a window
    // that most sessions never show.
    if (!dlg_) {
        dlg_ = std::make_unique<CProgressDlg>(owner_.data());
        dlg_->setWindowModality(Qt::ApplicationModal);
    }
    return *dlg_;
}

bool QtLinkProgress::Open()
{
    return Dialog().Open();
}

void QtLinkProgress::Close()
{
    // Tests dlg_ directly, since going through Dialog() would create a window just to close it.
    if (dlg_)
        dlg_->Close();
}

// These calls also work before Open: the first one creates the dialog.
void QtLinkProgress::SetRange(int lower, int upper) { Dialog().SetRange(lower, upper); }
void QtLinkProgress::SetStep(int step) { Dialog().SetStep(step); }
void QtLinkProgress::StepIt() { Dialog().StepIt(); }
void QtLinkProgress::SetPos(int pos) { Dialog().SetPos(pos); }
int QtLinkProgress::GetPos() const { return Dialog().GetPos(); }
void QtLinkProgress::SetMessage(const std::string& text) { Dialog().SetMessage(text); }
void QtLinkProgress::SetPercentText(const std::string& text) { Dialog().SetPercentText(text); }
bool QtLinkProgress::CheckCancel() { return Dialog().CheckCancel(); }
void QtLinkProgress::SetButtonText(const std::string& text) { Dialog().SetButtonText(text); }
void QtLinkProgress::SetCaption(const std::string& text) { Dialog().SetCaption(text); }
void QtLinkProgress::SetCancelEnabled(bool enabled) { Dialog().SetCancelEnabled(enabled); }
bool QtLinkProgress::CancelEnabled() const { return Dialog().CancelEnabled(); }

// The frame keeps ownership; callers must not delete the result.
plat::Progress* CMainFrame::LinkProgress()
{
    if (!linkProgress_)
        linkProgress_ = std::make_unique<QtLinkProgress>(this);
    return linkProgress_.get();
}
