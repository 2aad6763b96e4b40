/*
 * Assembles a wave burst from one header structure and the samples that follow it. Decode routes
 * each structure by id: DecodeHeader converts the burst's settings, takes the announced sample
 * count and empties the slots, and DecodeSample fills one slot per call until FinishBurst closes
 * the burst. Samples depend on the header's offset and velocity scale, and the header on the
 * head's frequency, beam angle and blanking correction, so these must be set in that order.
 * m_finished and m_valid block further samples until the next header.
 */
#include "data/waves/wave_data.h"

#include <algorithm>
#include <cmath>

#include "config/instrument_clock.h"
#include "data/records/structure_fields.h"

namespace {

// Whole frame including the two-byte checksum; Decode tests the payload against 22 bytes, since
// the last byte read is byte 21.
constexpr std::size_t kSampleLength = 24;
constexpr std::size_t kHeaderBytesRead = 57;
constexpr double kBlankingCountsToMetres = 750.0 / 32768.0;
constexpr double kZlrWindowStep = 0.02390625;

bool IsWaveSampleId(int id)
{
    return id == 0x30 || id == 0x36;
}

// A wave sample whose frame is whole (sync, id, length) though its checksum
// may be wrong.
bool IsPlausibleSample(ByteView s)
{
    // Id 0x30 holds its length in words at byte 2, 24 / 2 = 12; id 0x36 uses that word for data,
    // so it has no length to test.
    const int id = s.U8(1);
    return s.U8(0) == kStructureSync && IsWaveSampleId(id) && s.Has(0, kSampleLength) &&
           (id == 0x36 || s.U16(2) == kSampleLength / 2);
}

// Cuts the announced number down to 512, 1024 or 2048 when it lies above one of them: 700 becomes
// 512, 1500 becomes 1024 and 3000 becomes 2048. Up to 512 it is kept, so 300 stays 300.
int RoundSampleCount(int announced)
{
    if (announced > 2048)
        return 2048;
    if (announced > 1024 && announced < 2048)
        return 1024;
    if (announced > 512 && announced < 1024)
        return 512;
    return announced;
}

}  // namespace

CWaveData::CWaveData()
{
    ClearWaveData();
}

// Also clears the head settings that DecodeHeader relies on, so they must be set again before the
// next header.
void CWaveData::ClearWaveData()
{
    m_instrumentType = -1;
    m_samplingRateCode = 0;
    m_expectedSamples = 0;
    m_acousticFrequency = 0.0;
    m_beamAngle = 0.0;
    m_blankingCorrection = 0.0;
    m_analogInput1Mode = 0;
    m_analogInput2Mode = 0;
    m_noiseCount = 0;
    m_waveModeCode = 0;
    m_blankingCount = 0;
    m_zlr = 0;
    m_suv = 0;
    m_headGeometry.fill(0);
    m_modeWord = 0;
    ClearHeader();
    m_samples.fill(Sample{});
    m_sampleIndex = 0;
    m_missing = 0;
}

void CWaveData::ClearHeader()
{
    m_receiveTime = {};
    m_instrumentTime = {};
    m_sampleCount = 0;
    m_blankingRaw = 0;
    m_blanking = m_battery = m_soundSpeed = m_heading = m_pitch = m_roll = 0.0;
    m_minPressure = m_maxPressure = m_temperature = 0.0;
    m_cellSizeRaw = 0;
    m_cellSize = m_cellPosition = m_blankingDistance = 0.0;
    m_zlrWindowSize = m_zlrWindowClipped = m_zlrOffset = 0.0;
    m_noise.fill(0);
    m_suvVelocityScale = 0.1;
    m_finished = false;
    m_valid = false;
}

double CWaveData::BlankingCorrection(double frequencyHz, WORD blankingCount)
{
    // A head without a frequency (a set-up built for a playback file) has no
    // wave distance rather than an infinite one.
    return frequencyHz > 0.0 ? 750.0 / (frequencyHz * 0.0625) * blankingCount * 100.0 : 0.0;
}

void CWaveData::ClearBurst()
{
    m_samples.fill(Sample{});
    m_sampleIndex = 0;
    m_missing = 0;
}

bool CWaveData::Decode(const SYSTEMTIME* receiveTime, ByteView structure, bool samplePresent)
{
    if (!IsStructureValid(structure)) {
        // A damaged sample keeps its slot, so the samples after it keep their time.
        if (IsPlausibleSample(structure))
            DecodeSample(structure, false);
        return false;
    }
    const ByteView s = StructurePayload(structure);
    const int id = s.U8(1);
    if (id == 0x31) {
        if (!s.Has(0, kHeaderBytesRead))
            return false;
        DecodeHeader(receiveTime, s);
    } else if (IsWaveSampleId(id)) {
        if (!s.Has(0, kSampleLength - 2))
            return false;
        DecodeSample(s, samplePresent);
    }
    return true;
}

void CWaveData::DecodeHeader(const SYSTEMTIME* receiveTime, ByteView s)
{
    BcdClock clock;
    clock.Read(s, 4);
    BcdClockToSystemTime(0, m_instrumentTime, clock);
    m_receiveTime = receiveTime ? *receiveTime : m_instrumentTime;

    const BYTE flags = s.U8(56);
    const bool direct = (flags & 0x40) != 0;
    const double cosBeam = std::cos(m_beamAngle * M_PI / 180.0);
    m_blankingRaw = s.U16(12);
    // With the direct flag the word is already in steps of 0.1; otherwise the counts are scaled
    // and the head's correction is taken off.
    m_blanking = direct ? m_blankingRaw * 0.1 : m_blankingRaw * 100.0 * kBlankingCountsToMetres - m_blankingCorrection;
    m_battery = s.U16(14) * 0.1;
    m_soundSpeed = s.U16(16) * 0.1;
    m_heading = s.U16(18) * 0.1;
    m_pitch = s.I16(20) * 0.1;
    m_roll = s.I16(22) * 0.1;
    // A 16-bit word in 0.001 steps ends at 65.535; the flag bit adds that much again, so 1000 with
    // the bit set gives 66.535.
    m_minPressure = s.U16(24) * 0.001 + ((flags & 0x04) ? 65.535 : 0.0);
    m_maxPressure = s.U16(26) * 0.001 + ((flags & 0x02) ? 65.535 : 0.0);
    m_temperature = s.I16(28) * 0.01;
    m_cellSizeRaw = s.U16(30);
    if (direct) {
        m_cellSize = m_cellSizeRaw * 0.001;
    } else if (m_acousticFrequency > 0.0 && std::isfinite(m_acousticFrequency)) {
        // At 1,000,000 Hz a raw size of 256 gives 750 / 15686.27 = 0.0478; the check above keeps a
        // zero or infinite frequency out of the divisor.
        m_cellSize = 750.0 / (m_acousticFrequency * 4.0 / 255.0) * m_cellSizeRaw / 256.0;
        if (m_zlr)
            m_cellSize *= cosBeam;
    } else {
        // Without a known frequency the cell size cannot be computed.
        m_cellSize = 0.0;
    }
    m_blankingDistance = m_blankingRaw * kBlankingCountsToMetres;
    m_cellPosition = m_blankingDistance * cosBeam;
    for (int b = 0; b < 4; ++b)
        m_noise[b] = s.U8(32 + b);
    m_zlrWindowClipped = s.U16(44) * kZlrWindowStep;
    m_zlrWindowSize = s.U16(46) * kZlrWindowStep;
    m_zlrOffset = s.U16(54) * 0.01;

    m_sampleCount = RoundSampleCount(s.U16(10));
    // Kept so that FinishBurst can count the samples that did not arrive.
    m_expectedSamples = m_sampleCount;
    m_suvVelocityScale = (flags & 0x01) ? 0.2 : 0.1;
    // Clearing both flags reopens the record for samples; until then DecodeSample drops them.
    m_finished = false;
    m_valid = false;
    ClearBurst();
}

void CWaveData::DecodeSample(ByteView s, bool present)
{
    if (m_finished || m_valid)
        return;
    if (m_sampleIndex >= kMaxSamples) {
        FinishBurst();
        return;
    }
    Sample& slot = m_samples[m_sampleIndex];
    if (present) {
        const bool suv = s.U8(1) == 0x36;
        slot.pressure = s.U16(4) * 0.001 + m_zlrOffset;
        slot.distance1 = s.U16(6) * 0.001 + m_zlrOffset;
        for (int b = 0; b < 3; ++b)
            slot.velocity[b] = s.I16(10 + 2 * b) * 0.001;
        // Word 16 is stored both as a signed value and as an unsigned distance, and byte 21 both
        // as an amplitude and as a quality; no choice between the readings is made here.
        slot.fourth = s.I16(16) * 0.001;
        slot.distance2 = s.U16(16) * 0.001 + m_zlrOffset;
        for (int b = 0; b < 4; ++b)
            slot.amplitude[b] = s.U8(18 + b);
        slot.zlrQuality = s.U8(21);
        if (suv) {
            slot.suvFirst = s.I16(2) * 0.1;
            slot.suvVelocity1 = static_cast<std::int8_t>(s.U8(8)) * m_suvVelocityScale;
            slot.suvVelocity2 = static_cast<std::int8_t>(s.U8(9)) * m_suvVelocityScale;
            slot.analogInput = 0;
        } else {
            // One word serves both analog inputs; it is kept if either is in mode 2 or 3, else 0
            // is stored.
            const auto raw = [](int mode) { return mode == 2 || mode == 3; };
            slot.analogInput = raw(m_analogInput1Mode) || raw(m_analogInput2Mode) ? s.U16(8) : 0;
        }
    } else {
        // The index below still advances, so m_sampleIndex counts missing samples too.
        slot = Sample{};
        ++m_missing;
    }
    slot.present = present ? 1 : 0;
    ++m_sampleIndex;
    if (m_sampleIndex >= m_sampleCount || m_sampleIndex >= kMaxSamples)
        FinishBurst();
}

void CWaveData::FinishBurst()
{
    // The guard keeps missing samples from being counted twice. With 1024 expected and 1000 slots
    // used, 24 are added to those already marked missing.
    if (m_finished)
        return;
    m_valid = true;
    if (m_expectedSamples > m_sampleIndex)
        m_missing += m_expectedSamples - m_sampleIndex;
    m_finished = true;
}

// Copies field by field, samples included, so a new field must be added here and in the matching
// clear method.
void CWaveData::Copy(const CWaveData& o)
{
    if (this == &o)
        return;
    m_instrumentType = o.m_instrumentType;
    m_samplingRateCode = o.m_samplingRateCode;
    m_expectedSamples = o.m_expectedSamples;
    m_acousticFrequency = o.m_acousticFrequency;
    m_beamAngle = o.m_beamAngle;
    m_blankingCorrection = o.m_blankingCorrection;
    m_analogInput1Mode = o.m_analogInput1Mode;
    m_analogInput2Mode = o.m_analogInput2Mode;
    m_noiseCount = o.m_noiseCount;
    m_waveModeCode = o.m_waveModeCode;
    m_blankingCount = o.m_blankingCount;
    m_zlr = o.m_zlr;
    m_suv = o.m_suv;
    m_headGeometry = o.m_headGeometry;
    m_modeWord = o.m_modeWord;
    m_receiveTime = o.m_receiveTime;
    m_instrumentTime = o.m_instrumentTime;
    m_sampleCount = o.m_sampleCount;
    m_blankingRaw = o.m_blankingRaw;
    m_blanking = o.m_blanking;
    m_battery = o.m_battery;
    m_soundSpeed = o.m_soundSpeed;
    m_heading = o.m_heading;
    m_pitch = o.m_pitch;
    m_roll = o.m_roll;
    m_minPressure = o.m_minPressure;
    m_maxPressure = o.m_maxPressure;
    m_temperature = o.m_temperature;
    m_cellSizeRaw = o.m_cellSizeRaw;
    m_cellSize = o.m_cellSize;
    m_cellPosition = o.m_cellPosition;
    m_blankingDistance = o.m_blankingDistance;
    m_zlrWindowSize = o.m_zlrWindowSize;
    m_zlrWindowClipped = o.m_zlrWindowClipped;
    m_zlrOffset = o.m_zlrOffset;
    m_noise = o.m_noise;
    m_samples = o.m_samples;
    m_finished = o.m_finished;
    m_valid = o.m_valid;
    m_sampleIndex = o.m_sampleIndex;
    m_missing = o.m_missing;
}
