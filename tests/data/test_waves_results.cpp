// Results of onboard wave processing, and the wave result (".wap") and
// directional-spectrum (".wds") texts of a processed burst.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/records/current_data.h"
#include "data/waves/wave_data_ex.h"
#include "data/waves/wave_history.h"
#include "support/data_builders.h"
#include "support/file_size_limit.h"
#include "support/locale_scope.h"
#include "support/temp_dir.h"
#include "support/time_fixtures.h"

namespace {

using namespace testsupport;

// Every field has a different value, so swapped parts of the date or time show up in the texts.
const SYSTEMTIME kClock = MakeSystemTime(2024, 3, 5, 7, 8, 9);

// Kept on the heap because the burst is large: the directional spectrum alone has 200 by 90
// values, besides the spectra and time series.
std::unique_ptr<CWaveDataEx> NewBurst()
{
    return std::make_unique<CWaveDataEx>();
}

TEST(WaveOnboard, WaveParameters)
{
    OnboardWaveParFields f;
    f.clock = kClock;
    f.spectrumType = 3;
    f.method = 4;
    // All bits set marks a value the instrument did not compute; it is decoded to -9, not to
    // 65.535.
    f.hm0 = 0xFFFF;   // not computed
    f.h3 = 1234;
    // The scale depends on the field: heights count thousandths (1234 is 1.234 m), periods and
    // directions hundredths (812 is 8.12 s, 24050 is 240.5 degrees).
    f.tp = 812;
    f.dirTp = 24050;
    // A fraction of the full 16-bit range: 13107 / 65535 = 0.2.
    f.unidirectivity = 13107;
    // Pressure is signed, so -1500 has to come out as -1.5 and not as a large positive value.
    f.meanPressure = -1500;
    f.noDetect = 5;
    // Counts use the same mark for a missing value and also become -9, here as an integer.
    f.badDetect = 0xFFFF;
    f.currentSpeed = 250;
    f.currentDirection = 12345;
    f.errorCode = 0x11;
    // The 32-bit distances have their own missing mark, all 32 bits set. The next field shows an
    // ordinary value, 20000 mm for 20 m.
    f.meanZlr = 0xFFFFFFFF;
    f.meanZlrIce = 20000;
    f.cutoff = 450;
    f.hmean = 900;
    f.zeroCrossings = 77;
    auto burst = NewBurst();
    // Set beforehand so that the clearing is visible: decoding new parameters resets the mask, and
    // spectra from before no longer count as present.
    burst->m_spectrum.spectrumMask = 7;
    ASSERT_TRUE(burst->Decode(nullptr, BuildOnboardWavePar(f), true));
    const XqWavePar& p = burst->m_wavePar;
    EXPECT_EQ(p.hm0, -9.0f);
    EXPECT_FLOAT_EQ(p.h3, 1.234f);
    EXPECT_FLOAT_EQ(p.tp, 8.12f);
    EXPECT_FLOAT_EQ(p.dirTp, 240.5f);
    EXPECT_FLOAT_EQ(p.unidirectivity, 0.2f);
    EXPECT_FLOAT_EQ(p.meanPressure, -1.5f);
    EXPECT_EQ(p.surfaceBadCount, 5);
    EXPECT_EQ(p.surfaceSpikeCount, -9);
    EXPECT_EQ(p.errorCode, 0x11u);
    EXPECT_EQ(p.spectrumTypeUsed, 3u);
    EXPECT_EQ(p.meanSurfaceDistance, -9.0f);
    EXPECT_FLOAT_EQ(p.meanSurfaceDistance2, 20.0f);
    EXPECT_FLOAT_EQ(p.cutoffFrequency, 0.45f);
    EXPECT_FLOAT_EQ(p.meanWaveHeight, 0.9f);
    EXPECT_EQ(p.waveCount, 77);
    // Method and current are not part of the wave parameter record, so the decoder spreads this
    // one structure over three members.
    EXPECT_EQ(burst->m_procPar.method, 4u);
    EXPECT_EQ(burst->m_meanCurrent.kind, 1u);
    EXPECT_FLOAT_EQ(burst->m_meanCurrent.value1, 0.25f);
    EXPECT_FLOAT_EQ(burst->m_meanCurrent.value2, 123.45f);
    EXPECT_EQ(burst->m_spectrum.spectrumMask, 0);
    EXPECT_TRUE(burst->m_resultsValid);
    // The clock in the structure sets both times of the burst; the receive time is the one the
    // result files are dated by.
    EXPECT_EQ(burst->m_instrumentTime.wMinute, 8);
    EXPECT_EQ(burst->m_receiveTime.wSecond, 9);
}

TEST(WaveOnboard, BandEstimateGoesIntoBothRecords)
{
    BandEstimateFields f;
    f.spectrumType = 1;
    f.lower = 50;
    f.upper = 250;
    f.hm0 = 1500;
    f.values = {800, 900, 24000, 23000, 3000};
    f.error = -3;
    auto burst = NewBurst();
    // The structure has no such field. The value must survive, which means the decoder sets single
    // fields and does not replace the whole record.
    burst->m_bandEst2.meanSpr = 12.0f;
    ASSERT_TRUE(burst->Decode(nullptr, BuildBandEstimate(f), true));
    // Onboard processing delivers one estimate per structure, and the decoder stores it in both
    // places, so readers of either member see the same numbers.
    for (const XqBandEst* b : {&burst->m_bandEst1, &burst->m_bandEst2}) {
        EXPECT_FLOAT_EQ(b->bandFreqMin, 0.05f);
        EXPECT_FLOAT_EQ(b->bandFreqMax, 0.25f);
        EXPECT_FLOAT_EQ(b->hm0, 1.5f);
        EXPECT_FLOAT_EQ(b->tm02, 8.0f);
        EXPECT_FLOAT_EQ(b->sprTp, 30.0f);
        EXPECT_EQ(b->error, -3);
        EXPECT_EQ(b->spectrumTypeUsed, 1);
    }
    EXPECT_EQ(burst->m_bandEst2.meanSpr, 12.0f);
}

TEST(WaveOnboard, EnergySpectraByKindAndWithinTheirArrays)
{
    std::vector<WORD> values(48);
    for (int i = 0; i < 48; ++i)
        values[i] = static_cast<WORD>(1000 * i);
    struct Case {
        BYTE kind;
        int declared;
        std::size_t present;
        int expectedCount;
        BYTE mask;
    };
    // The kind selects the target array and sets the mask bit 1 << kind. The count kept is the
    // smallest of the declared count, the values present and the array size: 30000 declared with
    // 300 present stops at 200.
    const Case cases[] = {
        {0, -1, 48, 48, 0x01},
        {1, 48, 48, 48, 0x02},
        {2, 48, 48, 48, 0x04},
        {0, 5000, 48, 48, 0x01},    // declared beyond the values present
        {1, 30000, 300, 200, 0x02}, // beyond the 200-value array
    };
    for (const Case& c : cases) {
        std::vector<WORD> v(c.present, 500);
        std::copy(values.begin(), values.end(), v.begin());
        auto burst = NewBurst();
        // Marks the high-frequency array, so that a low-frequency spectrum written into the wrong
        // place would be noticed.
        burst->m_spectrum.highSpectrum[0] = 5.0f;
        ASSERT_TRUE(burst->Decode(nullptr, BuildEnergySpectrum(kClock, c.kind, 655350, v, c.declared), true));
        const XqWaveSpectrum& s = burst->m_spectrum;
        EXPECT_EQ(s.spectrumMask, c.mask);
        const float* target = c.kind == 0 ? s.pressureSurfaceSpectrum
                              : c.kind == 1 ? s.velocitySurfaceSpectrum
                                            : s.highSpectrum;
        // Each value is a fraction of the scale sent along with it: 655350 stands for 65.535, so a
        // raw 47000 becomes 47000 * 65.535 / 65535 = 47.0.
        EXPECT_FLOAT_EQ(target[47], 47000 * 65.535f / 65535.0f);
        if (c.kind <= 1) {
            EXPECT_EQ(s.lowCount, c.expectedCount);
            EXPECT_EQ(s.highSpectrum[0], 5.0f);
        } else {
            EXPECT_EQ(s.highCount, c.expectedCount);
        }
    }
}

TEST(WaveOnboard, FourierCoefficients)
{
    // Coefficients are signed fractions of 32767, which makes -32767 exactly -1. The one remaining
    // pattern, -32768, lies outside that range and marks a missing value, decoded to -9.
    const std::array<std::vector<std::int16_t>, 4> arrays = {
        std::vector<std::int16_t>{32767, 0, -32767}, {1, 2, 3}, {-32768, 0, 0}, {100, 200, 300}};
    auto burst = NewBurst();
    ASSERT_TRUE(burst->Decode(nullptr, BuildFourier(kClock, arrays), true));
    EXPECT_FLOAT_EQ(burst->m_spectrum.coefE[0], 1.0f);
    EXPECT_FLOAT_EQ(burst->m_spectrum.coefE[2], -1.0f);
    EXPECT_FLOAT_EQ(burst->m_spectrum.coefF[1], 2.0f / 32767.0f);
    EXPECT_EQ(burst->m_spectrum.coefG[0], -9.0f);
    EXPECT_FLOAT_EQ(burst->m_spectrum.coefH[2], 300.0f / 32767.0f);

    // A count beyond the bytes present reads what is there.
    auto other = NewBurst();
    // 1000 coefficients are declared where three per array were sent. Decoding still succeeds, and
    // the end of the array keeps its zeros.
    ASSERT_TRUE(other->Decode(nullptr, BuildFourier(kClock, arrays, 1000), true));
    EXPECT_FLOAT_EQ(other->m_spectrum.coefE[0], 1.0f);
    EXPECT_EQ(other->m_spectrum.coefE[199], 0.0f);
}

TEST(WaveOnboard, PreprocessedSeries)
{
    auto burst = NewBurst();
    // 0x65: 2n surface values with an offset of 1 m, one of them missing.
    ASSERT_TRUE(burst->Decode(nullptr, BuildSeries(0x65, kClock, 2, 100, {10, 20, 0xFFFF, 40}), true));
    // The offset of 100 counts centimetres and the values millimetres: 1.0 + 0.010 = 1.01.
    EXPECT_FLOAT_EQ(burst->m_preProcess.surfaceSeries[0], 1.01f);
    // The missing mark is tested before the offset is added, otherwise this would be -8.
    EXPECT_EQ(burst->m_preProcess.surfaceSeries[2], -9.0f);
    EXPECT_FLOAT_EQ(burst->m_preProcess.surfaceSeries[3], 1.04f);

    // 0x67: 2n surface values, then n pressure values.
    ASSERT_TRUE(burst->Decode(nullptr, BuildSeries(0x67, kClock, 2, 0, {1, 2, 3, 4, 500, 600}), true));
    // With n = 2 the first four values are surface distances and the pressures start at the fifth,
    // so 600 is pressure number 1.
    EXPECT_FLOAT_EQ(burst->m_preProcess.surfaceSeries[3], 0.004f);
    EXPECT_FLOAT_EQ(burst->m_preProcess.pressureSeries[1], 0.6f);

    // 0x66: the SUV series from its own offset.
    ASSERT_TRUE(burst->Decode(nullptr, BuildSeries(0x66, kClock, 1, 0, {7, 8}), true));
    EXPECT_FLOAT_EQ(burst->m_preProcessSuv.surfaceSeries[1], 0.008f);

    // Counts beyond the values present or the arrays stop at what fits.
    for (WORD n : {WORD{5000}, WORD{65535}}) {
        auto big = NewBurst();
        ASSERT_TRUE(big->Decode(nullptr, BuildSeries(0x67, kClock, n, 0, std::vector<WORD>(100, 9)), true));
        // The surface part claims 2n values, far more than the 100 sent, so it takes them all and
        // nothing is left for the pressure. For n = 65535 the doubled count of 131070 no longer
        // fits in 16 bits and has to be computed in a wider type.
        EXPECT_FLOAT_EQ(big->m_preProcess.surfaceSeries[99], 0.009f);
        EXPECT_EQ(big->m_preProcess.surfaceSeries[100], 0.0f);
        EXPECT_EQ(big->m_preProcess.pressureSeries[0], 0.0f);
    }
}

TEST(WaveOnboard, ProcessedBurstCopiesOnlyWhatTheStructureHolds)
{
    alignas(8) XqWavePar par{};
    par.hm0 = 1.25f;
    par.errorCode = 3;
    alignas(8) XqWaveSpectrum spectrum{};
    spectrum.spectrumMask = 5;
    spectrum.lowCount = 48;
    spectrum.pressureSurfaceSpectrum[0] = 2.0f;
    spectrum.coefE[0] = 0.5f;   // beyond the 206 bytes
    auto burst = NewBurst();
    // An old value in a part the structure doesn't carry. It must read 0 afterwards, so the record
    // is cleared before the shorter copy goes in and no remains of an earlier burst mix with the
    // new one.
    burst->m_spectrum.coefE[0] = 9.0f;
    ASSERT_TRUE(burst->Decode(nullptr, BuildProcessedBurst(kClock, par, spectrum), true));
    EXPECT_EQ(burst->m_wavePar.hm0, 1.25f);
    EXPECT_EQ(burst->m_wavePar.errorCode, 3u);
    EXPECT_EQ(burst->m_spectrum.spectrumMask, 5);
    EXPECT_EQ(burst->m_spectrum.lowCount, 48);
    EXPECT_EQ(burst->m_spectrum.pressureSurfaceSpectrum[0], 2.0f);
    EXPECT_EQ(burst->m_spectrum.coefE[0], 0.0f);
    EXPECT_TRUE(burst->m_resultsValid);
}

TEST(WaveOnboard, AcceptedWithoutContentAndRefused)
{
    // These two structures are accepted for their clock alone; even so they mark the results as
    // valid.
    for (BYTE id : {BYTE{0x68}, BYTE{0x6A}}) {
        auto burst = NewBurst();
        ASSERT_TRUE(burst->Decode(nullptr, StructureBuilder(id, 20).Clock(kClock).Build(), true));
        EXPECT_TRUE(burst->m_resultsValid);
        EXPECT_EQ(burst->m_instrumentTime.wYear, 2024);
    }
    // A refused structure must leave the burst unmarked, whether its checksum is wrong or it ends
    // before the last field the decoder reads.
    const Bytes refused[] = {
        WithBadChecksum(BuildOnboardWavePar({})),
        StructureBuilder(0x60, 40).Build(),   // too short for its fields
        StructureBuilder(0x62, 30).Build(),
    };
    for (const Bytes& s : refused) {
        auto burst = NewBurst();
        EXPECT_FALSE(burst->Decode(nullptr, s, true));
        EXPECT_FALSE(burst->m_resultsValid);
    }
}

// --- near-surface current -----------------------------------------------------

TEST(WaveNearSurfaceCurrent, CellBelowTheSurface)
{
    CCurrentData profile;
    profile.m_cells = 10;
    profile.m_pressure = 10.0;
    profile.m_blankingDistance = 0.5;
    profile.m_cellSize = 1.0;
    // Cell c flows east at 0.1 * c, so the speed found tells which cell was chosen. Cell 6,
    // changed below to flow south at 0.3, checks the direction as well.
    for (int c = 0; c < 10; ++c)
        profile.m_cell[c].velocity = {0.1 * c, 0.0, 0, 0};
    profile.m_cell[6].velocity = {0.0, -0.3, 0, 0};
    auto burst = NewBurst();
    // Half of hm0 is taken off the depth, so that the chosen cell stays below the wave troughs:
    // 2.0 here removes 1 m and 4.0 further down removes 2 m.
    burst->m_wavePar.hm0 = 2.0f;
    // (10 - 1 - 1.5 - 0.5) / 1 = 7
    burst->SetNearSurfaceCurrent(profile);
    EXPECT_EQ(burst->m_burstPressure, 10.0);
    EXPECT_NEAR(burst->m_currentSpeed, 0.7, 1e-12);
    EXPECT_NEAR(burst->m_currentDirection, 90.0, 1e-9);

    struct Case {
        double cellSize;
        double pressure;
        int cell;
    };
    // A cell size of zero or NaN can't be divided by and falls back to cell 1; a negative quotient
    // is raised to 1, and a very large one stops at 9, the last of the ten cells. The last case
    // gives 6, where a fixed 1.5 would give (5 - 0.5 - 1.5 - 0.5) / 0.5 = 5, so that part of the
    // distance depends on the cell size.
    for (const Case c : {Case{0.0, 10.0, 1}, Case{NAN, 10.0, 1}, Case{1.0, 1000.0, 9}, Case{1.0, 0.0, 1},
                         Case{0.5, 5.0, 6}}) {
        profile.m_cellSize = c.cellSize;
        profile.m_pressure = c.pressure;
        burst->m_wavePar.hm0 = 1.0f;
        burst->SetNearSurfaceCurrent(profile);
        // Cell 6 is the exception to 0.1 * c, with its southward 0.3.
        const double expected = c.cell == 6 ? 0.3 : 0.1 * c.cell;
        EXPECT_NEAR(burst->m_currentSpeed, expected, 1e-12) << c.cellSize << " " << c.pressure;
    }
    profile.m_cellSize = 1.0;
    profile.m_pressure = 10.0;
    burst->m_wavePar.hm0 = 4.0f;   // (10 - 2 - 1.5 - 0.5) = 6: straight south
    burst->SetNearSurfaceCurrent(profile);
    EXPECT_NEAR(burst->m_currentDirection, 180.0, 1e-9);
}

// --- wave result and directional spectrum texts ------------------------------

void FillResults(CWaveDataEx& burst)
{
    burst.m_receiveTime = kClock;
    XqWavePar& p = burst.m_wavePar;
    p.hm0 = 1.234f;
    p.h3 = 1.0f;
    p.h10 = 2.0f;
    p.hmax = 3.0f;
    p.tm02 = 4.5f;
    p.tp = 8.0f;
    p.meanSurfaceDistance = 10.25f;
    p.dirTp = 240.0f;
    p.sprTp = 30.0f;
    p.meanDir = 235.5f;
    p.unidirectivity = 0.5f;
    p.errorCode = 0;
    burst.m_burstPressure = 12.345;
    burst.m_currentSpeed = 0.25;
    burst.m_currentDirection = 123.4;
}

// The exact bytes of the line for FillResults, including widths and line end. hm0 of 1.234 prints
// as 1.23, while pressure and current speed keep three decimals. The history reads the columns
// back by position, so a change here also concerns its reader and files already written.
const char* kGoldenLine =
    "03 05 2024 07 08 09    1.23    1.00    2.00    3.00    4.50    8.00   10.25   240.00    30.00   235.50"
    "    0.50  12.345    0.250   123.40   0\r\n";

TEST(WaveResultLine, Golden)
{
    auto burst = NewBurst();
    FillResults(*burst);
    EXPECT_EQ(burst->FormatWaveResultLine(), kGoldenLine);
    // German conventions use a decimal comma. The line must not change with the locale, since 1,23
    // would no longer read back as one number.
    LocaleScope locale("de_DE.UTF-8");
    ASSERT_TRUE(locale.Active()) << "de_DE.UTF-8 locale missing: run the set-up script";
    EXPECT_EQ(burst->FormatWaveResultLine(), kGoldenLine);
}

TEST(WaveResultLine, ErrorBitsPrintUnsignedAndReadBack)
{
    auto burst = NewBurst();
    FillResults(*burst);
    // The top bit is set: 2147483648 + 17 = 2147483665. Printed as a signed number it would be
    // negative.
    burst->m_wavePar.errorCode = 0x80000011u;
    const std::string line = burst->FormatWaveResultLine();
    ASSERT_GE(line.size(), 13u);
    // The last 13 characters are a space, ten digits and the line end; the space proves that a
    // code wider than its column still stays apart from the value before it.
    EXPECT_EQ(line.substr(line.size() - 13), " 2147483665\r\n");

    TempDir dir;
    dir.Write("site_2024_03_05.wap", line);
    CWaveHistory history;
    history.m_folder = dir.Path().string();
    const double day = plat::OleDateTime(2024, 3, 5, 0, 0, 0).GetDate();
    ASSERT_EQ(history.LoadHistory(day, day), 1);
    // The history keeps the code as an int, so it has to be cast back to unsigned before the bits
    // are compared.
    EXPECT_EQ(static_cast<std::uint32_t>(history.m_results.front().m_errorCode), 0x80000011u);
}

TEST(WaveResultLine, WrittenThroughTheRecordLog)
{
    TempDir dir;
    auto burst = NewBurst();
    ASSERT_TRUE(burst->OpenLog(dir.File("site_2024_03_05.wap"), true));
    // A missing time counts as nothing to do, not as a failure, hence true although the file stays
    // empty.
    EXPECT_TRUE(burst->LogRecord());   // no burst time yet: nothing written
    FillResults(*burst);
    EXPECT_TRUE(burst->LogRecord());
    // Writes the line a second time and returns the number of bytes, which is why the file holds
    // two copies at the end.
    EXPECT_EQ(burst->WriteRecord(), std::strlen(kGoldenLine));
    burst->CloseLog();
    EXPECT_EQ(TempDir::Read(dir.File("site_2024_03_05.wap")), std::string(kGoldenLine) + kGoldenLine);
}

// Splits at the CR LF pairs and leaves them out. A closing line end adds no empty entry, so the
// size equals the number of written lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        // Without a further line end the rest of the text was the last line, and moving to the end
        // stops the loop.
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// Reads numbers until something doesn't parse. A "nan" in a row would therefore shorten the result
// and fail the count of 90 values. The classic locale fixes the decimal point whatever the global
// locale is.
std::vector<double> Values(const std::string& line)
{
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    std::vector<double> v;
    double x;
    while (in >> x)
        v.push_back(x);
    return v;
}

TEST(WaveDirSpectrum, BlockOfRowsByDirection)
{
    auto burst = NewBurst();
    burst->m_receiveTime = kClock;
    burst->m_lowCount = 48;
    burst->m_wavePar.spectrumTypeUsed = 0;
    // Row k has the energy 0.5 * (k + 1). With all coefficients zero the first row is 0.5 / (2 pi)
    // = 0.0795775 in every direction.
    for (int k = 0; k < 48; ++k)
        burst->m_spectrum.pressureSurfaceSpectrum[k] = 0.5f * (k + 1);
    // Row 1 is directional: a1 = 0.5 rotates to -0.5.
    burst->m_spectrum.coefE[1] = 0.5f;
    // Row 2 is degenerate (|c1| = 1): no finite density.
    burst->m_spectrum.coefE[2] = 1.0f;
    const std::string block = burst->FormatDirSpectrumBlock();
    const std::vector<std::string> lines = Lines(block);
    // One heading line and 48 rows, one per frequency.
    ASSERT_EQ(lines.size(), 49u);
    EXPECT_EQ(lines[0], "03 05 2024 07 08 09  48  90");
    for (int k = 1; k <= 48; ++k)
        ASSERT_EQ(Values(lines[k]).size(), 90u) << k;
    // Flat distribution: E / (2 pi) everywhere, printed with seven decimals.
    EXPECT_EQ(lines[1].substr(0, 20), "0.0795775 0.0795775 ");
    const std::vector<double> directional = Values(lines[2]);
    for (double v : directional)
        EXPECT_GE(v, 0.0);
    // 90 directions are 4 degrees apart, so entries 67 and 22 are 45 entries or 180 degrees apart:
    // the peak side against the side facing away from it.
    EXPECT_GT(directional[67], 2 * directional[22]);   // towards the rotated first harmonic
    // The degenerate row keeps its 90 columns and prints zeros, so the block stays rectangular for
    // whoever reads it.
    for (double v : Values(lines[3]))
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(block.find("nan"), std::string::npos);
    // No minus sign may appear anywhere, which rules out negative densities and also a printed
    // -0.0000000.
    EXPECT_EQ(block.find('-'), std::string::npos);

    // An unusable spectrum type gives rows of zeros.
    burst->m_wavePar.spectrumTypeUsed = 2;
    for (double v : Values(Lines(burst->FormatDirSpectrumBlock())[5]))
        EXPECT_EQ(v, 0.0);
    // Rows stop at the 200-entry arrays.
    burst->m_lowCount = 400;
    // 400 frequencies are asked for, 200 are written, and the heading line makes 201.
    EXPECT_EQ(Lines(burst->FormatDirSpectrumBlock()).size(), 201u);
}

TEST(WaveDirSpectrum, WrittenIntoTheSpectrumLog)
{
    TempDir dir;
    auto burst = NewBurst();
    burst->m_lowCount = 2;
    // Zero bytes has two harmless causes here, checked one after the other: first the log is
    // closed, then it is open but the burst has no time.
    EXPECT_EQ(burst->WriteDirSpectrum(), 0u);   // not open
    ASSERT_TRUE(burst->m_spectrumLog.OpenLog(dir.File("site_2024_03_05.wds"), true));
    EXPECT_EQ(burst->WriteDirSpectrum(), 0u);   // no burst time yet
    burst->m_receiveTime = kClock;
    const DWORD written = burst->WriteDirSpectrum();
    EXPECT_EQ(written, burst->FormatDirSpectrumBlock().size());
    EXPECT_EQ(TempDir::Read(dir.File("site_2024_03_05.wds")), burst->FormatDirSpectrumBlock());

    // A failed write closes the log and reports nothing written.
    const std::string full = dir.File("full.wds");
    // Set up before the log is opened, so that the limit already holds for the first write to this
    // file.
    testsupport::FullDisk fullDisk(full);
    ASSERT_TRUE(burst->m_spectrumLog.OpenLog(full, false));
    // Enlarges the block from 2 rows to 200, about 180,000 characters, so that the write runs into
    // the limit.
    burst->m_lowCount = 200;
    // The result is 0 and not a partial count, and the log is closed with it, so a later write
    // needs a new OpenLog first.
    EXPECT_EQ(burst->WriteDirSpectrum(), 0u);
    EXPECT_FALSE(burst->m_spectrumLog.IsLogOpen());
}

}  // namespace
