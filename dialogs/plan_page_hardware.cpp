// The planning pages "Hardware" and "Hardware - Wave spectra": the timing
// registers in counts with the distances the plan computes from them.
#include "dialogs/plan_pages.h"

// Builds one row per timing register, pairing a count with its distance. The ids, the labels, m_nT
// and m_dCm share one index, 0 for T1 to 4 for T5, so all of them must keep the same order.
CZezozurXilinxPpg::CZezozurXilinxPpg()
{
    const int ids[][2] = {{kT1, kT1Cm}, {kT2, kT2Cm}, {kT3, kT3Cm}, {kT4, kT4Cm}, {kT5, kT5Cm}};
    const char* const labels[] = {"&Transmit length (T1):", "&Blanking dist. (T2):", "Rece&ive length (T3):",
                                  "Ping inter&val (T4):", "Bu&rst interval (T5):"};
    AddCountRows(ids, labels, 5, m_nT, m_dCm);
    AddInt(kBeams, "&Number of beams:", m_nBeams, 0, 65535, true);
    AddInt(kPings, "Nu&mber of Pings:", m_nPings, 0, 65535, true);
    AddRadio("Profile:", m_nProfileMode, {kSingle, kContinuous}, {"&Single", "C&ontinuous"});
    Add(planid::kUpdateFrom, PlanKind::Button, "Up&date from Advanced");
    AddResults(false, true);
}

// Collects the registers and their distances into arrays so that one loop can fill the rows. The
// distance of T2 is the plan's BlankingDistance, which is why no separate T2 distance is read.
void CZezozurXilinxPpg::LoadFromConfig()
{
    const CConfig& p = *m_pConfig;
    const std::uint16_t counts[5] = {p.T1, p.T2, p.T3, p.T4, p.T5};
    const double cm[5] = {p.T1Cm, p.BlankingDistance, p.T3Cm, p.T4Cm, p.T5Cm};
    for (int i = 0; i < 5; ++i) {
        m_nT[i] = counts[i];
        m_dCm[i] = cm[i];
    }
    m_nBeams = p.NumberOfBeams;
    m_nPings = p.NumberOfPings;
    m_nProfileMode = p.ContinuousProfile ? 1 : 0;
    LoadResults();
}

// Writes the counts but not the distances: m_dCm is filled from the configuration and goes no
// further on this page.
void CZezozurXilinxPpg::WriteToConfig()
{
    CConfig& p = *m_pConfig;
    std::uint16_t* counts[5] = {&p.T1, &p.T2, &p.T3, &p.T4, &p.T5};
    // The order of the pointers must match the one in LoadFromConfig, or a count would end up in
    // another register. Values must already lie within 0 to 65535, as the cast would store 65536
    // as 0.
    for (int i = 0; i < 5; ++i)
        *counts[i] = static_cast<std::uint16_t>(m_nT[i]);
    p.NumberOfBeams = static_cast<std::uint16_t>(m_nBeams);
    p.NumberOfPings = static_cast<std::uint16_t>(m_nPings);
    p.ContinuousProfile = m_nProfileMode == 1;
    WriteResults();
}

void CZezozurXilinxPpg::OnSetActive()
{
    LoadFromConfig();
    // The registers can be edited only while the plan follows the hardware settings; otherwise the
    // page just displays them.
    const bool on = m_pConfig->FollowRegisters != 0;
    for (int id : {kT1, kT2, kT3, kT4, kT5, kBeams, kPings, kSingle, kContinuous})
        Enable(id, on);
    StoreToConfig();
    m_host->UpdateData(false);
}

void CZezozurXilinxPpg::OnCommand(int id, PlanNotify what, int delta)
{
    if (what == PlanNotify::Clicked) {
        // The two buttons share one member, m_nProfileMode, so both take the same path.
        if (id == kSingle || id == kContinuous) {
            ReadStoreShow(false);
            return;
        }
        // Handled here in full: the update works on the page and the configuration, then the
        // controls are refreshed from the members.
        if (id == planid::kUpdateFrom) {
            UpdateFromDerived(*this, *m_pConfig, &CConfig::FollowRegisters);
            m_host->UpdateData(false);
            return;
        }
    }
    CPlanPage::OnCommand(id, what, delta);
}

// ---------------------------------------------------------------------------

CZezozurWaveHWPpg::CZezozurWaveHWPpg()
{
    const int ids[][2] = {{kT1, kT1Cm}, {kT2, kT2Cm}, {kT3, kT3Cm}};
    const char* const labels[] = {"T&ransmit length (T1):", "&Blanking dist. (T2):", "Rece&ive length (T3):"};
    AddCountRows(ids, labels, 3, m_nT, m_dCm);
    AddInt(kPings, "Nu&mber of pings:", m_nZlrPings, 0, 65535, true).section = "ZLR";
    AddInt(kCells, "Number of &cells:", m_nZlrCells, 0, 255, true);
    AddCheck(kDiagnostics, "Di&agnostics mode", m_bDiagnosticMode);
    // The check box stays hidden, but its member is still loaded and written, so the diagnostics
    // setting passes through this page unchanged.
    Show(kDiagnostics, false);
    AddInt(kCellPosition, "C&ell position % of min. pressure", m_nCellPosition, 0, 65535, true);
    Add(planid::kUpdateFrom, PlanKind::Button, "Up&date from Advanced");
    AddResults(false, true);
}

void CZezozurWaveHWPpg::LoadFromConfig()
{
    const CConfig& p = *m_pConfig;
    m_nT[0] = p.WaveT1;
    m_nT[1] = p.WaveT2;
    m_nT[2] = p.WaveT3;
    m_dCm[0] = p.WaveT1Cm;
    // The middle row shows the wave cell position as the distance belonging to T2; the other two
    // rows have distances of their own.
    m_dCm[1] = p.WaveCellPosition;
    m_dCm[2] = p.WaveT3Cm;
    m_nZlrPings = p.UserWord33;
    m_nZlrCells = p.ZlrCells;
    m_bDiagnosticMode = p.DiagnosticsEnabled != 0;
    m_nCellPosition = p.WaveCellPercent;
    LoadResults();
}

// Mirrors LoadFromConfig without the three distances, which are for display only. The 16-bit casts
// depend on the control limits of 0 to 65535, while the cell count is kept as an int and limited
// to 255 by its control.
void CZezozurWaveHWPpg::WriteToConfig()
{
    CConfig& p = *m_pConfig;
    p.WaveT1 = static_cast<std::uint16_t>(m_nT[0]);
    p.WaveT2 = static_cast<std::uint16_t>(m_nT[1]);
    p.WaveT3 = static_cast<std::uint16_t>(m_nT[2]);
    p.UserWord33 = static_cast<std::uint16_t>(m_nZlrPings);
    p.ZlrCells = m_nZlrCells;
    p.DiagnosticsEnabled = m_bDiagnosticMode ? 1 : 0;
    p.WaveCellPercent = static_cast<std::uint16_t>(m_nCellPosition);
    WriteResults();
}

void CZezozurWaveHWPpg::OnSetActive()
{
    LoadFromConfig();
    // The same flag that opens the Hardware page opens this one, so both are editable or locked
    // together.
    const bool on = m_pConfig->FollowRegisters != 0;
    for (int id : {kT1, kT2, kT3, kPings, kDiagnostics, kCells, kCellPosition})
        Enable(id, on);
    StoreToConfig();
    m_host->UpdateData(false);
}

// Treats the check box and the update button itself, swallows the loss of focus for two fields and
// hands everything else to the base class.
void CZezozurWaveHWPpg::OnCommand(int id, PlanNotify what, int delta)
{
    if (what == PlanNotify::Clicked) {
        if (id == kDiagnostics) {
            ReadStoreShow(false);
            return;
        }
        if (id == planid::kUpdateFrom) {
            UpdateFromDerived(*this, *m_pConfig, &CConfig::FollowRegisters);
            m_host->UpdateData(false);
            return;
        }
    }
    // The pings and the cell position reach the plan at the next store.
    if (what == PlanNotify::KillFocus && (id == kPings || id == kCellPosition)) {
        return;
    }
    CPlanPage::OnCommand(id, what, delta);
}
