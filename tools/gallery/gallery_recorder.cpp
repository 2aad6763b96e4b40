// The recorder data retrieval dialog and the SD-card dialog with listings.
#include "comm/xq_comm.h"
#include "dialogs/data_retrieval_dlg.h"
#include "gallery.h"
#include "support/config_builders.h"

namespace {

// A link whose recorder holds 4 MiB, kept for the dialogs' lives.
CXqComm& GalleryLink()
{
    // One link serves all the dialogs here. Its hardware block is written on the first call only,
    // so later calls hand out the same link unchanged.
    static CXqComm comm;
    static bool ready = false;
    if (!ready) {
        testsupport::HardwareFields hw;
        // 64 units for 4 MiB makes each unit 64 KiB.
        hw.recorderSize = 64;
        const testsupport::Bytes bytes = testsupport::BuildHardwareConfig(hw);
        // The hardware area must be at least as long as the built block, as the copy runs to the
        // block's end.
        std::copy(bytes.begin(), bytes.end(), comm.m_conf.Hardware().begin());
        ready = true;
    }
    return comm;
}

NullFileDialogs g_files;
NullDocFrame g_frame;

}  // namespace

GALLERY_ENTRY(data_retrieval_dialog, "Recorder Data Retrieval (four files, split on)")
{
    static DataRetrievalModel model(GalleryLink(), g_files, g_frame, false);
    model.m_split = 1;
    model.m_includeHeader = 1;
    model.m_maxSize = 1.38;
    // The rows run from the highest index down to 0. A start of 45418.30 is 07:12, since 0.3 of a
    // day is 7.2 hours.
    model.m_rows = {
        {3, "SYSLOG01.TXT", 300, 0.0, "N/A", "", ""},
        {2, "CAST01", 12456, 45418.30, "", "", "Harbour mooring, spring tide"},
        {1, "DEMO02", 1860400, 45417.75, "", "R-O", "Test deployment 2"},
        {0, "DEMO01", 645120, 0.0, "not found", "", ""},
    };
    // 2518276 is the sum of the four sizes above, which leaves 1647356 bytes free; a changed row
    // size has to be carried over here.
    model.m_space.Set(4165632, 4165632 - 2518276);
    auto dlg = std::make_unique<CDataRetrievalDlg>(model);
    // The rows are already in the model, so reading the list is switched off before InitDialog.
    dlg->m_bReadList = false;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(data_retrieval_dump, "Recorder Data Retrieval (dump of the whole recorder)")
{
    static DataRetrievalModel model(GalleryLink(), g_files, g_frame, false);
    model.m_dump = 1;
    model.m_all = 1;
    // Assigning m_all runs no handler, so it is called by hand to bring the model in line.
    model.OnAll();
    model.m_space.SetFreeUnknown(4165632);
    auto dlg = std::make_unique<CDataRetrievalDlg>(model);
    dlg->m_bReadList = false;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(sd_card_dialog, "SD Memory Card (three files)")
{
    static SdCardModel model(GalleryLink(), g_frame);
    model.m_rows = {
        {0, "C00001", 5000000000ULL, 45366.3792, "00000101"},
        {1, "D00001", 123456789, 45366.5, "00000001"},
        {2, "D00002", 2048, 45367.0, "00000000"},
    };
    model.m_space.Set(8000000000LL, 2876543211LL);
    auto dlg = std::make_unique<COviRecorderDlg>(model);
    dlg->m_bReadList = false;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}
