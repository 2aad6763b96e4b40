// The playback and processing dialogs and the modeless data-record window
// for the document.
#include "app/qt_seams.h"
#include "dialogs/data_record_dlg.h"
#include "dialogs/playback_dlgs.h"

DialogResult QtDialogHost::RunPlayback(PlaybackModel& model)
{
    // Declared before the dialog, which holds a pointer to it, so it is destroyed after the
    // dialog.
    QtFileDialogs files(parent_);
    CPlaybackDlg dlg(&files, parent_);
    dlg.m_strFile = model.path;
    dlg.m_nRate = model.rate;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.path = dlg.m_strFile;
    model.rate = dlg.m_nRate;
    return DialogResult::OK;
}

// The tag is replaced only after IDOK.
DialogResult QtDialogHost::RunFileMark(FileMarkModel& model)
{
    CFileMarkDlg dlg(parent_);
    dlg.m_strTag = model.tag;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.tag = dlg.m_strTag;
    return DialogResult::OK;
}

// Cancel keeps the old time constant.
DialogResult QtDialogHost::RunFilter(FilterModel& model)
{
    CFilterDlg dlg(parent_);
    dlg.m_dTimeConstant = model.timeConstant;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.timeConstant = dlg.m_dTimeConstant;
    return DialogResult::OK;
}

// Cancel keeps the old height.
DialogResult QtDialogHost::RunMounting(MountingModel& model)
{
    CMountingDlg dlg(parent_);
    dlg.m_dHeight = model.height;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.height = dlg.m_dHeight;
    return DialogResult::OK;
}

// Unlike the modal dialogs, this window must outlive the call, so it is made with new and
// remembered in dataRecord_. It works on the caller's document through a pointer, so the document
// has to stay alive while the window uses it.
bool QtDialogHost::OpenDataRecord(CDeployDoc& doc, const std::string& path)
{
    auto* dlg = new CDataRecordDlg(&doc, path, parent_);
    dlg->Create();
    dataRecord_ = dlg;
    return true;
}

// Acts on the window last stored by OpenDataRecord.
void QtDialogHost::ActivateDataRecord()
{
    DialogBase::BringToFront(dataRecord_);
}
