// Arbitrary bytes as the online stream of a magnetometer calibration: the
// sensor records' magnetometer samples go through the reader into the
// collector (levelled with pitch and roll or flipped by the orientation
// bit), then the fit and the calibration words.
//
// Input: one set-up byte (bits 0-1: the collector's mode 0, 1, 10 or 3;
// bit 2: levelled samples; bit 3: axis scaling; bit 4: a first step is fitted
// before a second-step run; bits 5-7: instrument type), then the stream.
//
// Oracle: the fit keeps finite results, and the words are written without
// a fault.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "comm/xq_comm.h"

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckFinite(const CCompassCalib& c)
{
    for (double v : c.m_matrix)
        Check(std::isfinite(v));
    for (double v : c.m_offset)
        Check(std::isfinite(v));
    Check(std::isfinite(c.m_dMaxError));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t setup = data[0];
    ++data;
    --size;
    static const int kModes[4] = {CCompassCalib::kStepDown, CCompassCalib::kStepUp, CCompassCalib::kCompass,
                                  CCompassCalib::kStepX};

    auto link = std::make_unique<CXqComm>();
    link->m_showErrors = 0;
    link->m_instrumentType = (setup >> 5) % 7;
    link->m_beamCount = 3;
    link->m_cellCount = 1;
    link->ResetReader();
    link->m_calibrationMode = 1;
    link->m_tiltCompensation = (setup & 0x04) != 0;
    CCompassCalib& calib = link->m_compassCalib;
    const int mode = kModes[setup & 3];
    const bool firstStep = (setup & 0x10) != 0 && mode == CCompassCalib::kStepUp;

    // The first half of the stream is the first step when asked for.
    std::size_t at = 0;
    if (firstStep) {
        calib.BeginRun(CCompassCalib::kStepDown, FALSE, 0);
        link->ReaderInput(data, static_cast<DWORD>(size / 2), nullptr);
        calib.Calculate();
        CheckFinite(calib);
        at = size / 2;
    }
    calib.BeginRun(mode, (setup & 0x08) != 0 ? TRUE : FALSE, 0);
    link->ReaderInput(data + at, static_cast<DWORD>(size - at), nullptr);
    calib.Calculate();
    CheckFinite(calib);

    CCompassCalib::Words words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::int16_t>(i * 1000);
    calib.StoreToInstrument(words);
    calib.LoadFromInstrument(words);
    CheckFinite(calib);
    return 0;
}
