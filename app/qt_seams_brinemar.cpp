// The companion-service deployment's dialogs as the document's modal dialogs.
#include "app/qt_seams.h"
#include "dialogs/brinemar_dlg.h"

// The dialog's fields have to be set before exec(), which is when the user sees and edits them.
DialogResult QtDialogHost::RunBrinemarDeployment(BrinemarDeploymentModel& model)
{
    CBrinemarDeploymentDlg dlg(parent_);
    dlg.m_strDataFolder = model.dataFolder;
    dlg.m_startDate = model.startDate;
    dlg.m_startTime = model.startTime;
    dlg.m_strComment = model.comment;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    // Reached only after OK, so a cancelled dialog leaves the model unchanged.
    model.dataFolder = dlg.m_strDataFolder;
    model.startDate = dlg.m_startDate;
    model.startTime = dlg.m_startTime;
    model.comment = dlg.m_strComment;
    return DialogResult::OK;
}

// The model is only read here; any result other than IDOK counts as Cancel.
DialogResult QtDialogHost::RunConfirmKw(ConfirmKwModel& model)
{
    CConfirmKwDlg dlg(parent_);
    dlg.m_strSummary = model.summary;
    dlg.m_strDetails = model.details;
    return dlg.exec() == IDOK ? DialogResult::OK : DialogResult::Cancel;
}
