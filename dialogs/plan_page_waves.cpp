// The planning pages "Wave processing" and "Advanced - Wave processing".
#include "dialogs/plan_pages.h"

// The order of these calls is the order of the rows on the page, and a non-empty section starts a
// new group box that the following controls join. The controls hold pointers to the members, so a
// save or load by the window works directly on them.
CZezozurProcessingPpg::CZezozurProcessingPpg()
{
    AddCheck(kOnboard, "&Enable onboard wave processing (Tallor)", m_bOnboardWaves).section = "Onboard wave processing";
    AddNumber(kDistance, "&Distance from bottom (m):", m_dWaveDistance);
    AddNumber(kBandSeparation, "Band &separation frequency (Hz):", m_dBandSeparation);
    AddCheck(kWaveParams, "&Wave parameters", m_bOutWaveParams).section = "Output";
    AddCheck(kBandParams, "Wave &band parameters", m_bOutBandParams);
    AddCheck(kEnergySpectra, "Energ&y density spectra", m_bOutEnergySpectra);
    AddCheck(kFourier, "&Fourier coefficients", m_bOutFourier);
    AddCheck(kSerialOutput, "&Activate serial output (data streaming)", m_bSerialOutput).section = "Data streaming";
    // The member holds the position in this list, 0 for kBinary and 1 for kNmea. LoadFromConfig,
    // WriteToConfig and the station override use those numbers, so reordering the ids changes what
    // gets stored.
    AddRadio("Format", m_nOutputFormat, {kBinary, kNmea}, {"B&inary", "&NMEA"});
    AddInt(kMinBuffer, "Minimum buffer size:", m_nMinBuffer);
    AddResults(false, true);
}

void CZezozurProcessingPpg::LoadFromConfig()
{
    const CConfig& p = *m_pConfig;
    m_bOnboardWaves = p.WpEnabled != 0;
    m_dWaveDistance = p.WpDistanceFromBottom;
    m_dBandSeparation = p.WpBandSeparation;
    m_bOutWaveParams = p.WpWaveParameters != 0;
    m_bOutBandParams = p.WpBandParameters != 0;
    m_bOutEnergySpectra = p.WpEnergySpectra != 0;
    m_bOutFourier = p.WpFourierCoefficients != 0;
    m_bSerialOutput = p.WpSerialOutput != 0;
    m_nMinBuffer = p.WpOutputBytes;
    m_nOutputFormat = p.WpOutputNmea ? 1 : 0;
    // The override changes the members, not the plan. OnSetActive stores right after loading, so
    // in station mode just showing the page writes binary format and active serial output into the
    // plan.
    if (m_switches.station) {
        // A station streams binary output.
        m_nOutputFormat = 0;
        m_bSerialOutput = 1;
    }
    LoadResults();
}

// StoreToConfig calls this before it recalculates and then loads the members again, so a field
// written here has to be read in LoadFromConfig too, or the page would go on showing its old
// value.
void CZezozurProcessingPpg::WriteToConfig()
{
    CConfig& p = *m_pConfig;
    p.WpEnabled = m_bOnboardWaves != 0;
    p.WpDistanceFromBottom = m_dWaveDistance;
    p.WpBandSeparation = m_dBandSeparation;
    p.WpOutputNmea = m_nOutputFormat == 1;
    p.WpWaveParameters = m_bOutWaveParams;
    p.WpBandParameters = m_bOutBandParams;
    p.WpEnergySpectra = m_bOutEnergySpectra;
    p.WpFourierCoefficients = m_bOutFourier;
    p.WpSerialOutput = m_bSerialOutput;
    p.WpOutputBytes = m_nMinBuffer;
    WriteResults();
}

// Rules are applied in sequence and the last Enable for an id wins. WavesEnabled is read from the
// plan, as this page has no control for it, while the onboard and serial choices come from the
// page's own members.
void CZezozurProcessingPpg::UpdateControls()
{
    const bool waves = m_pConfig->WavesEnabled != 0;
    if (waves) {
        Enable(kOnboard, true);
        // This box is disabled in both branches; its value still travels between plan and page.
        Enable(kWaveParams, false);
        for (int id : {kDistance, kBandSeparation, kBandParams, kEnergySpectra, kFourier, kSerialOutput})
            Enable(id, m_bOnboardWaves != 0);
        Enable(kNmea, m_bOnboardWaves && m_bSerialOutput);
        Enable(kBinary, m_bOnboardWaves && m_bSerialOutput);
    } else {
        for (int id : {kOnboard, kDistance, kBandSeparation, kWaveParams, kBandParams, kEnergySpectra, kFourier})
            Enable(id, false);
    }
    // Has to come after the branches above. With waves and onboard processing on, they have just
    // enabled the serial controls, and a station must take them back because its output settings
    // are fixed.
    if (!waves || m_switches.station) {
        for (int id : {kSerialOutput, kNmea, kBinary})
            Enable(id, false);
    }
    Enable(kMinBuffer, m_bSerialOutput != 0);
}

void CZezozurProcessingPpg::OnCommand(int id, PlanNotify what, int delta)
{
    // These clicks change which controls are usable or what the plan calculates, so the page is
    // read, stored, recalculated and shown again at once.
    if (what == PlanNotify::Clicked) {
        switch (id) {
        case kNmea:
        case kBinary:
        case kOnboard:
        case kWaveParams:
        case kEnergySpectra:
        case kBandParams:
        case kFourier:
        case kSerialOutput:
            ReadStoreShow();
            return;
        default:
            break;
        }
    }
    // The buffer size reaches the plan at the next store.
    if (what == PlanNotify::KillFocus && id == kMinBuffer)
        return;
    // The remaining edits get the base handling: typing marks the sheet modified, and leaving the
    // field stores the page.
    CPlanPage::OnCommand(id, what, delta);
}

// ---------------------------------------------------------------------------

CZezozurAdvancedProcessingPpg::CZezozurAdvancedProcessingPpg()
{
    AddNumber(kPressureOffset, "&Pressure offset (m):", m_dPressureOffset).section = "Local offsets";
    AddNumber(kCompassOffset, "&Compass offset (deg):", m_dCompassOffset);
    AddRadio("Method", m_nMethod, {kSuv, kMlmlr}, {"SU&V", "&MLMLR"}).section = "Processing method";
    AddNumber(kStartFrequency, "&Start frequency (Hz):", m_dStartFrequency).section = "Frequency range";
    AddNumber(kFrequencyStep, "&Frequency step (Hz):", m_dFrequencyStep);
    AddNumber(kEndFrequency, "&End frequency (Hz):", m_dEndFrequency);
    // The order has to match planmap::SpectrumIndex and SpectrumCode, which translate these
    // positions to plan codes. The third button, position 2, is stored as code 3 and the fourth,
    // position 3, as code 2.
    AddRadio("Spectra estimate", m_nSpectrum, {kPressureBased, kVelocityBased, kZlrBased, kOptimized},
             {"P&ressure based", "Velocity &based", "&ZLR based", "&Optimized (ZLR primary)"})
        .section = "Spectra estimate";
    // The slider moves over positions 1 to 4, not bins; planmap turns them into 16, 32, 64 and
    // 128.
    PlanControl& smoothing = Add(kSmoothing, PlanKind::Slider, "Smoothing (FFT bins) 16 - 32 - 64 - 128");
    smoothing.intValue = &m_nSmoothing;
    smoothing.lo = 1;
    smoothing.hi = 4;
    AddCheck(kBeam1, "Beam&1", m_bBeam[0]).section = "Beams";
    AddCheck(kBeam2, "Beam&2", m_bBeam[1]);
    AddCheck(kBeam3, "Beam&3", m_bBeam[2]);
    AddCheck(kBeam4, "Beam&4", m_bBeam[3]);
    AddResults(false, true);
}

void CZezozurAdvancedProcessingPpg::LoadFromConfig()
{
    const CConfig& p = *m_pConfig;
    m_dPressureOffset = p.WpPressureOffset;
    m_dCompassOffset = p.WpCompassOffset;
    // Code 2 selects the first radio and any other code the second. WriteToConfig knows just 2 and
    // 4, so a plan holding 3 would show the second radio and be stored as 4.
    m_nMethod = p.WpMethod == 2 ? 0 : 1;
    m_dStartFrequency = p.WpStartFrequency;
    m_dFrequencyStep = p.WpFrequencyStep;
    m_dEndFrequency = p.WpEndFrequency;
    m_nSpectrum = planmap::SpectrumIndex(p.WpSpectrumSource);
    m_nSmoothing = planmap::SmoothingPosition(p.WpSmoothingBins);
    // Bit 0 is beam 1 and bit 3 is beam 4. A mask of 5 (binary 0101) ticks beams 1 and 3.
    for (int b = 0; b < 4; ++b)
        m_bBeam[b] = (p.WpSensorMask >> b) & 1;
    LoadResults();
}

void CZezozurAdvancedProcessingPpg::WriteToConfig()
{
    CConfig& p = *m_pConfig;
    p.WpPressureOffset = m_dPressureOffset;
    p.WpCompassOffset = m_dCompassOffset;
    p.WpMethod = m_nMethod == 0 ? 2 : 4;
    p.WpStartFrequency = m_dStartFrequency;
    p.WpFrequencyStep = m_dFrequencyStep;
    p.WpEndFrequency = m_dEndFrequency;
    p.WpSpectrumSource = planmap::SpectrumCode(m_nSpectrum);
    p.WpSmoothingBins = planmap::SmoothingBins(m_nSmoothing);
    // The mask is rebuilt from zero, so bits above the fourth are dropped. Beams 1, 2 and 4 give 1
    // + 2 + 8 = 11.
    std::int32_t mask = 0;
    for (int b = 0; b < 4; ++b)
        if (m_bBeam[b])
            mask |= 1 << b;
    p.WpSensorMask = mask;
    WriteResults();
}

void CZezozurAdvancedProcessingPpg::UpdateControls()
{
    // Both conditions come from the shared plan. WpEnabled is written by the wave processing page,
    // so its onboard box has to reach the plan before these controls open up.
    const bool on = m_pConfig->KeepExtraRegisters && m_pConfig->WpEnabled;
    for (int id : {kStartFrequency, kFrequencyStep, kEndFrequency, kPressureOffset, kCompassOffset, kSuv, kMlmlr,
                   kPressureBased, kVelocityBased, kZlrBased, kOptimized, kBeam1, kBeam2, kBeam3, kBeam4, kSmoothing})
        Enable(id, on);
}

void CZezozurAdvancedProcessingPpg::OnCommand(int id, PlanNotify what, int delta)
{
    if (what == PlanNotify::Clicked) {
        switch (id) {
        case kSuv:
        case kPressureBased:
        case kBeam1:
        case kBeam2:
        case kBeam3:
        case kBeam4:
            ReadStoreShow();
            return;
        default:
            // The other radios are taken at the next store.
            return;
        }
    }
    // Reads the controls into the members without storing or recalculating. The modified mark is
    // set first, so it stands even if another field's value is refused during the read.
    if (what == PlanNotify::Released && id == kSmoothing) {
        // The smoothing reaches the plan at the next store.
        m_host->SetModified(true);
        m_host->UpdateData(true);
        return;
    }
    CPlanPage::OnCommand(id, what, delta);
}
