// The sensor calibration dialogs as the document's modal dialogs. Each runs
// on the link the command connected; the analog-input scaling dialog belongs
// to the auxiliary-device dialogs.
#include "app/qt_seams.h"
#include "dialogs/compass_calib_dlg.h"
#include "dialogs/pressure_calib_dlg.h"
#include "dialogs/temperature_calib_dlg.h"

namespace {

DialogResult Ended(int result)
{
    return result == IDOK ? DialogResult::OK : DialogResult::Cancel;
}

}  // namespace

DialogResult QtDialogHost::RunCompassCalib(CalibrationModel& model)
{
    CCompassCalibDlg dlg(model.comm, model.files, parent_);
    dlg.SetColors(model.colors);
    dlg.m_bShowSave = model.showSave;
    dlg.m_bExpert = model.expert;
    return Ended(dlg.exec());
}

DialogResult QtDialogHost::RunMagnetometerCalib(CalibrationModel& model)
{
    CMagnetometerCalibDlg dlg(model.comm, model.files, parent_);
    dlg.SetColors(model.colors);
    dlg.m_bShowSave = model.showSave;
    return Ended(dlg.exec());
}

DialogResult QtDialogHost::RunPressureCalib(CalibrationModel& model)
{
    CPressureCalibDlg dlg(model.comm, model.production, parent_);
    dlg.SetColors(model.colors);
    return Ended(dlg.exec());
}

DialogResult QtDialogHost::RunTemperatureCalib(CalibrationModel& model)
{
    CTemperatureCalibDlg dlg(model.comm, parent_);
    dlg.SetColors(model.colors);
    return Ended(dlg.exec());
}

DialogResult QtDialogHost::RunZeroPressure()
{
    CZeroPressureDlg dlg(parent_);
    return Ended(dlg.exec());
}
