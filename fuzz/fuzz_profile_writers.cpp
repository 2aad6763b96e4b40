// Arbitrary bytes as one velocity-profile or wave-result structure into the
// conversion's profile writers (sensor line, profile record, CSV line,
// sentences of the raw structure and of the decoded records) and the wave
// sentence builders.
//
// Input: three set-up bytes, then the structure. Byte 0: beams (bits 0-2,
// 1-4; 0 and 5-7 as they come, the writers bound them), coordinate system
// (bits 3-4), first cell at the transducer (bit 5), distance measurements
// (bit 6), analog input 2 assigned (bit 7). Byte 1: cell count (0-255).
// Byte 2: fine velocity (bit 0), CSV titles (bit 2), delimiter choice (bits 3-4), pressure raw data (bit 5).
//
// Oracle: every sentence starts with "$PVLM" and carries the right checksum;
// the profile record has one head line and one line per cell; no text holds
// "nan" or "inf"; every text ends with a line feed (the sensor line without).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "config/structures.h"
#include "data/files/xq_file.h"
#include "data/writers/sentences.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckText(const std::string& text)
{
    Check(text.find("nan") == std::string::npos && text.find("inf") == std::string::npos);
}

void CheckSentences(const std::string& text)
{
    CheckText(text);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        Check(end != std::string::npos && end - at >= 8);
        const std::string line = text.substr(at, end - at);
        Check(line.rfind("$PVLM", 0) == 0 && line[line.size() - 3] == '*');
        Check(AppendNmeaChecksum(line.substr(0, line.size() - 3)) == line + "\n");
        at = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    static const std::unique_ptr<CXqFile> file = std::make_unique<CXqFile>();
    CXqFile& f = *file;
    const std::uint8_t a = data[0], b = data[1], c = data[2];
    const ByteView s(data + 3, size - 3);

    f.m_beams = a & 0x07;
    f.m_cells = b;
    f.m_plan.CoordinateSystem = (a >> 3) & 0x03;
    f.m_conf.SetUserWord(34, static_cast<WORD>(((a & 0x20) ? 0x8000 : 0) | ((a & 0x40) ? 0x100 : 0)));
    f.m_conf.SetUserWord(35, (a & 0x80) ? 0x002 : 0);
    f.m_conf.SetUserWord(29, (c & 0x01) ? 0x10 : 0);
    f.m_conf.SetHeadWord(2, (c & 0x20) ? 0x400 : 0);
    f.m_prod = (c & 0x20) != 0;
    f.m_plan.BlankingDistance = 50;
    f.m_plan.CellSize = 1.0;
    f.m_plan.SalinitySetting = 35;
    f.m_written[CXqFile::kWrProfileCsv] = (c & 0x04) == 0;
    static const char* const kDelimiters[4] = {";", "", ", ", "\t"};
    f.m_csvDelimiter = kDelimiters[(c >> 3) & 0x03];

    const SYSTEMTIME time{};
    const std::string sensor = f.FormatProfileSensorLine(time, s, 0, 1);
    CheckText(sensor);
    Check(sensor.find('\n') == std::string::npos);

    const std::string record = f.FormatProfileDataLine(time, s, 0, 1);
    CheckText(record);
    const auto lines = static_cast<std::size_t>(std::count(record.begin(), record.end(), '\n'));
    Check(lines == 1 + static_cast<std::size_t>(b > 128 ? 128 : b) && record.back() == '\n');

    const std::string csv = f.FormatProfileCsvLine(time, s, 0, 1);
    CheckText(csv);
    Check(!csv.empty() && csv.back() == '\n');

    CheckSentences(f.FormatProfileSentences(time, s, 0, 1));
    CheckSentences(FormatWaveParameterSentence(s));
    CheckSentences(FormatWaveBandSentence(s));
    CheckSentences(FormatWaveEnergySentence(s));
    CheckSentences(FormatWaveFourierSentences(s));

    f.m_current.m_beams = f.m_beams;
    f.m_current.m_cells = f.m_cells;
    f.m_current.m_configuredCells = f.m_cells;
    f.m_current.Decode(&time, s);
    f.m_sensor.Decode(&time, s);
    CheckSentences(f.FormatInstrumentSentence());
    CheckSentences(f.m_sensor.WriteNmea(nullptr, nullptr));
    CheckSentences(f.m_current.WriteNmea());
    return 0;
}
