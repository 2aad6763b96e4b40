// The main window with its document on a simulated instrument on a
// pseudo-terminal: the link's messages land in a queue that a test hands to
// the document as the main window does. Shared by the tests of the data and
// the graph tabs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/deploy_doc.h"
#include "app/main_frame.h"
#include "comm/protocol_values.h"
#include "platform/messages.h"
#include "support/config_builders.h"
#include "support/data_builders.h"
#include "support/gui_app.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"
#include "support/time_fixtures.h"

namespace testsupport {

inline std::string S(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

inline const SYSTEMTIME kBurstClock = MakeSystemTime(2024, 6, 14, 10, 45, 0);

// A 3-beam, 4-cell profile: beam 1 eastward 0.3 m/s in cell 2, beam 2 south
// 0.4 m/s in cell 3; the sensor block of a warm, tilted instrument.
inline Bytes Profile()
{
    ProfileFields f;
    f.id = 0x20;
    f.beams = 3;
    f.cells = 4;
    f.sensor.clock = MakeSystemTime(2024, 6, 14, 10, 30, 15);
    f.sensor.temperature = 1473;   // 14.73 deg C
    f.sensor.battery = 131;        // 13.1 V
    f.sensor.heading = 2134;       // 213.4 deg
    f.sensor.pitch = -12;
    f.sensor.roll = 27;
    f.sensor.pressure = 18234;     // 18.234 dbar
    f.sensor.error = 0x81;
    f.velocity.assign(3, std::vector<std::int16_t>(4, 0));
    f.velocity[0][1] = 300;
    f.velocity[1][2] = -400;
    f.amplitude.assign(3, std::vector<BYTE>(4, 0));
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 4; ++c)
            f.amplitude[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)] =
                static_cast<BYTE>(100 + 10 * b + c);
    f.correlation = f.amplitude;
    return BuildProfile(f);
}

// A wave burst of `samples` samples; the header announces that many.
inline std::vector<std::string> Burst(WORD samples)
{
    WaveHeaderFields h;
    h.clock = kBurstClock;
    h.samples = samples;
    h.battery = 128;
    h.heading = 1800;
    h.temperature = 1450;
    h.minPressure = 17500;
    h.maxPressure = 19250;
    h.noise = {11, 12, 13, 14};
    std::vector<std::string> items{S(BuildWaveHeader(h))};
    for (WORD i = 0; i < samples; ++i) {
        WaveSampleFields s;
        s.pressure = static_cast<WORD>(18000 + i);
        items.push_back(S(BuildWaveSample(s)));
    }
    return items;
}

// The program's main window and the document on a simulated instrument; the
// link's messages land in a queue that the test hands to the document as the
// main window does.
class DataTabsOnline : public ::testing::Test {
protected:
    DataTabsOnline()
    {
        GuiApp();
        store.WriteProfileString("Settings", "SerialPort", inst.PortName());
        store.WriteProfileString("Settings", "BaudRate", "115200");
        inst.Sim().SetBaudRate(115200);
        inst.Sim().SetState(protocol::kStateCommand);
        HardwareFields hw;
        hw.identification = "QMR 4711";
        hw.recorderSize = 128;   // 8 MiB
        hw.firmwareOption = kFirmwareOptionZlr;
        HeadFields head;
        head.serial = "QMR2001";
        inst.Sim().SetConfiguration(S(BuildHardwareConfig(hw)), S(BuildHeadConfig(head)), inst.Sim().User());
    }

    CDeployDoc& Make(const CCmdLineInfo& switches)
    {
        FrameInfo info;
        info.switches = &switches;
        frame = std::make_unique<CMainFrame>(info);
        DocAppInfo app;
        app.cmdInfo = &switches;
        DocSeams seams;
        seams.frame = frame.get();
        seams.views = frame.get();
        seams.settings = &store;
        doc = std::make_unique<CDeployDoc>(app, seams);
        doc->OnNewDocument();
        frame->AttachDocument(doc.get());
        doc->m_comm.m_ownerWnd = &owner;
        doc->m_comm.m_showErrors = 0;
        doc->m_config.NumberOfCells = 4;
        doc->m_config.NumberOfBeams = 3;
        doc->m_config.CoordinateSystem = 0;
        doc->m_config.CellSize = 1.0;
        // The plan changed: every view learns the number of cells.
        doc->UpdateAllViews(doc->m_config.NumberOfCells);
        return *doc;
    }

    // Hands the announced records to the document until the stream is sent
    // and the queue stays empty; returns the ids handed on.
    std::vector<int> Pump()
    {
        std::vector<int> ids;
        inst.Sim().WaitStreamDone();
        QueueMessageTarget::Message m{};
        while (owner.Take(m, 500))
            if (m.msg == WM_NEW_RECORD) {
                ids.push_back(static_cast<int>(m.wParam & 0xFF));
                doc->OnNewData(ids.back());
            }
        return ids;
    }

    void Stop()
    {
        prompt.QueueAnswer(IDYES);
        doc->OnStopDataCollection();
    }

    ~DataTabsOnline() override
    {
        doc.reset();
        frame.reset();
    }

    SimulatedInstrument inst{LineKind::Pty};
    plat::MemorySettingsStore store;
    ScriptedPrompt prompt;
    PromptScope scope{prompt};
    QueueMessageTarget owner;
    TempDir dir;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CDeployDoc> doc;
};

}  // namespace testsupport
