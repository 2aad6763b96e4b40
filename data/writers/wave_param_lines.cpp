// Line writers of the wave results that the instrument computed itself:
// parameters (".wap"), band estimates (".wbd"), energy spectra (".was") and
// Fourier coefficients (".wcf").
#include "data/files/xq_file.h"
#include "data/writers/writer_common.h"

namespace {

// Printed in place of a value whose stored bits are the no-data marker; it is not scaled.
constexpr double kNoData = -9.0;

double Scaled16(ByteView s, std::size_t offset, double scale)
{
    // The marker is tested on the raw word, before scaling. With a scale of 0.001, 1234 gives
    // 1.234 while 65535 gives -9 and not 65.535.
    const WORD w = s.U16(offset);
    return w == 0xFFFF ? kNoData : w * scale;
}

double Scaled32(ByteView s, std::size_t offset, double scale)
{
    const DWORD w = s.U32(offset);
    return w == 0xFFFFFFFFu ? kNoData : w * scale;
}

double Pressure(ByteView s)
{
    // The value is signed, so its marker is the lowest integer instead of all bits set: a stored
    // -1 is a real reading of -0.001.
    const std::int32_t p = s.I32(34);
    return p == INT32_MIN ? kNoData : p * 0.001;
}

// Time and spectrum type, the first seven columns of the parameter and band lines.
std::string Start(ByteView s, const char* sep)
{
    std::string line;
    writers::AppendDateTime(line, writers::ClockOf(s), sep);
    plat::AppendFormat(line, "%s%2d", sep, s.U8(10));
    return line;
}

// Number of frequencies of a spectrum or coefficient structure whose values
// (bytesPerFrequency each from first) fit the structure; -1 when they do not.
int FrequencyCount(ByteView s, std::size_t first, std::size_t bytesPerFrequency)
{
    const std::size_t n = s.U16(12);
    // The 2 stands for two more bytes that must follow the values. With first 42, 100 frequencies
    // and 2 bytes each, the structure needs at least 244 bytes. A count of 0 passes if the fixed
    // part and those two bytes are there.
    return first + n * bytesPerFrequency + 2 <= s.size() ? static_cast<int>(n) : -1;
}

}  // namespace

std::string CXqFile::FormatWaveParamLine(ByteView s) const
{
    const char* sep = m_columnSeparator.c_str();
    std::string line = Start(s, sep);
    // The offsets are in column order, not byte order: byte 66 follows 18 here, and 60 to 64
    // follow 24 in the next loop. Sorting them would move columns.
    for (std::size_t o : {12, 14, 16, 18, 66})
        plat::AppendFormat(line, "%s%5.2f", sep, Scaled16(s, o, 0.001));
    for (std::size_t o : {20, 22, 24, 60, 62, 64})
        plat::AppendFormat(line, "%s%5.2f", sep, Scaled16(s, o, 0.01));
    // With the mode off the column prints 0 and bytes 54-57 are not read; -9 appears here just
    // when the mode is on and the value is marked as missing.
    const double ice = m_plan.WaveIceMode ? Scaled32(s, 54, 0.001) : 0.0;
    // The word at 32 is a fraction of 65535, so 32768 prints as 0.50. The words at 38, 40 and 68
    // are printed as stored, without the no-data test.
    plat::AppendFormat(line, "%s%6.2f%s%5.2f%s%6.2f%s%5.2f%s%7.3f%s%7.3f%s%7.3f%s%4d%s%4d%s%4d%s%5.2f%s%5.1f%s%4d\n",
                       sep, Scaled16(s, 26, 0.01), sep, Scaled16(s, 28, 0.01), sep, Scaled16(s, 30, 0.01), sep,
                       Scaled16(s, 32, 1.0 / 65535.0), sep, Pressure(s), sep, Scaled32(s, 50, 0.001), sep, ice, sep,
                       s.U16(38), sep, s.U16(40), sep, s.U16(68), sep, Scaled16(s, 42, 0.001), sep,
                       Scaled16(s, 44, 0.01), sep, static_cast<int>(s.U32(46)));
    return line;
}

std::string CXqFile::FormatWaveParamShortLine(ByteView s) const
{
    const char* sep = m_columnSeparator.c_str();
    // Leaves out the columns that FormatWaveParamLine takes from bytes 50, 54, 60 to 66 and 68;
    // the others keep their order and scaling.
    std::string line = Start(s, sep);
    for (std::size_t o : {12, 14, 16, 18})
        plat::AppendFormat(line, "%s%5.2f", sep, Scaled16(s, o, 0.001));
    for (std::size_t o : {20, 22, 24})
        plat::AppendFormat(line, "%s%5.2f", sep, Scaled16(s, o, 0.01));
    plat::AppendFormat(line, "%s%6.2f%s%5.2f%s%6.2f%s%5.2f%s%7.3f%s%4d%s%4d%s%5.2f%s%5.1f%s%3d\n", sep,
                       Scaled16(s, 26, 0.01), sep, Scaled16(s, 28, 0.01), sep, Scaled16(s, 30, 0.01), sep,
                       Scaled16(s, 32, 1.0 / 65535.0), sep, Pressure(s), sep, s.U16(38), sep, s.U16(40), sep,
                       Scaled16(s, 42, 0.001), sep, Scaled16(s, 44, 0.01), sep, static_cast<int>(s.U32(46)));
    return line;
}

std::string CXqFile::FormatBandLine(ByteView s) const
{
    const char* sep = m_columnSeparator.c_str();
    // Byte 26 is printed before byte 24, so the column order departs from the storage order at
    // that point.
    std::string line = Start(s, sep);
    // Peak direction, directional spread, mean direction.
    plat::AppendFormat(line, "%s%5.3f%s%5.3f%s%5.2f%s%5.2f%s%5.2f%s%6.2f%s%5.2f%s%6.2f%s%3d\n", sep,
                       Scaled16(s, 12, 0.001), sep, Scaled16(s, 14, 0.001), sep, Scaled16(s, 16, 0.001), sep,
                       Scaled16(s, 18, 0.01), sep, Scaled16(s, 20, 0.01), sep, Scaled16(s, 22, 0.01), sep,
                       Scaled16(s, 26, 0.01), sep, Scaled16(s, 24, 0.01), sep, static_cast<int>(s.U32(28)));
    return line;
}

std::string CXqFile::FormatFrequencyLine(ByteView s) const
{
    const char* sep = m_columnSeparator.c_str();
    const int n = s.U16(12);
    const double low = s.U16(14), step = s.U16(18);
    std::string line;
    // Computes all frequencies but the last, which is printed from its own field at byte 16. With
    // low 20, step 10 and end 990 the line runs 0.020, 0.030 and so on to 0.990. A count of 0 or 1
    // gives the end value alone.
    for (int i = 0; i + 1 < n; ++i)
        plat::AppendFormat(line, "%7.3f%s", (low + i * step) * 0.001, sep);
    plat::AppendFormat(line, "%7.3f\n", s.U16(16) * 0.001);
    return line;
}

std::string CXqFile::FormatSpectrumLine(ByteView s)
{
    // A count beyond the structure's bytes: the structure is skipped.
    const int n = FrequencyCount(s, 42, 2);
    // Returns before the due flag is touched, so after a skipped structure the next one that fits
    // still brings the frequency line.
    if (n < 0)
        return {};
    const char* sep = m_columnSeparator.c_str();
    std::string text;
    if (m_spectrumFrequencyDue) {
        text = FormatFrequencyLine(s);
        m_spectrumFrequencyDue = false;
    }
    // Values are stored as fractions of this factor: with 20000 at byte 38 the factor is 2.0, and
    // a stored 32767 comes out as about 1.0.
    const double scale = s.U32(38) * 0.0001;
    for (int i = 0; i < n; ++i) {
        const WORD e = s.U16(42 + 2 * static_cast<std::size_t>(i));
        plat::AppendFormat(text, "%7.7f%s", e == 0xFFFF ? kNoData : scale * e / 65535.0, i + 1 < n ? sep : "\n");
    }
    // The loop puts the line end after the last value, so without values it has to be added here.
    if (n == 0)
        text += "\n";
    return text;
}

std::string CXqFile::FormatFourierLines(ByteView s)
{
    // Eight bytes per frequency are four coefficients of two bytes. The due flag used below is
    // separate from the spectrum's, so each kind of text gets its own frequency line.
    const int n = FrequencyCount(s, 30, 8);
    if (n < 0)
        return {};
    const char* sep = m_columnSeparator.c_str();
    std::string text;
    if (m_fourierFrequencyDue) {
        text = FormatFrequencyLine(s);
        m_fourierFrequencyDue = false;
    }
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < n; ++i) {
            // Coefficients are stored set by set, and each set becomes one line. With 10
            // frequencies, set 2 and frequency 3 are value 23, at byte 76. Since -32768 is the
            // marker, real values run from -1 to 1.
            const std::int16_t c = s.I16(30 + 2 * (static_cast<std::size_t>(k) * n + i));
            plat::AppendFormat(text, "%7.4f%s", c == -32768 ? kNoData : c / 32767.0, i + 1 < n ? sep : "\n");
        }
        if (n == 0)
            text += "\n";
    }
    return text;
}
