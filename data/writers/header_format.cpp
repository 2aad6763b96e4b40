// The data file format section of the ".hdr" file: one block per output that
// the conversion wrote, with the output's name and its column description.
#include "data/files/xq_file.h"
#include "data/writers/header_columns.h"
#include "data/writers/header_text.h"

namespace {

using hdr::ColumnText;

// IMU columns by the data type in the low byte of user word 12.
std::string ImuColumns(const CXqConf& conf, bool enuOutput)
{
    // Only the low byte decides, so 0x01D2 picks A4 just as 0x00D2 does. An unlisted type falls
    // back to A3, so the result is a column text for every value of the word.
    switch (conf.GetUserWord(12) & 0xFF) {
    case 0xD2: return ColumnText("A4");
    case 0xD3: return ColumnText("A5");
    // East-north-up output adds a second column text; the line feed goes between the two because
    // the caller pastes the result in as one piece.
    case 0xC3: return ColumnText("A6") + (enuOutput ? "\n" + ColumnText("A7") : std::string());
    default: return ColumnText("A3");
    }
}

// The current-meter head variants that report the pressure in metres too.
bool HasImmHead(const CXqConf& conf)
{
    // The head text is tested by position: character 12 for both instruments, and characters 10
    // and 11 as well for the profiler.
    const auto& h = conf.Head();
    const int type = conf.GetInstrumentType();
    if (type == kInstrumentCorvane)
        return h[12] == 'L';
    // With 'P' at 12, the pairs A3, A6 and H6 at 10 and 11 count; H3 does not.
    if (type == kInstrumentCorvaneProfiler && h[12] == 'P')
        return (h[10] == 'A' && (h[11] == '3' || h[11] == '6')) || (h[10] == 'H' && h[11] == '6');
    return false;
}

}  // namespace

// Collects the section in one string and writes it once at the end. The instrument blocks follow
// the m_written flags, so an output that received no lines gets no block; the heading is written
// even when there are no blocks at all.
void CXqFile::WriteDataFileFormat(plat::TextFileWriter& file, const std::string& baseName, std::uint32_t options)
{
    std::string out = "\nData file format";
    // A block starts with a line feed because neither the heading nor the block before it needs to
    // end with one. Base name "run" and extension ".dat" give a rule line, then "[run.dat]", then
    // the columns.
    auto block = [&](const std::string& extension, const std::string& text) {
        out += "\n" + hdr::Rule() + "\n[" + baseName + extension + "]\n" + text;
    };
    const auto& w = m_written;
    const CConfig& plan = m_plan;
    const bool hr = plan.HighResolution != 0;
    // Read as a signed 16-bit count: a value above 32767 turns negative and yields no per-beam
    // blocks.
    const int beams = static_cast<std::int16_t>(plan.NumberOfBeams);

    switch (m_fileType) {
    case kInstrumentStilon:
        if (w[kWrVelocityHeader])
            block(".vhd", ColumnText("A1"));
        if (w[kWrVelocity])
            block(".dat", ColumnText("A2") + (plan.StilonFlag1254 ? "\n" + ImuColumns(m_conf, m_enuOutput) : ""));
        if (w[kWrSensors])
            block(".sen", ColumnText(m_enuOutput ? "A9" : "A8"));
        if (w[kWrProbeCheck])
            block(".pck", ColumnText("A10"));
        out += "\n";
        break;
    case kInstrumentPointelo:
        if (w[kWrVelocity])
            block(".dat", ColumnText("B1"));
        if (w[kWrSensors])
            block(".sen", ColumnText("B2"));
        if (w[kWrProbeCheck])
            block(".pck", ColumnText("A10"));
        break;
    case kInstrumentCorvaneProfiler:
    case kInstrumentMeridane:
    case kInstrumentQumo: {
        using hdr::ProfileList;
        using hdr::ProfileQuantity;
        using hdr::ProfileShape;
        // High resolution is tested first, so the profiler sub type matters for the standard
        // layout alone.
        const ProfileShape shape = hr ? ProfileShape::Hr : plan.ProfilerSubType ? ProfileShape::Cell0 : ProfileShape::Cell1;
        // Correlation does not follow the sub type: with ProfilerSubType set and no high
        // resolution, velocity and amplitude use Cell0 while correlation uses Cell1.
        const ProfileShape correlationShape = hr ? ProfileShape::Hr : ProfileShape::Cell1;
        auto perBeam = [&](int flag, const char* letter, ProfileQuantity q, ProfileShape s) {
            if (!w[flag])
                return;
            // One block per beam, numbered from 1 and stopped at 4: three beams give .v1, .v2 and
            // .v3.
            for (int k = 1; k <= 4 && beams > k - 1; ++k)
                block(std::string(".") + letter + std::to_string(k), ProfileList(q, k, s));
        };
        perBeam(kWrBeamVelocity, "v", ProfileQuantity::Velocity, shape);
        // The .hr2 block has no written flag of its own; it follows the beam velocity flag in
        // high-resolution mode.
        if (w[kWrBeamVelocity] && hr)
            block(".hr2", ColumnText("C2"));
        perBeam(kWrBeamAmplitude, "a", ProfileQuantity::Amplitude, shape);
        perBeam(kWrBeamCorrelation, "c", ProfileQuantity::Correlation, correlationShape);
        if (w[kWrSensors]) {
            // The first match wins: four beams outrank high resolution, which outranks the head
            // word bit. That bit counts together with m_prod, the same pair PressureRawDataOn
            // tests before it adds the raw pressure columns to the sensor line.
            const char* id = plan.ProfilerFourBeams                        ? "C3"
                             : hr                                          ? "C4"
                             : ((m_conf.GetHeadWord(2) & 0x400) && m_prod) ? "C5"
                                                                           : "C6";
            block(".sen", ColumnText(id));
        }
        if (w[kWrVelocity])
            block(".dat", ColumnText(hr ? "C7" : "C8"));
        if (w[kWrProfileCsv])
            block(".csv", ColumnText("C9"));
        if (w[kWrSentences])
            block(".nmea", ColumnText("C10"));
        if (w[kWrWaveHeader])
            block(".whd", ColumnText((options & kOptVariant) ? "C11" : plan.Vl4rxPlatform ? "C12" : "C13"));
        if (w[kWrWaveData]) {
            const bool zlr = m_conf.HasZlr();
            // One index serves both tables below, so their entries must stay in the same order.
            // With ZLR the SUV mode chooses 0 or 1, without it the instrument chooses 2 or 3: a
            // profiler without ZLR gets C16 with the time column and C20 without.
            int pick = zlr ? (plan.WaveSuvMode ? 0 : 1) : (m_fileType == kInstrumentCorvaneProfiler ? 2 : 3);
            static const char* const withTime[] = {"C14", "C15", "C16", "C17"};
            static const char* const withoutTime[] = {"C18", "C19", "C20", "C21"};
            block(".wad", ColumnText(m_includeVelocityTime ? withTime[pick] : withoutTime[pick]));
        }
        if (w[kWrWaveProcessed]) {
            block(".wap", ColumnText("C22"));
            // The spectrum block depends on the processed-wave flag as well as on the option; the
            // option alone adds nothing.
            if (options & kOptWaveSpectrum)
                block(".wds", ColumnText("C23"));
        }
        if (w[kWrStage])
            block(".stg", ColumnText("C24"));
        break;
    }
    case kInstrumentRavik:
        if (w[kWrVelocity])
            block(".dat", ColumnText("D1"));
        if (w[kWrSensors])
            block(".sen", ColumnText("D2"));
        if (w[kWrStage])
            block(".stg", ColumnText("D3"));
        // The "[n]" goes into the text literally; unlike the per-beam blocks, no number is filled
        // in.
        if (w[kWrRange])
            block(".ra[n]", ColumnText("D4"));
        break;
    default: {
        const WORD w29 = m_conf.GetUserWord(29);
        hdr::CorvaneSwitches s;
        // The switch goes by m_fileType while HasImmHead asks the configuration for its instrument
        // type, so the head is judged on its own here.
        s.immHead = HasImmHead(m_conf);
        if (w[kWrVelocity]) {
            // The extra switches are set on a copy, so that the diagnostics list below keeps the
            // head switch but not burst, ct or ms5. A word 29 of 0x208 turns on both burst and ct.
            hdr::CorvaneSwitches all = s;
            all.burst = (w29 & 0x08) != 0;
            all.ct = (w29 & 0x200) != 0;
            all.ms5 = (m_conf.GetUserWord(34) & 0x1000) != 0;
            block(".dat", hdr::CorvaneDataList(all));
        }
        if (w[kWrDiagnostics])
            block(".dia", hdr::CorvaneDataList(s));
        break;
    }
    }

    // From here on the test is whether an output is open, not whether lines were written, and it
    // applies to all file types.
    if (IsOutputOpen(kOutWaveParams))
        block(".wap", ColumnText(m_tr731 ? "F2" : "F1"));
    if (IsOutputOpen(kOutWaveBands))
        block(".wbd", ColumnText("F3"));
    if (IsOutputOpen(kOutWaveSpectrum))
        block(".was", ColumnText("F4"));
    if (IsOutputOpen(kOutWaveFourier))
        block(".wcf", ColumnText("F5"));
    file.Write(out);
}
