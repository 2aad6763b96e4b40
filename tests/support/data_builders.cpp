/*
 * Lays field values out at fixed byte offsets and closes each structure with its checksum. The
 * Build functions create a StructureBuilder of the final length, whose constructor writes sync, id
 * and, for most ids, the size word; chained setters fill in the fields, and Build returns a
 * checksummed copy. Bytes that nobody sets stay zero. A later write replaces an earlier one, so
 * order counts where layouts overlap, as in BuildProfile. WithBadChecksum and WithWords work on
 * finished bytes instead.
 */
#include "support/data_builders.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace testsupport {

// At least 6 bytes, the room for sync, id, size word and checksum. The size word counts 16-bit
// words: a length of 36 stores 18. The three ids excepted below carry data in bytes 2-3.
StructureBuilder::StructureBuilder(BYTE id, std::size_t length) : bytes_(std::max<std::size_t>(length, 6), 0)
{
    bytes_[0] = kStructureSync;
    bytes_[1] = id;
    if (id != 0x10 && id != 0x36 && id != 0x51)
        PutWord(bytes_, 2, static_cast<WORD>(bytes_.size() / 2));
}

// The setters all end here, and an offset past the end is dropped without notice. A builder may
// therefore set fields that a short structure has no room for, but a mistyped offset does not show
// either.
StructureBuilder& StructureBuilder::U8(std::size_t offset, BYTE value)
{
    if (offset < bytes_.size())
        bytes_[offset] = value;
    return *this;
}

// Low byte first. At the last byte of a structure only the low half is stored.
StructureBuilder& StructureBuilder::U16(std::size_t offset, WORD value)
{
    U8(offset, static_cast<BYTE>(value & 0xFF));
    return U8(offset + 1, static_cast<BYTE>(value >> 8));
}

// Low word first: 0x00012345 is stored as 45 23 01 00.
StructureBuilder& StructureBuilder::U32(std::size_t offset, DWORD value)
{
    U16(offset, static_cast<WORD>(value & 0xFFFF));
    return U16(offset + 2, static_cast<WORD>(value >> 16));
}

// Stores the bit pattern, not a rounded number: 1.0f is 0x3F800000, stored as 00 00 80 3F.
StructureBuilder& StructureBuilder::F32(std::size_t offset, float value)
{
    return U32(offset, std::bit_cast<DWORD>(value));
}

StructureBuilder& StructureBuilder::Clock(const SYSTEMTIME& time, std::size_t offset)
{
    BcdClock clock;
    SystemTimeToBcdClock(clock, time);
    const auto b = clock.Bytes();
    for (std::size_t i = 0; i < b.size(); ++i)
        U8(offset + i, b[i]);
    return *this;
}

// 70000 is 0x11170, so byte 24 gets 1 and the word at 26 gets 0x1170 (4464). Byte 25 is left
// alone, because the sensor block keeps its status there.
StructureBuilder& StructureBuilder::Pressure(DWORD milliDbar)
{
    U8(24, static_cast<BYTE>((milliDbar >> 16) & 0xFF));
    return U16(26, static_cast<WORD>(milliDbar & 0xFFFF));
}

// Works on a copy, so the builder can be filled further and built again, as BuildImu does.
// Whatever a setter put into the checksum word is overwritten in the copy.
Bytes StructureBuilder::Build() const
{
    Bytes out = bytes_;
    // With length 206, n is 102 and the copy grows to 208 bytes with the checksum at 206. The size
    // word keeps 103 and so does not count the added word.
    if (out[1] == 0x35) {
        // The checksum of a processed burst stands in the word after it.
        const std::size_t n = out.size() / 2 - 1;
        out.resize(out.size() + 2, 0);
        PutWord(out, 2 * (n + 1), CalcChecksum(ByteView(out), static_cast<int>(n)));
        return out;
    }
    // The words before the checksum: 24 bytes give n = 11 and a checksum at byte 22.
    const std::size_t n = out.size() / 2 - 1;
    PutWord(out, 2 * n, CalcChecksum(ByteView(out), static_cast<int>(n)));
    return out;
}

// XOR with a nonzero value is sure to change the byte, whatever the checksum was. Fewer than two
// bytes come back unchanged.
Bytes WithBadChecksum(Bytes structure)
{
    if (structure.size() >= 2)
        structure[structure.size() - 2] ^= 0x5A;
    return structure;
}

Bytes WithWords(Bytes structure, std::initializer_list<std::pair<std::size_t, WORD>> words)
{
    for (const auto& [offset, value] : words) {
        // A word that does not fit whole is skipped, whereas U16 would store the half that fits.
        if (offset + 1 >= structure.size())
            continue;
        structure[offset] = static_cast<BYTE>(value & 0xFF);
        structure[offset + 1] = static_cast<BYTE>(value >> 8);
    }
    FixChecksum(structure);
    return structure;
}

namespace {

// Rounds up to whole 16-bit words: 25 becomes 26, and 24 stays.
std::size_t EvenLength(int length)
{
    return static_cast<std::size_t>((length + 1) & ~1);
}

// In the high-resolution layout the word at 10 belongs to the milliseconds, which BuildProfile
// adds; the error moves to 12 and analog1 is not stored.
void PutSensorBlock(StructureBuilder& b, const SensorBlock& s, bool highResolution)
{
    b.Clock(s.clock);
    if (highResolution) {
        b.U16(12, s.error);
    } else {
        b.U16(10, s.error).U16(12, s.analog1);
    }
    b.U16(14, s.battery).U16(16, s.soundSpeedOrAnalog2).U16(18, s.heading).I16(20, s.pitch).I16(22, s.roll);
    b.Pressure(s.pressure).I8(25, s.status).I16(28, s.temperature);
}

// Gives 0 for a beam or cell the test did not fill in, so short or empty tables are fine. Beam and
// cell must not be negative.
template <class T>
T At(const std::vector<std::vector<T>>& v, int beam, int cell)
{
    if (beam < static_cast<int>(v.size()) && cell < static_cast<int>(v[beam].size()))
        return v[beam][cell];
    return T{};
}

// Beam-major blocks: velocities (s16), amplitudes and correlations (u8).
void PutBlocks(StructureBuilder& b, std::size_t offset, int beams, int cells,
               const std::vector<std::vector<std::int16_t>>& velocity, const std::vector<std::vector<BYTE>>& amplitude,
               const std::vector<std::vector<BYTE>>& correlation, bool withVelocity, bool withCorrelation)
{
    // With 3 beams and 2 cells nb is 6: velocities start at offset, amplitudes at offset + 12 and
    // correlations at offset + 18. Beam 1, cell 0 has index 2 in each block.
    const std::size_t nb = static_cast<std::size_t>(beams) * cells;
    for (int beam = 0; beam < beams; ++beam)
        for (int c = 0; c < cells; ++c) {
            const std::size_t i = static_cast<std::size_t>(beam) * cells + c;
            if (withVelocity) {
                b.I16(offset + 2 * i, At(velocity, beam, c));
                b.U8(offset + 2 * nb + i, At(amplitude, beam, c));
                if (withCorrelation)
                    b.U8(offset + 3 * nb + i, At(correlation, beam, c));
            } else {
                // Without velocities the amplitudes move to the start of the data, and
                // correlations are not written even if asked for.
                b.U8(offset + i, At(amplitude, beam, c));
            }
        }
}

}  // namespace

Bytes BuildVelocityData(const VelocityFields& f)
{
    // The field arrays hold three beams, so the loop must not go further.
    const int B = std::clamp(f.beams, 1, 3);
    StructureBuilder b(f.id, EvenLength(GetStructureSize(f.id, f.beams, 1)));
    PutSensorBlock(b, f.sensor, false);
    // Id 0x81 uses bytes 30-33 for sound speed and sample number, so its velocities start later.
    // Amplitudes follow the velocities directly: with 3 beams from vel + 6, with 2 from vel + 4.
    const std::size_t vel = f.id == 0x81 ? 40 : 30;
    for (int i = 0; i < B; ++i) {
        b.I16(vel + 2 * i, f.velocity[i]);
        b.U8(vel + 2 * B + i, f.amplitude[i]);
    }
    if (f.id == 0x81)
        b.U16(30, f.soundSpeed81).U16(32, f.sampleNumber);
    return b.Build();
}

// Pressure and analog input 2 are interleaved: bytes 4, 6 and 7 are pressure, bytes 5 and 2 the
// high and low half of the input. With 3 beams velocities lie at 10-15, amplitudes at 16-18,
// correlations at 19-21 and the checksum at 22.
Bytes BuildStilonVelocity(const StilonVelocityFields& f)
{
    const int B = std::clamp(f.beams, 1, 3);
    StructureBuilder b(0x10, static_cast<std::size_t>(4 * B + 12));   // 24 bytes with 3 beams
    b.U8(2, f.analog2Low).U8(3, f.counter);
    b.U8(4, static_cast<BYTE>((f.pressure >> 16) & 0xFF)).U16(6, static_cast<WORD>(f.pressure & 0xFFFF));
    b.U8(5, f.analog2High).U16(8, f.analog1);
    for (int i = 0; i < B; ++i) {
        b.I16(10 + 2 * i, f.velocity[i]);
        b.U8(10 + 2 * B + i, f.amplitude[i]);
        b.U8(10 + 3 * B + i, f.correlation[i]);
    }
    return b.Build();
}

Bytes BuildNoiseHeader(const NoiseHeaderFields& f)
{
    // Length and noise position for 0x12 and 0x50; only 0x41 differs.
    std::size_t length = 42;
    std::size_t at = 12;
    if (f.id == 0x41) {
        length = 36;
        at = 14;
    }
    StructureBuilder b(f.id, length);
    for (int i = 0; i < 4; ++i)
        b.U8(at + i, f.noise[i]);
    if (f.id == 0x50)
        b.U16(4, f.distance).U16(6, f.quality).I16(20, f.temperature).U16(22, f.soundSpeed);
    return b.Build();
}

Bytes BuildPointeloVelocity(const PointeloVelocityFields& f)
{
    // The limits are what byte 2 can hold: two bits for beams - 1 and three for cells - 1. 3 beams
    // and 4 cells give (3 << 2) | 2 = 14. The length is 4 header bytes, 4 bytes per beam and cell,
    // and the checksum, here 54.
    const int B = std::clamp(f.beams, 1, 4);
    const int N = std::clamp(f.cells, 1, 8);
    StructureBuilder b(0x51, static_cast<std::size_t>(4 * B * N + 6));
    b.U8(2, static_cast<BYTE>(((N - 1) << 2) | (B - 1))).U8(3, f.counter);
    PutBlocks(b, 4, B, N, f.velocity, f.amplitude, f.correlation, true, true);
    return b.Build();
}

std::size_t ProfileDataOffset(BYTE id)
{
    switch (id) {
    case 0x20:
    case 0x24:
    case 0x29: return 118;
    case 0x2A:
    case 0x2B: return 54;
    case 0x40: return 28;
    default: return 30;
    }
}

// Correlations stay empty, since a 0x20 profile does not store them.
Bytes MarkerProfile(std::int16_t marker)
{
    ProfileFields f;
    f.id = 0x20;
    f.beams = 3;
    f.cells = 2;
    f.velocity.assign(3, std::vector<std::int16_t>(2, marker));
    f.amplitude.assign(3, std::vector<BYTE>(2, 50));
    return BuildProfile(f);
}

// The common block goes in first and the parts special to an id after it, because some of them
// replace bytes of that block.
Bytes BuildProfile(const ProfileFields& f)
{
    const bool highRes = f.id == 0x2A || f.id == 0x2B;
    StructureBuilder b(f.id, EvenLength(GetStructureSize(f.id, f.beams, f.cells)));
    if (f.id == 0x40) {
        b.Clock(f.sensor.clock).U16(10, f.sensor.error).I16(12, f.sensor.temperature).U16(14, f.sensor.battery);
        b.U16(16, f.sensor.soundSpeedOrAnalog2).U8(19, f.ravikStatus).U16(20, f.ravikAnalog1).U16(22, f.ravikAnalog2);
    } else {
        PutSensorBlock(b, f.sensor, highRes);
    }
    if (highRes) {
        // Byte 35 takes the low 8 bits of the cell count; 0x2B adds the high bits at 52. 300 cells
        // are stored there as 44 and 1.
        b.U16(10, f.milliseconds).U8(35, static_cast<BYTE>(f.cells & 0xFF));
        if (f.id == 0x2A)
            b.U16(30, f.analog1HighRes).U16(32, f.analog2HighRes).I16(48, f.cellSizeMm).I16(50, f.blankingMm);
        else
            b.U32(30, f.sampleNumber).U8(52, static_cast<BYTE>((f.cells >> 8) & 0xFF));
    }
    if (f.id == 0x29) {
        for (int i = 0; i < 4; ++i)
            b.U16(30 + 2 * i, f.beamLevel[i]);
        b.U16(38, f.headerValueB).U16(40, f.headerValueA);
    }
    if (f.id == 0x20)
        b.U16(110, f.bridgeOut).U16(112, f.bridgeReference).U16(114, f.pressureRaw).I16(116, f.pressureTemperature);
    // Has to follow PutSensorBlock, which has already written the pressure to these same bytes.
    if (f.id == 0x28)
        b.U8(24, f.stageQuality).U16(26, f.stage);
    // A 0x29 profile holds amplitudes only; correlations go with the high-resolution ids 0x2A and
    // 0x2B.
    PutBlocks(b, ProfileDataOffset(f.id), f.beams, f.cells, f.velocity, f.amplitude, f.correlation, f.id != 0x29,
              highRes);
    return b.Build();
}

// There is no clock here: bytes 4-9 hold a header value, pitch and roll.
Bytes BuildStage(const StageFields& f)
{
    StructureBuilder b(0x42, 36);
    b.U16(4, f.headerValueB).I16(6, f.pitch).I16(8, f.roll).U16(10, f.pressure).I16(12, f.stage);
    b.U16(14, f.stageQuality).U16(16, f.soundSpeed).I16(18, f.pressureStage).U16(20, f.pressureStageQuality);
    return b.Build();
}

// Beams and cells are used as given, without limits. With 3 beams and 2 cells nb is 6: velocities
// start at 14, the second values at 26, status at 14 + 42 + 12 = 68 and invalid at 70. Bytes 38-67
// stay zero.
Bytes BuildCellFlags(const CellFlagsFields& f)
{
    const int B = f.beams, N = f.cells;
    StructureBuilder b(0x6A, EvenLength(GetStructureSize(0x6A, B, N)));
    b.U8(13, static_cast<BYTE>(N));
    const std::size_t nb = static_cast<std::size_t>(N) * B;
    for (int beam = 0; beam < B; ++beam)
        for (int c = 0; c < N; ++c) {
            const std::size_t i = static_cast<std::size_t>(beam) * N + c;
            b.I16(14 + 2 * i, At(f.velocity, beam, c));
            b.U16(14 + 2 * nb + 2 * i, At(f.second, beam, c));
        }
    for (int c = 0; c < N; ++c) {
        b.U8(14 + 7 * nb + 6 * N + c, c < static_cast<int>(f.status.size()) ? f.status[c] : 0);
        b.U8(14 + 7 * nb + 7 * N + c, c < static_cast<int>(f.invalid.size()) ? f.invalid[c] : 0);
    }
    return b.Build();
}

// The beam count shows only in the length: 8 header bytes, the samples and 2 for the checksum, so
// 3 x 5 samples give 25, rounded to 26. Samples beyond that room do not survive, as Build
// overwrites the last word and U8 drops the rest.
Bytes BuildProbeCheck(int beams, int samplesPerBeam, const std::vector<BYTE>& samples)
{
    StructureBuilder b(0x07, EvenLength(beams * samplesPerBeam + 10));
    b.U16(4, static_cast<WORD>(samplesPerBeam));
    for (std::size_t i = 0; i < samples.size(); ++i)
        b.U8(8 + i, samples[i]);
    return b.Build();
}

Bytes BuildStilonSystem(const StilonSystemFields& f)
{
    StructureBuilder b(0x11, 28);
    b.Clock(f.clock).U16(10, f.battery).U16(12, f.soundSpeed).U16(14, f.heading).I16(16, f.pitch);
    b.I16(18, f.roll).I16(20, f.temperature).I8(22, f.error).I8(23, f.status).U16(24, f.analog);
    return b.Build();
}

Bytes BuildSensorStructure(const SensorStructureFields& f)
{
    StructureBuilder b(0x02, 32);
    b.U16(4, f.battery).U16(6, f.heading).I16(8, f.pitch).I16(10, f.roll).U8(12, f.statusAndPressureHigh);
    b.U16(14, f.pressureLow).I16(16, f.temperature).U16(18, f.soundSpeed);
    return b.Build();
}

// Same id and length as BuildSensorStructure, but other fields from byte 4 on; the caller has to
// pick the one that suits the instrument.
Bytes BuildPointeloSystem(const PointeloSystemFields& f)
{
    StructureBuilder b(0x02, 32);
    b.I16(4, f.temperature).U16(6, f.soundSpeed).U16(8, f.distance).U16(10, f.quality);
    return b.Build();
}

Bytes BuildImu(const ImuFields& f)
{
    // A descriptor without a known size gets 50 bytes, which fits the default layout: packet
    // checksum at 46, structure checksum at 48.
    const int length = GetImuRecordSize(f.descriptor) ? GetImuRecordSize(f.descriptor) : 50;
    StructureBuilder b(0x71, static_cast<std::size_t>(length));
    b.U8(4, f.counter).U8(5, f.descriptor);
    for (int i = 0; i < 3; ++i) {
        b.F32(6 + 4 * i, f.first[i]);
        b.F32(18 + 4 * i, f.second[i]);
    }
    std::size_t sumEnd = 0, checksumAt = 0;
    switch (f.descriptor) {
    case 0xCC:
        for (int i = 0; i < 3; ++i)
            b.F32(30 + 4 * i, f.third[i]);
        for (int i = 0; i < 9; ++i)
            b.F32(42 + 4 * i, f.orientation[i]);
        b.U32(78, f.timer);
        sumEnd = 81;
        checksumAt = 82;
        break;
    // This layout has no packet checksum: checksumAt stays 0, and badPacketChecksum has no effect.
    case 0xC3:
        for (int i = 0; i < 9; ++i)
            b.F32(30 + 4 * i, f.orientation[i]);
        b.U32(66, f.timer);
        break;
    default:
        for (int i = 0; i < 3; ++i)
            b.F32(30 + 4 * i, f.third[i]);
        b.U32(42, f.timer);
        sumEnd = 45;
        checksumAt = 46;
        break;
    }
    if (checksumAt) {
        // The packet checksum is made from a first build, starting at the descriptor in byte 5. It
        // goes in before the final Build, so a packet made bad on purpose still has a valid
        // structure checksum around it.
        Bytes tmp = b.Build();
        WORD sum = ByteSum16(ByteView(tmp).Sub(5), static_cast<int>(sumEnd - 5));
        if (f.badPacketChecksum)
            sum = static_cast<WORD>(sum + 1);
        b.U16(checksumAt, sum);
    }
    return b.Build();
}

// Bytes 36-43 and 48-53 are not set and stay zero; the checksum stands at 58.
Bytes BuildWaveHeader(const WaveHeaderFields& f)
{
    StructureBuilder b(0x31, 60);
    b.Clock(f.clock).U16(10, f.samples).U16(12, f.blanking).U16(14, f.battery).U16(16, f.soundSpeed);
    b.U16(18, f.heading).I16(20, f.pitch).I16(22, f.roll).U16(24, f.minPressure).U16(26, f.maxPressure);
    b.I16(28, f.temperature).U16(30, f.cellSize);
    for (int i = 0; i < 4; ++i)
        b.U8(32 + i, f.noise[i]);
    b.U16(44, f.zlrWindowClipped).U16(46, f.zlrWindowSize).U16(54, f.zlrOffset).U8(56, f.flags);
    return b.Build();
}

namespace {

// Fills what both wave samples share. Bytes 8-9 differ between them and are left to the callers,
// as are bytes 2-3 of id 0x36.
StructureBuilder WaveSampleCommon(BYTE id, const WaveSampleFields& f)
{
    StructureBuilder b(id, 24);
    b.U16(4, f.pressure).U16(6, f.distance1);
    for (int i = 0; i < 3; ++i)
        b.I16(10 + 2 * i, f.velocity[i]);
    b.U16(16, f.fourth);
    for (int i = 0; i < 4; ++i)
        b.U8(18 + i, f.amplitude[i]);
    return b;
}

}  // namespace

Bytes BuildWaveSample(const WaveSampleFields& f)
{
    StructureBuilder b = WaveSampleCommon(0x30, f);
    b.U16(8, f.analog);
    return b.Build();
}

Bytes BuildSuvWaveSample(const WaveSampleFields& f)
{
    StructureBuilder b = WaveSampleCommon(0x36, f);
    // Bytes 2-3 are free for this value because the constructor writes no size word for id 0x36.
    b.I16(2, f.suvFirst).I8(8, f.suv1).I8(9, f.suv2);
    return b.Build();
}

Bytes BuildProcessedBurst(const SYSTEMTIME& clock, const XqWavePar& par, const XqWaveSpectrum& spectrum,
                          std::size_t length)
{
    StructureBuilder b(0x35, length);
    b.Clock(clock);
    // The struct's memory is copied as it stands, so its layout has to match the structure's byte
    // for byte.
    const auto* p = reinterpret_cast<const BYTE*>(&par);
    for (std::size_t i = 0; i < sizeof(par); ++i)
        b.U8(10 + i, p[i]);
    const auto* s = reinterpret_cast<const BYTE*>(&spectrum);
    // Only what lies before the checksum word.
    for (std::size_t i = 0; i < sizeof(spectrum) && 106 + i + 2 < length; ++i)
        b.U8(106 + i, s[i]);
    return b.Build();
}

// The fields lie end to end from 10 to 69, so the four-byte ones at 34, 46, 50 and 54 are not
// aligned to four. Bytes 70-77 stay zero.
Bytes BuildOnboardWavePar(const OnboardWaveParFields& f)
{
    StructureBuilder b(0x60, 80);
    b.Clock(f.clock).U8(10, f.spectrumType).U8(11, f.method);
    b.U16(12, f.hm0).U16(14, f.h3).U16(16, f.h10).U16(18, f.hmax).U16(20, f.tm02).U16(22, f.tp).U16(24, f.tz);
    b.U16(26, f.dirTp).U16(28, f.sprTp).U16(30, f.meanDir).U16(32, f.unidirectivity).I32(34, f.meanPressure);
    b.U16(38, f.noDetect).U16(40, f.badDetect).U16(42, f.currentSpeed).U16(44, f.currentDirection);
    b.U32(46, f.errorCode).U32(50, f.meanZlr).U32(54, f.meanZlrIce).U16(58, f.cutoff);
    b.U16(60, f.t3).U16(62, f.t10).U16(64, f.tmax).U16(66, f.hmean).U16(68, f.zeroCrossings);
    return b.Build();
}

Bytes BuildBandEstimate(const BandEstimateFields& f)
{
    StructureBuilder b(0x61, 48);
    b.Clock(f.clock).U8(10, f.spectrumType).U16(12, f.lower).U16(14, f.upper).U16(16, f.hm0);
    for (int i = 0; i < 5; ++i)
        b.U16(18 + 2 * i, f.values[i]);
    b.I16(28, f.error);
    return b.Build();
}

// declaredCount changes the count word alone, not the length: 3 values declared as 5 still give 50
// bytes, which lets a test claim more than the structure holds.
Bytes BuildEnergySpectrum(const SYSTEMTIME& clock, BYTE kind, DWORD scale, const std::vector<WORD>& values,
                          int declaredCount)
{
    StructureBuilder b(0x62, EvenLength(static_cast<int>(2 * values.size() + 44)));
    b.Clock(clock).U8(10, kind).U16(12, static_cast<WORD>(declaredCount < 0 ? values.size() : declaredCount));
    b.U32(38, scale);
    for (std::size_t i = 0; i < values.size(); ++i)
        b.U16(42 + 2 * i, values[i]);
    return b.Build();
}

Bytes BuildFourier(const SYSTEMTIME& clock, const std::array<std::vector<std::int16_t>, 4>& arrays, int declaredCount)
{
    // The first array sets the length of all four: longer ones are cut and shorter ones end in
    // zeros. With n = 10 they start at 30, 50, 70 and 90, and the checksum stands at 110.
    const std::size_t n = arrays[0].size();
    StructureBuilder b(0x63, 8 * n + 32);
    b.Clock(clock).U16(12, static_cast<WORD>(declaredCount < 0 ? n : declaredCount));
    for (std::size_t a = 0; a < 4; ++a)
        for (std::size_t i = 0; i < n && i < arrays[a].size(); ++i)
            b.I16(30 + 2 * (a * n + i), arrays[a][i]);
    return b.Build();
}

// count is stored as given and not compared with values, whose number alone sets the length.
Bytes BuildSeries(BYTE id, const SYSTEMTIME& clock, WORD count, WORD offset, const std::vector<WORD>& values)
{
    const std::size_t at = id == 0x66 ? 12312 : 24;
    StructureBuilder b(id, at + 2 * values.size() + 2);
    b.Clock(clock).U16(10, count).U16(22, offset);
    for (std::size_t i = 0; i < values.size(); ++i)
        b.U16(at + 2 * i, values[i]);
    return b.Build();
}

}  // namespace testsupport
