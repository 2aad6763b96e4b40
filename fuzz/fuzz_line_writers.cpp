// Fuzz target of the conversion's line writers: the input's first byte picks
// the beam count, the file type and a few switches, the rest is one
// structure handed to every writer that reads structures.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/files/xq_file.h"

// Runs the writers one after another on a single shared file object, so fields not assigned here
// carry over from one input to the next. The texts are only measured, not checked, so a run fails
// only if a writer itself faults.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without this, data[0] would be read from an empty input and size - 1 would wrap around. A
    // one-byte input goes on with an empty structure.
    if (size == 0)
        return 0;
    static CXqFile file;   // large: one for the whole run
    const std::uint8_t mode = data[0];
    const ByteView s(data + 1, size - 1);
    // Beams and cells each span 0 to 7: mode 0xCB gives 3 beams, 1 cell, the Pointelo type and the
    // variant option.
    file.m_beams = mode & 0x07;
    file.m_cells = (mode >> 3) & 0x07;
    file.m_fileType = (mode & 0x40) ? kInstrumentPointelo : kInstrumentStilon;
    file.m_options = (mode & 0x80) ? static_cast<std::uint32_t>(CXqFile::kOptVariant) : 0u;
    file.m_plan.NumberOfBeams = static_cast<std::uint16_t>(mode & 0x07);
    file.m_plan.SerialCtSensor = (mode >> 6) & 1;
    file.m_subSecond = (mode & 0x80) != 0;
    file.m_spectrumFrequencyDue = file.m_fourierFrequencyDue = true;
    CSystemTime time;
    time.wYear = 2024;
    time.wMonth = 5;
    time.wDay = 6;
    const std::array<double, 4> v{0.1, 0.2, 0.3, 0.4};
    // Volatile, so the compiler must keep the additions and the lengths they use.
    static volatile std::size_t total = 0;
    auto use = [&](const std::string& text) { total = total + text.size(); };
    use(file.FormatHighResLine(time, s));
    use(file.FormatVelocityLine(time, s));
    use(file.FormatVelocityMagLine(time, s, 1, 2));
    use(file.FormatWaveHeaderLine(time, s, 1, file.m_options));
    use(file.FormatWaveSampleLine(time, s, v));
    use(file.FormatSuvSampleLine(time, s, v));
    use(file.FormatWaveSampleCountLine(s, v, 1, 2));
    use(file.FormatSuvSampleCountLine(s, v, 1, 2));
    use(file.FormatZezoZurfileBlock(s, 1, 2));
    use(file.FormatWaveParamLine(s));
    use(file.FormatWaveParamShortLine(s));
    use(file.FormatBandLine(s));
    use(file.FormatFrequencyLine(s));
    use(file.FormatSpectrumLine(s));
    use(file.FormatFourierLines(s));
    use(file.FormatSystemLine(time, s, true));
    use(file.FormatSampleLine(s, 1, 2, true, 10.0, false));
    use(file.FormatImuLine(s, true));
    use(file.FormatProbeHeaderText(s));
    use(file.FormatProfileSampleLine(s, 3, 0));
    use(file.FormatRavikProfileLine(time, s));
    use(file.FormatStageLine(s));
    use(file.FormatStageCountLine(s, 1, 2));
    use(file.FormatProbeCheckLines(s));
    // Beams 0 to 3 are asked for whatever m_beams holds, so the index can reach or pass the
    // configured count.
    for (int beam = 0; beam < 4; ++beam)
        use(file.FormatRangeLine(time, s, file.m_cells, beam));
    return 0;
}
