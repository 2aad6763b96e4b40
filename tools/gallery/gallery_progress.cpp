// The progress window in the states of the link's long operations.
#include "dialogs/progress_dlg.h"
#include "gallery.h"

namespace {

// The window of an operation that counts no steps and has no Cancel.
std::unique_ptr<CProgressDlg> WaitWindow(const char* caption, const char* message)
{
    // Create gets no parent, so the returned pointer is the window's sole owner.
    auto dlg = std::make_unique<CProgressDlg>();
    dlg->Create(nullptr);
    dlg->SetCaption(caption);
    dlg->SetMessage(message);
    dlg->SetRange(0, 0);
    dlg->SetCancelEnabled(false);
    return dlg;
}

}  // namespace

GALLERY_ENTRY(progress_baud_search, "Progress dialog (baud-rate search, third rate tried)")
{
    auto dlg = std::make_unique<CProgressDlg>();
    // Position 3 in a range of 24 fills one eighth of the bar.
    dlg->SetRange(0, 24);
    dlg->SetStep(1);
    dlg->Create(nullptr);
    dlg->SetCaption("Connecting, please wait...");
    dlg->SetMessage("Searching (38400 bps)");
    dlg->SetPos(3);
    return dlg;
}

GALLERY_ENTRY(progress_erase, "Progress dialog (recorder erase: no count, no Cancel)")
{
    // The \r in the message starts its second line.
    return WaitWindow("Erase Recorder", "Erasing recorder...\rAn erase runs to its end once begun.");
}

GALLERY_ENTRY(progress_firmware_done, "Progress dialog (firmware upgrade finished, waiting for OK)")
{
    // The position equals the upper end of the range, so the bar is full, and the button's text is
    // changed to OK because the window now waits to be closed.
    auto dlg = std::make_unique<CProgressDlg>();
    dlg->SetRange(0, 64);
    dlg->Create(nullptr);
    dlg->SetMessage("Successful firmware upgrade!");
    dlg->SetPos(64);
    dlg->SetButtonText("OK");
    return dlg;
}

GALLERY_ENTRY(progress_connect, "Progress dialog (connecting: no count, no Cancel)")
{
    // Has the same caption as the baud-rate search, but no steps to count, so it uses the waiting
    // window.
    return WaitWindow("Connecting, please wait...", "Connecting to the instrument and reading its configuration...");
}

GALLERY_ENTRY(progress_calibration_stop, "Progress dialog (magnetometer calibration: the instrument stops)")
{
    return WaitWindow("Magnetometer Calibration", "Stopping the instrument...");
}
