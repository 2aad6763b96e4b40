#include "support/wave_synth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace swelltest {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kG = 9.81;
constexpr double kBeamZenith = 25.0;    // degrees
constexpr int kDirections = 16;         // plane waves per frequency

double WaveNumber(double f, double h)
{
    const double w = 2.0 * kPi * f;
    double k = w * w / kG;
    for (int i = 0; i < 100; ++i) k = w * w / (kG * std::tanh(k * h));
    return k;
}

double Jonswap(double f, double fp, double gamma)
{
    const double sigma = f <= fp ? 0.07 : 0.09;
    const double r = std::exp(-(f - fp) * (f - fp) / (2.0 * sigma * sigma * fp * fp));
    return std::pow(f, -5.0) * std::exp(-1.25 * std::pow(fp / f, 4.0)) * std::pow(gamma, r);
}

// Directions sampled from cos-2s((theta - mean) / 2) by its cumulative distribution.
double SampleDirection(double u, double s)
{
    static thread_local double cdf[3601];
    static thread_local double lastS = -1.0;
    if (s != lastS) {
        double sum = 0.0;
        for (int i = 0; i <= 3600; ++i) {
            const double th = -kPi + i * (2.0 * kPi / 3600.0);
            sum += std::pow(std::cos(th / 2.0), 2.0 * s);
            cdf[i] = sum;
        }
        for (double& c : cdf) c /= sum;
        lastS = s;
    }
    int i = 0;
    while (i < 3600 && cdf[i] < u) ++i;
    return -kPi + i * (2.0 * kPi / 3600.0);
}

}  // namespace

double SpreadOfCos2s(double s)
{
    return std::sqrt(2.0 * (1.0 - s / (s + 1.0))) * 180.0 / kPi;
}

std::array<int16_t, 9> SynthHeadMatrix()
{
    // The matrix is the inverse of the beam directions.
    const double z = kBeamZenith * kPi / 180.0;
    double m[3][3];
    for (int b = 0; b < 3; ++b) {
        const double az = b * 120.0 * kPi / 180.0;
        m[b][0] = std::sin(z) * std::cos(az);
        m[b][1] = std::sin(z) * std::sin(az);
        m[b][2] = std::cos(z);
    }
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    std::array<int16_t, 9> out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
            const double inv = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
            out[static_cast<std::size_t>(3 * i + j)] = static_cast<int16_t>(std::lround(inv * 4096.0));
        }
    return out;
}

SynthBurst SynthesiseBurst(const SeaState& sea, int count, uint32_t coordinateSystem)
{
    SynthBurst out{};
    // The sampling rate's code in the configuration (0 is 0.75 Hz), and how
    // long before a sample's time its pressure is measured at that rate.
    const double rate = sea.rate == 1.0 || sea.rate == 0.75 ? sea.rate : 2.0;
    const uint32_t rateCode = rate == 2.0 ? 2 : rate == 1.0 ? 1 : 0;
    const double pressureLag = rate == 2.0 ? 0.17 : rate == 1.0 ? 0.42 : 0.587;
    const double h = sea.depth;
    const double zi = h - sea.mounting;  // instrument (and pressure sensor) depth

    // Head: beams at 0, 120 and 240 degrees counter-clockwise from the
    // instrument's x axis, 25 degrees off vertical.
    const double z = kBeamZenith * kPi / 180.0;
    XqInstrumentConfig& c = out.config;
    c.noiseCount = 0;
    c.samplingRate = rateCode;
    c.nominalSamples = static_cast<uint32_t>(count);
    c.acousticFrequency = 1000000.0f;
    c.beamAngle = 25.0f;
    c.instrumentType = 3;
    c.coordinateSystem = coordinateSystem;
    const std::array<int16_t, 9> matrix = SynthHeadMatrix();
    std::copy(matrix.begin(), matrix.end(), c.beamMatrix);
    c.blankingCount = 10;

    XqWaveHeader& hd = out.header;
    hd.sampleCount = static_cast<uint16_t>(count);
    hd.cellDistanceCount = 393;
    hd.cellSizeCount = 5000;
    hd.heading = static_cast<float>(sea.headingDeg);
    hd.soundSpeed = 1500.0f;
    // The cell's distance along the beam as the instrument defines it.
    const double size = std::floor(750.0 / (1.0e6 * 4.0 / 255.0) * (5000.0 * 100.0)) * 0.01 * 0.00390625;
    const double start = std::floor(393.0 * 100.0 * 0.02288818359375 - static_cast<float>(size) * 100.0) * 0.01;
    const double range = start + size;
    out.cellRange = range;

    // Earth-frame beam directions (east, north, up): instrument x points to the heading.
    const double psi = sea.headingDeg * kPi / 180.0;
    double beamEnu[3][3];
    for (int b = 0; b < 3; ++b) {
        const double az = b * 120.0 * kPi / 180.0;
        const double bearing = psi - az;  // counter-clockwise in the instrument is anticlockwise on the compass
        beamEnu[b][0] = std::sin(z) * std::sin(bearing);
        beamEnu[b][1] = std::sin(z) * std::cos(bearing);
        beamEnu[b][2] = std::cos(z);
    }

    // Spectrum scaled to the wanted height over the resolved frequencies.
    const double df = rate / count;
    const int bins = count / 2;
    std::vector<double> spec(bins, 0.0);
    double m0 = 0.0;
    for (int q = 1; q < bins; ++q) {
        spec[q] = Jonswap(q * df, 1.0 / sea.tp, sea.gamma);
        m0 += spec[q] * df;
    }
    const double scale = (sea.hs / 4.0) * (sea.hs / 4.0) / m0;

    std::mt19937 rng(sea.seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    // Complex amplitude per frequency of: surface at the instrument, pressure,
    // beam velocities (or u, v, w at the cell above the instrument).
    std::vector<std::complex<double>> zs(bins), zp(bins), zv[3];
    for (auto& v : zv) v.assign(bins, 0.0);
    const double fromMean = sea.fromDeg * kPi / 180.0;
    for (int q = 1; q < bins; ++q) {
        const double f = q * df;
        const double w = 2.0 * kPi * f;
        const double k = WaveNumber(f, h);
        const double amp = std::sqrt(2.0 * spec[q] * scale * df / kDirections);
        for (int d = 0; d < kDirections; ++d) {
            const double from = fromMean + SampleDirection((d + uni(rng)) / kDirections, sea.spreadS);
            const double toBearing = from + kPi;  // the waves travel away from where they come from
            const double ke = k * std::sin(toBearing), kn = k * std::cos(toBearing);
            const std::complex<double> a = std::polar(amp, 2.0 * kPi * uni(rng));
            zs[q] += a;
            zp[q] += a * std::cosh(k * (h - zi)) / std::cosh(k * h);
            auto velocityAt = [&](double east, double north, double depthBelow, double ve, double vn, double vu) {
                // eta = Re(a e^{i(wt - k.x)}); u in phase along the travel direction, w leads by 90 degrees.
                const std::complex<double> local = a * std::polar(1.0, -(ke * east + kn * north));
                const double hh = w * std::cosh(k * (h - depthBelow)) / std::sinh(k * h);
                const double hw = w * std::sinh(k * (h - depthBelow)) / std::sinh(k * h);
                const double along = (std::sin(toBearing) * ve + std::cos(toBearing) * vn) * hh;
                return local * along + local * std::complex<double>(0.0, hw * vu);
            };
            if (coordinateSystem == 2) {
                for (int b = 0; b < 3; ++b) {
                    const double east = beamEnu[b][0] * range, north = beamEnu[b][1] * range;
                    const double depthBelow = zi - beamEnu[b][2] * range;
                    zv[b][q] += velocityAt(east, north, depthBelow, beamEnu[b][0], beamEnu[b][1], beamEnu[b][2]);
                }
            } else {
                const double depthBelow = zi - std::cos(z) * range;
                zv[0][q] += velocityAt(0, 0, depthBelow, 1, 0, 0);
                zv[1][q] += velocityAt(0, 0, depthBelow, 0, 1, 0);
                zv[2][q] += velocityAt(0, 0, depthBelow, 0, 0, 1);
            }
        }
    }
    auto series = [&](const std::vector<std::complex<double>>& zq, double t) {
        double v = 0.0;
        for (int q = 1; q < bins; ++q) v += (zq[q] * std::polar(1.0, 2.0 * kPi * q * df * t)).real();
        return v;
    };
    for (int i = 0; i < count; ++i) {
        const double t = i / rate;
        XqWaveSample s{};
        s.valid = 1;
        // The channels of one sample are measured in sequence: each value
        // belongs to a moment shortly before the sample's time (the lags of
        // a type-3 instrument at this rate).
        s.pressure = static_cast<float>(zi + series(zp, t - pressureLag));
        // The surface is tracked twice per sample, half a sample apart.
        s.surfaceDistance1 = static_cast<float>(zi + series(zs, t - 0.1875));
        s.surfaceDistance2 = static_cast<float>(zi + series(zs, t + 0.5 / rate - 0.1875));
        s.velocity1 = static_cast<float>(series(zv[0], t));
        s.velocity2 = static_cast<float>(series(zv[1], t - 0.0625));
        s.velocity3 = static_cast<float>(series(zv[2], t - 0.125));
        for (int b = 0; b < 4; ++b) s.amplitude[b] = 120;
        out.samples.push_back(s);
    }
    return out;
}

XqProcPar DefaultProcPar(uint32_t method)
{
    XqProcPar p{};
    p.method = method;
    p.lowFreqMin = 0.02f;
    p.lowFreqMax = 0.5f;
    p.highFreqMin = 0.02f;
    p.highFreqMax = 1.0f;
    p.freqStep = 0.01f;
    p.mountingHeight = 0.5f;
    p.directionOffset = 0.0f;
    p.crossSmoothing = 32;
    p.autoSmoothing = 32;
    p.spectrumType = 0;
    p.channelMask = 7;
    p.directionBins = 90;
    p.pressureOffset = 0.0f;
    p.directionTowards = 0;
    return p;
}

}  // namespace swelltest
