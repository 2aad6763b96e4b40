// The dialogs every operation shares.
#include "app/qt_platform.h"
#include "dialogs/progress_dlg.h"
#include "gallery.h"
#include "platform/format.h"
#include "platform/string_table.h"

// Shows a progress dialog partway through a transfer, and a message box whose text is put together
// from string-table entries and a very long path.
GALLERY_ENTRY(progress_dialog, "Progress dialog (a transfer at 40 %)")
{
    auto dlg = std::make_unique<CProgressDlg>();
    dlg->Create(nullptr);
    dlg->SetMessage("Reading data...\rFile: DEMO01.QMR");
    dlg->SetPos(40);
    return dlg;
}

GALLERY_ENTRY(message_box_long_path, "Message box naming a file of 255 bytes (a failed download)")
{
    // The name is too long to take ".part": its part file ends in a hash.
    const std::string folder = "/home/observer/deployments/harbour-mouth-2024/recorder";
    // 251 letters and the 4 of the extension make 255 bytes, the usual Linux limit for one name;
    // the part name also reaches it with 241 + 14.
    const std::string name = std::string(251, 'n') + ".qmr";
    const std::string part = std::string(241, 'n') + "~3f9c2a7e.part";
    // The temporary strings behind the c_str() pointers live until the whole statement ends, so
    // they outlast the Format call.
    const std::string text = plat::Format(plat::LoadString(IDS_REC_WRITE_FAILED).c_str(), (folder + "/" + name).c_str(),
                                          "write failed: No space left on device") +
                             plat::LoadString(IDS_REC_KEPT_READ) + folder + "/" + part;
    auto box = std::make_unique<PromptBox>(nullptr, text, MB_OK | MB_ICONEXCLAMATION, "");
    return box;
}
