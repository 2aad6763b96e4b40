// The document on a simulated instrument on a pseudo-terminal: the link's
// messages land in a queue that the test hands to the document as the main
// frame does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "comm/protocol_values.h"
#include "doc_fakes.h"
#include "platform/messages.h"
#include "support/config_builders.h"
#include "support/data_builders.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"

namespace apptest
{

inline std::string S(const testsupport::Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// A profile of two cells and three beams, every velocity the marker.
inline testsupport::Bytes Profile(std::int16_t marker)
{
    return testsupport::MarkerProfile(marker);
}

class OnlineFixture : public ::testing::Test
{
protected:
    OnlineFixture()
    {
        f.store.WriteProfileString("Settings", "SerialPort", inst.PortName());
        f.store.WriteProfileString("Settings", "BaudRate", "115200");
        inst.Sim().SetBaudRate(115200);
        inst.Sim().SetState(protocol::kStateCommand);
        // Firmware that supports the surface tracking.
        testsupport::HardwareFields hw;
        hw.firmwareOption = kFirmwareOptionZlr;
        inst.Sim().SetConfiguration(S(testsupport::BuildHardwareConfig(hw)), inst.Sim().Head(), inst.Sim().User());
    }

    CDeployDoc& Make()
    {
        CDeployDoc& doc = f.Make();
        doc.m_comm.m_ownerWnd = &owner;
        doc.m_comm.m_showErrors = 0;
        // The plan of the profiles the simulator sends.
        doc.m_config.NumberOfCells = 2;
        doc.m_config.NumberOfBeams = 3;
        f.prompt.Clear();
        return doc;
    }

    // Hands the announced records to the document until the stream is sent
    // and the queue stays empty; the number of records handed.
    int Pump(CDeployDoc& doc)
    {
        int records = 0;
        inst.Sim().WaitStreamDone();
        testsupport::QueueMessageTarget::Message m{};
        while (owner.Take(m, 500))
            records += Dispatch(doc, m) ? 1 : 0;
        return records;
    }

    // Hands one message to the document as the main frame does; true for a
    // record.
    static bool Dispatch(CDeployDoc& doc, const testsupport::QueueMessageTarget::Message& m)
    {
        switch (m.msg) {
        case WM_NEW_RECORD:
            doc.OnNewData(static_cast<int>(m.wParam & 0xFF));
            return true;
        case WM_RECORDING_FAILED:
            doc.OnRecordingFailed();
            return false;
        case WM_LINK_LOST:
            doc.OnLinkLost(static_cast<int>(m.wParam));
            return false;
        default:
            return false;
        }
    }

    std::string LastMessage() const { return f.prompt.Count() ? f.prompt.History().back().text : std::string(); }

    testsupport::SimulatedInstrument inst{testsupport::LineKind::Pty};
    DocFixture f{nullptr, false};
    testsupport::QueueMessageTarget owner;
    testsupport::TempDir dir;
};

} // namespace apptest
