// The CT sensor set-up against the simulated sensor: both models configured
// with the averaging shown at the click, the samples shown as they arrive,
// the reader stopped and the port closed however the dialog ends; the
// averaging ranges and a sample's texts.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSpinBox>

#include <chrono>
#include <cmath>
#include <string>

#include "dialogs/ct_sensor_dlg.h"
#include "platform/string_table.h"
#include "support/ct_sensor_simulator.h"
#include "support/gui_app.h"
#include "support/scripted.h"

using testsupport::CtSensorSimulator;
using testsupport::LineKind;
using testsupport::SimulatedCtSensor;

namespace {

std::string Shown(QWidget* dlg, int id)
{
    return static_cast<QLabel*>(FindControl(dlg, id))->text().toStdString();
}

bool PumpUntil(const std::function<bool()>& done, int ms = 8000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(CtSensorSetup, AverageRangesAndSampleTexts)
{
    EXPECT_EQ(AverageRange(0).high, 50);
    EXPECT_EQ(AverageRange(1).high, 10);
    EXPECT_EQ(ClampAverage(30, 1), 10);
    EXPECT_EQ(ClampAverage(0, 0), 1);
    EXPECT_EQ(ClampAverage(30, 0), 30);

    // Reference sea water: 42.914 mS/cm at 15 deg C and the surface is 35.
    CCTDData sample;
    sample.m_conductivity = 4.2914;
    sample.m_temperature = 15.0;
    const CtSampleTexts texts = SampleTexts(sample);
    EXPECT_EQ(texts.conductivity, "4.29140");
    EXPECT_EQ(texts.temperature, "15.0000");
    EXPECT_NEAR(std::stod(texts.salinity), 35.0, 0.00015);
    EXPECT_EQ(texts.salinity.size(), 7u);
    // A new record holds nothing yet.
    const CCTDData empty;
    EXPECT_EQ(empty.m_valid, 0u);
    EXPECT_EQ(empty.m_conductivity, 0.0);
}

TEST(CtSensorSetup, ConfiguresStartsShowsSamplesAndStopsAtDone)
{
    testsupport::GuiApp();
    const struct {
        const char* name;
        CtSensorSimulator::Model model;
        int sensorIndex;
        int stored;     // the averaging stored
        int atClick;    // what the edit holds at the click
        const char* command;
    } cases[] = {
        {"SI", CtSensorSimulator::Model::Si, 0, 30, 30, "NCYCLES=30"},
        {"SM", CtSensorSimulator::Model::Sm, 1, 30, 10, "NAVG=10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedCtSensor sensor(LineKind::Pty, c.model, CtSensorSimulator::Dialect::Format);
        ASSERT_TRUE(sensor.Ok());
        sensor.Sim().SetValues(15.0, 0.0, 4.2914, 0.0);
        CCTSensorConfigDlg dlg;
        dlg.m_ports = {"/dev/ttyS0", sensor.PortName()};
        dlg.m_strPort = sensor.PortName();
        dlg.m_nBaudRate = 9600;
        dlg.m_nSensor = c.sensorIndex;
        dlg.m_nAverage = c.stored;
        dlg.InitDialog();
        auto* spin = static_cast<QSpinBox*>(FindControl(&dlg, CCTSensorConfigDlg::kAverage));
        EXPECT_EQ(spin->maximum(), c.sensorIndex == 0 ? 50 : 10);
        EXPECT_EQ(spin->value(), c.atClick);
        EXPECT_EQ(Shown(&dlg, CCTSensorConfigDlg::kConductivity), "0.00000");
        EXPECT_EQ(static_cast<QComboBox*>(FindControl(&dlg, CCTSensorConfigDlg::kPort))->currentIndex(), 1);

        dlg.OnConfigureStart();
        EXPECT_FALSE(FindControl(&dlg, CCTSensorConfigDlg::kConfigureStart)->isEnabled());
        EXPECT_TRUE(dlg.Session().Running());
        EXPECT_EQ(sensor.Sim().CountOf(c.command), 1u) << testing::PrintToString(sensor.Sim().Commands());
        // A sample line parsed into the record and shown.
        ASSERT_TRUE(PumpUntil([&] { return Shown(&dlg, CCTSensorConfigDlg::kConductivity) == "4.29140"; }));
        EXPECT_EQ(Shown(&dlg, CCTSensorConfigDlg::kTemperature), "15.0000");
        EXPECT_NEAR(std::stod(Shown(&dlg, CCTSensorConfigDlg::kSalinity)), 35.0, 0.00015);
        const CCTDData sample = dlg.Session().Sample();
        EXPECT_EQ(sample.m_valid, 1u);
        EXPECT_DOUBLE_EQ(sample.m_conductivity, 4.2914);

        dlg.OnOK();
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_FALSE(dlg.Session().Running());
        EXPECT_FALSE(dlg.Session().Link().IsOpen());
        EXPECT_EQ(dlg.m_nAverage, c.atClick);
        EXPECT_EQ(dlg.m_nSensor, c.sensorIndex);
        EXPECT_EQ(dlg.m_strPort, sensor.PortName());
        EXPECT_EQ(dlg.m_nBaudRate, 9600);
    }
}

TEST(CtSensorSetup, CancelStopsTheReaderAndAFailedStartCanBeRetried)
{
    testsupport::GuiApp();
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    SimulatedCtSensor sensor(LineKind::Pty, CtSensorSimulator::Model::Sm, CtSensorSimulator::Dialect::OutputFormat);
    ASSERT_TRUE(sensor.Ok());

    CCTSensorConfigDlg dlg;
    // A stored port the list does not hold: no selection, the stored name is opened.
    dlg.m_ports = {"/dev/ttyS0"};
    dlg.m_strPort = "/nonexistent/ttyCT";
    dlg.m_nBaudRate = 4321;   // not offered: kept
    dlg.m_nSensor = 1;
    dlg.m_nAverage = 4;
    dlg.InitDialog();
    EXPECT_EQ(static_cast<QComboBox*>(FindControl(&dlg, CCTSensorConfigDlg::kPort))->currentIndex(), -1);
    dlg.OnConfigureStart();
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History().back().text, plat::LoadString(IDS_UNABLE_TO_OPEN_PORT));
    EXPECT_TRUE(FindControl(&dlg, CCTSensorConfigDlg::kConfigureStart)->isEnabled());
    EXPECT_EQ(dlg.m_strPort, "/nonexistent/ttyCT");
    EXPECT_EQ(dlg.m_nBaudRate, 4321);

    // The sensor that answers nothing at all cannot be started.
    dlg.m_strPort = sensor.PortName();
    dlg.m_nBaudRate = 9600;
    sensor.Sim().SetSilent(true);
    dlg.OnConfigureStart();
    ASSERT_EQ(prompt.Count(), 2u);
    EXPECT_EQ(prompt.History().back().text, plat::LoadString(IDS_CT_UNABLE_TO_START));
    EXPECT_FALSE(dlg.Session().Link().IsOpen());
    EXPECT_TRUE(FindControl(&dlg, CCTSensorConfigDlg::kConfigureStart)->isEnabled());

    // Once it answers, a second try starts it; Cancel stops and closes.
    sensor.Sim().SetSilent(false);
    dlg.OnConfigureStart();
    EXPECT_TRUE(dlg.Session().Running());
    dlg.OnCancel();
    EXPECT_EQ(dlg.result(), IDCANCEL);
    EXPECT_FALSE(dlg.Session().Running());
    EXPECT_FALSE(dlg.Session().Link().IsOpen());
}

}  // namespace
