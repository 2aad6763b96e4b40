// The planning sheet and the set-clock dialog as the document's modal dialogs.
#include "app/qt_seams.h"
#include "dialogs/set_clock_dlg.h"
#include "dialogs/setup_psh.h"
#include "platform/prompt.h"

// The config and station are edited in the sheet's own members and come back only if the sheet was
// not cancelled. The other model values are inputs.
DialogResult QtDialogHost::RunPlanning(PlanningModel& model)
{
    CSetupPsh sheet(QStringLiteral("Deployment Planning"), parent_);
    sheet.m_config = model.config;
    sheet.m_station = model.station;
    sheet.m_model.m_standard.m_bOviModule = model.oviModule;
    sheet.m_model.m_stationPage.m_pDeviceDefs = model.deviceDefs;
    sheet.m_model.m_stationPage.m_strHeadSerial = model.headSerial;
    PlanSwitches switches;
    switches.station = model.switchZ;
    switches.advancedWaves = model.switchQm;
    switches.expert = model.expert;
    switches.ovi = model.ovi;
    switches.freeSamples = model.freeSamples;
    switches.diagnostics = model.diagnostics;
    // The pages are added after the sheet's data and switches are set and before exec, so they can
    // be built from the values of this run.
    sheet.AddPages(switches);
    const int result = sheet.exec();
    // Besides IDCANCEL, 0 counts as cancelled: it is Qt's own Rejected code.
    if (result == IDCANCEL || result == 0)
        return DialogResult::Cancel;
    // Copied before the result is told apart, so Update, Start and OK all deliver the edited plan.
    model.config = sheet.m_config;
    model.station = sheet.m_station;
    if (result == planid::kUpdate)
        return DialogResult::Update;
    if (result == planid::kStart)
        return DialogResult::Start;
    return DialogResult::OK;
}

// The deployment flag only goes in; date, time of day and the PC-time choice return after IDOK.
DialogResult QtDialogHost::RunSetClock(SetClockModel& model)
{
    CSetClockDlg dlg(parent_);
    dlg.m_bDeployment = model.deployment;
    dlg.m_date = model.date;
    dlg.m_time = model.timeOfDay;
    dlg.m_bUsePcTime = model.usePcTime;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.date = dlg.m_date;
    model.timeOfDay = dlg.m_time;
    model.usePcTime = dlg.m_bUsePcTime;
    return DialogResult::OK;
}
