// The sensor calibration dialogs with a run's data in their graphs: the
// compass and magnetometer turns, the pressure offset and the temperature
// readings, and the small scaling and zero-pressure dialogs.
#include <cmath>

#include "comm/xq_comm.h"
#include "dialogs/compass_calib_dlg.h"
#include "dialogs/pressure_calib_dlg.h"
#include "dialogs/temperature_calib_dlg.h"
#include "document/clock_time.h"
#include "document/color_scheme.h"
#include "gallery.h"
#include "support/config_builders.h"

namespace {

// A link that is not connected, holding a Qumo's head record; one per
// picture, living as long as the program.
CXqComm* GalleryLink()
{
    // The vector owns the links through unique_ptr, so growing it moves only the pointers. The
    // addresses handed to earlier dialogs stay valid, which they would not if the vector held the
    // links by value.
    static std::vector<std::unique_ptr<CXqComm>> links;
    links.push_back(std::make_unique<CXqComm>());
    CXqComm* link = links.back().get();
    testsupport::HeadFields head;
    head.serial = "QMR1042";
    head.words = {{61, 4096}, {62, 13107}};
    const testsupport::Bytes h = testsupport::BuildHeadConfig(head);
    // std::copy does no bounds check, so Head() must offer at least as many bytes as
    // BuildHeadConfig returns.
    std::copy(h.begin(), h.end(), link->m_conf.Head().begin());
    return link;
}

// The table is built on the first call and kept static, so the pointer given to each dialog stays
// valid. The loop sets the top byte of every colour to 0xFF, the form the chart colours of the
// gallery have: 0x00FFFFFF becomes 0xFFFFFFFF.
const SchemeColors* WhiteChartColors()
{
    static SchemeColors colors = [] {
        SchemeColors c = SchemeTable(kSchemeWhite);
        for (COLORREF& v : c)
            v |= 0xFF000000u;
        return c;
    }();
    return &colors;
}

// A magnetometer sample of a turn at angle a (degrees) about offsets.
void Sample(CXqComm& link, double a, double ox, double oy, double oz, double horizontal, double vertical, bool flat)
{
    const double r = a * M_PI / 180.0;
    CSensorData& s = link.m_sensorData;
    // The factors 1.08 and 0.94 stretch the circle into an ellipse centred on the offsets. With ox
    // 310 and horizontal 1000, X runs from -770 to 1390. The cast to 16 bits does not clamp, so
    // offset plus radius must stay within -32768 to 32767.
    s.m_magX = static_cast<std::int16_t>(std::lround(ox + 1.08 * horizontal * std::cos(r)));
    s.m_magY = static_cast<std::int16_t>(std::lround(oy + 0.94 * horizontal * std::sin(r)));
    // Unless flat is set, Z swings by 60 twice in each turn: with oz 50 and vertical 450 it moves
    // between 440 and 560.
    s.m_magZ = static_cast<std::int16_t>(std::lround(oz + vertical + (flat ? 0.0 : 60.0 * std::sin(2 * r))));
    // Folds the angle into one turn: 735 gives 1095, and fmod leaves 15. Adding 360 first keeps
    // the result from going negative for angles down to -360.
    s.m_heading = std::fmod(a + 360.0, 360.0);
    s.m_pitch = 1.4 + 0.3 * std::sin(r);
    s.m_roll = -0.8 + 0.2 * std::cos(r);
}

}  // namespace

GALLERY_ENTRY(compass_calibration, "Compass Calibration (after a run: the field of two turns and the result)")
{
    CXqComm* link = GalleryLink();
    auto dlg = std::make_unique<CCompassCalibDlg>(link, nullptr);
    dlg->SetColors(WhiteChartColors());
    dlg->m_bShowSave = true;
    dlg->m_bExpert = true;
    dlg->InitDialog();
    dlg->resize(900, 620);
    calib::CompassCalibLogic& logic = dlg->Logic();
    logic.SquareAxes(560, 470);
    // The last angle is 149 * 4.9 = 730.1 degrees, a little over two turns. Sample() overwrites
    // the link's one sensor record each time, so OnNewRecord() has to follow every call; after the
    // loop only the last reading is left.
    for (int k = 0; k < 150; ++k) {
        Sample(*link, k * 4.9, 310, -190, 60, 1000, 420, true);
        logic.OnNewRecord(2);
    }
    // The result is a fixed fixture, not computed from the readings above. It is set after them,
    // and Refresh() comes once both are in place.
    calib::MagResult r;
    r.matrix = {1.0, 0, 0, 0, 0.987, 0, 0, 0, 1.0};
    r.offsets = {3.104, -1.912, 0.0};
    r.samples = 150;
    r.maxError = 0.62;
    logic.SetResult(r);
    dlg->Refresh();
    return dlg;
}

GALLERY_ENTRY(magnetometer_calibration, "Magnetometer Calibration (step 2 running, Z axis up)")
{
    CXqComm* link = GalleryLink();
    auto dlg = std::make_unique<CMagnetometerCalibDlg>(link, nullptr);
    dlg->SetColors(WhiteChartColors());
    dlg->InitDialog();
    dlg->resize(980, 640);
    calib::MagnetometerCalibLogic& logic = dlg->Logic();
    // The step is entered first; the result and the running flag are then written directly over
    // whatever state that left.
    logic.OnStep(calib::MagnetometerCalibLogic::kStepUp);
    logic.result.matrix = {0.998, 0.004, -0.012, 0.003, 1.0, 0.007, 0.0, 0.0, 1.0};
    logic.result.offsets = {3.021, -1.874, 0.512};
    logic.result.samples = 212;
    logic.running = true;
    logic.SquareAxes(520, 470);
    // 160 readings end at 715.5 degrees, just short of two turns. Passing false for flat adds the
    // swing in Z that the compass picture leaves out.
    for (int k = 0; k < 160; ++k) {
        Sample(*link, k * 4.5, 300, -200, 50, 800, 450, false);
        logic.OnNewRecord(2);
    }
    dlg->Refresh();
    return dlg;
}

GALLERY_ENTRY(pressure_offset, "Set Pressure Offset (a run at 10 m that found the offset)")
{
    CXqComm* link = GalleryLink();
    link->m_conf.SetInstrumentType(kInstrumentQumo);
    auto dlg = std::make_unique<CPressureCalibDlg>(link, true);
    dlg->SetColors(WhiteChartColors());
    dlg->InitDialog();
    calib::PressureCalibLogic& logic = dlg->Logic();
    // One start value serves the time axis and the stamps of the readings. A second OleNow() would
    // put them slightly apart.
    const double start = OleNow();
    logic.depth = 10.0;
    // By the MFC convention, false copies the members to the controls, so the depth is set before
    // this call.
    dlg->UpdateData(false);
    logic.yMin = 9.0;
    logic.yMax = 11.0;
    logic.ResetTimeAxis(start);
    logic.running = true;
    link->m_pressCalDone = 1;
    // Stamps are in days, so k / 86400.0 spaces the 50 readings one second apart. The first 12
    // fall from 10.42 to 10.31, then the value drops to within 0.004 of 10.0, all inside the 9 to
    // 11 axis.
    for (int k = 0; k < 50; ++k) {
        // The reading settles on the depth once the offset is right.
        link->m_sensorData.m_pressure = k < 12 ? 10.42 - 0.01 * k : 10.0 + 0.004 * std::sin(k * 0.7);
        logic.OnNewRecord(2, start + k / 86400.0);
    }
    dlg->UpdateStatus();
    return dlg;
}

GALLERY_ENTRY(temperature_calibration, "Temperature Calibration (readings settling at 21.5 deg C)")
{
    CXqComm* link = GalleryLink();
    auto dlg = std::make_unique<CTemperatureCalibDlg>(link);
    dlg->SetColors(WhiteChartColors());
    dlg->InitDialog();
    calib::TemperatureCalibLogic& logic = dlg->Logic();
    const double start = OleNow();
    logic.yMin = 20.0;
    logic.yMax = 23.0;
    logic.ResetTimeAxis(start);
    logic.running = true;
    for (int k = 0; k < 26; ++k) {
        // Starts at 22.4 and decays with a time constant of six readings; at k = 25 it is within
        // about 0.02 of 21.5. The divisor 6.0 keeps the division in floating point; with 6 the
        // curve would fall in steps.
        link->m_sensorData.m_temperature = 21.5 + 0.9 * std::exp(-k / 6.0) + 0.01 * std::sin(k);
        logic.OnNewRecord(start + k / 86400.0);
    }
    dlg->Refresh();
    return dlg;
}

GALLERY_ENTRY(temperature_scaling, "Scaling (minimum and maximum of the pressure and temperature graphs)")
{
    auto dlg = std::make_unique<CTempScalingDlg>();
    dlg->m_max = 40.0;
    dlg->m_min = -10.0;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(cal_scaling, "Scaling (symmetric limit of the compass and magnetometer graphs)")
{
    auto dlg = std::make_unique<CCalScalingDlg>();
    // One number describes both ends of the scale: 15 stands for -15 to 15, unlike the separate
    // minimum and maximum of the dialog above.
    dlg->m_limit = 15.0;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(zero_pressure, "Set Zero Pressure")
{
    auto dlg = std::make_unique<CZeroPressureDlg>();
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}
