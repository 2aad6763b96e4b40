// The dialogs every operation shares.
#include "dialogs/progress_dlg.h"
#include "gallery.h"

GALLERY_ENTRY(progress_dialog, "Progress dialog (a transfer at 40 %)")
{
    auto dlg = std::make_unique<CProgressDlg>();
    dlg->Create(nullptr);
    dlg->SetMessage("Reading data...\rFile: DEMO01.QMR");
    dlg->SetPos(40);
    return dlg;
}
