// The dialogs of the recorder deployment start as the document's modal dialogs.
#include "app/qt_seams.h"
#include "dialogs/confirm_dlg.h"
#include "dialogs/deployment_dlg.h"
#include "dialogs/set_clock_dlg.h"

namespace {

// Takes the base class, so both deployment dialogs share it. The start time is left to the caller,
// because one dialog holds it in a single member and the other in two.
void Preset(CDeploymentDlgBase& dlg, const DeploymentModel& model)
{
    dlg.m_nStartMode = model.startMode;
    dlg.m_strName = model.name;
    dlg.m_strComment = model.comment;
    dlg.m_outputs = model.outputs;
}

// Counterpart of Preset. Call it only after IDOK, since it overwrites the model's fields without a
// check.
void TakeBack(const CDeploymentDlgBase& dlg, DeploymentModel& model)
{
    model.startMode = dlg.m_nStartMode;
    model.name = dlg.m_strName;
    model.comment = dlg.m_strComment;
    model.outputs = dlg.m_outputs;
}

}  // namespace

DialogResult QtDialogHost::RunDeployment(DeploymentModel& model)
{
    // The model picks the dialog. With textEntry set, the whole start is edited through startDate
    // alone and startTime stays as it was; otherwise date and time travel separately.
    if (model.textEntry) {
        CDeployment2Dlg dlg(parent_);
        Preset(dlg, model);
        dlg.m_start = model.startDate;
        if (dlg.exec() != IDOK)
            return DialogResult::Cancel;
        TakeBack(dlg, model);
        model.startDate = dlg.m_start;
        return DialogResult::OK;
    }
    CDeploymentDlg dlg(parent_);
    Preset(dlg, model);
    dlg.m_startDate = model.startDate;
    dlg.m_startTime = model.startTime;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    TakeBack(dlg, model);
    model.startDate = dlg.m_startDate;
    model.startTime = dlg.m_startTime;
    return DialogResult::OK;
}

// The model is only read, and the answer is the return value alone. Any result other than IDOK
// counts as Cancel.
DialogResult QtDialogHost::RunConfirm(ConfirmModel& model)
{
    CConfirmDlg dlg(parent_);
    dlg.m_strText = model.text;
    dlg.m_strConfirmCaption = model.confirmCaption;
    return dlg.exec() == IDOK ? DialogResult::OK : DialogResult::Cancel;
}

// Address and RS-485 choice are written back together, and only after IDOK.
DialogResult QtDialogHost::RunStartSdi12(Sdi12Model& model)
{
    CStartSDI12Dlg dlg(parent_);
    dlg.m_strAddress = model.address;
    dlg.m_bRs485 = model.rs485;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.address = dlg.m_strAddress;
    model.rs485 = dlg.m_bRs485;
    return DialogResult::OK;
}
