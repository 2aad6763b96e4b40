// The wave-processing window: opened once, preset from the processing
// parameters; what it applies becomes the parameters, and the last wave burst
// is processed again with them so that the wave tables and graphs show the
// effect at once.
#include "document/deploy_doc.h"
#include "platform/format.h"

namespace {

constexpr int kSurfaceTrackingMethod = 4;
constexpr int kStandardMethod = 3;

}  // namespace

void CDeployDoc::OnZezoZurcessing()
{
    if (m_bZezoZurcessingOpen) {
        Dialogs().ActivateZezoZurcessing();
        return;
    }
    WaveProcessingContext context;
    context.instrumentType = m_config.InstrumentType;
    context.frequency = m_config.Frequency;
    context.waveRate = m_config.WaveSamplingRateCode;
    context.method = m_comm.SupportsZLR() ? kSurfaceTrackingMethod : kStandardMethod;
    const WaveProcessingModel model = waveproc::PresetWaveProcessing(m_settings.procPar, context);
    m_bZezoZurcessingOpen = Dialogs().OpenZezoZurcessing(*this, model);
}

void CDeployDoc::OnZezoZurcessingClosed()
{
    m_bZezoZurcessingOpen = false;
}

void CDeployDoc::KeepLastBurst()
{
    if (!m_waveData.m_finished || !m_waveData.m_valid)
        return;
    if (!m_lastBurst)
        m_lastBurst = std::make_unique<CWaveData>();
    m_lastBurst->Copy(m_waveData);
}

bool CDeployDoc::ApplyZezoZurcessing(const WaveProcessingModel& model, bool store)
{
    const int method = m_comm.SupportsZLR() ? kSurfaceTrackingMethod : kStandardMethod;
    waveproc::StoreWaveProcessing(model, method, m_settings.procPar);
    // Parameters the person entered are complete, whatever the settings held.
    m_settings.procParUsable = true;
    m_procPar = m_settings.procPar;
    m_procPar.method = static_cast<std::uint32_t>(method);
    if (store) {
        const std::string section = SettingsSectionName();
        Store().WriteProfileString(section, "ZezoZurc", FormatProcPar(m_settings.procPar));
        Store().WriteProfileString(section, "Mounting", plat::Format("%.2f", m_settings.procPar.mountingHeight));
    }

    WaitCursor wait(Frame());
    if (m_waveData.m_finished && m_waveData.m_valid) {
        // The burst shown is complete: it is processed again in place.
        m_waveData.SetupProcessing(m_procPar);
        m_waveData.ProcessBurst();
    } else if (m_lastBurst) {
        // The next burst is being collected: the last complete one is
        // processed again for its results, and the collected part is put back.
        auto collecting = std::make_unique<CWaveData>();
        collecting->Copy(m_waveData);
        m_waveData.Copy(*m_lastBurst);
        m_waveData.SetupProcessing(m_procPar);
        m_waveData.ProcessBurst();
        m_waveData.Copy(*collecting);
    } else {
        // No burst in memory: the last records of the data file are read
        // again, which processes its last burst with the new parameters.
        m_waveData.SetupProcessing(m_procPar);
        const bool loaded = m_bLatestFileMode ? LoadLatestFile(m_strDownloadFolder)
                                              : LoadLastDataFromFile(m_settings.playbackFile, 0);
        if (!loaded)
            return false;
        UpdateViewsForRecord(0x20);
    }
    UpdateViewsForRecord(0x34);
    return true;
}
