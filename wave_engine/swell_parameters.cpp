// Wave parameters from the spectra and coefficients, the zero-crossing
// analysis of the surface series, the usable frequency range, the quality
// checks and the band estimates.
#include <algorithm>
#include <cmath>

#include "swell_state.h"

namespace swell {

namespace {
// Turns the spectra and surface series of a burst into wave heights, periods, directions and
// spreads, and flags doubtful results. BulkParameters settles the spectrum in used and usedGrid,
// which PeakParameters and BandEstimates then read, so it has to run before them. Directional sums
// stop at cutIndex, which CheckArraySpacing recomputes on request. SelectCutoffFrequency rewrites
// psurf and vsurf in place, and a call made after BulkParameters no longer reaches the copy in
// used. The checks add bits to errorCode, and some also replace parameters with kNoData, the
// marker tested through IsNoData.
constexpr double kPi = 3.14159265358979323846;

// Compares with a tolerance instead of exact equality. A NaN gives false here, so code that must
// catch NaN has to test for it separately.
bool IsNoData(float v)
{
    return std::fabs(v - kNoData) < 1e-4f;
}
}  // namespace

// Sums the spectrum into moments for height and period, then averages direction over the bins the
// array can resolve. The result fields are overwritten in place, except tm02, which keeps its
// earlier value when m2 is not positive.
void SwellState::BulkParameters()
{
    // An invalid surface series forces the low grid even where the high one would apply. On the
    // high grid just the bin count is set here, so used and usedGrid must already hold that
    // spectrum.
    const bool lowGrid = m == 3 || m == 1 || !surfaceValid;
    if (lowGrid) {
        nUsed = nLow;
        for (int i = 0; i < nLow; ++i) usedGrid[i] = fLow[i];
        if (spectrumTypeUsed == 0)
            for (int i = 0; i < nLow; ++i) used[i] = psurf[i];
        else if (spectrumTypeUsed == 1)
            for (int i = 0; i < nLow; ++i) used[i] = vsurf[i];
    } else {
        nUsed = nHigh;
    }
    const double df = freqStep;
    double m0 = 0.0, m2 = 0.0;
    for (int i = 0; i < nUsed; ++i) {
        m0 += used[i] * df;
        m2 += usedGrid[i] * usedGrid[i] * used[i] * df;
    }
    // With m0 = 0.25 the height is 4 * 0.5 = 2.0, and with m2 = 0.01 as well the period is
    // sqrt(25) = 5.
    hm0 = static_cast<float>(4.0 * std::sqrt(m0));
    if (m2 > 0.0) tm02 = static_cast<float>(std::sqrt(m0 / m2));

    int j = nUsed;
    if (m != 1) {
        CheckArraySpacing(1);
        j = cutIndex;
    }
    // CheckArraySpacing leaves cutIndex at kLowMax when no bin fails, which can exceed the bins in
    // use, so the index is bounded before the coefficients are read.
    j = std::clamp(j, 0, std::min(nUsed, kLowMax));
    double a = 0.0, b = 0.0, w = 0.0;
    for (int i = 0; i < j; ++i) {
        if (IsNoData(a1[i]) || IsNoData(b1[i])) continue;
        // Scales the pair to unit length so that a bin counts by its energy and not by how narrow
        // its directional distribution is. The tiny term keeps the divisor above zero when both
        // coefficients are zero.
        const double r = std::sqrt(static_cast<double>(a1[i]) * a1[i] + static_cast<double>(b1[i]) * b1[i] + 1e-20);
        a += used[i] * a1[i] / r;
        b += used[i] * b1[i] / r;
        w += used[i];
    }
    double d = 0.0;
    if (w != 0.0 && (a != 0.0 || b != 0.0)) {
        // Length of the energy-weighted mean of unit vectors: 1 when all bins agree, near 0 when
        // they cancel. Two bins of equal energy at right angles give (0.5, 0.5) and so 0.71.
        unidirectivity = static_cast<float>(std::sqrt((a / w) * (a / w) + (b / w) * (b / w)));
        d = DirectionFromCoefficients(a / w, b / w, directionTowards != 0);
    } else {
        unidirectivity = 0.0f;
    }
    meanDir = static_cast<float>(d);
}

namespace {

// Parabola through three points; returns the abscissa of its vertex.
double ParabolaPeak(double f0, double e0, double f1, double e1, double f2, double e2)
{
    const double s1 = (e1 - e0) / (f1 - f0);
    // c is the curvature term from the difference of the two slopes. It must not be zero, as it is
    // for three points on a line. The callers pass the first maximum with both neighbours, so the
    // left slope is positive, the right one is not, and c is negative. For (1,1), (2,3), (3,2) the
    // slopes are 2 and -1, c is -1.5 and the vertex lies at 2.17.
    const double c = (s1 - (e2 - e1) / (f2 - f1)) / (f0 - f2);
    return -(s1 - (f1 + f0) * c) / (2.0 * c);
}

}  // namespace

// Finds the strongest bin, refines its frequency with ParabolaPeak, then interpolates direction
// and spread to that refined frequency. The search stays within nLow because the directional
// arrays are read at the same index.
void SwellState::PeakParameters()
{
    const int count = std::min(nLow, std::max(nUsed, 1));
    if (count <= 0) return;
    int p = 0;
    for (int i = 1; i < count; ++i)
        if (used[i] > used[p]) p = i;
    const double* f = usedGrid;
    double fpk = f[p];
    const int last = count - 1;
    // A peak at either end lacks a neighbour for the parabola, so the bin's own frequency,
    // direction and spread are taken.
    if (p == 0 || p == last) {
        tp = static_cast<float>(1.0 / f[p]);
        dirTp = dir[std::min(p, kLowMax - 1)];
        sprTp = spr[std::min(p, kLowMax - 1)];
    } else {
        fpk = ParabolaPeak(f[p - 1], used[p - 1], f[p], used[p], f[p + 1], used[p + 1]);
        tp = used[p] > 0.0f ? static_cast<float>(1.0 / fpk) : 0.0f;
    }
    if (fpk < lowFreqMax && p < nLow) {
        // The second bin for interpolation lies on the side of p where the refined peak fell.
        int q = fpk <= f[p] ? p - 1 : p + 1;
        if (q < 0) q = p + 1;  // a peak in the first bin interpolates toward the second
        if (q >= nLow) q = p - 1;
        if (q >= 0 && q < nLow && q != p) {
            const double dp = dir[p], dq = dir[q];
            double delta = dq - dp;
            // Takes the short way round the compass. From 350 to 10 the raw change is -340, which
            // becomes +20, so a quarter of the way gives 355 and not 265.
            if (std::fabs(delta) >= 180.0) delta = dq > dp ? dq - dp - 360.0 : dq - dp + 360.0;
            const double span = std::fabs(fLow[p] - fLow[q]);
            double dt = dp + std::fabs(fpk - fLow[p]) * delta / span;
            // Going from 10 to 350 the change is -20; three quarters of it gives -5, which wraps
            // to 355. The fmod below handles results of 360 and above.
            if (dt < 0.0) dt += 360.0;
            dirTp = static_cast<float>(std::fmod(dt, 360.0));
            // The coefficients are interpolated like the direction, from bin p
            // toward bin q; a change taken without its sign would move them
            // away from q whenever they fall, so that the spread at the peak
            // depended on the compass direction of the waves.
            const double weight = std::fabs(fpk - fLow[p]) / span;
            const double ia = a1[p] + (a1[q] - a1[p]) * weight;
            const double ib = b1[p] + (b1[q] - b1[p]) * weight;
            // Spread from the length r of the interpolated pair as sqrt(2(1 - r)) in degrees: r =
            // 0.5 gives one radian, 57.3 degrees. Limiting r to 1 keeps rounding from putting a
            // negative value under the root.
            sprTp = static_cast<float>(std::sqrt(2.0 * (1.0 - std::min(1.0, std::sqrt(ia * ia + ib * ib + 1e-20)))) *
                                       180.0 / kPi);
            // Done last because the arithmetic above treats the marker as an ordinary number; a
            // missing neighbour invalidates the interpolated result too.
            if (IsNoData(dir[p]) || IsNoData(dir[q])) dirTp = sprTp = kNoData;
        }
        // The first maximum being a zero in bin 0 means no bin holds positive energy, so there is
        // no peak to report.
        if (p == 0 && used[0] == 0.0f) {
            errorCode |= kErrParameter;
            tp = sprTp = kNoData;
        }
    }
}

// Replaces tp with the peak period of the high-range spectrum and leaves direction and spread at
// the peak as they were. End bins are used without refinement, as in PeakParameters.
void SwellState::PeakFromHighSpectrum()
{
    if (nHigh <= 0) return;
    int p = 0;
    for (int i = 1; i < nHigh; ++i)
        if (high[i] > high[p]) p = i;
    if (p == 0 || p == nHigh - 1) {
        tp = static_cast<float>(1.0 / fHigh[p]);
    } else {
        const double fpk = ParabolaPeak(fHigh[p - 1], high[p - 1], fHigh[p], high[p], fHigh[p + 1], high[p + 1]);
        tp = high[p] > 0.0f ? static_cast<float>(1.0 / fpk) : 0.0f;
    }
}

// Splits the series at its mean into alternating crests and troughs, pairs them into waves, then
// ranks the waves by height for the statistics. Starts are sample indices, and rate converts them
// to seconds.
void SwellState::ZeroCrossingAnalysis(const float* x, int count, float rate)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += x[i];
    const float mu = count > 0 ? static_cast<float>(sum / count) : 0.0f;
    // kc and kt are the indices of the latest crest and trough, not counts, so -1 means none yet.
    int kc = -1, kt = -1;
    bool inCrest = false;
    for (int i = 0; i < count; ++i) {
        const float v = x[i];
        // The first sample opens a crest or a trough without a crossing, so whichever comes first
        // starts at index 0. A value equal to the mean counts as a trough here.
        if (i == 0) {
            inCrest = v > mu;
            if (inCrest) {
                kc = 0;
                crest[0] = v;
                crestStart[0] = 0;
            } else {
                kt = 0;
                trough[0] = v;
                troughStart[0] = 0;
            }
            continue;
        }
        // A sample exactly at the mean changes nothing, so touching the mean does not split a
        // crest or trough in two. For 1, -1, 2, -2 the crests start at 0 and 2, the troughs at 1
        // and 3.
        if (v > mu) {
            if (!inCrest) {
                // The out-of-range index doubles as an overflow mark, tested after the loop before
                // anything is indexed with it.
                if (kc + 1 >= kMaxSamples) { kc = kMaxSamples; break; }
                ++kc;
                crest[kc] = v;
                crestStart[kc] = i;
                inCrest = true;
            } else if (v > crest[kc]) {
                crest[kc] = v;
            }
        } else if (v < mu) {
            if (inCrest) {
                if (kt + 1 >= kMaxSamples) { kt = kMaxSamples; break; }
                ++kt;
                trough[kt] = v;
                troughStart[kt] = i;
                inCrest = false;
            } else if (v < trough[kt]) {
                trough[kt] = v;
            }
        }
    }
    if (kc > kMaxSamples - 1 || kt > kMaxSamples - 1) {
        hmax = h10 = kNoData;
        return;
    }
    int waves = 0;
    int k = 0;
    double meanH = 0.0;
    // The kind that opens the series delimits the waves: periods run from trough start to trough
    // start here, from crest start to crest start in the other branch.
    const bool troughFirst = kt >= 0 && (kc < 0 || troughStart[0] <= crestStart[0]);
    if (troughFirst) {
        waves = std::max(0, kt - 1);
        for (int w = 0; w < waves && w <= kc; ++w) {
            waveHeight[w] = crest[w] - trough[w];
            // Kept in samples; the division by rate happens when the averages are formed, so
            // wavePeriod must not be read as seconds.
            wavePeriod[w] = static_cast<float>(troughStart[w + 1] - troughStart[w]);
        }
        // A wave needs both a crest and a trough, so the count is limited to those for which a
        // height was written.
        waves = std::min(waves, kc + 1);
        k = kt;
        // Needs kt of at least 2, otherwise the divisor kt - 1 would be zero or negative.
        if (kt > 1) {
            double ps = 0.0;
            for (int w = 0; w < kt - 1; ++w) ps += troughStart[w + 1] - troughStart[w];
            tz = static_cast<float>(ps / (kt - 1) / rate);
        } else {
            tz = kNoData;
        }
    } else {
        waves = std::max(0, kc - 1);
        for (int w = 0; w < waves && w <= kt; ++w) {
            waveHeight[w] = crest[w] - trough[w];
            wavePeriod[w] = static_cast<float>(crestStart[w + 1] - crestStart[w]);
        }
        waves = std::min(waves, kt + 1);
        k = std::max(kc, 0);
        if (kc > 1) {
            double ps = 0.0;
            for (int w = 0; w < kc - 1; ++w) ps += crestStart[w + 1] - crestStart[w];
            tz = static_cast<float>(ps / (kc - 1) / rate);
        } else {
            tz = kNoData;
        }
    }
    // Heights of the first kc - 1 waves (within those defined).
    const int sorted = std::clamp(kc - 1, 0, waves);
    for (int w = 0; w < sorted; ++w) meanH += waveHeight[w];
    meanWaveHeight = sorted > 0 ? static_cast<float>(meanH / sorted) : kNoData;
    // Selection sort by falling height. Periods are swapped along with their heights, so t3 and
    // t10 are mean periods of the highest waves and not the longest periods.
    for (int a = 0; a < sorted; ++a) {
        int best = a;
        for (int b = a + 1; b < sorted; ++b)
            if (waveHeight[b] > waveHeight[best]) best = b;
        std::swap(waveHeight[a], waveHeight[best]);
        std::swap(wavePeriod[a], wavePeriod[best]);
    }
    waveCount = k;
    // The highest third and tenth, limited to the ranked waves: k = 30 with enough ranked gives 10
    // and 3. Integer division makes n10 zero below k = 10, and h10, t10, hmax and tmax then become
    // no-data.
    const int n3 = std::min(k / 3, sorted), n10 = std::min(k / 10, sorted);
    auto meanOf = [&](int cnt, float& h, float& t) {
        if (cnt <= 0) {
            h = t = kNoData;
            return;
        }
        double hs = 0.0, ts = 0.0;
        for (int w = 0; w < cnt; ++w) {
            hs += waveHeight[w];
            ts += wavePeriod[w];
        }
        h = static_cast<float>(hs / cnt);
        t = static_cast<float>(ts / cnt / rate);
    };
    meanOf(n3, h3, t3);
    meanOf(n10, h10, t10);
    if (n10 > 0) {
        hmax = waveHeight[0];
        tmax = static_cast<float>(wavePeriod[0] / rate);
    } else {
        hmax = tmax = kNoData;
    }
}

// Chooses a last trusted bin for each of the two spectra, ip for psurf and iw for vsurf, and
// replaces what lies above it with a falling power law. The low end of vsurf is then shaped
// separately.
void SwellState::SelectCutoffFrequency()
{
    if (nLow <= 0) return;
    int kmax = nLow - 1;
    for (int i = 2; i <= kmax - 1 && i + 1 < kLowMax; ++i) {
        if (!(fLow[i] > 0.08)) continue;
        // A fall in k from one bin to the next ends the usable range two bins back. Passing the
        // limit set by pbar ends it one bin back: if bin 15 is the first above 0.314 at pbar = 10,
        // kmax is 14.
        if (k[i + 1] < k[i]) {
            kmax = i - 2;
            break;
        }
        if (k[i] > 3.1415 / pbar) {
            kmax = i - 1;
            break;
        }
    }
    kmax = std::max(kmax, 0);
    const double pth = pbar < 25.0 ? 0.1 : (pbar < 30.0 ? 0.15 : 0.2);
    int ip0 = nLow - 1, iw = nLow - 1;
    for (int i = 0; i < nLow; ++i)
        if (hp[i] / (2.0 * kPi * fLow[i]) < pth) {
            ip0 = i;
            break;
        }
    for (int i = 0; i < nLow; ++i)
        if (surfPointTransfer[i] < 0.1) {
            iw = i;
            break;
        }
    // The choices for ip override each other in order: ip0 is the fallback, the first bin with hp
    // under 0.25 replaces it, and the highest bin below fq replaces both.
    int ip = ip0;
    for (int i = 0; i < nLow; ++i)
        if (hp[i] < 0.25f) {
            ip = i;
            break;
        }
    // For pbar = 20 this is sqrt(1.56 / 40), about 0.197. The scan below runs downward, so it
    // stops at the highest bin under this frequency.
    const double fq = std::sqrt(1.56 / (2.0 * pbar));
    for (int i = nLow - 2; i >= 0; --i)
        if (fLow[i] < fq) {
            ip = i;
            break;
        }
    ip = std::min(ip, kmax);
    if (cfg.instrumentType != 16) iw = std::min(iw, kmax);
    ip = std::clamp(ip, 0, nLow - 1);
    iw = std::clamp(iw, 0, nLow - 1);
    // The tail is anchored at bin ip, where the factor is 1, so overwriting in place does not
    // disturb the value the later bins scale from. At twice the anchor frequency the factor is 2
    // to the power -4.5, about 0.044.
    for (int i = ip; i < nLow; ++i) psurf[i] = static_cast<float>(psurf[ip] * std::pow(fLow[i] / fLow[ip], -4.5));
    for (int i = iw; i < nLow; ++i) vsurf[i] = static_cast<float>(vsurf[iw] * std::pow(fLow[i] / fLow[iw], -4.5));
    // Finds the lowest vsurf value at frequencies up to 0.08 and makes everything below that bin
    // fall steeply toward zero frequency; half the frequency leaves about a thousandth. If no bin
    // qualifies, il stays 0 and nothing is changed.
    int il = 0;
    bool any = false;
    for (int i = 0; i < nLow; ++i)
        if (fLow[i] < 0.0801 && (!any || vsurf[i] < vsurf[il])) {
            il = i;
            any = true;
        }
    for (int i = 0; i < il; ++i) vsurf[i] = static_cast<float>(vsurf[il] * std::pow(fLow[i] / fLow[il], 10.0));
    // At the lowest frequencies the velocity estimate takes the pressure one.
    for (int i = 0; i < 8 && i < nLow; ++i)
        if (fLow[i] < 0.04001) vsurf[i] = psurf[i];
}

// Mode 1 sets cutIndex for the directional sums; other modes test whether the peak itself lies
// beyond the spacing limit. Both compare kPi / k with the smallest distance between neighbouring
// channels.
void SwellState::CheckArraySpacing(int mode)
{
    const int kc = nChannels - 1;
    double dmin = 100000.0;
    for (int j = 0; j < kc; ++j) {
        // The channels form a closed ring, so the first is paired with the last of the kc used.
        const int prev = j == 0 ? kc - 1 : j - 1;
        const double d = std::hypot(px[j] - px[prev], py[j] - py[prev]);
        if (kc > 1) dmin = std::min(dmin, d);
    }
    if (mode == 1) {
        // kLowMax stands for no cut, so callers must bound it by their own bin count.
        // cutoffFrequency is written just when a bin fails.
        cutIndex = kLowMax;
        if (m == 2 || m == 3 || m == 4) {
            for (int i = 0; i < nLow; ++i)
                if (k[i] > 0.0f && dmin > kPi / k[i]) {
                    cutIndex = i;
                    cutoffFrequency = static_cast<float>(fLow[i]);
                    break;
                }
        }
        return;
    }
    // Aliasing at the peak, only when the peak lies on the grid.
    if (!(tp > 0.0f) || IsNoData(tp)) return;
    // Position of the peak frequency on the low grid, in bins. With tp = 10, a grid starting at
    // 0.02 and a step of 0.01 it is 8.
    const double x = (1.0 / tp - lowFreqMin) / freqStep;
    if (!std::isfinite(x) || x < 0.0 || x > nLow) return;
    const double fl = std::floor(x), frac = x - fl;
    const int i = frac < 0.5 ? static_cast<int>(fl) : (frac > 0.5 ? static_cast<int>(std::ceil(x)) : 0);
    if (i < 0 || i >= nLow || i >= nEff) return;
    if (kPi / k[i] < dmin) errorCode |= kErrAliasing;
}

void SwellState::CheckMeanPressure()
{
    if (pbar < 1.0) errorCode |= kErrLowPressure;
}

// Averages absolute values so that swings of opposite sign do not cancel. The test for n comes
// first and prevents a division by zero.
void SwellState::CheckPressureSignal()
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += std::fabs(pressure[i]);
    if (n <= 0 || s / n < 0.001) errorCode |= kErrNoPressureSignal;
}

// A flat spectrum has a running sum that grows along a straight line, so a least-squares line is
// fitted to the sum and the spectrum counts as flat if no point strays more than 5e-5. Bins 0 and
// 1 are left out of the fit and merely shift its intercept.
void SwellState::CheckFlatSpectrum()
{
    if (nLow < 3) return;
    double c[kLowMax];
    c[0] = psurf[0];
    for (int i = 1; i < nLow; ++i) c[i] = c[i - 1] + psurf[i];
    double si = 0, sc = 0, sii = 0, sic = 0;
    const int cnt = nLow - 2;
    for (int i = 2; i < nLow; ++i) {
        si += i;
        sc += c[i];
        sii += static_cast<double>(i) * i;
        sic += i * c[i];
    }
    const double den = cnt * sii - si * si;
    const double b = den != 0.0 ? (cnt * sic - si * sc) / den : 0.0;
    const double a = (sc - b * si) / cnt;
    // Written as a negated comparison so that a NaN residual also ends the check without setting
    // the flag.
    for (int i = 2; i < nLow; ++i)
        if (!(std::fabs(c[i] - (a + b * i)) <= 5e-5)) return;
    errorCode |= kErrFlatSpectrum;
}

// Flags a spectrum that does not drop anywhere from bin 1 to the end. Equal neighbours count as
// rising, while a single fall or a NaN clears it.
void SwellState::CheckRisingSpectrum()
{
    if (nLow < 3) return;
    for (int i = 2; i < nLow; ++i)
        if (!(psurf[i - 1] <= psurf[i])) return;
    errorCode |= kErrRisingSpectrum;
}

void SwellState::CheckParameterRanges()
{
    // NaN has to be replaced first, since it compares false with every limit and would pass the
    // range tests below.
    auto notNumber = [this](float& v) {
        if (std::isnan(v)) {
            v = kNoData;
            errorCode |= kErrParameter;
        }
    };
    notNumber(hm0);
    notNumber(tm02);
    notNumber(tp);
    notNumber(meanDir);
    notNumber(sprTp);
    notNumber(unidirectivity);
    if (!IsNoData(hm0) && hm0 > 20.0f) hm0 = kNoData;
    if (!IsNoData(tm02) && (tm02 > 35.0f || tm02 < 0.5f)) tm02 = kNoData;
    if (!IsNoData(tp) && (tp >= 50.0f || tp < 0.5f)) tp = kNoData;
    if (!IsNoData(meanDir) && (meanDir < 0.0f || meanDir > 360.0f)) meanDir = kNoData;
    if (!IsNoData(sprTp) && (sprTp < 0.0f || sprTp > 90.0f)) sprTp = kNoData;
    if (!IsNoData(unidirectivity) && (unidirectivity < 0.0f || unidirectivity > 1.0f)) unidirectivity = kNoData;
    if (!IsNoData(dirTp) && (dirTp < 0.0f || dirTp > 360.0f || std::isnan(dirTp))) dirTp = kNoData;
    // One missing value withdraws the directional results together, while hm0, tm02 and tp keep
    // whatever passed. dirTp is not among the triggers, so losing it alone raises no error.
    if (IsNoData(hm0) || IsNoData(tm02) || IsNoData(tp) || IsNoData(meanDir) || IsNoData(sprTp) ||
        IsNoData(unidirectivity)) {
        errorCode |= kErrParameter;
        dirTp = meanDir = sprTp = unidirectivity = kNoData;
    }
}

// Treats the surface statistics as one set: if one is missing, NaN or out of range, all seven
// become no-data and the surface series is marked invalid. BulkParameters run after that falls
// back to the low grid.
void SwellState::CheckSurfaceParameters()
{
    float* v[7] = {&h3, &h10, &hmax, &tz, &t3, &t10, &tmax};
    if (h3 > 20.0f) h3 = kNoData;
    if (h10 > 25.0f) h10 = kNoData;
    if (hmax > 35.0f) hmax = kNoData;
    if (tz > 35.0f || tz < 0.5f) tz = kNoData;
    if (t3 > 25.0f * fsS) t3 = kNoData;
    if (t10 > 30.0f * fsS) t10 = kNoData;
    if (tmax > 35.0f * fsS) tmax = kNoData;
    // A height above depth / 1.3 is rejected: at depth 10, h3 = 8 gives 10.4 and fails.
    if (!IsNoData(h3) && 1.3 * h3 > depth) h3 = kNoData;
    bool bad = !IsNoData(h10) && depth < 1.3 * h10;
    for (float* p : v)
        if (IsNoData(*p) || std::isnan(*p)) bad = true;
    if (bad) {
        errorCode |= kErrZeroCrossing;
        for (float* p : v) *p = kNoData;
        surfaceValid = 0;
    }
}

void SwellState::CheckSurfaceRange()
{
    const double d = meanSurface + 0.5 * hmax;
    const float f = cfg.acousticFrequency;
    double margin;
    // Exact comparison works because these whole numbers are represented exactly in a float. A
    // frequency not listed skips the check.
    if (f == 400000.0f)
        margin = 110.0 - d;
    else if (f == 600000.0f)
        margin = 62.2 - d;
    else if (f == 1000000.0f)
        margin = 44.0 - d;
    else if (cfg.instrumentType == 16 && (f == 500000.0f || f == 250000.0f))
        margin = 62.2 - d;
    else
        return;
    if (std::fabs(margin) < 0.5) errorCode |= kErrSurfaceRange;
}

void SwellState::CheckTilt()
{
    // Combines both angles into the total tilt from the vertical. Pitch 8 and roll 8 give about
    // 11.3 degrees and set the flag, although neither exceeds 10 alone.
    const double t = std::acos(std::cos(pitch * kPi / 180.0) * std::cos(roll * kPi / 180.0)) * 180.0 / kPi;
    if (t > 10.0) errorCode |= kErrTilt;
}

// Repeats the bulk and peak estimates for the bins between the limits in the band record. It reads
// the spectrum already in used, and refreshes cutIndex as a side effect when m is not 1.
int32_t SwellState::BandEstimates(XqBandEst& band)
{
    const int ne = std::clamp(nUsed, 0, kHighMax);
    const double df = freqStep;
    const double* f = usedGrid;
    int a = 0;
    for (int i = 0; i <= nHigh - 2 && i < ne; ++i)
        if (band.bandFreqMin <= f[i]) {
            a = i;
            break;
        }
    int b = nLow;
    if (nHigh >= 2)
        for (int i = 1; i <= nHigh - 1 && i < ne; ++i)
            if (f[i] + df / 3.0 > band.bandFreqMax) {
                b = i;
                break;
            }
    b = std::clamp(b, 0, ne);
    a = std::clamp(a, 0, ne);
    float m0 = 0.0f, m2 = 0.0f;
    for (int i = a; i < b; ++i) {
        m0 += static_cast<float>(used[i] * df);
        m2 += static_cast<float>(f[i] * f[i] * used[i] * df);
    }
    band.hm0 = 4.0f * std::sqrt(m0);
    band.tm02 = std::sqrt(m0 / m2);

    int j = b;
    if (m != 1) {
        CheckArraySpacing(1);
        j = std::min(b, cutIndex);
    }
    j = std::clamp(j, 0, kLowMax);
    double ps = 0.0, qs = 0.0, ws = 0.0;
    for (int i = a; i < j; ++i) {
        if (IsNoData(a1[i]) || IsNoData(b1[i])) continue;
        // Unlike in BulkParameters the pairs are not scaled to unit length, because their averaged
        // length is what yields the mean spread.
        ps += used[i] * b1[i] * df;
        qs += used[i] * a1[i] * df;
        ws += used[i] * df;
    }
    const double r = std::sqrt((ps / ws) * (ps / ws) + (qs / ws) * (qs / ws));
    // If ws is zero, r is NaN and std::min returns 1.0, giving a plausible spread of 0. The final
    // finite test cannot catch that, so the later test of ws has to.
    band.meanSpr = static_cast<float>(std::sqrt(2.0 * (1.0 - std::min(1.0, r))) * 180.0 / kPi);
    band.meanDir = static_cast<float>(DirectionFromCoefficients(qs / ws, ps / ws, directionTowards != 0));

    // Peak within the band (inclusive of its upper index).
    const int hiIdx = std::min(b, ne - 1);
    if (hiIdx >= a && ne > 0) {
        int p = a;
        for (int i = a + 1; i <= hiIdx; ++i)
            if (used[i] > used[p]) p = i;
        double fpk = f[p];
        // The parabola needs both neighbours inside the band; a peak on its edge keeps the bin
        // frequency.
        if (a < p && p < hiIdx)
            fpk = ParabolaPeak(f[p - 1], used[p - 1], f[p], used[p], f[p + 1], used[p + 1]);
        band.tp = used[p] > 0.0f ? static_cast<float>(1.0 / fpk) : 0.0f;
        if (p < kLowMax && nLow > 1) {
            int q = fpk <= fLow[std::min(p, nLow - 1)] ? p - 1 : p + 1;
            if (q < 0) q = p + 1;
            if (q >= nLow) q = p - 1;
            if (q >= 0 && q < nLow && p < nLow) {
                const double span = std::fabs(fLow[p] - fLow[q]);
                // Interpolated toward bin q with the signed change, as for the
                // peak parameters of the burst.
                const double weight = std::fabs(fpk - fLow[p]) / span;
                const double ia = a1[p] + (a1[q] - a1[p]) * weight;
                const double ib = b1[p] + (b1[q] - b1[p]) * weight;
                if (ia != 0.0 || ib != 0.0) {
                    band.dirTp = static_cast<float>(DirectionFromCoefficients(ia, ib, directionTowards != 0));
                    band.sprTp = static_cast<float>(
                        std::sqrt(2.0 * (1.0 - std::min(1.0, std::sqrt(ia * ia + ib * ib + 1e-20)))) * 180.0 / kPi);
                }
                if (IsNoData(a1[p]) || IsNoData(a1[q])) band.dirTp = band.sprTp = kNoData;
            }
        }
    }
    // With the whole band at or above the array cut, no bin contributed a direction, so the
    // directional fields are withdrawn.
    if (m != 1 && a >= j) band.dirTp = band.meanDir = band.sprTp = band.meanSpr = kNoData;
    if (!(ws > 0.0)) band.dirTp = band.meanDir = band.sprTp = band.meanSpr = band.tm02 = kNoData;
    if (!(m0 > 0.0f)) band.tm02 = kNoData;
    // The record is byte-packed: its fields are read and written by value, never through pointers.
    const auto finiteOrNoData = [](float v) { return std::isfinite(v) ? v : kNoData; };
    // Last pass over the results, turning infinities and NaN from the unguarded divisions above
    // into the marker.
    band.hm0 = finiteOrNoData(band.hm0);
    band.tm02 = finiteOrNoData(band.tm02);
    band.tp = finiteOrNoData(band.tp);
    band.dirTp = finiteOrNoData(band.dirTp);
    band.meanDir = finiteOrNoData(band.meanDir);
    band.sprTp = finiteOrNoData(band.sprTp);
    band.meanSpr = finiteOrNoData(band.meanSpr);
    band.spectrumTypeUsed = static_cast<int32_t>(spectrumTypeUsed);
    return 0;
}

}  // namespace swell
