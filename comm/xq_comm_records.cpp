// Set-up of the link's data records for its active configuration.
#include <cmath>
#include <cstring>
#include <memory>

#include "comm/xq_comm.h"

// Fills the link's current profile, sensor and wave records with the settings that decoding needs,
// taken from m_conf and m_instrumentType, so both must be set before the call. Earlier contents of
// the three records are discarded, which makes the method a fresh start rather than an update.
void CXqComm::SetupRecords()
{
    const WORD w29 = m_conf.GetUserWord(29);
    const WORD w34 = m_conf.GetUserWord(34);
    const bool vl4rx = std::memcmp(m_conf.Hardware().data() + 4, "VL4RX", 5) == 0;
    int analog1 = 0;
    int analog2 = 0;
    m_conf.GetAnalogInputs(analog1, analog2);

    // Current profile.
    m_currentData.Reset();
    m_currentData.m_instrumentType = m_instrumentType;
    // The profiler counts as a four-beam type only while bit 0x100 of word 34 is clear.
    const bool fourBeams = m_instrumentType == kInstrumentPointelo || m_instrumentType == kInstrumentQumo ||
                           (m_instrumentType == kInstrumentCorvaneProfiler && (w34 & 0x100) == 0);
    const int beams = m_conf.GetUserWord(9);
    // The type limits the configured count: a word 9 of 4 on a three-beam type gives 3.
    m_currentData.m_beams = std::min(beams, fourBeams ? 4 : 3);
    m_currentData.m_configuredCells = m_conf.GetUserWord(17);
    m_currentData.m_cellZero = (w34 & 0x8000) != 0 ? 1 : 0;
    m_currentData.m_hr = m_conf.GetHardwareWord(15) == kFirmwareOptionHighResolution ? 1 : 0;
    m_currentData.m_vl4rx = vl4rx ? 1 : 0;
    m_currentData.m_coordinateSystem = m_conf.GetUserWord(16);
    m_currentData.m_averagingInterval = m_conf.GetUserWord(8);
    m_currentData.m_velocityScale = (w29 & 0x10) != 0 ? 0.0001 : 0.001;
    m_currentData.m_analogInput1Mode = analog1;
    m_currentData.m_analogInput2Mode = analog2;
    m_currentData.m_cells = m_currentData.m_configuredCells;

    // Sensors.
    m_sensorData.Reset();
    m_sensorData.m_instrumentType = static_cast<DWORD>(m_instrumentType);
    m_sensorData.m_analogInput1Mode = static_cast<DWORD>(analog1);
    m_sensorData.m_analogInput2Mode = static_cast<DWORD>(analog2);
    m_sensorData.m_soundSpeedMode = w29 & 1u;
    // A word of 16384 stands for 1500, so 16000 gives 1464.84, rounded to 1465.
    m_sensorData.m_fixedSoundSpeed = std::round(m_conf.GetUserWord(30) * 1500.0 / 16384.0);
    m_sensorData.m_salinity = m_conf.GetUserWord(37) * 0.1;

    // Wave burst: a fresh record with the set-up, copied over the link's so
    // that every header value, sample and count of an earlier burst is gone.
    const WORD w218 = m_conf.GetUserWord(218);
    auto wave = std::make_unique<CWaveData>();
    wave->m_instrumentType = m_instrumentType;
    // Bit 0x40 takes precedence over bit 1: 0x41 gives code 0, 0x01 gives 2 and 0x00 gives 1.
    wave->m_samplingRateCode = (w218 & 0x40) != 0 ? 0 : ((w218 & 1) != 0 ? 2 : 1);
    wave->m_expectedSamples = m_conf.GetUserWord(223);
    const double frequencyHz = m_conf.GetHeadFrequency() * 1000.0; // 200 kHz counts as 190
    wave->m_acousticFrequency = frequencyHz;
    wave->m_beamAngle = m_conf.GetBeamAngle();
    wave->m_blankingCorrection = CWaveData::BlankingCorrection(frequencyHz, m_conf.GetUserWord(220));
    wave->m_analogInput1Mode = analog1;
    wave->m_analogInput2Mode = analog2;
    wave->m_noiseCount = m_conf.GetUserWord(33);
    // Only the Qumo lets bit 0x10 choose between 0 and 2; the profiler is fixed at 2, and other
    // types use word 16, the same word as the profile's coordinate system.
    if (m_instrumentType == kInstrumentQumo)
        wave->m_waveModeCode = (w218 & 0x10) != 0 ? 0 : 2;
    else if (m_instrumentType == kInstrumentCorvaneProfiler)
        wave->m_waveModeCode = 2;
    else
        wave->m_waveModeCode = m_conf.GetUserWord(16);
    wave->m_blankingCount = m_conf.GetUserWord(220);
    const WORD option = m_conf.GetHardwareWord(15);
    // Either the VL4RX text in the hardware block or one of three firmware options sets this flag.
    wave->m_zlr =
        vl4rx || option == kFirmwareOptionZlr || option == kFirmwareOptionWaveProcessing || option == kFirmwareOptionIce
            ? 1
            : 0;
    wave->m_suv = (w218 & 0x10) != 0 ? 1 : 0;
    wave->m_modeWord = w218;
    m_conf.UpdateHeadChecksum();
    // The destination sets the length, so the head block must hold at least that many bytes from
    // offset 30.
    std::memcpy(wave->m_headGeometry.data(), m_conf.Head().data() + 30, wave->m_headGeometry.size());
    m_waveData.Copy(*wave);
}
