// Data file object: the conversion of each kind of structure, and the helpers
// of the conversion (probe distances, wave burst end, profile block).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/instrument_clock.h"
#include "config/probe_check.h"
#include "config/record_helpers.h"
#include "config/sea_water.h"
#include "data/files/xq_file.h"
#include "data/writers/writer_common.h"
#include "data/writers/profile_structure.h"
#include "data/writers/sentences.h"
#include "platform/format.h"

namespace {

using writers::ClockOf;

// A date that is not valid gives a default-constructed time. The 0x2B case passes both window
// limits through here, so an unset limit reaches CheckRecordTime in that form.
CSystemTime AsTime(const plat::OleDateTime& date)
{
    CSystemTime t;
    if (date.GetStatus() == plat::OleDateTime::valid)
        t.FromOleDate(date.GetDate());
    return t;
}

// Whole seconds of a span of days, half a second away from zero.
std::int64_t WholeSeconds(double days)
{
    // Day fractions are inexact in a double, so two clocks one second apart can differ by 0.99999
    // s; plain truncation would make that 0. A span of -2.6 s becomes -3.1 and then -3.
    const double s = days * 86400.0;
    return static_cast<std::int64_t>(s < 0 ? s - 0.5 : s + 0.5);
}

}  // namespace

// Turns the echo position found by the 0x07 case into a distance and stores it in the first or the
// last set of m_probe. It uses the current m_soundSpeed, so callers must update that beforehand.
// With echo 100 and 1500 m/s, k is 3.125, d is 312.5 and the result is about 159.95.
void CXqFile::ComputeProbeDistances()
{
    const double k = m_soundSpeed / 480.0;
    auto distance = [](double d) {
        // The limit is about 76.03. Above it both the numerator and d - 25.3 are positive, so
        // there is no division by zero and no negative distance; at or below it the marker
        // -99999.0 is returned.
        return d > std::sqrt(5780.98) ? (d * d - 5780.98) * 0.5 / (d - 25.3) : -99999.0;
    };
    double d1 = 0.0, d2 = 0.0;
    const float e = m_probe.probeEcho;
    // Without an echo both distances stay 0, and so does the difference.
    if (e > 0) {
        const double t = std::trunc(static_cast<double>(e));
        // The bound keeps the conversion to 32 bits defined for huge floats. Just the low 16 bits
        // are used afterwards, so 65636 counts as 100.
        const std::int32_t whole = t <= 2147483647.0 ? static_cast<std::int32_t>(t) : 0;
        d1 = distance((whole & 0xFFFF) * k);
        const WORD w = m_conf.GetHeadWord(99);
        // A zero head word leaves d2 at 0, which makes the stored difference equal to the distance
        // itself.
        d2 = w != 0 ? distance(w * k) : 0.0;
    }
    // Picked before the flag is cleared below. The first call after m_probe is reset fills the
    // first set; later calls overwrite the last set, so it ends up holding the final check of the
    // burst.
    std::array<float, 4>& echo = m_probe.first ? m_probe.firstEcho : m_probe.lastEcho;
    echo = m_probeEdges;
    if (m_probe.first) {
        m_probe.firstDistance = static_cast<float>(d1);
        m_probe.firstDifference = static_cast<float>(d1 - d2);
        m_probe.first = false;
    } else {
        m_probe.lastDistance = static_cast<float>(d1);
        m_probe.lastDifference = static_cast<float>(d1 - d2);
    }
}

// Processes the collected burst, writes its results if they are valid, and clears the burst state
// in both cases so that the next burst starts empty. FinishBurst and ProcessBurst must run before
// m_resultsValid is read.
void CXqFile::EndWaveBurst()
{
    m_wave.FinishBurst();
    m_wave.ProcessBurst();
    if (m_wave.m_resultsValid) {
        GetNearSurfaceCurrent(m_wave.m_burstPressure, m_wave.m_currentSpeed, m_wave.m_currentDirection);
        m_wave.LogRecord();
        m_wave.WriteDirSpectrum();
        m_written[kWrWaveProcessed] = true;
        if (IsOutputOpen(kOutOrg)) {
            WriteOutput(kOutOrg, plat::Format("%6.2f", m_wave.m_wavePar.hm0));
            // Twelve heights to a row. The count lives in the object, so a row continues over
            // successive bursts.
            if (++m_heightValues >= 12) {
                WriteOutput(kOutOrg, "\n");
                m_heightValues = 0;
            }
        }
    }
    m_wave.m_finished = false;
    m_wave.m_valid = false;
    m_wave.ClearBurst();
    m_wave.m_sampleIndex = 0;
    m_wave.m_missing = 0;
}

// Formats one beam of one quantity as a text line. The cell data hold the velocities of all beams
// as 16-bit values, then the amplitudes and then the correlations as single bytes, beam after beam
// in each block. With 3 beams and 20 cells, n is 60: amplitudes begin at start + 120, correlations
// at start + 180, and beam 1 begins 20 values into its block.
void CXqFile::FormatBeamLine(ByteView s, BeamLine kind, int beam, std::int32_t burst, std::int32_t sample,
                             std::string& line) const
{
    line.clear();
    const int id = s.U8(1);
    const int beams = std::clamp(m_beams, 1, 4);
    // The cell count is derived from the structure's size, not from the configuration, and limited
    // to 128. A negative result becomes 0 and gives a line without values.
    const int cells = std::clamp(GetCellsFromSize(id, static_cast<int>(s.size()), beams), 0, 128);
    const std::size_t start = ProfileCellDataStart(id);
    const bool hasVelocities = id != 0x29;
    const std::size_t n = static_cast<std::size_t>(beams) * cells;
    const char* sep = m_columnSeparator.c_str();
    // The burst is printed from 1 although it is counted from 0. A 0x2B structure gets the two
    // count columns just when bit 0x20 of user byte 466 is set.
    const bool counted = id == 0x2A || (id == 0x2B && (m_conf.User()[466] & 0x20));
    if (counted)
        plat::AppendFormat(line, "%5d%s%5d%s", burst + 1, sep, sample, sep);
    const std::size_t first = static_cast<std::size_t>(beam) * cells;
    if (kind == BeamLine::Velocity) {
        // Bit 0x10 of user byte 58 asks for a fourth decimal, and it is consulted for 0x2A and
        // 0x2B alone.
        const bool fine = (id == 0x2A || id == 0x2B) && (m_conf.User()[58] & 0x10);
        const char* lead = fine ? "%8.4f" : "%8.3f";
        const char* next = fine ? "%s%8.4f" : "%s%8.3f";
        for (int c = 0; c < cells; ++c) {
            const double v = s.I16(start + 2 * (first + c)) * m_velocityScale;
            if (c == 0)
                plat::AppendFormat(line, lead, v);
            else
                plat::AppendFormat(line, next, sep, v);
        }
    } else {
        // A 0x29 structure carries no velocities, so its amplitudes start where the others have
        // velocities.
        const std::size_t amplitudes = hasVelocities ? start + 2 * n : start;
        const std::size_t offset = kind == BeamLine::Amplitude ? amplitudes : amplitudes + n;
        for (int c = 0; c < cells; ++c) {
            const double v = s.U8(offset + first + c);
            if (c == 0)
                plat::AppendFormat(line, "%6.1f", v);
            else
                plat::AppendFormat(line, "%s%6.1f", sep, v);
        }
    }
    line += "\n";
}

// Writes the sensor line and the per-beam lines of one structure, as far as the options ask for
// them. HandleProfile also calls it for an interpolated average.
void CXqFile::WriteProfileBlock(ByteView s, std::uint32_t options, std::int32_t burst, std::int32_t sample)
{
    if (options & kOptSensors) {
        WriteOutput(kOutSensors, FormatProfileSensorLine(ClockOf(s), s, burst, sample) + "\n");
        m_written[kWrSensors] = true;
    }
    // Counted whatever the options are, so interpolated averages raise the record count too.
    ++m_recordCount;
    const int id = s.U8(1);
    const int beams = std::clamp(m_beams, 1, 4);
    std::string& line = m_line;   // one buffer for every line: nothing allocated per structure
    // Beam b goes to output firstOutput + b, so the output numbers of the beams must be
    // consecutive for each quantity.
    auto lines = [&](BeamLine kind, int firstOutput) {
        for (int b = 0; b < beams; ++b) {
            FormatBeamLine(s, kind, b, burst, sample, line);
            WriteOutput(firstOutput + b, line);
        }
    };
    if ((options & kOptVelocity) && id != 0x29) {
        lines(BeamLine::Velocity, kOutVelocity1);
        m_written[kWrBeamVelocity] = true;
    }
    if (options & kOptAmplitude) {
        lines(BeamLine::Amplitude, kOutAmplitude1);
        m_written[kWrBeamAmplitude] = true;
    }
    if ((options & kOptCorrelation) && (id == 0x2A || id == 0x2B)) {
        lines(BeamLine::Correlation, kOutCorrelation1);
        m_written[kWrBeamCorrelation] = true;
    }
}

// Converts one profile: picks the output name, checks the time window, fills a short gap with an
// average if asked, numbers burst and sample, writes the lines and keeps the structure for the
// next call. A structure before the window is skipped; one after it sets stop.
void CXqFile::HandleProfile(ByteView s, std::uint64_t, plat::OleDateTime& ws, plat::OleDateTime& we, bool& stop)
{
    const int id = s.U8(1);
    Conversion& cv = m_cv;
    if (cv.burstFiles && id == 0x2A) {
        // cv.sample still belongs to the previous structure here. With BurstSamples 10 the
        // eleventh structure finds 10, closes the outputs of "001" and moves on to "002".
        if (cv.burstFile == 0 || cv.sample == static_cast<std::int32_t>(m_plan.BurstSamples)) {
            // Only the outputs of the burst that ends close; the state log and
            // the outputs under the base name stay open.
            if (cv.burstFile > 0)
                CloseOutputsNamed(cv.name);
            ++cv.burstFile;
            cv.name = cv.base + plat::Format("%3.3d", cv.burstFile);
        }
    } else {
        cv.name = cv.base;
    }
    if (cv.name.empty())
        cv.name = cv.base;
    if (!OpenFor(id, cv.name))
        return;

    const CSystemTime time = ClockOf(s);
    m_fileType = id == 0x24 ? kInstrumentMeridane : (id == 0x20 ? kInstrumentQumo : kInstrumentCorvaneProfiler);
    std::int32_t d = 0;
    const plat::OleDateTime date = CheckRecordDate(time, ws, we, d);
    if (d < 0)
        return;
    if (d > 0) {
        stop = true;
        return;
    }

    // The two structures are averaged field by field, so they must have the same id and size, and
    // both dates must be valid for the gap to mean something.
    if (cv.interpolate && !cv.previousProfile.empty() && cv.previousProfile.size() == s.size() &&
        cv.previousProfile[1] == id && cv.previousProfileDate.GetStatus() == plat::OleDateTime::valid &&
        date.GetStatus() == plat::OleDateTime::valid) {
        const std::int64_t gap = WholeSeconds(date.GetDate() - cv.previousProfileDate.GetDate());
        const std::int64_t interval = m_plan.ProfileInterval;
        // Both limits are exclusive. With an interval of 600 s a gap of 1200 s gets one average,
        // while 600 s and 1800 s get none.
        if (gap > interval && gap < 3 * interval) {
            const int beams = std::clamp(m_beams, 1, 4);
            // The average is built in place in previousProfile. That destroys the previous
            // structure, which is acceptable because the current one replaces it at the end of
            // this method.
            AverageProfiles(MutableByteView(cv.previousProfile), s, beams,
                            GetCellsFromSize(id, static_cast<int>(s.size()), beams));
            const ByteView average(cv.previousProfile);
            WriteProfileBlock(average, cv.options, 0, 0);
            WriteProfileLines(average, cv.burst, cv.sample);
        }
    }

    if (id == 0x2A) {
        if (m_plan.BurstMode) {
            std::int64_t s2 = 0;
            if (cv.burstStart.GetStatus() != plat::OleDateTime::valid) {
                cv.burstStart = date;
            } else {
                const std::int64_t s1 = WholeSeconds(date.GetDate() - cv.burstStart.GetDate());
                if (cv.previousProfileDate.GetStatus() == plat::OleDateTime::valid)
                    s2 = WholeSeconds(date.GetDate() - cv.previousProfileDate.GetDate());
                // Three signs of a new burst: a full interval since the burst began, a pause of
                // more than 2 s since the previous structure, or a full sample count. With
                // BurstSamples 1024, the structure after sample 1024 starts the next burst as
                // sample 1.
                if (s1 >= m_plan.ProfileInterval || s2 > 2 || cv.sample + 1 > m_plan.BurstSamples) {
                    ++cv.burst;
                    cv.sample = 0;
                    cv.burstStart = date;
                }
            }
            if (cv.previousProfile.empty() || cv.sample == 0) {
                ++cv.sample;
            } else {
                // The lower bound of 1 keeps the divisor below from being zero.
                const std::int64_t r = std::max<std::int32_t>(1, DecodePowerOfTwo(m_plan.SamplingRateCode));
                const std::int64_t step = ((static_cast<std::int64_t>(s.U16(10)) - 1000 * s2 - cv.previousMs) / r) / 1000;
                cv.sample += static_cast<std::int32_t>(std::max<std::int64_t>(1, step));
            }
            cv.previousMs = s.U16(10);
        }
        if (!OpenFor(id, cv.name))
            return;
        if (IsOutputOpen(kOutHighRes))
            WriteOutput(kOutHighRes, FormatHighResLine(time, s));
        // In this mode the structure carries its own cell size and blanking distance in
        // thousandths. They are converted from vertical to along the beam, and the blanking
        // distance is multiplied by 100. The plan is changed before the lines below are formatted.
        if (m_dvlMode) {
            m_plan.CellSize = VerticalToBeamFine(s.I16(48) * 0.001);
            m_plan.BlankingDistance = VerticalToBeamFine(s.I16(50) * 0.001) * 100;
        }
    }
    // The decoders see just the structures that passed the time check above.
    m_current.Decode(&time, s);
    m_sensor.Decode(&time, s);
    WriteProfileBlock(s, cv.options, cv.burst, cv.sample);
    WriteProfileLines(s, cv.burst, cv.sample);
    // Kept after the lines are written, for the gap, interpolation and burst tests of the next
    // call. Structures left out by date never get here, so gaps are measured between written
    // profiles.
    cv.previousProfile.assign(s.begin(), s.end());
    cv.previousProfileDate = date;
    // Bit 0 of the status byte is remembered because wave headers and inertial packets need it to
    // choose their transformation matrix.
    cv.orientation = s.U8(25) & 1;
}

// Writes the data, CSV and sentence lines, each under its own option. The clock is read from the
// structure passed in, so an interpolated average is printed with the time held in its own bytes.
void CXqFile::WriteProfileLines(ByteView s, std::int32_t burst, std::int32_t sample)
{
    const std::uint32_t options = m_cv.options;
    const CSystemTime time = ClockOf(s);
    if (options & kOptProfile) {
        WriteOutput(kOutData, FormatProfileDataLine(time, s, burst, sample));
        m_written[kWrVelocity] = true;
    }
    if (options & kOptProfileCsv) {
        WriteOutput(kOutCsv, FormatProfileCsvLine(time, s, burst, sample));
        m_written[kWrProfileCsv] = true;
    }
    if (options & kOptSentences) {
        WriteOutput(kOutNmea, FormatProfileSentences(time, s, burst, sample));
        m_written[kWrSentences] = true;
    }
}

// Starts a wave burst: checks its time, sets up the transformation for its samples, resets the
// sample counters and writes the header line. HandleWaveSample relies on the state left here.
void CXqFile::HandleWaveHeader(ByteView s, plat::OleDateTime& ws, plat::OleDateTime& we, bool& stop)
{
    Conversion& cv = m_cv;
    cv.name = cv.base;
    if (!OpenFor(0x31, cv.name))
        return;
    // With a file per burst, the data file of the previous burst is closed and the number raised.
    // The next sample then builds the new name: burstFile 3 becomes 4 and the name ends in "004".
    if (cv.burstFiles && IsOutputOpen(kOutWaveData)) {
        CloseOutput(m_outputs[kOutWaveData]);
        ++cv.burstFile;
    }
    const CSystemTime time = ClockOf(s);
    const std::int32_t d = DateCheck(time, ws, we);
    // Samples are not checked against the window themselves. This flag makes HandleWaveSample drop
    // those of a burst whose header lies before it.
    cv.burstLeftOut = d < 0;
    if (d < 0)
        return;
    if (d > 0) {
        stop = true;
        return;
    }
    m_wave.Decode(&time, s, true);
    if (m_fileType == kInstrumentCorvaneProfiler) {
        CCoordTrans& t = cv.waveTransform;
        // The samples are measured along the beams. The matrix leads to the coordinate system in
        // user word 16 and is updated with heading, pitch and roll in tenths of a degree from this
        // header. A failure stops here, before the burst is counted.
        if (!t.SetTransformationMatrix(CCoordTrans::BEAM, m_conf.GetUserWord(16), m_conf, cv.orientation != 0) ||
            !t.Update(s.U16(18) * 0.1, s.I16(20) * 0.1, s.I16(22) * 0.1)) {
            m_conversionMessage = t.GetError();
            cv.failed = true;
            return;
        }
    }
    ++cv.burst;
    cv.sample = 0;
    cv.timedSamples = 0;
    m_wave.m_sampleIndex = 0;
    // cv.burstTime moves forward with the samples, while m_burstTime keeps the time of the header.
    cv.burstTime = time;
    m_burstTime = time;
    cv.lastKnownTime = time;
    const char* sep = m_columnSeparator.c_str();
    if ((cv.options & kOptWave) && !m_plan.Vl4rxPlatform)
        WriteOutput(kOutWaveHeader, FormatWaveHeaderLine(time, s, cv.burst, cv.options));
    if ((cv.options & kOptWave) && m_plan.Vl4rxPlatform)
        WriteOutput(kOutWaveHeader,
                    plat::Format("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d.%3.3d%s%5d%s%5d%s%5.1f%s%6.1f%s%5.1f%s%5.1f"
                                 "%s%5.1f%s%6.2f\n",
                                 time.wMonth, sep, time.wDay, sep, time.wYear, sep, time.wHour, sep, time.wMinute, sep,
                                 time.wSecond, time.wMilliseconds, sep, cv.burst, sep, s.U16(10), sep,
                                 s.U16(14) * 0.1, sep, s.U16(16) * 0.1, sep, s.U16(18) * 0.01, sep, s.I16(20) * 0.01,
                                 sep, s.I16(22) * 0.01, sep, s.I16(28) * 0.01));
    if (IsOutputOpen(kOutLevel)) {
        if (m_recordCount > 1)
            WriteOutput(kOutLevel, "\n");
        WriteOutput(kOutLevel, plat::Format("%6d    %4.4d/%2.2d/%2.2d.%2.2d:%2.2d QUMO pressure data     %4.4d\n",
                                            m_recordCount, time.wYear, time.wMonth, time.wDay, time.wHour,
                                            time.wMinute, s.U16(10)));
        // Restarted with the heading, so the first row of values under it can hold a full ten.
        m_levelValues = 0;
    }
    m_written[kWrWaveHeader] = true;
}

// Converts one wave sample and hands it to the wave processing. It needs a header first: samples
// before the first one, or of a burst left out, are dropped.
void CXqFile::HandleWaveSample(ByteView s, bool valid)
{
    Conversion& cv = m_cv;
    if (!m_written[kWrWaveHeader] || cv.burstLeftOut)
        return;
    const int id = s.U8(1);
    cv.name = cv.burstFiles ? cv.base + plat::Format("%3.3d", cv.burstFile) : cv.base;
    if (!OpenFor(static_cast<std::uint32_t>(id), cv.name))
        return;
    for (int i = 0; i < 4; ++i)
        cv.sampleVelocity[i] = s.I16(10 + 2 * i) * 0.001;
    // When the requested system is the beam system, the values are already right and no matrix is
    // applied. Otherwise they are transformed in place with the matrix prepared by the header.
    if (m_fileType == kInstrumentCorvaneProfiler && m_conf.GetUserWord(16) != CCoordTrans::BEAM &&
        !cv.waveTransform.Transform(cv.sampleVelocity.data(), cv.sampleVelocity.data())) {
        m_conversionMessage = cv.waveTransform.GetError();
        cv.failed = true;
        return;
    }
    // A year of 0 means no clock has been seen yet, so there is nothing to count sample times from
    // and the numbered form is used.
    const bool sampleTimes = m_includeVelocityTime && cv.lastKnownTime.wYear != 0;
    if (sampleTimes) {
        // The first sample keeps the header's time and later ones move it on. Bit 0x40 of the mode
        // word wins over bit 0. With mode 1 the third sample is 1000 ms after the header.
        if (id != 0x39 && cv.timedSamples > 0) {
            const WORD mode = m_conf.GetUserWord(218);
            cv.burstTime.AddMs((mode & 0x40) ? 1333 : ((mode & 1) ? 500 : 1000));
        }
        ++cv.timedSamples;
        // The test on id comes first, so with sample times just 0x39 structures advance the sample
        // number. After 65536 it starts again at 1.
        if (id == 0x39 && ++cv.sample > 65536)
            cv.sample = 1;
    } else if (++cv.sample > 65536) {
        cv.sample = 1;
    }
    const std::array<double, 4>& v = cv.sampleVelocity;
    if (cv.options & kOptWave) {
        std::string text;
        // A 0x39 structure has a single format and takes burst and sample numbers even when sample
        // times are on.
        if (id == 0x39)
            text = FormatZezoZurfileBlock(s, cv.burst, cv.sample);
        else if (sampleTimes)
            text = id == 0x36 ? FormatSuvSampleLine(cv.burstTime, s, v) : FormatWaveSampleLine(cv.burstTime, s, v);
        else
            text = id == 0x36 ? FormatSuvSampleCountLine(s, v, cv.burst, cv.sample)
                              : FormatWaveSampleCountLine(s, v, cv.burst, cv.sample);
        WriteOutput(kOutWaveData, text);
        m_written[kWrWaveData] = true;
    }
    // Runs whatever the text options are, and after the sample time has been moved on, so the
    // processing gets the same time as the printed line.
    m_wave.Decode(&cv.burstTime, s, valid);
    if (IsOutputOpen(kOutLevel)) {
        WriteOutput(kOutLevel, plat::Format("%7.2f", s.U16(4) * 0.001));
        if (++m_levelValues >= 10) {
            WriteOutput(kOutLevel, "\n");
            m_levelValues = 0;
        }
    }
}

// The velocity lines print the temperature of the last system structure: a stored 1234 is 12.34.
// Until one has arrived the value is 0.0.
double CXqFile::StilonTemperature() const
{
    return m_cv.haveSystem ? ByteView(m_cv.lastSystem.data(), m_cv.lastSystem.size()).I16(20) * 0.01 : 0.0;
}

bool CXqFile::StilonDateCheck(const plat::OleDateTime& ws, const std::function<bool(const CSystemTime&)>& dateCheck)
{
    // The velocity samples have no clock: with a window that starts inside
    // the file they are checked with the time of the last system structure,
    // and dropped while there is none.
    if (ws.GetStatus() != plat::OleDateTime::valid || ws.GetDate() <= m_firstRecordDate)
        return true;
    // dateCheck also sets the caller's stop flag, so a sample can end the conversion when the last
    // clock lies past the window.
    return !m_cv.lastStilonTime.IsEmpty() && dateCheck(m_cv.lastStilonTime);
}

// Ends the previous velocity burst and starts the next. What belongs to the old burst, its probe
// distances and its sample count, must be used before the resets further down.
void CXqFile::HandleStilonHeader(ByteView s, const std::function<bool(const CSystemTime&)>& dateCheck)
{
    Conversion& cv = m_cv;
    m_fileType = kInstrumentStilon;
    // Before the first header there is no burst to measure.
    if (cv.burst > 0)
        ComputeProbeDistances();
    cv.name = cv.base;
    if (!OpenFor(0x12, cv.name))
        return;
    // Samples name their file burstFile + 1: the first burst goes to "001", and once that is
    // closed and the number raised, the next goes to "002".
    if (cv.burstFiles) {
        if (IsOutputOpen(kOutData)) {
            CloseOutput(m_outputs[kOutData]);
            ++cv.burstFile;
        }
        if (IsOutputOpen(kOutEnuData))
            CloseOutput(m_outputs[kOutEnuData]);
    }
    std::copy_n(s.begin() + 12, 4, m_noise.begin());
    const WORD count = s.U16(10);
    // cv.sample still holds the last sample of the previous burst, counted from 0. With a count of
    // 1024 a last sample of 1023 is complete, while 1000 adds one invalid stretch.
    if (cv.burst > 0 && count != 0 && count > cv.sample + 1)
        ++m_invalidStretches;
    const CSystemTime time = ClockOf(s);
    // The velocity samples and inertial packets that follow use this time until a system structure
    // brings a newer one.
    cv.lastKnownTime = cv.lastStilonTime = time;
    ++cv.burst;
    cv.sample = cv.wraps = 0;
    m_imuPreviousLow = 0;
    m_imuWraps = 0;
    if (dateCheck(time)) {
        // A header line is left open when written, because its probe distances are known just at
        // the end of the burst. This completes the previous line; the first header has none to
        // complete.
        if (m_written[kWrVelocityHeader])
            WriteOutput(kOutVelocityHeader, FormatDistanceTail());
        const char* sep = m_columnSeparator.c_str();
        std::string line;
        writers::AppendDateTime(line, time, sep);
        plat::AppendFormat(line, "%s%5d%s%5d", sep, cv.burst, sep, count);
        for (std::size_t o : {12, 13, 14, 16, 17, 18})
            plat::AppendFormat(line, "%s%5d", sep, s.U8(o));
        // Ends with a separator and no line break: the distance tail is appended later.
        line += sep;
        WriteOutput(kOutVelocityHeader, line);
        m_written[kWrVelocityHeader] = true;
    }
    // Must follow the distance tail above, which belongs to the old values. The sound speed falls
    // back to 1500 until the next system structure supplies a measured one.
    m_probe = ProbeDistances{};
    m_soundSpeed = 1500.0;
}

// Adds the inertial columns to the line of the last velocity sample. Without ENU output that is
// all; with it, the sample's velocities are also rotated and written as a line of their own.
void CXqFile::HandleInertial(ByteView s, const plat::OleDateTime& ws,
                             const std::function<bool(const CSystemTime&)>& dateCheck)
{
    Conversion& cv = m_cv;
    const bool withVelocity = (cv.options & kOptVelocity) && StilonDateCheck(ws, dateCheck);
    // A packet whose structure size is not its descriptor's is refused; the
    // sample line it would complete ends without inertial columns.
    if (static_cast<int>(s.size()) != GetImuRecordSize(s.U8(5))) {
        if (withVelocity)
            WriteOutput(kOutData, "\n");
        return;
    }
    if (!m_enuOutput) {
        // The flag is true where the inertial columns end the line and false further down, where
        // the attitude columns follow.
        if (withVelocity)
            WriteOutput(kOutData, FormatImuLine(s, true));
        return;
    }
    m_inertial.Decode(&cv.lastStilonTime, s);
    // The velocities of the last sample by the file's beam layout; a beam
    // the layout does not have counts 0.
    const ByteView last(cv.lastVelocity.data(), cv.lastVelocity.size());
    double in[3] = {0, 0, 0}, out[3] = {0, 0, 0};
    for (int k = 0; k < SampleBeams(); ++k)
        in[k] = last.I16(10 + 2 * static_cast<std::size_t>(k)) * m_velocityScale;
    // The attitude rotation works on instrument axes, so beam velocities are first brought to XYZ.
    // Other coordinate systems are passed on as they are.
    if (m_plan.CoordinateSystem == CCoordTrans::BEAM) {
        CCoordTrans t;
        if (!t.SetTransformationMatrix(CCoordTrans::BEAM, CCoordTrans::XYZ, m_conf, cv.orientation != 0) ||
            !t.Transform(in, in)) {
            m_conversionMessage = t.GetError();
            cv.failed = true;
            return;
        }
    }
    double heading = 0, pitch = 0, roll = 0;
    // Computed before the test on withVelocity, so it also runs for packets that print nothing.
    m_inertial.ComputeAttitude(in, out, &heading, &pitch, &roll);
    if (!withVelocity)
        return;
    const std::string imu = FormatImuLine(s, false);
    const std::string attitude = FormatAttitudeLine(heading, pitch, roll);
    WriteOutput(kOutData, imu + attitude);
    if (IsOutputOpen(kOutEnuData)) {
        // East, north and up in the velocity columns, truncated to the file's
        // velocity step; amplitudes and correlations stay the sample's.
        std::array<double, 3> enu{};
        for (std::size_t k = 0; k < 3; ++k)
            enu[k] = EnuComponent(in, out[k], k);
        // The ENU file gets a complete line, since the sample case wrote the start of the line to
        // the data file alone.
        WriteOutput(kOutEnuData, FormatSampleLine(last, cv.burst, cv.sample, cv.valid, StilonTemperature(), false,
                                                  &enu) +
                                     imu + attitude);
    }
}

double CXqFile::EnuComponent(const double measured[3], double rotated, std::size_t k)
{
    // A rotation keeps the length of a velocity, so no component of the
    // rotated one can be longer than the measured one. A component that is
    // longer (a damaged orientation) or that is not finite (it fails the comparison
    // too) is written as no data, and the state log says why. The slack
    // allows for the single-precision rounding of the unit's orientation
    // matrix.
    constexpr double kRotationSlack = 1e-5;
    const double length = std::sqrt(measured[0] * measured[0] + measured[1] * measured[1] + measured[2] * measured[2]);
    if (std::fabs(rotated) <= length * (1.0 + kRotationSlack)) {
        // Less than a step either way is 0.0000, never -0.0000.
        const double steps = std::trunc(rotated / m_velocityScale);
        return steps == 0.0 ? 0.0 : steps * m_velocityScale;
    }
    static const char* const kComponent[3] = {"east", "north", "up"};
    // Infinite values take the second text as well, since they are not finite either.
    const std::string value = std::isfinite(rotated)
                                  ? plat::Format("%g m/s is longer than the measured velocity (%g m/s)", rotated, length)
                                  : std::string("is not a number");
    LogConversionWarning(m_cv.lastStilonTime, plat::Format("ENU %s velocity %s: written as no data (%.1f)",
                                                           kComponent[k], value.c_str(), kNoDataValue));
    return kNoDataValue;
}

// Sends one structure to the conversion for its id. The result is false just when the structure
// lies past the time window, which ends the conversion. A failed transformation or range output
// does not show in the result; it is left in cv.failed and m_conversionMessage.
bool CXqFile::DispatchConversion(ByteView s, std::uint64_t position, plat::OleDateTime& ws, plat::OleDateTime& we)
{
    Conversion& cv = m_cv;
    const int id = s.U8(1);
    const std::uint32_t options = cv.options;
    bool stop = false;
    // True when the time is inside the window. Each call sets stop anew, so the last check made
    // for a structure decides whether the conversion goes on.
    auto dateCheck = [&](const CSystemTime& time) {
        const std::int32_t d = DateCheck(time, ws, we);
        stop = d > 0;
        return d == 0;
    };
    const char* sep = m_columnSeparator.c_str();

    switch (id) {
    case 0x06:
        if (options & kOptDiagnostics) {
            OpenFor(0x06, cv.base);
            // Closing the file and raising the number makes the 0x80 structures that follow open a
            // new one.
            if (cv.burstFiles && IsOutputOpen(kOutDiagnostics)) {
                CloseOutput(m_outputs[kOutDiagnostics]);
                ++cv.burstFile;
            }
        }
        break;
    case 0x01: case 0x70: case 0x80: case 0x81:
        if ((id == 0x80 && (options & kOptDiagnostics)) || (id != 0x80 && (options & kOptVelocity))) {
            m_fileType = kInstrumentCorvane;
            cv.name = id == 0x80 && cv.burstFiles ? cv.base + plat::Format("%3.3d", cv.burstFile) : cv.base;
            if (!OpenFor(static_cast<std::uint32_t>(id), cv.name))
                break;
            const CSystemTime time = ClockOf(s);
            if (!dateCheck(time))
                break;
            if (id == 0x80) {
                WriteOutput(kOutDiagnostics, FormatVelocityLine(time, s));
                m_written[kWrDiagnostics] = true;
            } else {
                if (id == 0x81) {
                    // The structure counts its samples from 0 and the output from 1, so a stored 0
                    // is printed as sample 1 and opens a new burst.
                    const WORD n = s.U16(32);
                    cv.sample = n + 1;
                    if (n == 0)
                        ++cv.burst;
                    WriteOutput(kOutData, FormatVelocityMagLine(time, s, cv.burst, cv.sample));
                } else {
                    WriteOutput(kOutData, FormatVelocityLine(time, s));
                }
                ++m_recordCount;
                m_written[kWrVelocity] = true;
            }
        }
        // Also updated when no output was asked for, because later structures need it. The early
        // exits above leave the previous value in place.
        cv.orientation = s.U8(25) & 1;
        break;
    case 0x11: {
        m_fileType = kInstrumentStilon;
        // Stored in tenths: 14850 is 1485.0 m/s. It must be set before the probe distances below
        // are computed from it.
        m_soundSpeed = s.U16(12) * 0.1;
        // No sample has come since the header, so this is the probe check at the start of the
        // burst, now with a measured sound speed.
        if (cv.sample == 0)
            ComputeProbeDistances();
        // Limited by both sizes, so neither the structure nor the buffer is overrun. A shorter
        // structure leaves older bytes at the end of the buffer.
        std::memcpy(cv.lastSystem.data(), s.data(), std::min(s.size(), cv.lastSystem.size()));
        cv.haveSystem = true;
        cv.lastKnownTime = cv.lastStilonTime = ClockOf(s);
        if (options & kOptSensors) {
            if (!OpenFor(0x11, cv.base))
                break;
            if (dateCheck(cv.lastKnownTime)) {
                WriteOutput(kOutSensors, FormatSystemLine(cv.lastKnownTime, s, cv.valid));
                m_written[kWrSensors] = true;
            }
        }
        break;
    }
    case 0x12:
        if (options & kOptVelocity)
            HandleStilonHeader(s, dateCheck);
        break;
    case 0x10: case 0x08: case 0x09:
        m_fileType = kInstrumentStilon;
        // Kept even when velocities are not written: the inertial packet that follows rotates the
        // velocities of this sample.
        std::memcpy(cv.lastVelocity.data(), s.data(), std::min(s.size(), cv.lastVelocity.size()));
        cv.haveVelocity = true;
        if (options & kOptVelocity) {
            cv.name = cv.burstFiles ? cv.base + plat::Format("%3.3d", cv.burstFile + 1) : cv.base;
            if (!OpenFor(static_cast<std::uint32_t>(id), cv.name))
                break;
            const BYTE counter = s.U8(3);
            // The structure holds just the low 8 bits of the sample number, so a counter lower
            // than before means it wrapped. After sample 255 a counter of 0 raises wraps to 1 and
            // gives sample 256.
            if (counter < static_cast<BYTE>(cv.sample & 0xFF))
                ++cv.wraps;
            // Keeps the number within 16 bits: after 65535 it goes back to 0.
            if (cv.wraps > 255)
                cv.wraps = 0;
            cv.sample = cv.wraps * 256 + counter;
            // The date check comes first and so runs for all three ids, but 0x10 alone has a text
            // line.
            if (!StilonDateCheck(ws, dateCheck) || id != 0x10)
                break;
            ++m_recordCount;
            WriteOutput(kOutData, FormatSampleLine(s, cv.burst, cv.sample, cv.valid, StilonTemperature(),
                                                   m_plan.StilonFlag1254 == 0));
            m_written[kWrVelocity] = true;
        }
        break;
    case 0x71:
        // The packet completes a line in the data file, so without that file there is nothing to
        // do.
        if (IsOutputOpen(kOutData))
            HandleInertial(s, ws, dateCheck);
        break;
    case 0x0F: {
        // The text lies between a 10-byte head and 2 closing bytes. The size test keeps the
        // unsigned subtraction from wrapping on a short structure.
        const std::string text = s.Text(10, s.size() >= 12 ? s.size() - 12 : 0);
        if (text.find("File mark:") != std::string::npos)
            m_fileMark = static_cast<std::int32_t>(plat::AtoI(text.size() > 10 ? std::string_view(text).substr(10) : ""));
        break;
    }
    case 0x02: {
        // A 24-bit value in two pieces: a high byte of 1 and a low word of 500 give 66036, thus
        // 66.036.
        const double pressure = (s.U8(12) * 65536.0 + s.U16(14)) * 0.001;
        const double temperature = s.I16(16) * 0.01;
        // Done even when no sensor output is wanted, because the probe distances use the sound
        // speed. It is either the fixed setting or computed from salinity, temperature and
        // pressure.
        if (s.size() == 32)
            m_soundSpeed = m_plan.SoundSpeedFixed == 1 ? m_plan.SoundSpeedSetting
                                                       : SoundSpeed(m_plan.SalinitySetting, temperature, pressure);
        if (options & kOptSensors) {
            if (!OpenFor(0x02, cv.base))
                break;
            if (s.size() == 32) {
                WriteOutput(kOutSensors,
                            plat::Format("%5.1f%s%5.1f%s%5.1f%s%5.1f%s%5d%s%7.3f%s%6.2f%s%5d%s%5d%s%5d\n",
                                         s.U16(4) * 0.1, sep, s.I16(6) * 0.1, sep, s.I16(8) * 0.1, sep,
                                         s.I16(10) * 0.1, sep, static_cast<int>(static_cast<std::int8_t>(s.U8(12))),
                                         sep, pressure, sep, temperature, sep, s.I16(18), sep, s.I16(20), sep,
                                         s.I16(22)));
            } else {
                // The layout of any other size marks a different instrument, and later structures
                // such as 0x07 depend on that type.
                m_fileType = kInstrumentPointelo;
                WriteOutput(kOutSensors, plat::Format("%6.2f%s%5.1f%s%9.4f%s%5d\n", s.I16(4) * 0.01, sep,
                                                      s.U16(6) * 0.1, sep, s.U16(8) * 0.0001, sep, s.I16(10)));
            }
            m_written[kWrSensors] = true;
        }
        break;
    }
    case 0x22: case 0x23: case 0x25: case 0x26:
        // Profiles of one or two beams: their files are opened as for the
        // other profiles; the structures carry no lines of their own.
        cv.name = cv.base;
        OpenFor(static_cast<std::uint32_t>(id), cv.name);
        break;
    case 0x50:
        if (!OpenFor(0x50, cv.base))
            break;
        m_fileType = kInstrumentPointelo;
        std::copy_n(s.begin() + 12, 4, m_noise.begin());
        // The 0x51 samples that follow are counted from here.
        cv.sample = cv.wraps = 0;
        if (options & kOptVelocity)
            m_probeHeaderText = FormatProbeHeaderText(s);
        if (options & kOptBinary)
            WritePointeloHead(s);
        m_written[kWrVelocityHeader] = true;
        break;
    case 0x51: {
        // Set before the outputs are opened: a sample of this kind has one cell.
        m_cells = 1;
        if (!OpenFor(0x51, cv.base))
            break;
        ++m_recordCount;
        const BYTE counter = s.U8(3);
        if (counter < static_cast<BYTE>(cv.sample & 0xFF))
            ++cv.wraps;
        // Same counting as for the velocity samples, but with a wider range: the number reaches
        // 16777215 before it starts again.
        if (cv.wraps > 65535)
            cv.wraps = 0;
        cv.sample = cv.wraps * 256 + counter;
        if (options & kOptVelocity) {
            WriteOutput(kOutData, FormatProfileSampleLine(s, cv.sample, m_fileMark));
            m_written[kWrVelocity] = true;
        }
        // Text and binary output are independent, so one sample can go to both.
        if (options & kOptBinary) {
            WritePointeloSample(s);
            m_written[kWrVelocity] = true;
        }
        break;
    }
    case 0x20: case 0x21: case 0x24: case 0x28: case 0x29: case 0x2A:
        HandleProfile(s, position, ws, we, stop);
        break;
    case 0x2B: {
        cv.name = cv.base;
        if (!OpenFor(0x2B, cv.name))
            break;
        const CSystemTime time = ClockOf(s, s.U16(10));
        m_fileType = kInstrumentCorvaneProfiler;
        std::int32_t d = 0;
        CheckRecordTime(time, AsTime(ws), AsTime(we), d);
        if (d < 0)
            break;
        if (d > 0) {
            stop = true;
            break;
        }
        // Decoded after the window check, so structures outside it do not enter an average. The
        // numbers and flags used below are read from the result.
        m_current.Decode(&time, s);
        m_sensor.Decode(&time, s);
        std::int32_t burst = cv.burst, sample = cv.sample;
        // In this mode the structure carries its own burst and sample numbers, which replace the
        // running ones.
        if (m_current.m_hr) {
            burst = m_current.m_counterByte;
            sample = m_current.m_sampleNumber;
        }
        // While structures are still pending for an average nothing is written; at 0 the record is
        // complete.
        if (m_current.m_pendingCount == 0) {
            ++m_recordCount;
            WriteProfileRecord(cv.options, burst, sample);
            // In averaging mode this structure completed the previous average
            // without joining it: read it again to start the next one (once).
            if (m_current.m_averaging && cv.lastReread != position) {
                cv.lastReread = position;
                cv.rereadHere = true;
            }
        }
        cv.orientation = s.U8(25) & 1;
        cv.lastKnownTime = time;
        break;
    }
    case 0x31:
        if (options & (kOptWave | kOptWaveProcessing | kOptWaveSpectrum))
            HandleWaveHeader(s, ws, we, stop);
        break;
    case 0x30: case 0x36: case 0x39:
        if (options & (kOptWave | kOptWaveProcessing))
            HandleWaveSample(s, cv.valid);
        break;
    // Wave results computed by the instrument. The tables and the sentences have separate options,
    // and these structures are not checked against the time window.
    case 0x60: case 0x61: case 0x62: case 0x63: {
        if (!OpenFor(static_cast<std::uint32_t>(id), cv.base))
            break;
        if (options & kOptWave) {
            switch (id) {
            case 0x60:
                WriteOutput(kOutWaveParams, m_tr731 ? FormatWaveParamShortLine(s) : FormatWaveParamLine(s));
                break;
            case 0x61: WriteOutput(kOutWaveBands, FormatBandLine(s)); break;
            case 0x62: WriteOutput(kOutWaveSpectrum, FormatSpectrumLine(s)); break;
            default: WriteOutput(kOutWaveFourier, FormatFourierLines(s)); break;
            }
        }
        if ((options & kOptSentences) && IsOutputOpen(kOutNmea)) {
            switch (id) {
            case 0x60: WriteOutput(kOutNmea, FormatWaveParameterSentence(s)); break;
            case 0x61: WriteOutput(kOutNmea, FormatWaveBandSentence(s)); break;
            case 0x62: WriteOutput(kOutNmea, FormatWaveEnergySentence(s)); break;
            default: WriteOutput(kOutNmea, FormatWaveFourierSentences(s)); break;
            }
            m_written[kWrSentences] = true;
        }
        break;
    }
    case 0x40:
        if (options & kOptVelocity) {
            m_fileType = kInstrumentRavik;
            // Set before the outputs are opened. The size alone gives the cell count, limited to 0
            // to 128.
            m_cells = std::clamp(GetCellsFromSize(0x40, static_cast<int>(s.size()), std::clamp(m_beams, 1, 4)), 0, 128);
            cv.name = cv.base;
            if (!OpenFor(0x40, cv.name))
                break;
            const CSystemTime time = ClockOf(s);
            if (dateCheck(time)) {
                ++m_recordCount;
                WriteOutput(kOutData, FormatRavikProfileLine(time, s));
                m_written[kWrVelocity] = true;
                // This structure keeps the orientation bit in byte 19, not 25, and it is taken
                // over just from structures inside the window.
                cv.orientation = s.U8(19) & 1;
            }
        }
        break;
    case 0x42:
        // The size field, in words, separates two layouts under one id: up to 17 words, or 34
        // bytes, is a sensor record and goes to the outputs of 0x02.
        if (s.U16(2) <= 17) {
            if (!OpenFor(0x02, cv.base))
                break;
            // The record has no clock and borrows the last known time, so it is left out until a
            // velocity has been written. The last three columns are constant zeros.
            if (m_written[kWrVelocity]) {
                const CSystemTime& t = cv.lastKnownTime;
                WriteOutput(kOutSensors,
                            plat::Format("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%7.3f%s%5.1f%s%5.1f%s%7.3f%s%7.3f%s"
                                         "%5d%s%7.3f%s%5d%s%6.1f%s%5d%s%5d%s%5d%s%5d%s%5d\n",
                                         t.wMonth, sep, t.wDay, sep, t.wYear, sep, t.wHour, sep, t.wMinute, sep,
                                         t.wSecond, sep, s.U16(4) * 0.001, sep, s.I16(6) * 0.1, sep, s.I16(8) * 0.1,
                                         sep, s.U16(10) * 0.001, sep, s.I16(12) * 0.001, sep, s.U16(14), sep,
                                         s.I16(18) * 0.001, sep, s.U16(20), sep, s.U16(16) * 0.1, sep, s.I16(28), sep,
                                         s.I16(30), sep, 0, sep, 0, sep, 0));
                m_written[kWrSensors] = true;
            }
        } else {
            if (!OpenFor(0x42, cv.base) || !IsOutputOpen(kOutStage))
                break;
            // The stage record alone does not identify the instrument. The type is set here just
            // when neither a wave header nor a profile type has settled it.
            if (!m_written[kWrWaveHeader] && m_fileType != kInstrumentCorvaneProfiler && m_fileType != kInstrumentQumo)
                m_fileType = kInstrumentRavik;
            ++m_recordCount;
            WriteOutput(kOutStage, m_fileType == kInstrumentQumo ? FormatStageCountLine(s, cv.burst, cv.sample)
                                                                 : FormatStageLine(s));
            m_written[kWrStage] = true;
        }
        break;
    case 0x07:
        // The echo is searched before any output is opened, so the probe distances are available
        // even when the check itself is not written.
        if (m_fileType == kInstrumentStilon || m_fileType == kInstrumentPointelo) {
            // The sample count is used only when its samples fit the structure.
            const int beams = std::clamp(m_beams, 1, 4);
            const WORD count = s.U16(4);
            const ByteView samples = s.Sub(8, s.size() >= 10 ? s.size() - 10 : 0);
            float edges[3] = {0, 0, 0};
            // One byte per beam and sample: a count of 300 with 3 beams needs 900 bytes. A larger
            // count than the structure holds is treated as no echo.
            if (static_cast<std::size_t>(count) * beams <= samples.size())
                m_probe.probeEcho = FindEchoEdges(samples, beams, count, edges);
            else
                m_probe.probeEcho = kNoEchoEdge;
            // ComputeProbeDistances copies these into the first or last set on its next call.
            m_probeEdges = {edges[0], edges[1], edges[2], m_probe.probeEcho};
            if (!OpenFor(0x07, cv.base))
                break;
            if (IsOutputOpen(kOutProbeCheck)) {
                WriteOutput(kOutProbeCheck, FormatProbeCheckLines(s));
                m_written[kWrProbeCheck] = true;
            }
        }
        break;
    case 0x41:
        if (options & kOptRange) {
            // The beam count comes from the structure itself here, not from m_beams, and it
            // determines the cell count and the number of outputs.
            const int n = s.U16(10);
            if (n < 1 || n > 4)
                break;   // a range structure with another beam count is skipped
            m_fileType = kInstrumentRavik;
            const int cells = std::clamp(GetCellsFromSize(0x41, static_cast<int>(s.size()), n), 0, 128);
            m_cells = cells;
            std::string error;
            // Opened directly so that the structure's own beam count can be passed on; the error
            // therefore has to be stored here.
            if (!OpenOutputs(0x41, options, static_cast<std::uint32_t>(n), cv.base, error)) {
                m_conversionMessage = error;
                cv.failed = true;
                break;
            }
            const CSystemTime time = ClockOf(s);
            if (!dateCheck(time))
                break;
            ++m_recordCount;
            // One line per beam, each in its own output, while the record count above rises once
            // for the whole structure.
            for (int i = 0; i < n; ++i) {
                if (IsOutputOpen(kOutRange1 + i)) {
                    WriteOutput(kOutRange1 + i, FormatRangeLine(time, s, cells, i));
                    m_written[kWrRange] = true;
                }
            }
        }
        break;
    default:
        break;
    }
    return !stop;
}
