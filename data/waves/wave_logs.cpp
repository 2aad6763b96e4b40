// The wave result line (".wap") and the directional-spectrum block (".wds")
// of a processed burst.
#include <cmath>
#include <complex>
#include <cstring>

#include "data/waves/wave_data_ex.h"
#include "platform/format.h"

namespace {

constexpr const char* kSep = " ";
// Length of the low-frequency spectra and the coefficient arrays; rows and copies are held to it
// so that neither reads past them.
constexpr int kLowCapacity = 200;

using Complex = std::complex<float>;

// Energy densities of one row by the maximum entropy method from the first
// and second harmonic coefficients, in single precision.
class MaximumEntropy {
public:
    // pi_ is declared first because the members after it are computed from it, and members are
    // initialised in the order of declaration.
    MaximumEntropy()
        : pi_(static_cast<float>(M_PI)),
          cos1_(std::cos(pi_)), sin1_(std::sin(pi_)), cos2_(std::cos(2.0f * pi_)), sin2_(std::sin(2.0f * pi_))
    {
    }

    // Prepares one frequency row; Value then answers for that row until the next call. With all
    // four coefficients 0, phi1_ and phi2_ are 0 and numerator_ is 1, so each direction gets
    // energy / (2 pi).
    void SetRow(float a1, float b1, float a2, float b2)
    {
        // Turning by pi negates the first harmonic and leaves the second as it is, apart from
        // rounding: a1 = 0.5, b1 = 0 gives a c1 of about -0.5.
        const Complex c1(a1 * cos1_ + b1 * sin1_, b1 * cos1_ - a1 * sin1_);
        const Complex c2(a2 * cos2_ + b2 * sin2_, b2 * cos2_ - a2 * sin2_);
        // When the length of c1 is 1 this divides by zero; the row then turns non-finite and Value
        // returns 0 for it.
        phi1_ = (c1 - c2 * std::conj(c1)) / (1.0f - std::norm(c1));
        phi2_ = c2 - phi1_ * c1;
        numerator_ = 1.0f - phi1_ * std::conj(c1) - phi2_ * std::conj(c2);
    }

    // Energy density in direction column j (j x 4 degrees).
    float Value(int j, float energy) const
    {
        // The constant is 4 degrees in radians. Column 0 lies at 90 degrees, column 1 at 86 and
        // column 45 at -90, so the columns run clockwise from the y axis.
        const float theta = static_cast<float>(M_PI / 2.0 - j * 0.06981317007977318);
        const Complex e1(std::cos(theta), -std::sin(theta));
        const Complex e2(std::cos(2.0f * theta), -std::sin(2.0f * theta));
        const Complex d = 1.0f - phi1_ * e1 - phi2_ * e2;
        const float modulus = std::hypot(d.real(), d.imag());
        const Complex g = numerator_ / (modulus * modulus) / (2.0f * pi_);
        const float value = g.real() * energy;
        // Rounding can make a value slightly negative; a degenerate row none at all.
        return std::isfinite(value) && value > 0.0f ? value : 0.0f;
    }

private:
    float pi_, cos1_, sin1_, cos2_, sin2_;
    Complex phi1_, phi2_, numerator_;
};

}  // namespace

std::string CWaveDataEx::FormatWaveResultLine() const
{
    const SYSTEMTIME& t = m_receiveTime;
    if (t.wYear == 0)
        return {};
    const XqWavePar& p = m_wavePar;
    // LoadHistory reads these 21 fields back by position, so their order and count must change in
    // both places. The widths are minimums; the separators keep fields apart when a value fills
    // its width.
    return plat::Format("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%7.2f%s%7.2f%s%7.2f%s%7.2f%s%7.2f%s%7.2f%s%7.2f%s"
                        "%8.2f%s%8.2f%s%8.2f%s%7.2f%s%7.3f%s%8.3f%s%8.2f%s%3u\r\n",
                        t.wMonth, kSep, t.wDay, kSep, t.wYear, kSep, t.wHour, kSep, t.wMinute, kSep, t.wSecond,
                        kSep, p.hm0, kSep, p.h3, kSep, p.h10, kSep, p.hmax, kSep, p.tm02, kSep, p.tp, kSep,
                        p.meanSurfaceDistance, kSep, p.dirTp, kSep, p.sprTp, kSep, p.meanDir, kSep, p.unidirectivity,
                        kSep, m_burstPressure, kSep, m_currentSpeed, kSep, m_currentDirection, kSep,
                        static_cast<unsigned>(p.errorCode));
}

DWORD CWaveDataEx::WriteRecord()
{
    const std::string line = FormatWaveResultLine();
    if (line.empty())
        return 0;
    // A FileException from the write is not caught here, unlike in WriteDirSpectrum, and goes to
    // the caller.
    m_logFile.WriteString(line);
    m_logFile.Flush();
    return static_cast<DWORD>(line.size());
}

std::string CWaveDataEx::FormatDirSpectrumBlock() const
{
    const SYSTEMTIME& t = m_receiveTime;
    if (t.wYear == 0)
        return {};
    // m_lowCount comes from SetupProcessing; until that has run, the block is a header line with 0
    // rows.
    const int rows = std::clamp(m_lowCount, 0, kLowCapacity);
    std::string block = plat::Format("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%3d%s%3d\r\n", t.wMonth, kSep, t.wDay,
                                     kSep, t.wYear, kSep, t.wHour, kSep, t.wMinute, kSep, t.wSecond, kSep, rows, kSep,
                                     kDirectionBins);

    // The energy spectrum the library used, zero beyond its values.
    float energy[kAxisSize] = {};
    // The spectrum arrays sit unaligned in the byte-packed record: copied as bytes.
    const void* source = nullptr;
    int count = 0;
    // Type 3 takes the high-frequency spectrum, 0 and 1 the low ones. With any other type the
    // energies stay 0, and the block keeps its full size with zeros in it.
    switch (m_wavePar.spectrumTypeUsed) {
    case 0:
        source = m_spectrum.pressureSurfaceSpectrum;
        count = std::clamp(m_lowCount, 0, kLowCapacity);
        break;
    case 1:
        source = m_spectrum.velocitySurfaceSpectrum;
        count = std::clamp(m_lowCount, 0, kLowCapacity);
        break;
    case 3:
        source = m_spectrum.highSpectrum;
        count = std::clamp(m_highCount, 0, kAxisSize);
        break;
    default:
        break;
    }
    if (source != nullptr && count > 0)
        std::memcpy(energy, source, static_cast<std::size_t>(count) * sizeof(float));

    MaximumEntropy method;
    for (int k = 0; k < rows; ++k) {
        method.SetRow(m_spectrum.coefE[k], m_spectrum.coefF[k], m_spectrum.coefG[k], m_spectrum.coefH[k]);
        for (int j = 0; j < kDirectionBins; ++j)
            plat::AppendFormat(block, j + 1 < kDirectionBins ? "%7.7f%s" : "%7.7f\r\n",
                               static_cast<double>(method.Value(j, energy[k])), kSep);
    }
    return block;
}

DWORD CWaveDataEx::WriteDirSpectrum()
{
    if (!m_spectrumLog.IsLogOpen())
        return 0;
    const std::string block = FormatDirSpectrumBlock();
    if (block.empty())
        return 0;
    try {
        m_spectrumLog.m_logFile.WriteString(block);
        m_spectrumLog.m_logFile.Flush();
    } catch (const plat::FileException& e) {
        // Like the result log: a failed write closes the spectrum log.
        m_spectrumLog.LogWriteFailed(e.Error());
        return 0;
    }
    return static_cast<DWORD>(block.size());
}
