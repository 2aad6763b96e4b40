// Phase alignment, band-averaged auto- and cross-spectra, surface spectra
// from the sensors and the transfer ratio.
#include <algorithm>
#include <cmath>

#include "swell_state.h"

namespace swell {

namespace {

// Turns the channel and surface transforms into spectra at the fLow and fHigh frequencies.
// AlignChannelPhases rotates the rows in place, so it has to run once per transform and before
// CrossSpectra reads them. CrossSpectra fills one shared matrix for a single frequency i; the
// SensorSpectra methods and TransferRatio then read that matrix for the same i, before the next
// call overwrites it. SensorSpectraPuv also needs psensor, which PressureSensorSpectrum fills.
constexpr double kPi = 3.14159265358979323846;

// Band average of a product of row elements around frequency f. The row of a
// series of length len holds len/2 elements; element q is frequency (q-1) x delta.
template <typename Product>
double BandAverage(double f, double delta, int width, int len, double rate, bool cross, Product product)
{
    const int b = std::max(1, width / 4);
    const int last = len / 2 - 1;
    // Two adjoining blocks of b elements straddle f, and w weighs them by how far f lies from the
    // first centre towards the second. With f 0.1, delta 1/1024 and width 32, b is 8, g is
    // floor(102.4 - 8 + 2) = 96, the first centre lies at 98.5 steps and w is 3.9 / 8, about 0.49.
    const double gd = std::floor(f / delta - b + 2.0);
    if (!std::isfinite(gd)) return 0.0;
    // Limited before the cast, since converting a double outside the int range is undefined.
    const int g = static_cast<int>(std::clamp(gd, -1.0e6, 1.0e6));
    const double w = (f - (g + b / 2.0 - 1.5) * delta) / (b * delta);
    double a1 = 0.0, a2 = 0.0;
    for (int q = g; q < g + b; ++q) a1 += product(std::clamp(q, 2, std::max(2, last)));
    for (int q = g + b; q < g + 2 * b; ++q) {
        // Past the end of the row a cross product folds back, while an auto product stays on the
        // last element: with len 2048, q 1030 reads 1018 or 1023.
        int idx = cross ? std::min(q, len - q) : std::min(q, last);
        a2 += product(std::clamp(idx, 2, std::max(2, last)));
    }
    return ((1.0 - w) * a1 / b + w * a2 / b) / (2.0 * rate / len);
}

}  // namespace

void SwellState::AlignChannelPhases()
{
    double previous = 0.0;
    for (int c = 0; c < nChannels; ++c) {
        // A channel that matches no branch keeps the delay of the channel before it, so the
        // channel order matters.
        double tau = previous;
        if (cfg.instrumentType == 16) {
            tau = 0.0;
        } else if (chType[c] == kChanVelocity) {
            tau = c * 0.0625;
        } else if (chType[c] == kChanSurface) {
            tau = 0.1875;
        } else if (chType[c] == kChanPressure && cfg.instrumentType != 1) {
            if (cfg.instrumentType == 0)
                tau = 0.32;
            else if (cfg.samplingRate == 2)
                tau = 0.17;
            else if (cfg.samplingRate == 1)
                tau = 0.42;
            else if (cfg.samplingRate == 0)
                tau = 0.587;
        }
        previous = tau;
        if (tau == 0.0) continue;
        for (int j = 0; j < n / 2 && j < kRowLen; ++j) {
            const double alpha = 2.0 * kPi * j * fs / n * tau;
            const double ca = std::cos(alpha), sa = std::sin(alpha);
            const double re = rowRe[c][j], im = rowIm[c][j];
            rowRe[c][j] = static_cast<float>(re * ca - im * sa);
            rowIm[c][j] = static_cast<float>(re * sa + im * ca);
        }
    }
}

void SwellState::PressureSensorSpectrum()
{
    const int p = pressureIndex;
    const double delta = fs / n;
    for (int i = 0; i < nLow; ++i) {
        psensor[i] = static_cast<float>(BandAverage(fLow[i], delta, autoSmoothing, n, fs, false, [&](int q) {
            return static_cast<double>(rowRe[p][q]) * rowRe[p][q] + static_cast<double>(rowIm[p][q]) * rowIm[p][q];
        }));
    }
}

void SwellState::HighGridSurfaceSpectrum()
{
    const double delta = fsS / nS;
    for (int i = 0; i < nHigh; ++i) {
        high[i] = static_cast<float>(BandAverage(fHigh[i], delta, autoSmoothing, nS, fsS, false, [&](int q) {
            return static_cast<double>(surfRe[q]) * surfRe[q] + static_cast<double>(surfIm[q]) * surfIm[q];
        }));
    }
}

void SwellState::CrossSpectra(int i)
{
    const double delta = fs / n;
    for (int j = 0; j < nChannels; ++j) {
        for (int l = 0; l <= j; ++l) {
            cross[j][l] = static_cast<float>(BandAverage(fLow[i], delta, crossSmoothing, n, fs, true, [&](int q) {
                return static_cast<double>(rowRe[j][q]) * rowRe[l][q] + static_cast<double>(rowIm[j][q]) * rowIm[l][q];
            }));
            if (l < j) {
                // On and below the diagonal lies the real part of the product, above it the
                // imaginary part of row l times the conjugate of row j, so the matrix is not
                // symmetric.
                cross[l][j] = static_cast<float>(BandAverage(fLow[i], delta, crossSmoothing, n, fs, true, [&](int q) {
                    return static_cast<double>(rowIm[l][q]) * rowRe[j][q] - static_cast<double>(rowRe[l][q]) * rowIm[j][q];
                }));
            }
        }
    }
}

void SwellState::SensorSpectraPuv(int i)
{
    const double eta2 = static_cast<double>(noiseLevel) * noiseLevel;
    const double hh0 = hh[0];
    double v = ((cross[0][0] - eta2) + (cross[1][1] - eta2)) / (hh0 * hh0);
    // Subtracting the noise can push a weak signal below zero; a small positive value replaces it.
    if (v < 0.0) v = 1e-5;
    vsurf[i] = static_cast<float>(v);
    psurf[i] = hp[i] > 0.0f ? static_cast<float>(psensor[i] / (static_cast<double>(hp[i]) * hp[i])) : 0.0f;
}

void SwellState::SensorSpectraMlm(int i)
{
    const double eta2 = static_cast<double>(noiseLevel) * noiseLevel;
    double sum = 0.0;
    int count = 0;
    for (int j = 0; j < nChannels - 1; ++j) {
        if (chType[j] != kChanVelocity) continue;
        // Counted before the modelAuto test, so a velocity channel without a positive model value
        // adds nothing and lowers the mean.
        ++count;
        if (modelAuto[j] > 0.0) sum += std::max(0.0, (cross[j][j] - eta2) / modelAuto[j]);
    }
    double v = count > 0 ? sum / count : 0.0;
    if (v < 0.0) v = 1e-5;
    vsurf[i] = static_cast<float>(v);
    const int p = pressureIndex;
    psurf[i] = hp[i] > 0.0f ? static_cast<float>(cross[p][p] / (static_cast<double>(hp[i]) * hp[i])) : 0.0f;
}

void SwellState::TransferRatio(int i)
{
    const int p = pressureIndex;
    const int s = pressureIndex - 1;
    const double hh0 = hh[0];
    switch (m) {
    case 4:
        // The root turns a ratio of spectra into one of amplitudes, so 4 to 1 gives 2. When
        // pressure is channel 0, s is -1 and the ratio is 0.
        transferRatio[i] = s >= 0 ? std::sqrt(vsurf[i] / cross[s][s]) : 0.0;
        break;
    case 2:
        transferRatio[i] = s >= 0 ? std::sqrt(((cross[0][0] + cross[1][1]) / (hh0 * hh0)) / cross[s][s]) : 0.0;
        break;
    case 1:
        transferRatio[i] = std::sqrt(((cross[0][0] + cross[1][1]) / (hh0 * hh0)) /
                                     (cross[p][p] / (static_cast<double>(hp[i]) * hp[i])));
        break;
    default:
        transferRatio[i] = 0.0;
        break;
    }
}

}  // namespace swell
