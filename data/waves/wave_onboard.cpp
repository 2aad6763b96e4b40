// Results of onboard wave processing, decoded into the same records the
// library fills, so every reader sees one set of results.
#include <algorithm>
#include <cstring>

#include "config/instrument_clock.h"
#include "data/records/structure_fields.h"
#include "data/waves/wave_data_ex.h"

namespace {

// Stands in for raw values that carry the no-data mark: all ones in unsigned fields, the most
// negative number in signed ones.
constexpr float kNoData = -9.0f;

bool IsOnboardId(int id)
{
    return id == 0x35 || (id >= 0x60 && id <= 0x63) || (id >= 0x65 && id <= 0x68) || id == 0x6A;
}

float Scaled16(ByteView s, std::size_t at, double scale)
{
    const WORD raw = s.U16(at);
    return raw == 0xFFFF ? kNoData : static_cast<float>(raw * scale);
}

float Scaled32(ByteView s, std::size_t at, double scale)
{
    const DWORD raw = s.U32(at);
    return raw == 0xFFFFFFFFu ? kNoData : static_cast<float>(raw * scale);
}

float ScaledSigned32(ByteView s, std::size_t at, double scale)
{
    // Only INT32_MIN is the mark here; the bits 0xFFFFFFFF are a real value of -1.
    const std::int32_t raw = s.I32(at);
    return raw == INT32_MIN ? kNoData : static_cast<float>(raw * scale);
}

std::int32_t Count16(ByteView s, std::size_t at)
{
    const WORD raw = s.U16(at);
    return raw == 0xFFFF ? -9 : raw;
}

// Stores a float into the k-th four-byte field of a byte-packed record.
template <class Record>
void PutField(Record& record, int k, float value)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + 4 * k, &value, sizeof value);
}

// Element i of a float array inside a byte-packed record, where the array may
// sit unaligned: stored as bytes.
void StoreFloat(void* array, std::size_t i, float value)
{
    std::memcpy(static_cast<unsigned char*>(array) + i * sizeof(float), &value, sizeof value);
}

// Values of 16 bits a structure holds from offset on, at most wanted.
std::size_t WordsPresent(ByteView s, std::size_t offset, std::size_t wanted)
{
    // Without this test an offset past the end would make the unsigned subtraction wrap to a huge
    // count. A structure of 51 bytes holds 4 words from offset 42; the odd byte is dropped.
    if (!s.Has(offset, 0))
        return 0;
    return std::min(wanted, (s.size() - offset) / 2);
}

}  // namespace

bool CWaveDataEx::Decode(const SYSTEMTIME* receiveTime, ByteView structure, bool samplePresent)
{
    if (!IsOnboardId(structure.U8(1)) || structure.size() < 2)
        return CWaveData::Decode(receiveTime, structure, samplePresent);
    if (!IsStructureValid(structure))
        return false;
    // Id 0x35 keeps its checksum in the word after its length; all its bytes
    // are content.
    const ByteView s = structure.U8(1) == 0x35 ? structure.Sub(0, StructureLength(structure))
                                               : StructurePayload(structure);
    const int id = s.U8(1);
    // Each minimum covers the fixed part of its structure, such as the wave count word at 68 for
    // 0x60 or the offset word at 22 for 0x65. The decoders read the fixed fields without further
    // tests; the lists after them are measured by WordsPresent.
    const std::size_t minimum = id == 0x60 ? 70 : id == 0x61 ? 30 : id == 0x62 ? 42 : id == 0x63 ? 30
                                : (id >= 0x65 && id <= 0x67) ? 24 : 10;
    if (!s.Has(0, minimum))
        return false;

    BcdClock clock;
    clock.Read(s, 4);
    BcdClockToSystemTime(0, m_instrumentTime, clock);
    // Without a receive time the instrument's own clock dates the record, so the log writers still
    // find a burst time.
    m_receiveTime = receiveTime ? *receiveTime : m_instrumentTime;

    switch (id) {
    case 0x35: {
        // Only what the structure holds; the rest of both records is zero.
        const ByteView content = s.Sub(10);
        unsigned char* par = reinterpret_cast<unsigned char*>(&m_wavePar);
        unsigned char* spectrum = reinterpret_cast<unsigned char*>(&m_spectrum);
        std::memset(par, 0, sizeof m_wavePar);
        std::memset(spectrum, 0, sizeof m_spectrum);
        // The bytes fill the wave parameters first and the spectrum after them, with no scaling
        // and no test for no-data marks, so their layout must equal that of the two records.
        const std::size_t parBytes = std::min(content.size(), sizeof m_wavePar);
        std::memcpy(par, content.data(), parBytes);
        const ByteView rest = content.Sub(sizeof m_wavePar);
        std::memcpy(spectrum, rest.data(), std::min(rest.size(), sizeof m_spectrum));
        break;
    }
    case 0x60:
        DecodeWavePar(s);
        break;
    case 0x61:
        DecodeBandEstimate(s);
        break;
    case 0x62:
        DecodeEnergySpectrum(s);
        break;
    case 0x63:
        DecodeFourier(s);
        break;
    case 0x65:
    case 0x66:
    case 0x67:
        DecodeSeries(s, id);
        break;
    default:   // 0x68, 0x6A: accepted without content
        break;
    }
    // Set after any single accepted structure, so it does not say that all parts of a burst's
    // results have arrived.
    m_resultsValid = true;
    return true;
}

void CWaveDataEx::DecodeWavePar(ByteView s)
{
    XqWavePar& p = m_wavePar;
    p.spectrumTypeUsed = s.U8(10);
    // Replaces the method given to SetupProcessing; ProcessBurst chooses between second distance
    // and fourth velocity by it.
    m_procPar.method = s.U8(11);
    p.hm0 = Scaled16(s, 12, 0.001);
    p.h3 = Scaled16(s, 14, 0.001);
    p.h10 = Scaled16(s, 16, 0.001);
    p.hmax = Scaled16(s, 18, 0.001);
    p.tm02 = Scaled16(s, 20, 0.01);
    p.tp = Scaled16(s, 22, 0.01);
    p.tz = Scaled16(s, 24, 0.01);
    p.dirTp = Scaled16(s, 26, 0.01);
    p.sprTp = Scaled16(s, 28, 0.01);
    p.meanDir = Scaled16(s, 30, 0.01);
    // 0xFFFF is the no-data mark, so the largest value is 65534 / 65535, just under 1.
    p.unidirectivity = Scaled16(s, 32, 1.0 / 65535.0);
    p.meanPressure = ScaledSigned32(s, 34, 0.001);
    p.surfaceBadCount = Count16(s, 38);
    p.surfaceSpikeCount = Count16(s, 40);
    m_meanCurrent.kind = 1;
    m_meanCurrent.value1 = Scaled16(s, 42, 0.001);
    m_meanCurrent.value2 = Scaled16(s, 44, 0.01);
    p.errorCode = s.U32(46);
    p.meanSurfaceDistance = Scaled32(s, 50, 0.001);
    p.meanSurfaceDistance2 = Scaled32(s, 54, 0.001);
    p.cutoffFrequency = Scaled16(s, 58, 0.001);
    p.t3 = Scaled16(s, 60, 0.01);
    p.t10 = Scaled16(s, 62, 0.01);
    p.tmax = Scaled16(s, 64, 0.01);
    p.meanWaveHeight = Scaled16(s, 66, 0.001);
    p.waveCount = Count16(s, 68);
    // Starts a new set: DecodeEnergySpectrum adds a bit for each spectrum, so 0x60 has to come
    // before the 0x62 structures of its burst.
    m_spectrum.spectrumMask = 0;
}

void CWaveDataEx::DecodeBandEstimate(ByteView s)
{
    // The structure holds one estimate, and both band records receive it. Fields 0 to 2 come from
    // offsets 12 to 16 and fields 3 to 7 from offsets 18 to 26.
    for (XqBandEst* band : {&m_bandEst1, &m_bandEst2}) {
        for (int k = 0; k < 3; ++k)
            PutField(*band, k, Scaled16(s, 12 + 2 * k, 0.001));
        for (int k = 3; k < 8; ++k)
            PutField(*band, k, Scaled16(s, 18 + 2 * (k - 3), 0.01));
        band->error = s.I16(28);
        band->spectrumTypeUsed = s.U8(10);
    }
}

void CWaveDataEx::DecodeEnergySpectrum(ByteView s)
{
    const BYTE kind = s.U8(10);
    // The 32-bit value at 38 is the full scale in steps of 0.0001. With 50000 it is 5.0, so raw
    // 13107 gives 1.0 and raw 65535 gives 5.0; 0xFFFF is no mark here.
    const double scale = s.U32(38) * 0.0001 / 65535.0;
    void* target = kind == 0   ? static_cast<void*>(m_spectrum.pressureSurfaceSpectrum)
                   : kind == 1 ? static_cast<void*>(m_spectrum.velocitySurfaceSpectrum)
                               : static_cast<void*>(m_spectrum.highSpectrum);
    const std::size_t capacity = kind <= 1 ? 200 : 400;
    // Array values beyond the n stored keep what was there before; lowCount and highCount tell how
    // many are current.
    const std::size_t n = WordsPresent(s, 42, std::min<std::size_t>(s.U16(12), capacity));
    for (std::size_t i = 0; i < n; ++i)
        StoreFloat(target, i, static_cast<float>(s.U16(42 + 2 * i) * scale));
    if (kind <= 1) {
        m_spectrum.spectrumMask |= kind == 0 ? 0x01 : 0x02;
        m_spectrum.lowCount = static_cast<int32_t>(n);
    } else {
        m_spectrum.spectrumMask |= 0x04;
        m_spectrum.highCount = static_cast<int32_t>(n);
    }
}

void CWaveDataEx::DecodeFourier(ByteView s)
{
    const std::size_t declared = s.U16(12);
    void* arrays[4] = {m_spectrum.coefE, m_spectrum.coefF, m_spectrum.coefG, m_spectrum.coefH};
    for (std::size_t a = 0; a < 4; ++a) {
        // The start uses the declared length, not the stored one: 98 per array puts them at 30,
        // 226, 422 and 618, and with 250 declared the 50 beyond the capacity are skipped over.
        const std::size_t start = 30 + 2 * a * declared;
        const std::size_t n = WordsPresent(s, start, std::min<std::size_t>(declared, 200));
        for (std::size_t i = 0; i < n; ++i) {
            const std::int16_t raw = s.I16(start + 2 * i);
            StoreFloat(arrays[a], i, raw == INT16_MIN ? kNoData : static_cast<float>(raw * (1.0 / 32767.0)));
        }
    }
}

void CWaveDataEx::DecodeSeries(ByteView s, int id)
{
    const std::size_t n = s.U16(10);
    // The offset word counts in 0.01 and the samples in 0.001: offset 50 and raw 12000 give 0.5 +
    // 12.0 = 12.5.
    const double offset = s.U16(22) * 0.01;
    auto copy = [&](void* target, std::size_t capacity, std::size_t from, std::size_t wanted) {
        const std::size_t count = WordsPresent(s, from, std::min(wanted, capacity));
        for (std::size_t i = 0; i < count; ++i) {
            const WORD raw = s.U16(from + 2 * i);
            StoreFloat(target, i, raw == 0xFFFF ? kNoData : static_cast<float>(offset + raw * 0.001));
        }
    };
    const std::size_t surface = n >= 4096 ? 8192 : 2 * n;
    switch (id) {
    case 0x65:
        copy(m_preProcess.surfaceSeries, 4096, 24, surface);
        break;
    case 0x66:
        copy(m_preProcessSuv.surfaceSeries, 4096, 12312, surface);
        break;
    default:
        copy(m_preProcess.surfaceSeries, 4096, 24, 2 * n);
        // The pressure list follows 2 * n surface words of two bytes each, hence 4 * n: for n =
        // 1024 it begins at 4120.
        copy(m_preProcess.pressureSeries, 2048, 24 + 4 * n, n >= 4096 ? 4096 : n);
        break;
    }
}
