// The planning page "Station": the station record of the data logger.
#include <algorithm>

#include "dialogs/plan_pages.h"

// Declares the station controls. Most values belong to the station record, while the block size
// and the bytes per burst come from the plan configuration.
CZezozurStationPpg::CZezozurStationPpg()
{
    m_methods = {"Method1", "Method2"};
    AddInt(kStationId, "&Station ID:", m_nStationId, 0, 65536, true).section = "Station";
    PlanControl& name = Add(kName, PlanKind::Text, "&Name:");
    name.textValue = &m_strStationName;
    name.maxChars = 15;
    AddCheck(kUseHeadId, "Use &Head ID", m_bUseHeadId);
    AddInt(kInstrumentId, "&Instrument: ID", m_nInstrumentId, 0, 255, true).section = "Devices";
    PlanControl& type = Add(kInstrumentType, PlanKind::Text, "Type");
    type.textValue = &m_strInstrumentType;
    type.maxChars = 15;
    ReadOnly(kInstrumentType, true);
    AddInt(kAnalog1Id, "Analog #&1: ID", m_nAnalog1Id, 0, 255, true);
    AddList(kAnalog1Type, "Type", m_nAnalog1Index, m_devices);
    AddInt(kAnalog2Id, "Analog #&2: ID", m_nAnalog2Id, 0, 255, true);
    AddList(kAnalog2Type, "Type", m_nAnalog2Index, m_devices);
    // The upper limit is 65535 minutes in seconds: 65535 * 60 = 3932100.
    AddInt(kConfigRate, "C&onfig output rate (s):", m_nConfigRate, 60, 3932100, true).section = "Data output";
    AddInt(kBlockSize, "&Block size (bytes):", m_nBlockSize, 0, 65535, true);
    AddList(kMethod, "&Method:", m_nMethod, m_methods);
    AddInt(kRetransmissions, "&Retransmissions:", m_nRetransmissions, 0, 65535, true);
    PlanControl& burst = AddInt(kBytesPerBurst, "Bytes per burst:", m_nBytesPerBurst);
    burst.loadOnly = true;
    ReadOnly(kBytesPerBurst, true);
    // Method and retransmissions are exchanged but never shown.
    Show(kMethod, false);
    Show(kRetransmissions, false);
    AddResults(false, false);
}

// Builds the device names and their pids in one loop, so an index in the list is also the index of
// the pid. Without device definitions both stay empty.
void CZezozurStationPpg::OnInitDialog()
{
    CPlanPage::OnInitDialog();
    m_devices.clear();
    m_devicePids.clear();
    if (m_pDeviceDefs) {
        for (const CDeviceDefinition& d : m_pDeviceDefs->GetList()) {
            m_devices.push_back(d.m_strManufacturer + " - " + d.m_strProduct);
            m_devicePids.push_back(d.m_nPid);
        }
    }
}

// Finds the list position of a pid and falls back to the first device when it is unknown. With the
// pids 7 and 9, a 9 gives 1 and a 4 gives 0.
int CZezozurStationPpg::IndexOfPid(std::int32_t pid) const
{
    auto it = std::find(m_devicePids.begin(), m_devicePids.end(), pid);
    return it == m_devicePids.end() ? 0 : static_cast<int>(it - m_devicePids.begin());
}

void CZezozurStationPpg::LoadFromConfig()
{
    const CXqCtrl& s = *m_pStation;
    m_bUseHeadId = s.m_bUseHeadId;
    m_strStationName = s.m_strStationName;
    m_nStationId = s.m_nStationId;
    m_nInstrumentId = s.m_nInstrumentId;
    m_strInstrumentType = s.m_strInstrumentType;
    m_nAnalog1Id = s.m_nAnalog1Id;
    m_nAnalog2Id = s.m_nAnalog2Id;
    // An empty device list selects nothing, since even the fallback index 0 would point to no
    // entry.
    m_nAnalog1Index = m_devicePids.empty() ? -1 : IndexOfPid(s.m_nAnalog1Pid);
    m_nAnalog2Index = m_devicePids.empty() ? -1 : IndexOfPid(s.m_nAnalog2Pid);
    m_nConfigRate = planmap::ConfigRateShown(s.m_nConfigInterval);
    m_nMethod = s.m_nMethod;
    m_nRetransmissions = s.m_nRetransmissions;
    m_nBlockSize = planmap::BlockBytesShown(m_pConfig->UserWord190);
    m_nBytesPerBurst = m_pConfig->WpOutputBytes;
    LoadResults();
}

void CZezozurStationPpg::WriteToConfig()
{
    CXqCtrl& s = *m_pStation;
    // With Use Head ID checked, the name and the number are derived from the head's serial and
    // replace what was typed, so this precedes the copying below. Without a serial the name is
    // just Head ID; the station number changes only if one can be taken from the serial.
    if (m_bUseHeadId) {
        m_strStationName = "Head ID";
        if (!m_strHeadSerial.empty()) {
            m_strStationName = m_strHeadSerial;
            std::int32_t id = 0;
            if (planmap::StationIdFromSerial(m_strHeadSerial, id))
                m_nStationId = id;
        }
    }
    s.m_bUseHeadId = m_bUseHeadId != 0;
    s.m_strStationName = m_strStationName;
    s.m_nStationId = m_nStationId;
    s.m_nInstrumentId = m_nInstrumentId;
    s.m_nAnalog1Id = m_nAnalog1Id;
    s.m_nAnalog2Id = m_nAnalog2Id;
    s.m_strInstrumentType = m_strInstrumentType;
    s.m_nConfigInterval = planmap::ConfigRateStored(m_nConfigRate);
    m_pConfig->UserWord190 = static_cast<std::uint16_t>(planmap::BlockUnitsStored(m_nBlockSize));
    s.m_nRetransmissions = m_nRetransmissions;
    // Turns a list index back into a pid. No selection, or an index past the end, is stored as pid
    // 0.
    const auto pidAt = [this](int index) {
        return index >= 0 && index < static_cast<int>(m_devicePids.size()) ? m_devicePids[static_cast<std::size_t>(index)]
                                                                             : 0;
    };
    s.m_nAnalog1Pid = pidAt(m_nAnalog1Index);
    s.m_nAnalog2Pid = pidAt(m_nAnalog2Index);
    s.m_nMethod = m_nMethod;
    // The field is read-only, so this normally writes back the value that LoadFromConfig read.
    m_pConfig->WpOutputBytes = m_nBytesPerBurst;
    WriteResults();
}

// The analog devices can be edited only while the matching input is in use; those inputs are
// chosen on the Advanced page. The station number and name are locked while they come from the
// head.
void CZezozurStationPpg::UpdateControls()
{
    Show(kBlockSize, m_switches.expert);
    const bool first = m_pConfig->AnalogInput1 != 0;
    const bool second = m_pConfig->AnalogInput2 != 0;
    Enable(kAnalog1Id, first);
    Enable(kAnalog1Type, first);
    Enable(kAnalog2Id, second);
    Enable(kAnalog2Type, second);
    Enable(kStationId, !m_bUseHeadId);
    Enable(kName, !m_bUseHeadId);
}

void CZezozurStationPpg::OnCommand(int id, PlanNotify what, int delta)
{
    // These choices are stored at once, so checking Use Head ID also brings the derived name and
    // number into the record. Everything else takes the base class's path.
    if ((what == PlanNotify::SelChange && (id == kAnalog1Type || id == kAnalog2Type || id == kMethod)) ||
        (what == PlanNotify::Clicked && id == kUseHeadId)) {
        ReadStoreShow();
        return;
    }
    CPlanPage::OnCommand(id, what, delta);
}
