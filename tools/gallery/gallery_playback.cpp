// The playback, file-mark, filter and mounting dialogs and the data-record
// window on a recording made by the test fixtures.
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include "dialogs/data_record_dlg.h"
#include "dialogs/playback_dlgs.h"
#include "gallery.h"
#include "support/recording_files.h"

namespace {

// Shows the small playback dialogs with set values, and the data-record window on a real file. An
// entry sets the members first and then passes the dialog through Ready, which initialises and
// sizes it and moves ownership back out. The data-record entry does these steps itself, because
// its list must be filled in between.
template <class Dlg>
std::unique_ptr<Dlg> Ready(std::unique_ptr<Dlg> dlg)
{
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

}  // namespace

GALLERY_ENTRY(playback_dialog, "Playback (file and rate)")
{
    auto dlg = std::make_unique<CPlaybackDlg>(nullptr);
    dlg->m_strFile = "/home/user/.local/share/Velmar/QUMO ZLR/Data/site1_20260601120000.qmr";
    dlg->m_nRate = 250;
    return Ready(std::move(dlg));
}

GALLERY_ENTRY(file_mark_dialog, "Mark Data File (a tag of two lines)")
{
    auto dlg = std::make_unique<CFileMarkDlg>();
    dlg->m_strTag = "Buoy 3 recovered\nWind rising from the north-west";
    return Ready(std::move(dlg));
}

GALLERY_ENTRY(filter_dialog, "Filter (display filter time constant)")
{
    auto dlg = std::make_unique<CFilterDlg>();
    dlg->m_dTimeConstant = 5.0;
    return Ready(std::move(dlg));
}

GALLERY_ENTRY(mounting_dialog, "Mounting (height above the bottom)")
{
    auto dlg = std::make_unique<CMountingDlg>();
    dlg->m_dHeight = 0.45;
    return Ready(std::move(dlg));
}

GALLERY_ENTRY(data_record_dialog, "Data Record (a recording with two wave bursts, the second measurement chosen)")
{
    // Static, so the folder and the recording stay on disk while the window is open; Qt removes
    // them when the program ends.
    static QTemporaryDir dir;
    testsupport::RecordingSpec spec;
    spec.profiles = 14;
    spec.burstsAfter = {1, 7};
    spec.burstSamples = 256;
    const std::string path = testsupport::WriteRecording(dir.path().toStdString(), spec, "site1_20240506");
    auto dlg = std::make_unique<CDataRecordDlg>(nullptr, path);
    dlg->InitDialog();
    dlg->ListAll();
    // Rows count from 0, so 1 is the second measurement, and it exists only once ListAll has run.
    // Setting the row as a property spares this code the list's concrete type.
    if (auto* list = dlg->findChild<QWidget*>(ControlName(CDataRecordDlg::kList)))
        list->setProperty("currentRow", 1);
    dlg->resize(dlg->sizeHint());
    return dlg;
}
