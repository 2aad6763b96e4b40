// Data file object: the parts that work on its records: their set-up from the
// file's configuration, reading records and wave bursts, the wave logs, the
// near-surface current and the profile record outputs.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "config/record_helpers.h"
#include "data/files/xq_file.h"
#include "data/writers/profile_structure.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

// These ids are treated apart in two places: DispatchRecord decodes them even with a wrong
// checksum, and ReadRecordsFrom ends a burst when another id follows them.
bool IsWaveSampleId(int id) { return id == 0x30 || id == 0x36 || id == 0x39; }

// Lets the formatting calls take a reference when no input is set. The default object is static,
// so the reference stays valid after the return.
const CAnalogInput& OrDefault(const CAnalogInput* input)
{
    static const CAnalogInput kNone;
    return input ? *input : kNone;
}

}  // namespace

// Opens one of the two wave logs, unless it is open already. When the name is in use, OpenLog is
// not reached and error stays empty, so the text has no reason.
bool CXqFile::OpenWaveLog(bool spectrum, const std::string& baseName, std::string& errorText)
{
    // The cast gives both choices the common base type, so that record refers to the member
    // itself.
    CDataRecord& record = spectrum ? static_cast<CDataRecord&>(m_wave.m_spectrumLog) : m_wave;
    if (record.IsLogOpen())
        return true;
    const std::string path = baseName + (spectrum ? ".wds" : ".wap");
    plat::FileError error;
    if (IsPathOpen(path) || !record.OpenLog(path, false, &error, true)) {
        errorText = OpenFailureText(path, error);
        return false;
    }
    return true;
}

// Closes both logs even if the first fails, and passes their results into the same failure and
// queue as the other outputs. The log's error is cleared after it is passed on, so a later close
// does not report it again.
void CXqFile::CloseWaveLogs()
{
    for (CDataRecord* log : {static_cast<CDataRecord*>(&m_wave), static_cast<CDataRecord*>(&m_wave.m_spectrumLog)}) {
        plat::PendingReplace pending;
        log->CloseLog(&pending);
        if (log->m_logError.IsSet()) {
            OutputFailed(log->m_logError);
            log->m_logError = plat::FileError{};
        } else if (pending.IsSet())
            m_pendingOutputs.push_back(std::move(pending));
    }
}

void CXqFile::WriteCsvTitle()
{
    WriteOutput(kOutCsv, m_current.FormatCsvHeader(m_csvDelimiter));
}

// Derives the settings of the current, sensor and wave records from m_conf and m_plan. Each record
// is reset before its values are set; a reset afterwards would wipe them. ReadRecordsFrom calls
// this before it decodes anything.
void CXqFile::SetupFromConfiguration()
{
    const bool vl4rx = m_conf.IsVl4rx();
    const int limit = m_fileType == kInstrumentPointelo || m_fileType == kInstrumentQumo || vl4rx ? 4 : 3;
    // At least one beam and at most three or four are used, whatever the user record says.
    const int beams = std::clamp<int>(m_conf.GetUserWord(9), 1, limit);
    // The records' own cell count where it differs from the user record's.
    const int cells = std::clamp<int>(m_recordCells > 0 ? m_recordCells : m_conf.GetUserWord(17), 0,
                                      CCurrentData::kMaxCells);

    if (m_fileType == kInstrumentPointelo && m_plan.SamplingRate > 0.0)
        m_sampleInterval = 1.0 / m_plan.SamplingRate;

    // Distances along the slanted beam become distances along the instrument axis through the
    // cosine of the beam angle.
    const double cosA = std::cos(GetGlobalBeamAngle() * std::numbers::pi / 180.0);
    const bool hr = m_conf.GetHardwareWord(15) == kFirmwareOptionHighResolution;
    double blanking, cellSize;
    if (hr) {
        // Here the rounding to three decimals comes before the factor 0.01, in the branch below
        // after it, so the two are not interchangeable.
        blanking = RoundHalfAwayFromZero(cosA * m_plan.BlankingDistance, 3) * 0.01;
        cellSize = RoundHalfAwayFromZero(cosA * m_plan.CellSize, 3);
    } else {
        blanking = RoundHalfAwayFromZero(cosA * m_plan.BlankingDistance * 0.01, 2);
        // Moves the blanking to the nearest step of 0.05: 0.43 / 0.05 = 8.6 rounds to 9, which
        // gives 0.45.
        blanking = RoundHalfAwayFromZero(blanking / 0.05, 0) * 0.05;
        cellSize = RoundHalfAwayFromZero(cosA * m_plan.CellSize, 2);
    }
    m_conf.UpdateHeadChecksum();

    int mode1 = 0, mode2 = 0;
    m_conf.GetAnalogInputs(mode1, mode2);
    m_current.Reset();
    m_current.m_instrumentType = m_fileType;
    m_current.m_beams = beams;
    m_current.m_configuredCells = cells;
    m_current.m_cellZero = (m_conf.GetUserWord(34) & 0x8000) ? 1 : 0;
    m_current.m_hr = hr ? 1 : 0;
    m_current.m_vl4rx = vl4rx ? 1 : 0;
    m_current.m_coordinateSystem = m_conf.GetUserWord(16);
    m_current.m_averagingInterval = m_conf.GetUserWord(8);
    m_current.m_blankingDistance = blanking;
    m_current.m_cellSize = cellSize;
    m_current.m_velocityScale = m_velocityScale;
    m_current.m_analogInput1Mode = mode1;
    m_current.m_analogInput2Mode = mode2;
    m_current.m_cells = cells;

    m_sensor.Reset();
    m_sensor.Configure(static_cast<DWORD>(m_fileType), static_cast<DWORD>(mode1), static_cast<DWORD>(mode2),
                       m_conf.GetUserWord(29), m_conf.GetUserWord(30), m_conf.GetUserWord(37));

    // Nothing of an earlier burst stays: header values, flags, samples, counts.
    m_wave.ClearHeader();
    // Other instrument types keep the cleared wave header.
    if (m_fileType == kInstrumentCorvaneProfiler || m_fileType == kInstrumentQumo) {
        const WORD modeWord = m_conf.GetUserWord(218);
        m_wave.m_instrumentType = m_fileType;
        if (vl4rx) {
            const WORD platformWord = static_cast<WORD>(m_plan.WaveSamplingRateCode);
            // For any other serial number only the lowest bit of the code counts, so 3 becomes 1.
            m_wave.m_samplingRateCode = m_conf.GetSerialNumber() == "VL4RX" ? platformWord : (platformWord & 1);
        } else {
            // Bit 0x40 goes before bit 1: 0x41 gives 0, 0x01 gives 2 and 0x00 gives 1.
            m_wave.m_samplingRateCode = (modeWord & 0x40) ? 0 : ((modeWord & 1) ? 2 : 1);
        }
        m_wave.m_expectedSamples = m_plan.WaveSamples;
        // Must be set before the blanking correction, which is computed from it.
        m_wave.m_acousticFrequency = m_conf.GetHeadFrequency() * 1000.0;
        m_wave.m_beamAngle = m_conf.GetBeamAngle();
        // The wave blanking as the online set-up takes it, so that both give
        // the engine and the burst header the same blanking.
        m_wave.m_blankingCorrection =
            CWaveData::BlankingCorrection(m_wave.m_acousticFrequency, m_conf.GetUserWord(220));
        m_wave.m_analogInput1Mode = mode1;
        m_wave.m_analogInput2Mode = mode2;
        m_wave.m_noiseCount = m_conf.GetUserWord(33);
        // With vl4rx the code is the coordinate system word. Otherwise it is 2, except for
        // kInstrumentQumo with bit 0x10 set, where it is 0.
        m_wave.m_waveModeCode = vl4rx ? m_conf.GetUserWord(16)
                                      : (m_fileType == kInstrumentQumo ? ((modeWord & 0x10) ? 0 : 2) : 2);
        m_wave.m_blankingCount = m_conf.GetUserWord(220);
        m_wave.m_zlr = m_conf.HasZlr() ? 1 : 0;
        m_wave.m_suv = (modeWord & 0x10) ? 1 : 0;
        // The length is that of the target array, so the head record must hold that many elements
        // from index 30 on.
        std::copy_n(m_conf.Head().begin() + 30, m_wave.m_headGeometry.size(), m_wave.m_headGeometry.begin());
        m_wave.m_modeWord = modeWord;
        m_wave.m_blankingDistance = m_plan.BlankingDistance;
        m_wave.m_cellSize = m_plan.CellSize;
    }
    m_wave.ClearBurst();
    m_wave.m_sampleIndex = 0;
    m_wave.SetupProcessing(m_procPar);
}

// Takes the current from one cell below the surface, chosen by pressure and wave height. It reads
// hm0 from m_wavePar, so the burst must be processed first.
void CXqFile::GetNearSurfaceCurrent(double& pressure, double& speed, double& direction) const
{
    const double cosA = std::cos(GetGlobalBeamAngle() * std::numbers::pi / 180.0);
    const double blanking = RoundHalfAwayFromZero(cosA * m_plan.BlankingDistance * 0.01, 2);
    const double cell = RoundHalfAwayFromZero(cosA * m_plan.CellSize, 2);
    pressure = m_current.m_pressure;
    // Half the wave height, 15 percent of the pressure and the blanking are taken off. Pressure
    // 10, hm0 2, blanking 0.5 and cell size 1 give 10 - 1 - 1.5 - 0.5 = 7, so index 7 is used.
    double k = cell != 0.0 ? (pressure - m_wave.m_wavePar.hm0 / 2 - 0.15 * pressure - blanking) / cell : 1.0;
    // Written as a negation so that a value that is not a number also becomes 1.
    if (!(k >= 1.0))
        k = 1.0;
    // Keeps the index at or below the last cell. With no cells the limit is -1, which the clamp
    // below raises to 0.
    k = std::min(k, static_cast<double>(m_plan.NumberOfCells) - 1.0);
    const int index = std::clamp(static_cast<int>(k), 0, CCurrentData::kMaxCells - 1);
    const double u = m_current.m_cell[index].velocity[0];
    const double v = m_current.m_cell[index].velocity[1];
    speed = std::sqrt(u * u + v * v);
    // The angle runs from the second component towards the first: (1, 0) gives 90 degrees, and
    // (-1, 0) gives -90, which becomes 270 below. No current gives 0.
    direction = u == 0.0 && v == 0.0 ? 0.0 : std::atan2(u, v) * 180.0 / std::numbers::pi;
    if (direction < 0)
        direction += 360.0;
}

// Hands one structure to the records that decode it. The result tells whether the checksum holds:
// a wave sample with a wrong one is decoded with that mark, yet false is returned. The view must
// hold at least the four header bytes.
bool CXqFile::DispatchRecord(ByteView structure)
{
    const int id = structure.U8(1);
    // For 0x36 the length comes from the beam count, not from the header. A negative size becomes
    // huge in the cast and is turned away by the limit below.
    const std::size_t words = id == 0x36 ? static_cast<std::size_t>(GetStructureSize(0x36, m_beams, 0)) / 2
                                         : structure.U16(2);
    if (words > kMaxDispatchWords || words < 2 || !structure.Has(0, 2 * words))
        return false;
    const ByteView s = structure.Sub(0, 2 * words);
    const bool sumOk = CalcChecksum(s, static_cast<int>(words - 1)) == s.Word(words - 1);
    if (!sumOk && !IsWaveSampleId(id))
        return false;
    switch (id) {
    case 0x01: case 0x20: case 0x21: case 0x24: case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x40: case 0x70:
        m_current.Decode(nullptr, s);
        m_sensor.Decode(nullptr, s);
        break;
    case 0x30: case 0x36: case 0x39:
        m_wave.Decode(nullptr, s, sumOk);
        break;
    case 0x31:
        m_wave.Decode(nullptr, s, true);
        break;
    default:
        break;
    }
    // Takes over the cell count of the current record, since FindNextMeasurement checks structure
    // sizes against m_cells.
    m_cells = m_current.m_cells;
    return sumOk;
}

// A start of 0 reads the whole file, with the last burst's results left in m_wave. Any other start
// reads a single measurement and stops where the next begins. The result is false only when a seek
// failed; data that ends early counts as read.
bool CXqFile::ReadRecordsFrom(std::uint64_t start)
{
    m_readError = false;
    SetupFromConfiguration();
    const int beams = std::clamp<int>(m_conf.GetUserWord(9), 1, m_fileType == kInstrumentQumo ? 4 : 3);
    const int cells = m_conf.GetUserWord(17);
    int previous = -1;

    // The order matters: the burst is completed, then processed, and the near-surface current
    // comes last because it depends on the wave height.
    auto endBurst = [&]() {
        m_wave.FinishBurst();
        m_wave.ProcessBurst();
        GetNearSurfaceCurrent(m_wave.m_burstPressure, m_wave.m_currentSpeed, m_wave.m_currentDirection);
    };

    std::uint64_t p = start;
    for (;;) {
        if (ReadAt(p, 4) < 4)
            break;
        const ByteView head(m_buffer.data(), 4);
        if (head.U8(0) != kStructureSync) {
            ++p;
            continue;
        }
        const int id = head.U8(1);
        std::size_t size = 2u * head.U16(2);
        bool accepted = false;
        switch (id) {
        case 0x01: case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x28:
        case 0x29: case 0x2A: case 0x2B: case 0x30: case 0x31: case 0x39: case 0x40: case 0x70:
            // The declared size must equal the size expected for the configured beams and cells. A
            // chance sync byte seldom passes this and is then stepped over by one byte.
            accepted = size == static_cast<std::size_t>(std::max(0, GetStructureSize(id, beams, cells)));
            break;
        case 0x36:
            size = static_cast<std::size_t>(std::max(0, GetStructureSize(0x36, beams, 0)));
            accepted = true;
            break;
        default:
            break;
        }
        // The size is checked against the buffer before anything is read.
        if (!accepted || size < 4 || size > m_buffer.size() || size / 2 > kMaxDispatchWords) {
            ++p;
            continue;
        }
        // A burst has no end mark here; it ends when an accepted header with another id follows.
        // This is tested before that structure is read or decoded.
        if (IsWaveSampleId(previous) && id != previous) {
            endBurst();
            // The burst is done: the end of the read must not process it again.
            previous = id;
            if (start != 0)
                break;
            // In a read of the whole file the next burst must start without the samples of the
            // last one.
            m_wave.ClearBurst();
            m_wave.m_sampleIndex = 0;
        }
        // Two profiles in a row mean that the first measurement is complete, so the second is left
        // undecoded and the records keep the first one's values.
        if (start != 0 && (id == 0x20 || id == 0x21) && id == previous)
            break;
        previous = id;
        if (ReadAt(p, size) < size)
            break;
        // A rejected structure is searched again from its second byte, as a real one may start
        // inside it.
        if (!DispatchRecord(ByteView(m_buffer.data(), size))) {
            ++p;
            continue;
        }
        p += size;
    }
    // The data can end within a burst, with no other id to close it; the samples read so far are
    // then processed.
    if (IsWaveSampleId(previous))
        endBurst();
    CloseWaveLogs();
    return !m_readError;
}

// Copies the record part first and then the settings and results one by one. Axis values beyond
// the counts are not copied, so the target keeps its own there.
void CXqFile::GetWaveResults(CWaveDataEx& target) const
{
    target.Copy(m_wave);
    target.m_procPar = m_wave.m_procPar;
    target.m_preProcess = m_wave.m_preProcess;
    target.m_preProcessSuv = m_wave.m_preProcessSuv;
    target.m_wavePar = m_wave.m_wavePar;
    target.m_spectrum = m_wave.m_spectrum;
    target.m_lowCount = m_wave.m_lowCount;
    target.m_highCount = m_wave.m_highCount;
    // The clamp keeps the copies within the axis arrays; the target's counts are still the
    // unclamped ones.
    const int low = std::clamp(m_wave.m_lowCount, 0, CWaveDataEx::kAxisSize);
    const int high = std::clamp(m_wave.m_highCount, 0, CWaveDataEx::kAxisSize);
    std::copy_n(m_wave.m_lowAxis.begin(), low, target.m_lowAxis.begin());
    std::copy_n(m_wave.m_highAxis.begin(), high, target.m_highAxis.begin());
    target.m_burstPressure = m_wave.m_burstPressure;
    target.m_currentSpeed = m_wave.m_currentSpeed;
    target.m_currentDirection = m_wave.m_currentDirection;
    target.m_resultsValid = m_wave.m_resultsValid;
}

// Writes the decoded profile to each output chosen in options. An output that is not open is
// passed over by WriteOutput, but its m_written mark is set all the same, so the mark means that
// writing was asked for.
void CXqFile::WriteProfileRecord(std::uint32_t options, std::int32_t burst, std::int32_t sample)
{
    const int beams = m_current.Beams();
    if (options & kOptVelocity) {
        for (int b = 0; b < beams; ++b)
            WriteOutput(kOutVelocity1 + b, m_current.FormatBeamVelocityLine(b, burst, sample));
        m_written[kWrBeamVelocity] = true;
    }
    if (options & kOptAmplitude) {
        for (int b = 0; b < beams; ++b)
            WriteOutput(kOutAmplitude1 + b, m_current.FormatBeamAmplitudeLine(b, burst, sample));
        m_written[kWrBeamAmplitude] = true;
    }
    if (options & kOptCorrelation) {
        for (int b = 0; b < beams; ++b)
            WriteOutput(kOutCorrelation1 + b, m_current.FormatBeamCorrelationLine(b, burst, sample));
        m_written[kWrBeamCorrelation] = true;
    }
    const CAnalogInput& a1 = OrDefault(m_analog1);
    const CAnalogInput& a2 = OrDefault(m_analog2);
    std::string sensorLine;
    // Built once, because the sensor output and the profile output both use it.
    if (options & (kOptSensors | kOptProfile))
        sensorLine = m_sensor.FormatSensorLine(a1, a2, m_analogInputScaling, burst, sample);
    if (options & kOptSensors) {
        WriteOutput(kOutSensors, sensorLine);
        m_written[kWrSensors] = true;
    }
    if (options & kOptProfile) {
        std::string line = sensorLine;
        // The line end is taken off so that the beam and cell counts stand on the same line: 3
        // beams and 20 cells add " 3  20".
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        plat::AppendFormat(line, "%s%1d%s%3d\n", " ", m_current.Beams(), " ", m_current.Cells());
        WriteOutput(kOutData, line);
        WriteOutput(kOutData, m_current.FormatProfileBlock(burst, sample));
        m_written[kWrProfileData] = true;
    }
    if (options & kOptProfileCsv) {
        std::string fields = m_sensor.FormatCsvFields(m_csvDelimiter, a1, a2);
        // Without this the sensor fields and the cell values would fall on separate lines instead
        // of forming one row.
        if (!fields.empty() && fields.back() == '\n')
            fields.pop_back();
        WriteOutput(kOutCsv, fields);
        WriteOutput(kOutCsv, m_current.FormatCsvLine(m_csvDelimiter));
        m_written[kWrProfileCsv] = true;
    }
    if (options & kOptSentences) {
        const bool scaled = AnalogScalingOn(*this);
        WriteOutput(kOutNmea, FormatInstrumentSentence());
        // With scaling off, null is passed for both inputs, not the default object that the other
        // formats get.
        WriteOutput(kOutNmea, m_sensor.WriteNmea(scaled ? m_analog1 : nullptr, scaled ? m_analog2 : nullptr));
        WriteOutput(kOutNmea, m_current.WriteNmea());
        m_written[kWrSentences] = true;
    }
}
