// The compass and magnetometer calibration collector: raw magnetometer
// samples gathered while the operator turns the instrument, the fit that
// turns them into a 3 x 3 calibration matrix and three offsets, and the
// conversion to and from the twelve calibration words of the head record.
//
// Modes: 0 and 1 are the two steps of the magnetometer calibration (Z axis
// down, then up), 10 the compass calibration (one turn about the vertical
// axis); 2 and 3 only collect samples, with a magnitude test.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/win_types.h"

class CCompassCalib {
public:
    static constexpr int kStepDown = 0;
    static constexpr int kStepUp = 1;
    static constexpr int kStepY = 2;
    static constexpr int kStepX = 3;
    static constexpr int kCompass = 10;
    // The head record's calibration block: nine matrix words then three
    // offset words, signed.
    static constexpr std::size_t kWords = 12;
    using Words = std::array<std::int16_t, kWords>;
    // Samples a run reserves room for.
    static constexpr std::size_t kInitialCapacity = 2000;

    CCompassCalib();
    virtual ~CCompassCalib();

    // A new run: mode, axis-scale flag and option word set, the sample
    // arrays emptied (room for 2000 each), scale 1.0, no bad samples, no
    // maximum error. Matrix, offsets and the step-1 data stay.
    void BeginRun(int mode, BOOL scaleAxes, int option);

    // One raw magnetometer sample (counts). Modes 2 and 3 count samples whose
    // y (mode 2) or x (mode 3) part is more than a tenth of the magnitude as
    // bad; every sample is kept. Returns 1.
    BOOL AddSample(std::int16_t x, std::int16_t y, std::int16_t z);

    // Matrix element i = word i / 32767, offset j = -word (9 + j) / 100.
    void LoadFromInstrument(const Words& words);
    // The result into the words. Mode 10 writes the matrix only with the
    // axis-scale flag and adds its (transformed) x and y offsets as a
    // correction to what the words hold; the other modes write all twelve.
    // Values that do not fit a word are held at its limits.
    void StoreToInstrument(Words& words);
    // v = inverse(matrix) x v; 0 (v unchanged) when the matrix cannot be inverted.
    BOOL TransformOffsets(double* v) const;
    // The fit over the samples of the run: 1 after a calculation, 0 when
    // there are fewer than 40 samples, the centre cannot be transformed or
    // the samples give no finite result or, for the compass, span no
    // horizontal range (the earlier results then stay).
    BOOL Calculate();

    std::size_t SampleCount() const { return m_x.size(); }

    int m_nMode = kCompass;
    int m_nOption = 0;
    BOOL m_bScaleAxes = 0;
    // Samples of the run were taken with the instrument flipped: the y
    // centre found is negated.
    BOOL m_bFlipped = 0;
    std::vector<std::int16_t> m_x, m_y, m_z;
    int m_nBadSamples = 0;
    double m_dScale = 1.0;
    // Centres and extremes (maxima x, y, z, then minima x, y, z) of the
    // averaged samples of steps 1 and 2, and the averages of step 1.
    std::array<double, 3> m_step1Centre{}, m_step2Centre{};
    std::array<double, 6> m_step1Extremes{}, m_step2Extremes{};
    std::vector<double> m_step1X, m_step1Y, m_step1Z;
    // Row-major calibration matrix and offsets (counts / 100).
    std::array<double, 9> m_matrix{};
    std::array<double, 3> m_offset{};
    // Estimated largest heading error in degrees (mode 10).
    double m_dMaxError = 0.0;

private:
    double& M(int r, int c) { return m_matrix[static_cast<std::size_t>(r * 3 + c)]; }
};
