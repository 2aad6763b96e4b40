/*
 * Turns the binary structures of the instruments into velocities, amplitudes, correlations and
 * signal levels per cell and beam. Decode checks a structure and passes it by its id to a decoder,
 * which checks the length, fills the cells and, for measured profiles, has the means over the
 * beams calculated. The beam count, configured cells, velocity scale and averaging switch must be
 * set beforehand, as they steer the reading. Noise levels from one structure stay in the object
 * and are used for the signal levels of later ones. With averaging on, samples add up in the cells
 * over several calls until a new sample 1 closes the average.
 */
#include "data/records/current_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/instrument_clock.h"
#include "data/records/structure_fields.h"
#include "config/probe_check.h"

namespace {

constexpr int kPointelo = 6;

// Rounds halves up, so 100.5 gives 101. Negative and non-finite values give 0 and large ones stop
// at 65535, because converting a double outside the range of a WORD is undefined.
WORD RoundToWord(double value)
{
    if (!std::isfinite(value) || value <= 0.0)
        return 0;
    if (value >= 65535.0)
        return 65535;
    return static_cast<WORD>(std::floor(value + 0.5));
}

}  // namespace

CCurrentData::CCurrentData()
{
    Reset();
}

// Reset comes first because CopyMeasuredFrom leaves the averaging state out, which would otherwise
// start uninitialised or stale.
CCurrentData::CCurrentData(const CCurrentData& other) : CDataRecord()
{
    Reset();
    CopyMeasuredFrom(other);
}

CCurrentData& CCurrentData::operator=(const CCurrentData& other)
{
    if (this != &other)
        CopyMeasuredFrom(other);
    return *this;
}

// The averaging switch, the pending and valid counts, the largest count and the carried sample are
// not copied; an assigned object keeps its own. A new measured field has to be added here by hand,
// or copies will silently lack it.
void CCurrentData::CopyMeasuredFrom(const CCurrentData& o)
{
    m_instrumentType = o.m_instrumentType;
    m_beams = o.m_beams;
    m_configuredCells = o.m_configuredCells;
    m_layoutDiffers = o.m_layoutDiffers;
    m_cellZero = o.m_cellZero;
    m_hr = o.m_hr;
    m_vl4rx = o.m_vl4rx;
    m_coordinateSystem = o.m_coordinateSystem;
    m_averagingInterval = o.m_averagingInterval;
    m_blankingDistance = o.m_blankingDistance;
    m_cellSize = o.m_cellSize;
    m_velocityScale = o.m_velocityScale;
    m_analogInput1Mode = o.m_analogInput1Mode;
    m_analogInput2Mode = o.m_analogInput2Mode;
    m_receiveTime = o.m_receiveTime;
    m_measurementTime = o.m_measurementTime;
    m_cells = o.m_cells;
    m_counterByte = o.m_counterByte;
    m_sampleNumber = o.m_sampleNumber;
    m_counterWraps = o.m_counterWraps;
    m_status = o.m_status;
    m_analogInput1Raw = o.m_analogInput1Raw;
    m_analogInput2Raw = o.m_analogInput2Raw;
    m_pressure = o.m_pressure;
    m_beamLevels = o.m_beamLevels;
    m_headerValueA = o.m_headerValueA;
    m_headerValueB = o.m_headerValueB;
    m_stage = o.m_stage;
    m_stageQuality = o.m_stageQuality;
    m_pressureStage = o.m_pressureStage;
    m_pressureStageQuality = o.m_pressureStageQuality;
    m_echoEdge = o.m_echoEdge;
    m_noise = o.m_noise;
    m_cell = o.m_cell;
    m_cellStatus = o.m_cellStatus;
    m_cellInvalid = o.m_cellInvalid;
    m_flaggedCount = o.m_flaggedCount;
    m_decoded = o.m_decoded;
}

// Fields not set here directly are cleared through ClearCells. The bytes of m_carry may stay,
// since a carry length of 0 marks them as unused.
void CCurrentData::Reset()
{
    m_instrumentType = 0;
    m_beams = 3;
    m_configuredCells = 1;
    m_layoutDiffers = false;
    m_cellZero = 0;
    m_hr = 0;
    m_vl4rx = 0;
    m_coordinateSystem = 0;
    m_averagingInterval = 1;
    m_blankingDistance = 1.0;
    m_cellSize = 1.0;
    m_velocityScale = 0.001;
    m_analogInput1Mode = 0;
    m_analogInput2Mode = 0;
    m_receiveTime = {};
    m_measurementTime = {};
    m_cells = 1;
    m_counterByte = 0;
    m_counterWraps = 0;
    m_status = 0;
    m_analogInput1Raw = 0;
    m_analogInput2Raw = 0;
    m_beamLevels.fill(0.0);
    m_headerValueA = 0.0;
    m_headerValueB = 0.0;
    m_stage = 0.0;
    m_stageQuality = 0;
    m_pressureStage = 0.0;
    m_pressureStageQuality = 0;
    m_echoEdge = 0.0f;
    m_noise.fill(0);
    m_averaging = 0;
    m_largestPendingCount = 1;
    m_carryLength = 0;
    ClearCells();
    m_decoded = 0;
}

// Also starts a new average, so it clears whatever is summed up, including the pressure. It zeroes
// m_sampleNumber too, so callers set the number after this call. Configuration, noise and the
// carried sample are kept.
void CCurrentData::ClearCells()
{
    m_cell.fill(Cell{});
    m_cellStatus.fill(0);
    m_cellInvalid.fill(0);
    m_flaggedCount.fill(0);
    m_validCount.fill(0);
    m_pressure = 0.0;
    m_sampleNumber = 0;
    m_pendingCount = 0;
}

// Falls back to a count by instrument type when the configured one is out of range. The result is
// never 0, so the means can divide by it.
int CCurrentData::Beams() const
{
    if (m_beams >= 1 && m_beams <= kMaxBeams)
        return m_beams;
    return m_instrumentType == kPointelo ? 4 : 3;
}

int CCurrentData::Cells() const
{
    return std::clamp(m_cells, 0, kMaxCells);
}

// Works on the first Cells() cells, so m_cells must be set before. The amplitude mean is an
// integer division that drops the fraction: 100, 101 and 101 give 100. The signal mean keeps its
// fraction.
void CCurrentData::CalcAmplitudeMeans()
{
    const int B = Beams();
    for (int c = 0; c < Cells(); ++c) {
        Cell& cell = m_cell[c];
        int sum = 0;
        double signal = 0.0;
        for (int b = 0; b < B; ++b) {
            sum += cell.amplitude[b];
            signal += cell.signal[b];
        }
        cell.meanAmplitude = sum / B;
        cell.meanSignal = signal / B;
    }
}

void CCurrentData::CalcCorrelationMeans()
{
    const int B = Beams();
    for (int c = 0; c < Cells(); ++c) {
        Cell& cell = m_cell[c];
        int sum = 0;
        for (int b = 0; b < B; ++b)
            sum += cell.correlation[b];
        cell.meanCorrelation = static_cast<WORD>(sum / B);
    }
}

// The measurement time comes from the instrument clock at byte 4. Without a receive time from the
// caller, that same time serves for both.
void CCurrentData::SetClock(ByteView s, const SYSTEMTIME* time, WORD milliseconds)
{
    BcdClock clock;
    clock.Read(s, 4);
    BcdClockToSystemTime(milliseconds, m_measurementTime, clock);
    m_receiveTime = time ? *time : m_measurementTime;
}

// Extends the 8-bit counter of the structure to a running number. A byte lower than the low byte
// of the last number means it wrapped: after 250, a 3 gives 1 * 256 + 3 = 259. An equal byte is no
// wrap. m_sampleNumber must therefore still hold the previous result.
void CCurrentData::StepCounter(ByteView s)
{
    m_counterByte = s.U8(3);
    if (m_counterByte < (m_sampleNumber & 0xFF)) {
        ++m_counterWraps;
        if (m_counterWraps > 65535)
            m_counterWraps = 0;
    }
    m_sampleNumber = m_counterWraps * 256 + m_counterByte;
}

// Ids without a case are accepted and also set m_decoded. A failure returns false but does not
// clear m_decoded, so it tells that some structure was decoded, not that the last one was.
bool CCurrentData::Decode(const SYSTEMTIME* receiveTime, ByteView structure)
{
    if (!IsStructureValid(structure))
        return false;
    const ByteView s = StructurePayload(structure);
    const int id = s.U8(1);
    bool ok = true;
    switch (id) {
    case 0x01:
    case 0x70:
    case 0x80:
    case 0x81:
    case 0x10:
        ok = DecodeSingleCell(s, id, receiveTime);
        break;
    case 0x12:
    case 0x50:
    case 0x41: {
        const std::size_t at = id == 0x41 ? 14 : 12;
        if (!s.Has(at, 4))
            return false;
        for (int b = 0; b < 4; ++b) {
            WORD noise = s.U8(at + b);
            // For 0x50 the noise later divides the amplitude in DecodeProfile, so it is kept at 1
            // or more.
            if (id == 0x50 && noise < 1)
                noise = 1;
            m_noise[b] = noise;
        }
        // These two ids restart the sample numbering, so StepCounter sees no false wrap at the
        // next structure.
        if (id != 0x41) {
            m_sampleNumber = 0;
            m_counterWraps = 0;
        }
        break;
    }
    case 0x51:
    case 0x20:
    case 0x24:
    case 0x21:
    case 0x28:
    case 0x29:
    case 0x40:
        ok = DecodeProfile(s, id, receiveTime);
        break;
    case 0x2A:
        ok = DecodeHighResolution(s, receiveTime);
        break;
    case 0x2B:
        ok = DecodeHighResolutionOther(s, receiveTime);
        break;
    case 0x42:
        if (!s.Has(4, 18))
            return false;
        // For instrument type 3 the structure is accepted, but the fields keep their former
        // values.
        if (m_instrumentType != 3) {
            m_pressure = s.U16(10) * 0.001;
            m_stage = s.I16(12) * 0.001;
            m_stageQuality = s.U16(14);
            m_pressureStage = s.I16(18) * 0.001;
            m_pressureStageQuality = s.U16(20);
            m_headerValueB = s.U16(4) * 0.001;
        }
        break;
    case 0x6A:
        ok = DecodeCellFlags(s);
        break;
    case 0x07: {
        if (!s.Has(4, 2))
            return false;
        float edges[3] = {};
        m_echoEdge = FindEchoEdges(s.Sub(8), Beams(), s.U16(4), edges);
        break;
    }
    default:
        break;
    }
    if (ok)
        m_decoded = 1;
    return ok;
}

// Reads at most three beams; the others are set to zero. With three beams, id 0x01 has velocities
// at bytes 30 to 35 and amplitudes at 36 to 38, while 0x10 starts at byte 10 and adds correlations
// at 19 to 21.
bool CCurrentData::DecodeSingleCell(ByteView s, int id, const SYSTEMTIME* time)
{
    const int B = Beams();
    const int n = std::min(B, 3);
    const bool stilon = id == 0x10;
    const std::size_t base = stilon ? 10 : (id == 0x81 ? 40 : 30);
    // Velocities, amplitudes (and for Stilon correlations) of the beams carried.
    const std::size_t last = base + 2 * n + (stilon ? 2 * n : n);
    // Checked before the first field is written, so a structure that is too short leaves the
    // object as it was.
    if (!s.Has(0, last) || (!stilon && !s.Has(24, 4)))
        return false;

    if (stilon) {
        if (time)
            m_receiveTime = m_measurementTime = *time;
        StepCounter(s);
        m_status = 0;
        m_pressure = Pressure24(s, 4, 6);
        m_analogInput1Raw = m_analogInput1Mode == 2 ? s.U16(8) : 0;
        // The second input is split over two separate bytes, the high one at 5 and the low one at
        // 2: 0x12 and 0x34 give 0x1234.
        m_analogInput2Raw = m_analogInput2Mode == 2 ? static_cast<WORD>(s.U8(5) * 256 + s.U8(2)) : 0;
    } else {
        SetClock(s, time, 0);
        if (id == 0x81)
            m_sampleNumber = s.U16(32);
        m_status = s.U16(10);
        m_pressure = Pressure24(s, 24, 26);
    }
    Cell& cell = m_cell[0];
    for (int b = 0; b < kMaxBeams; ++b) {
        if (b < n) {
            cell.velocity[b] = s.I16(base + 2 * b) * m_velocityScale;
            cell.amplitude[b] = s.U8(base + 2 * n + b);
            // The noise is subtracted as an int, so a level below it comes out negative: amplitude
            // 30 with noise 40 gives -4.3.
            cell.signal[b] = (cell.amplitude[b] - static_cast<int>(m_noise[b])) * 0.43;
            if (stilon)
                cell.correlation[b] = s.U8(base + 3 * n + b);
        } else {
            cell.velocity[b] = 0.0;
            cell.amplitude[b] = 0;
            cell.signal[b] = 0.0;
            if (stilon)
                cell.correlation[b] = 0;
        }
    }
    m_cells = 1;
    CalcAmplitudeMeans();
    if (stilon)
        CalcCorrelationMeans();
    return true;
}

bool CCurrentData::DecodeProfile(ByteView s, int id, const SYSTEMTIME* time)
{
    const int B = Beams();
    const bool pointelo = id == 0x51;
    int N;
    std::size_t base;
    if (pointelo) {
        // Bits 2 to 4 of byte 2 hold the number of cells less one: 0x0D gives 3 + 1 = 4 cells.
        N = ((s.U8(2) >> 2) & 7) + 1;
        base = 4;
    } else {
        // The size at byte 2 is doubled before the cell count is derived from it.
        N = GetCellsFromSize(id, static_cast<int>(2u * s.U16(2)), B);
        base = (id == 0x20 || id == 0x24 || id == 0x29) ? 118 : (id == 0x40 ? 28 : 30);
    }
    if (N < 0 || N > kMaxCells || m_configuredCells > kMaxCells)
        return false;
    const std::size_t nb = static_cast<std::size_t>(N) * B;
    const bool withCorrelation = pointelo;
    // Bytes per cell and beam: 1 for id 0x29, which has amplitudes only; 3 for velocity and
    // amplitude; 4 when a correlation follows, as for id 0x51.
    const std::size_t blockBytes = id == 0x29 ? nb : (withCorrelation ? 4 * nb : 3 * nb);
    // Fixed fields before the blocks: the sensor block, and the beam levels
    // and header values of id 0x29.
    const std::size_t fixedEnd = pointelo ? 4 : (id == 0x29 ? 42 : 28);
    if (!s.Has(base, blockBytes) || !s.Has(0, fixedEnd))
        return false;

    if (pointelo) {
        if (time)
            m_receiveTime = m_measurementTime = *time;
        StepCounter(s);
    } else {
        SetClock(s, time, 0);
        // A profile is read by its own layout, whatever the configuration
        // says; the caller learns that the two differ.
        m_layoutDiffers = N != m_configuredCells;
    }
    // Only id 0x51 uses the configured scale; the other profiles are always read in steps of
    // 0.001.
    const double V = pointelo ? m_velocityScale : 0.001;
    for (int b = 0; b < B; ++b) {
        const double noise = m_noise[b] < 2 ? 1.0 : m_noise[b];
        for (int c = 0; c < N; ++c) {
            // Values lie beam after beam, with all cells of a beam together. With base 30, 10
            // cells and 3 beams, cell 2 of beam 1 has i = 12: its velocity is at byte 54 and its
            // amplitude at 30 + 60 + 12 = 102.
            const std::size_t i = static_cast<std::size_t>(b) * N + c;
            Cell& cell = m_cell[c];
            if (id == 0x29) {
                cell.velocity[b] = 0.0;
                cell.amplitude[b] = s.U8(base + i);
            } else {
                cell.velocity[b] = s.I16(base + 2 * i) * V;
                cell.amplitude[b] = s.U8(base + 2 * nb + i);
            }
            if (pointelo) {
                cell.correlation[b] = s.U8(base + 3 * nb + i);
                // An amplitude of 0 counts as 1, so the level stays finite.
                const double amplitude = std::max<double>(cell.amplitude[b], 1.0);
                // A ratio on a logarithmic scale instead of a difference: amplitude 100 over noise
                // 10 gives 20.
                cell.signal[b] = 20.0 * std::log10(amplitude / noise);
            } else {
                cell.signal[b] = (cell.amplitude[b] - static_cast<int>(m_noise[b])) * 0.43;
            }
        }
    }
    // Set before the means are calculated, because Cells() limits their loops.
    m_cells = N;
    switch (id) {
    case 0x51:
        m_status = s.U8(2);
        break;
    case 0x28:
        // In id 0x28 the bytes from 24 on hold the stage and its quality, where other profiles
        // have the pressure, so no pressure can be read.
        m_pressure = 0.0;
        m_stage = s.U16(26) * 0.001;
        m_stageQuality = s.U8(24);
        break;
    case 0x29:
        // Up to four levels of two bytes fit between byte 30 and the header value at byte 38.
        for (int b = 0; b < B; ++b)
            m_beamLevels[b] = s.U16(30 + 2 * b) * 0.1;
        m_headerValueB = s.U16(38) * 0.001;
        m_headerValueA = s.U16(40) * 0.001;
        m_pressure = Pressure24(s, 24, 26);
        break;
    case 0x40:
        m_status = s.U16(10);
        break;
    default:
        m_pressure = Pressure24(s, 24, 26);
        break;
    }
    CalcAmplitudeMeans();
    if (pointelo)
        CalcCorrelationMeans();
    return true;
}

// Fixed fields take the first 54 bytes, followed by blocks of velocities, amplitudes and
// correlations. Nothing is changed until the cell count and the length have been checked.
bool CCurrentData::DecodeHighResolution(ByteView s, const SYSTEMTIME* time)
{
    const int B = Beams();
    const int N = s.U8(35);
    if (N > kMaxCells || m_configuredCells > kMaxCells)
        return false;
    const std::size_t nb = static_cast<std::size_t>(N) * B;
    if (!s.Has(0, 54) || !s.Has(54, 4 * nb))
        return false;
    SetClock(s, time, s.U16(10));
    m_layoutDiffers = N != m_configuredCells;
    double V = m_velocityScale;
    // With m_vl4rx set, the structure brings its own scale and layout, which replace the
    // configured cell size and blanking distance. Bit 1 of byte 25 picks the finer scale: a raw
    // 1234 is then 0.1234 instead of 1.234.
    if (m_vl4rx) {
        V = (s.U8(25) & 0x02) ? 0.0001 : 0.001;
        m_cellSize = s.I16(48) * 0.001;
        m_blankingDistance = s.I16(50) * 0.001;
    }
    for (int b = 0; b < B; ++b)
        for (int c = 0; c < N; ++c) {
            const std::size_t i = static_cast<std::size_t>(b) * N + c;
            Cell& cell = m_cell[c];
            cell.velocity[b] = s.I16(54 + 2 * i) * V;
            cell.amplitude[b] = s.U8(54 + 2 * nb + i);
            cell.correlation[b] = s.U8(54 + 3 * nb + i);
            cell.signal[b] = (cell.amplitude[b] - static_cast<int>(m_noise[b])) * 0.43;
        }
    m_cells = N;
    m_pressure = Pressure24(s, 24, 26);
    CalcAmplitudeMeans();
    CalcCorrelationMeans();
    return true;
}

// Adds one sample to the running sums. Velocity, signal and pressure are summed in the same fields
// that later hold the averages, so until the average is closed they read as sums, and ClearCells
// must come before the first sample. Amplitudes and correlations have sums of their own and are
// rounded only once at the end.
void CCurrentData::AccumulateHighResolution(ByteView s, int N, int B)
{
    const std::size_t nb = static_cast<std::size_t>(N) * B;
    for (int b = 0; b < B; ++b)
        for (int c = 0; c < N; ++c) {
            const std::size_t i = static_cast<std::size_t>(b) * N + c;
            Cell& cell = m_cell[c];
            const BYTE amplitude = s.U8(54 + 2 * nb + i);
            const BYTE correlation = s.U8(54 + 3 * nb + i);
            cell.velocity[b] += s.I16(54 + 2 * i) * m_velocityScale;
            cell.signal[b] += amplitude * 0.5;
            cell.amplitudeSum[b] += amplitude;
            cell.correlationSum[b] += correlation;
        }
    ++m_pendingCount;
    m_pressure += Pressure24(s, 24, 26);
}

// Without averaging, each structure replaces the cells. With averaging, samples numbered 1, 2, 3,
// 1 give an average of three when the second 1 arrives; that sample is carried over and opens the
// next average at the following call. Both kinds of call return true; m_pendingCount is 0 only
// after one that closed an average.
bool CCurrentData::DecodeHighResolutionOther(ByteView s, const SYSTEMTIME* time)
{
    const int B = Beams();
    // The cell count has its low byte at 35 and its high byte at 52: 44 and 1 give 300.
    const int N = s.U8(35) + 256 * s.U8(52);
    if (N > kMaxCells || m_configuredCells > kMaxCells)
        return false;
    const std::size_t nb = static_cast<std::size_t>(N) * B;
    if (!s.Has(0, 54) || !s.Has(54, 4 * nb))
        return false;
    m_layoutDiffers = N != m_configuredCells;
    const std::int32_t sampleNumber = static_cast<std::int32_t>(s.U32(30));

    if (!m_averaging) {
        // A number lower than the last one means the numbering started again, which is counted in
        // m_counterByte.
        if (sampleNumber < m_sampleNumber)
            ++m_counterByte;
        m_sampleNumber = sampleNumber;
        SetClock(s, time, s.U16(10));
        for (int b = 0; b < B; ++b)
            for (int c = 0; c < N; ++c) {
                const std::size_t i = static_cast<std::size_t>(b) * N + c;
                Cell& cell = m_cell[c];
                cell.velocity[b] = s.I16(54 + 2 * i) * m_velocityScale;
                cell.amplitude[b] = s.U8(54 + 2 * nb + i);
                cell.correlation[b] = s.U8(54 + 3 * nb + i);
                cell.signal[b] = cell.amplitude[b] * 0.5;
            }
        m_cells = N;
        m_pressure = Pressure24(s, 24, 26);
        CalcAmplitudeMeans();
        CalcCorrelationMeans();
        return true;
    }

    m_cells = N;
    // The sample that completed the previous average opens this one.
    if (m_carryLength > 0 && m_pendingCount == 0) {
        const ByteView carried(m_carry.data(), m_carryLength);
        const DWORD carriedNumber = carried.U32(30);
        // Clears the finished average, which had stayed readable until now. It must come before
        // the clock and number of the carried sample are set, as it zeroes the number.
        ClearCells();
        SetClock(carried, nullptr, carried.U16(10));
        m_sampleNumber = static_cast<std::int32_t>(carriedNumber);
        AccumulateHighResolution(carried, N, B);
        m_carryLength = 0;
    }
    // Tested after the carried sample was added, so two samples numbered 1 in a row still close an
    // average, made of the carried one alone.
    if (sampleNumber == 1 && m_pendingCount > 0) {
        const double n = m_pendingCount;
        for (int c = 0; c < N; ++c) {
            Cell& cell = m_cell[c];
            for (int b = 0; b < B; ++b) {
                cell.velocity[b] /= n;
                cell.signal[b] /= n;
                cell.amplitude[b] = RoundToWord(cell.amplitudeSum[b] / n);
                cell.correlation[b] = RoundToWord(cell.correlationSum[b] / n);
            }
        }
        m_pressure /= n;
        m_sampleNumber = sampleNumber;
        m_validCount.fill(0);
        m_largestPendingCount = std::max(m_largestPendingCount, m_pendingCount);
        m_pendingCount = 0;
        CalcAmplitudeMeans();
        CalcCorrelationMeans();
        // Keep this sample for the next average; the finished one stays readable.
        const std::size_t length = std::min(s.size(), m_carry.size());
        // The bytes are copied because the view does not own them, and they are needed at the next
        // call.
        std::memcpy(m_carry.data(), s.data(), length);
        m_carryLength = length;
        return true;
    }
    m_sampleNumber = sampleNumber;
    if (sampleNumber == 1 && m_pendingCount == 0) {
        ClearCells();
        // Set again because ClearCells has just zeroed it.
        m_sampleNumber = sampleNumber;
        SetClock(s, time, s.U16(10));
    }
    AccumulateHighResolution(s, N, B);
    return true;
}

// Reads velocity, signal, status and an invalid flag per cell. When averaging, cells flagged 1 add
// nothing to the sums; otherwise their values are stored along with the flag.
bool CCurrentData::DecodeCellFlags(ByteView s)
{
    const int B = Beams();
    const int N = s.U8(13);
    if (N > kMaxCells || m_configuredCells > kMaxCells)
        return false;
    const std::size_t nb = static_cast<std::size_t>(N) * B;
    // The status bytes follow 7 bytes per cell and beam and 6 per cell. With 10 cells and 3 beams
    // they start at 14 + 210 + 60 = 284 and the invalid flags at 294. The flags are the last block
    // read, so checking their end covers the blocks before.
    const std::size_t statusAt = 14 + 7 * nb + 6 * static_cast<std::size_t>(N);
    const std::size_t invalidAt = statusAt + N;
    if (!s.Has(0, 14) || !s.Has(invalidAt, N))
        return false;
    m_layoutDiffers = N != m_configuredCells;
    m_cells = N;
    for (int c = 0; c < N; ++c) {
        const BYTE invalid = s.U8(invalidAt + c);
        const BYTE status = s.U8(statusAt + c);
        Cell& cell = m_cell[c];
        if (!m_averaging || invalid != 1) {
            for (int b = 0; b < B; ++b) {
                const std::size_t i = static_cast<std::size_t>(b) * N + c;
                const double velocity = s.I16(14 + 2 * i) * m_velocityScale;
                const WORD second = s.U16(14 + 2 * nb + 2 * i);
                // 0xFFFF stands for no value; other values count in hundredths, so 1234 gives
                // 12.34.
                const double signal = second == 0xFFFF ? kNoDataValue : second * 0.01;
                if (m_averaging) {
                    cell.velocity[b] += velocity;
                    cell.signal[b] += signal;
                } else {
                    cell.velocity[b] = velocity;
                    cell.signal[b] = signal;
                }
            }
        }
        if (m_averaging) {
            if (invalid != 1)
                ++m_validCount[c];
            // Status bits gather over the samples, including those of flagged cells. m_cellInvalid
            // is not written while averaging; m_flaggedCount and m_validCount tell how many
            // samples were left out and taken in.
            m_cellStatus[c] |= status;
            if (invalid == 1)
                ++m_flaggedCount[c];
        } else {
            m_cellStatus[c] = status;
            m_cellInvalid[c] = invalid;
        }
    }
    return true;
}
