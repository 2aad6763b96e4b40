// NMEA-style sentences: the frame pieces, the wave sentences and the
// conversion form of the profile sentences built from a raw structure.
#include "data/writers/sentences.h"

#include <algorithm>

#include "config/instrument_clock.h"
#include "config/sea_water.h"
#include "data/files/xq_file.h"
#include "data/records/data_record.h"
#include "data/writers/profile_structure.h"
#include "platform/format.h"

namespace {

// A u16 wave value scaled, or the no-data value for 0xFFFF.
double WaveValue(ByteView s, std::size_t offset, double scale)
{
    // The no-data test must come before the scaling, on the raw word. With scale 0.001, 1500 gives
    // 1.5, while 0xFFFF would otherwise pass for 65.535.
    const WORD w = s.U16(offset);
    return w == 0xFFFF ? kNoDataValue : w * scale;
}

// The frequency head shared by the spectrum and Fourier sentences: the date
// and time, the spectrum type, first frequency, step and count.
std::string FrequencyHead(ByteView s)
{
    // The fields do not follow byte order: the count (word 12) is printed last, after first
    // frequency (14) and step (18), both stored in thousandths.
    return plat::Format("%s,%d,%.2f,%.2f,%d", SentenceDateTime(s).c_str(), s.U8(10), s.U16(14) / 1000.0,
                        s.U16(18) / 1000.0, s.U16(12));
}

}  // namespace

// Reads the clock through StructureClockTime and pads each part to two digits: 5 March 2024,
// 14:07:09 gives "030524,140709".
std::string SentenceDateTime(ByteView s)
{
    const SYSTEMTIME t = StructureClockTime(s);
    return plat::Format("%2.2d%2.2d%2.2d,%2.2d%2.2d%2.2d", t.wMonth, t.wDay, t.wYear % 100, t.wHour, t.wMinute,
                        t.wSecond);
}

// Builds one cell sentence whose field count depends only on the beam count, never on
// withVelocities. After the cell number, 1 to 3 beams give 3 velocities, speed, direction, C, 3
// amplitudes and 3 empty fields; 4 beams give 4 in each group of three. Both arrays must hold at
// least beams values.
std::string FormatCellSentence(const std::string& dateTime, int cell, int beams, const double* v, double speed,
                               double direction, const unsigned* a, bool withVelocities)
{
    if (beams < 1 || beams > 4)
        return {};
    // Velocity places: three with up to three beams, four with four; the
    // speed and direction follow them, except with one beam.
    const int places = beams == 4 ? 4 : 3;
    std::string text = plat::Format("$PVLMC,%s,%d", dateTime.c_str(), cell);
    // The comma is written before the test, so a missing beam leaves an empty field instead of
    // shifting the later ones: two beams give two velocities and one empty place.
    for (int b = 0; b < places; ++b) {
        text += ',';
        if (withVelocities && b < beams)
            plat::AppendFormat(text, "%.2f", v[b]);
    }
    // One velocity has no horizontal direction, so speed and direction stay empty here whatever
    // the caller passed.
    if (beams == 1) {
        text += ",,";
    } else if (withVelocities) {
        plat::AppendFormat(text, ",%.2f,%.1f", speed, direction);
    } else {
        text += ",,";
    }
    text += ",C";
    // Amplitudes do not depend on withVelocities; an amplitude-only structure still fills them.
    for (int b = 0; b < places; ++b) {
        text += ',';
        if (b < beams)
            plat::AppendFormat(text, "%u", a[b]);
    }
    text.append(static_cast<std::size_t>(places), ',');
    return AppendNmeaChecksum(text);
}

std::string FormatWaveParameterSentence(ByteView s)
{
    // The word is signed, with its lowest value reserved for no data, so it is compared before the
    // cast. 0xFFFFFF9C is -100 and gives -0.1.
    const DWORD pressureWord = s.U32(34);
    const double pressure =
        pressureWord == 0x80000000u ? kNoDataValue : static_cast<std::int32_t>(pressureWord) * 0.001;
    // Words 38 and 40 are printed as stored, without a no-data test. Word 32 is a fraction of
    // 65535. The last field has at least four hex digits and grows when the value needs more.
    return AppendNmeaChecksum(plat::Format(
        "$PVLMW,%s,%d,%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d,%.2f,%.2f,%4.4X",
        SentenceDateTime(s).c_str(), s.U8(10), s.U8(11), WaveValue(s, 12, 0.001), WaveValue(s, 14, 0.001),
        WaveValue(s, 16, 0.001), WaveValue(s, 18, 0.001), WaveValue(s, 20, 0.01), WaveValue(s, 22, 0.01),
        WaveValue(s, 24, 0.01), WaveValue(s, 26, 0.01), WaveValue(s, 28, 0.01), WaveValue(s, 30, 0.01),
        WaveValue(s, 32, 1.0 / 65535.0), pressure, s.U16(38), s.U16(40), WaveValue(s, 42, 0.001),
        WaveValue(s, 44, 0.01), s.U32(46)));
}

std::string FormatWaveBandSentence(ByteView s)
{
    // Word 26 is printed ahead of word 24, so the argument order must not be sorted by offset.
    return AppendNmeaChecksum(plat::Format(
        "$PVLMB,%s,%d,%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%4.4X", SentenceDateTime(s).c_str(), s.U8(10),
        s.U8(11), WaveValue(s, 12, 0.001), WaveValue(s, 14, 0.001), WaveValue(s, 16, 0.001), WaveValue(s, 18, 0.01),
        WaveValue(s, 20, 0.01), WaveValue(s, 22, 0.01), WaveValue(s, 26, 0.01), WaveValue(s, 24, 0.01), s.U32(28)));
}

// Each value is a fraction of 65535 times the structure's own multiplier, stored in units of
// 0.0001. A multiplier word of 20000 gives 2.0, and a value of 13107 then gives 2.0 * 0.2 = 0.4.
std::string FormatWaveEnergySentence(ByteView s)
{
    std::string text = "$PVLME," + FrequencyHead(s);
    // The head prints this stored count even when the structure ends early and fewer values
    // follow.
    const int n = s.U16(12);
    const double multiplier = s.U32(38) * 0.0001;
    // Values beyond the structure's bytes are not read.
    for (int i = 0; i < n && s.Has(42 + 2 * static_cast<std::size_t>(i), 2); ++i) {
        const WORD e = s.U16(42 + 2 * static_cast<std::size_t>(i));
        plat::AppendFormat(text, ",%.7f", e == 0xFFFF ? kNoDataValue : multiplier * e / 65535.0);
    }
    return AppendNmeaChecksum(text);
}

std::string FormatWaveFourierSentences(ByteView s)
{
    static const char* const kNames[4] = {"A1", "B1", "A2", "B2"};
    const std::size_t n = s.U16(12);
    const std::string head = FrequencyHead(s);
    std::string result;
    for (std::size_t k = 0; k < 4; ++k) {
        std::string text = plat::Format("$PVLMF,%s,%s", kNames[k], head.c_str());
        for (std::size_t i = 0; i < n; ++i) {
            // The four coefficient sets lie one after another, n words each from byte 30. With n =
            // 3, set 2 and value 1 are at 30 + 2 * 7 = 44.
            const std::size_t offset = 30 + 2 * (k * n + i);
            // The break ends only this set's values. The sentence is still closed with its
            // checksum, so the result has four sentences even for a short structure.
            if (!s.Has(offset, 2))
                break;
            // -32768 marks no data; the other values divide by 32767, so 32767 is exactly 1.
            const std::int16_t c = s.I16(offset);
            plat::AppendFormat(text, ",%.4f", c == -32768 ? kNoDataValue : c / 32767.0);
        }
        result += AppendNmeaChecksum(text);
    }
    return result;
}

// Writes the instrument sentence, the sensor sentence and one sentence per cell, in that order.
// The time comes from the structure's own clock; the time and the two counters passed in are not
// used.
std::string CXqFile::FormatProfileSentences(const SYSTEMTIME&, ByteView structure, std::int32_t,
                                            std::int32_t) const
{
    const ProfileStructure p = ReadProfileStructure(*this, structure);
    const ByteView s = structure;
    const std::string dateTime = SentenceDateTime(s);
    const ProfileDistances d = ProfileDistanceRule(m_plan, p.highRes);

    std::string serial = m_conf.GetHeadSerialNumber();
    std::erase(serial, ' ');
    // Beam and cell counts here are the configured ones, while the cell sentences below follow the
    // counts of the structure's layout.
    std::string result = AppendNmeaChecksum(plat::Format("$PVLMI,%d,%s,%u,%u,%.2f,%.2f,%d", m_plan.InstrumentType,
                                                         serial.c_str(), static_cast<unsigned>(m_plan.NumberOfBeams),
                                                         static_cast<unsigned>(m_plan.NumberOfCells),
                                                         d.blanking, d.cellSize, m_plan.CoordinateSystem));

    // Sensors. With distance measurements on, the standard header carries the
    // distance (word 26, mm) in the pressure's place; it is written as such.
    // A computed sound speed then takes the pressure as 0.
    const bool analog2 = !p.highRes && AnalogInput2Assigned(*this);
    const bool distance = !p.highRes && DistanceMeasurementsOn(*this);
    const double temperature = s.I16(28) * 0.01;
    // Pressure has 24 bits, byte 24 above word 26: 1 and 464 give 66000, printed as 66.000.
    const double pressure = distance ? s.U16(26) * 0.001 : (s.U8(24) * 65536.0 + s.U16(26)) * 0.001;
    // Word 16 is the sound speed only while the second analog input is unassigned. Once assigned,
    // that input occupies the word, and the speed is the fixed setting or is computed.
    double soundSpeed = s.U16(16) * 0.1;
    if (analog2)
        soundSpeed = m_plan.SoundSpeedFixed == 1
                         ? m_plan.SoundSpeedSetting
                         : SoundSpeed(m_plan.SalinitySetting, temperature, distance ? 0.0 : pressure);
    const int analogIn1 = p.highRes ? s.U16(30) : s.U16(12);
    const int analogIn2 = p.highRes ? s.U16(32) : (analog2 ? s.U16(16) : 0);
    // The signed casts carry the top bit into the int, so a status byte of 0x81 prints as FFFFFF81
    // and not as 81.
    const int error = static_cast<std::int16_t>(s.U16(p.highRes ? 12 : 10));
    const int status = static_cast<std::int8_t>(s.U8(25));
    result += AppendNmeaChecksum(plat::Format("$PVLMS,%s,%2.2X,%2.2X,%.1f,%.1f,%.1f,%.1f,%.1f,%.3f,%.2f,%d,%d",
                                              dateTime.c_str(), error, status, s.U16(14) * 0.1, soundSpeed,
                                              p.Heading(), p.Pitch(), p.Roll(), pressure, temperature, analogIn1,
                                              analogIn2));

    const int coordinates = m_plan.CoordinateSystem;
    for (int c = 0; c < p.cells; ++c) {
        double v[4] = {};
        unsigned a[4] = {};
        for (int b = 0; b < p.beams; ++b) {
            v[b] = p.Velocity(b, c);
            a[b] = p.Amplitude(b, c);
        }
        double speed = 0.0, direction = 0.0;
        // With one beam the second component is passed as 0; FormatCellSentence then leaves the
        // resulting speed and direction out.
        HorizontalCurrent(coordinates, v[0], p.beams > 1 ? v[1] : 0.0, speed, direction);
        result += FormatCellSentence(dateTime, c + 1, p.beams, v, speed, direction, a, p.hasVelocities);
    }
    return result;
}

// Same form as the instrument sentence of FormatProfileSentences, but filled from the file
// object's own beams, cells, blanking and cell size instead of the plan and ProfileDistanceRule.
// The platform flag forces type 4.
std::string CXqFile::FormatInstrumentSentence() const
{
    std::string serial = m_conf.GetHeadSerialNumber();
    std::erase(serial, ' ');
    return AppendNmeaChecksum(plat::Format("$PVLMI,%d,%s,%u,%u,%.2f,%.2f,%d",
                                           m_plan.Vl4rxPlatform ? 4 : m_fileType, serial.c_str(),
                                           static_cast<unsigned>(m_beams), static_cast<unsigned>(m_cells),
                                           m_blankingDistance, m_cellSize, m_plan.CoordinateSystem));
}
