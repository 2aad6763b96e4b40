// The dialogs of the instrument checks and the other online starts.
#include "app/qt_seams.h"
#include "dialogs/set_clock_dlg.h"

DialogResult QtDialogHost::RunStartRec(StartRecModel& model)
{
    CStartRecDlg dlg(parent_);
    dlg.m_strName = model.name;
    dlg.m_strComment = model.comment;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.name = dlg.m_strName;
    model.comment = dlg.m_strComment;
    return DialogResult::OK;
}
