// Data file object: the velocimeter binary output ".adv": a head of two
// fixed-size records (instrument and deployment), then one 20-byte record per
// velocity sample.
#include <array>
#include <cmath>

#include "data/files/xq_file.h"
#include "platform/format.h"

namespace {

constexpr std::size_t kHead1Size = 300;
constexpr std::size_t kHead2Size = 254;
constexpr std::size_t kSampleSize = 20;   // 18 bytes of values and a zero word

}  // namespace

void CXqFile::WritePointeloHead(ByteView header)
{
    if (m_binaryHeadWritten || !m_binaryOutput.IsOpen())
        return;

    std::array<BYTE, kHead1Size> h1{};
    const MutableByteView v1(h1);
    const std::string tag = plat::Format("PTO %-4.4s", m_conf.GetFirmwareVersionString().c_str());
    v1.PutBytes(0, ByteView::OfText(std::string_view(tag).substr(0, 8)));
    SYSTEMTIME st{};
    plat::OleDateToSystemTimeSeconds(m_firstRecordDate, st);
    v1.PutU16(8, st.wYear);
    v1.PutU8(10, static_cast<BYTE>(st.wDay));
    v1.PutU8(11, static_cast<BYTE>(st.wMonth));
    v1.PutU8(12, static_cast<BYTE>(st.wMinute));
    v1.PutU8(13, static_cast<BYTE>(st.wHour));
    v1.PutU8(15, static_cast<BYTE>(st.wSecond));
    for (std::size_t i = 17; i <= 23; ++i)
        v1.PutU8(i, 3);
    const float soundSpeed = static_cast<float>(header.U16(22) * 0.1);
    v1.PutF32(26, static_cast<float>(header.I16(20) * 0.01));
    v1.PutF32(30, static_cast<float>(m_plan.SalinitySetting));
    v1.PutF32(34, soundSpeed);
    // A zero divisor (a damaged plan) gives a rate of 0 instead of infinity.
    const double rate = m_plan.AverageInterval ? std::round(50000.0 / m_plan.AverageInterval) : 0.0;
    v1.PutF32(38, static_cast<float>(rate));
    const std::int32_t range = m_plan.VelocityRangeCode;
    v1.PutU16(42, static_cast<WORD>(range >= 0 && range <= 5 ? 5 - range : 5));
    v1.PutU16(44, m_plan.StilonFlag1166 ? 2 : (m_plan.StilonFlag1162 ? 1 : 0));

    std::array<BYTE, kHead2Size> h2{};
    const MutableByteView v2(h2);
    const std::string serial = m_conf.GetHeadSerialNumber();
    v2.PutBytes(10, ByteView::OfText(serial.size() > 4 ? serial.substr(serial.size() - 4) : serial));
    v2.PutU8(16, m_conf.Head()[200]);
    v2.PutU16(18, m_conf.GetHeadWord(110));
    v2.PutU16(20, static_cast<WORD>(m_conf.GetHeadWord(99) * 1250u / 1000u));
    const ByteView head(m_conf.Head());
    for (std::size_t i = 0; i < 9; ++i)
        v2.PutF32(120 + 4 * i, static_cast<float>(head.I16(30 + 2 * i) / 4096.0));
    v2.PutF32(160, soundSpeed);

    if (!m_binaryOutput.Write(h1.data(), h1.size()) || !m_binaryOutput.Write(h2.data(), h2.size()))
        OutputFailed(m_binaryOutput.LastError());
    m_binaryHeadWritten = true;
}

void CXqFile::WritePointeloSample(ByteView sample)
{
    if (!m_binaryOutput.IsOpen())
        return;
    // Beams and cells are packed into byte 2; values lie beam by beam, the
    // first cell of each beam is written.
    const BYTE packed = sample.U8(2);
    const std::size_t cells = ((packed >> 2) & 7) + 1;
    const std::size_t beams = (packed & 3) + 1;
    const std::size_t n = beams * cells;
    std::array<BYTE, kSampleSize> out{};
    const MutableByteView v(out);
    for (std::size_t b = 0; b < std::min<std::size_t>(beams, 3); ++b) {
        const std::size_t first = b * cells;
        if (sample.Has(4 + 2 * first, 2))
            v.PutF32(4 * b, static_cast<float>(sample.I16(4 + 2 * first) * m_velocityScale));
        v.PutU8(12 + b, sample.U8(4 + 2 * n + first));
        v.PutU8(15 + b, sample.U8(4 + 3 * n + first));
    }
    if (!m_binaryOutput.Write(out.data(), out.size()))
        OutputFailed(m_binaryOutput.LastError());
}
