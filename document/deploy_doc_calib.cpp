// The sensor calibration commands (compass, magnetometer, pressure offset,
// zero pressure, temperature), the display filter and the scaling of the
// analog inputs.
//
// The calibration dialogs own the link while they run: the command connects,
// hands the dialog the link, runs it and disconnects afterwards. Every
// refusal or failure after the link was opened closes it again, so a
// calibration never leaves the link open by accident.
#include "document/deploy_doc.h"
#include "platform/string_table.h"

namespace {

// The rate the compass and magnetometer calibrations stream at.
constexpr int kCalibrationBaud = 38400;

}  // namespace

CalibrationModel CDeployDoc::MakeCalibrationModel()
{
    CalibrationModel model;
    model.comm = &m_comm;
    model.colors = &m_clrSchemeChart;
    model.files = &Files();
    return model;
}

void CDeployDoc::OnSetPressureOffset()
{
    if (!Connect(true, false, false))
        return;
    CalibrationModel model = MakeCalibrationModel();
    model.production = Switches().m_bProduction != 0;
    Dialogs().RunPressureCalib(model);
    Disconnect();
}

void CDeployDoc::OnTemperatureCalibration()
{
    if (!Connect(true, false, false))
        return;
    CalibrationModel model = MakeCalibrationModel();
    Dialogs().RunTemperatureCalib(model);
    Disconnect();
}

void CDeployDoc::OnSetZeroPressure()
{
    if (Dialogs().RunZeroPressure() != DialogResult::OK)
        return;
    if (!Connect(true, false, false)) {
        Disconnect();
        return;
    }
    double left = 0.0;
    const bool calibrated = m_comm.CalibratePressure(0.0, left) != FALSE;
    Disconnect();
    if (calibrated)
        return;
    std::string text = plat::LoadString(IDS_CALIB_PRESSURE_FAILED);
    // The wave instruments need a working pressure sensor for their waves.
    const int type = m_config.InstrumentType;
    if ((type == kInstrumentCorvaneProfiler || type == kInstrumentQumo) && m_config.DiagnosticsEnabled != 0)
        text += plat::LoadString(IDS_CALIB_WAVE_NOTE) + plat::LoadString(IDS_CALIB_WAVE_NOTE2);
    text += plat::LoadString(IDS_CALIB_NOT_DEPLOYED) + plat::LoadString(IDS_CALIB_NOT_DEPLOYED2);
    plat::GetPrompt().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CDeployDoc::OnCompassCalibration()
{
    const bool search = m_settings.baudSearch != 0;
    RunMagDialog(true, search, search);
}

void CDeployDoc::OnMagnetometerCalibration()
{
    RunMagDialog(false, true, true);
}

void CDeployDoc::RunMagDialog(bool compass, bool raise, bool restore)
{
    if (!Connect(true, false, false))
        return;
    if (!m_comm.SupportsCompassCalibration()) {
        Disconnect();
        ShowMessage(compass ? IDS_CALIB_NO_COMPASS : IDS_CALIB_NO_MAGNETOMETER, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const LinkSettings& link = m_settings.link;
    const unsigned title = compass ? IDS_COMPASS_CAL_TITLE : IDS_MAG_CAL_TITLE;
    // The stream of magnetometer samples needs the faster rate, unless the
    // rate is fixed or a recorder module or a modem sits in between.
    if (raise && !Switches().m_bFixedBaud && !m_comm.m_oviPresent && !m_comm.m_keepPortOpen) {
        ShowLinkText(kCalibrationBaud);
        LinkWait wait(m_comm, title, IDS_CHANGING_BAUD_RATE);
        if (!m_comm.SetInstrumentBaudRate(kCalibrationBaud, TRUE)) {
            wait.End();
            ReconfigurePort();
            ShowLinkText(link.baudRate);
            Disconnect();
            ShowMessage(IDS_CALIB_BAUD_FAILED, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    CalibrationModel model = MakeCalibrationModel();
    if (compass) {
        model.expert = Switches().m_bExpert != 0;
        model.showSave = Switches().m_bSwitchMag != 0;
        Dialogs().RunCompassCalib(model);
    } else {
        Dialogs().RunMagnetometerCalib(model);
    }
    if (restore) {
        LinkWait wait(m_comm, title, IDS_CHANGING_BAUD_RATE);
        SetBaudRate(link.baudRate);
    }
    Disconnect();
}

void CDeployDoc::OnAnalogInputs()
{
    DeploySettings& s = m_settings;
    AnalogInputsModel model;
    model.conversion1 = s.conversion1;
    model.conversion2 = s.conversion2;
    model.label1 = s.label1;
    model.label2 = s.label2;
    model.unit1 = s.unit1;
    model.unit2 = s.unit2;
    model.sensorMin1 = s.sensorMin1;
    model.sensorMax1 = s.sensorMax1;
    model.sensorMin2 = s.sensorMin2;
    model.sensorMax2 = s.sensorMax2;
    model.unitMin1 = s.unitMin1;
    model.unitMax1 = s.unitMax1;
    model.unitMin2 = s.unitMin2;
    model.unitMax2 = s.unitMax2;
    model.offset1 = s.scalingOffset1;
    model.offset2 = s.scalingOffset2;
    if (Dialogs().RunAnalogInputs(model) != DialogResult::OK)
        return;
    s.conversion1 = model.conversion1;
    s.conversion2 = model.conversion2;
    s.label1 = model.label1;
    s.label2 = model.label2;
    s.unit1 = model.unit1;
    s.unit2 = model.unit2;
    s.sensorMin1 = model.sensorMin1;
    s.sensorMax1 = model.sensorMax1;
    s.sensorMin2 = model.sensorMin2;
    s.sensorMax2 = model.sensorMax2;
    s.unitMin1 = model.unitMin1;
    s.unitMax1 = model.unitMax1;
    s.unitMin2 = model.unitMin2;
    s.unitMax2 = model.unitMax2;
    s.scalingOffset1 = model.offset1;
    s.scalingOffset2 = model.offset2;
    m_analog[0] = {s.conversion1, s.sensorMin1, s.sensorMax1, s.unitMin1, s.unitMax1, s.scalingOffset1};
    m_analog[1] = {s.conversion2, s.sensorMin2, s.sensorMax2, s.unitMin2, s.unitMax2, s.scalingOffset2};
    Views().RefreshAnalogInputs();
}

void CDeployDoc::OnFilter()
{
    FilterModel model;
    model.timeConstant = m_settings.timeConst;
    if (Dialogs().RunFilter(model) != DialogResult::OK)
        return;
    m_settings.timeConst = model.timeConstant;
    Reset();
}
