// Burst preprocessing: gap filling and the missing-sample limit, despiking
// of the pressure and surface-tracking series, detrending.
#include <algorithm>
#include <cmath>

#include "swell_state.h"

namespace swell {

// Prepares a raw burst for analysis by filling gaps, replacing outliers and removing trends.
// PreProcess fixes the order: MissingSampleCheck decides whether to go on, then pressure is
// despiked and detrended to give pbar and depth, which DespikeSurface needs for its limits.
// Rejection passes collect ascending sample indices that ReplaceRuns fills from the neighbours.
// MeanStd supplies the sigma for those passes, dividing by count - 1 and returning zero sigma for
// fewer than two values.
void MeanStd(const float* x, int count, float& mean, float& sigma)
{
    mean = 0.0f;
    sigma = 0.0f;
    if (count <= 0) return;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) sum += x[i];
    mean = sum / static_cast<float>(count);
    if (count < 2) return;
    float sq = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float d = x[i] - mean;
        sq += d * d;
    }
    sigma = std::sqrt(sq / static_cast<float>(count - 1));
}

// Subtracts the least-squares line in place and returns its value at the middle of the series,
// which equals the mean. For 1, 2, 3 the series becomes zeros and the result is 2. A single value
// is handled apart because the slope's divisor would be zero.
double LinearDetrend(float* x, int count)
{
    if (count <= 0) return 0.0;
    if (count == 1) {
        const double mean = x[0];
        x[0] = 0.0f;
        return mean;
    }
    double si = 0.0, sx = 0.0, sii = 0.0, six = 0.0;
    for (int i = 0; i < count; ++i) {
        si += i;
        sx += x[i];
        sii += static_cast<double>(i) * i;
        six += static_cast<double>(i) * x[i];
    }
    const double nn = count;
    const double b = (nn * six - si * sx) / (nn * sii - si * si);
    const double a = (sx - b * si) / nn;
    for (int i = 0; i < count; ++i) x[i] = static_cast<float>(x[i] - (a + b * i));
    return a + b * (count - 1) / 2.0;
}

namespace {

// Element of the k-th value of one interleaved half (pairs alternate halves).
inline int HalfIndex(int k, int half)
{
    // Half 0 takes elements 0, 1, 4, 5, 8, 9 and half 1 takes 2, 3, 6, 7, 10, 11.
    return 4 * (k / 2) + 2 * half + (k % 2);
}

// Fits and removes a line through one half on its own and returns that half's mean. The line runs
// over the position k within the half, not over the element index.
double DetrendHalf(float* x, int count, int half)
{
    const int m = count / 2;
    if (m <= 0) return 0.0;
    double si = 0.0, sx = 0.0, sii = 0.0, six = 0.0;
    int used = 0;
    for (int k = 0; k < m; ++k) {
        const int e = HalfIndex(k, half);
        // Ends early when the pairs do not divide evenly: with count 6, half 1 would reach element
        // 6, so it stops after two values.
        if (e >= count) break;
        si += k;
        sx += x[e];
        sii += static_cast<double>(k) * k;
        six += static_cast<double>(k) * x[e];
        ++used;
    }
    if (used == 0) return 0.0;
    const double nn = used;
    const double den = nn * sii - si * si;
    const double b = den != 0.0 ? (nn * six - si * sx) / den : 0.0;
    const double a = (sx - b * si) / nn;
    for (int k = 0; k < used; ++k) {
        const int e = HalfIndex(k, half);
        x[e] = static_cast<float>(x[e] - (a + b * k));
    }
    return a + b * (used - 1) / 2.0;
}

}  // namespace

void InterleavedDetrend(float* x, int count, double& meanFirst, double& meanSecond)
{
    meanFirst = DetrendHalf(x, count, 0);
    meanSecond = DetrendHalf(x, count, 1);
}

// Groups consecutive indices into runs and fills each from the samples beside it. The list must be
// ascending, otherwise a run is split and a rejected sample could serve as a source.
void ReplaceRuns(float* x, int count, const int* rejected, int rejectedCount)
{
    int r = 0;
    while (r < rejectedCount) {
        const int s = rejected[r];
        int len = 1;
        while (r + len < rejectedCount && rejected[r + len] == s + len) ++len;
        // Advanced before the checks below, so that skipping a run cannot stall the loop.
        r += len;
        if (s < 0 || s + len > count) continue;
        const bool atStart = s == 0;
        const bool atEnd = s + len == count;
        if (atStart && atEnd) continue;  // nothing good to take from
        if (atStart) {
            for (int j = 0; j < len; ++j) x[j] = x[len];
        } else if (atEnd) {
            for (int j = s; j < count; ++j) x[j] = x[s - 1];
        } else {
            // Straight line between the accepted samples on both sides: 2 and 8 around a gap of
            // two give 4 and 6.
            const float x0 = x[s - 1];
            const float x1 = x[s + len];
            for (int j = 1; j <= len; ++j)
                x[s - 1 + j] = x0 + static_cast<float>(j) * (x1 - x0) / static_cast<float>(len + 1);
        }
    }
}

// Replaces a sample that sticks out from both neighbours, in the same direction, by more than the
// threshold with their average; 5, 9, 5 becomes 5, 5, 5 at threshold 1. Replacement is in place,
// so the next step already compares with the corrected value.
int ThreePointDespike(float* x, int count, float threshold)
{
    int c = 0;
    for (int l = 0; l <= count - 4; ++l) {
        const float x0 = x[l], x1 = x[l + 1], x2 = x[l + 2];
        const bool peak = (x1 - x0 > threshold && x1 - x2 > threshold) ||
                          (x0 - x1 > threshold && x2 - x1 > threshold);
        if (peak && std::fabs((x0 + x2) / 2.0f - x1) > threshold) {
            if (c >= kMaxRejects) break;
            x[l + 1] = (x0 + x2) / 2.0f;
            ++c;
        }
    }
    return c;
}

namespace {

// One statistical pass: reject |x - mean| > multiplier x sigma.
int SigmaRejects(const float* x, int count, float multiplier, int* rejected)
{
    float mean, sigma;
    MeanStd(x, count, mean, sigma);
    int r = 0;
    // Indices come out ascending, as ReplaceRuns requires, and collection stops when the list is
    // full. The strict comparison rejects nothing when all deviations and sigma are zero.
    for (int i = 0; i < count && r < kMaxRejects; ++i)
        if (std::fabs(x[i] - mean) > multiplier * sigma) rejected[r++] = i;
    return r;
}

}  // namespace

void SwellState::MissingSampleCheck()
{
    // A burst already accepted is left alone, so a repeated call does not add the shortfall to
    // missing twice.
    if (burstValid) return;
    const int nn = std::clamp(n, 0, kMaxSamples);
    const int limit = nn * 10 / 100;
    int r = std::clamp(received, 0, nn);
    if (received < nn) {
        const int shortfall = nn - r;
        // Counted before filling, so repaired samples still weigh against the limit. With n = 1024
        // the limit is 102, and 1000 received samples give a shortfall of 24 that is filled.
        missing += shortfall;
        if (shortfall <= limit && r > 0) {
            // Short gap at the end: repeat the last received sample.
            for (int i = r; i < nn; ++i) {
                pressure[i] = pressure[i - 1];
                for (int c = 0; c < 3; ++c) velocity[c][i] = velocity[c][i - 1];
                distance2[i] = distance2[i - 1];
                surface[2 * i] = surface[2 * i - 2];
                surface[2 * i + 1] = surface[2 * r - 1];
            }
            received = nn;
        }
    }
    // A burst the transform cannot take is not valid either.
    burstValid = (missing <= limit && SampleCountSupported()) ? 1 : 0;
}

void SwellState::DespikePressure()
{
    int rejected[kMaxRejects];
    // The coarse pass goes first because an extreme value inflates sigma and could hide smaller
    // spikes from the finer one.
    const float multipliers[2] = {10.0f, 6.0f};
    for (float mult : multipliers) {
        const int r = SigmaRejects(pressure, n, mult, rejected);
        ReplaceRuns(pressure, n, rejected, r);
    }
}

// Rejects implausible distances, then spikes, then statistical outliers, and removes the trend
// before a last spike test. surfaceValid starts at 1 and is just ever cleared here, so a failure
// at one stage survives the later ones.
void SwellState::DespikeSurface()
{
    float* x = surface;
    const int count = std::clamp(nS, 0, kSurfaceMax);
    int rejected[kMaxRejects];
    surfaceValid = 1;
    badCount = spikeCount = totalCount = 0;
    const int limit = count * 10 / 100;

    // Largest plausible distance: 16 at depth 10, and 9 at depth 5. The negated test below also
    // turns a NaN into the minimum of 1.
    double a = depth > 5.0 ? 1.6 * depth : 2.0 * depth - 1.0;
    if (!(a >= 1.0)) a = 1.0;
    const float threshold = static_cast<float>(a);

    // Leading values up to the first plausible distance are rejected.
    int rc = 0;
    int b = 0;
    for (; b < 50 && b < count; ++b) {
        if (x[b] != 0.0f && x[b] < threshold) break;
        if (rc < kMaxRejects) rejected[rc++] = b;
    }
    if (b >= 49) surfaceValid = 0;
    for (int i = b + 1; i < count && rc < kMaxRejects; ++i)
        if (x[i] > threshold || x[i] < 0.01f) rejected[rc++] = i;
    badCount = totalCount = rc;
    if (rc > limit) {
        surfaceValid = 0;
        // Leaving here skips the detrending, so meanSurface keeps the no-data value PreProcess
        // gave it.
        return;
    }
    ReplaceRuns(x, count, rejected, rc);

    const int c = ThreePointDespike(x, count, 1.0f);
    spikeCount = c;
    totalCount += c;

    if (totalCount < limit) {
        const float multipliers[7] = {7.0f, 6.0f, 6.0f, 5.0f, 5.0f, 4.0f, 4.0f};
        for (int pass = 0; pass < 7; ++pass) {
            int r = 0;
            // When limits are in use, a fixed window around pbar replaces the first sigma pass:
            // pbar 10 with 3 above and 2 below keeps 8 to 13. The remaining passes tighten from 6
            // to 4 sigma.
            if (pass == 0 && limitsFlag) {
                const double above = pbar + limitAbove;
                const double below = pbar - limitBelow;
                for (int i = 0; i < count && r < kMaxRejects; ++i)
                    if (x[i] > above || x[i] < below) rejected[r++] = i;
            } else {
                r = SigmaRejects(x, count, multipliers[pass], rejected);
            }
            totalCount += r;
            // The total grows over the passes, and reaching the limit stops before this pass's
            // rejects are replaced.
            if (totalCount >= limit) {
                surfaceValid = 0;
                spikeCount = totalCount - badCount;
                return;
            }
            ReplaceRuns(x, count, rejected, r);
        }
    }

    if (cfg.configFlags & 0x20) {
        double first, second;
        InterleavedDetrend(x, count, first, second);
        meanSurface2 = static_cast<float>(first);
        meanSurface = static_cast<float>(second);
    } else {
        meanSurface = static_cast<float>(LinearDetrend(x, count));
    }

    float mean, sigma;
    MeanStd(x, count, mean, sigma);
    const int v = ThreePointDespike(x, count, 4.0f * sigma);

    // The mean goes back in after the spike test, so the series holds distances again, without its
    // slope.
    for (int i = 0; i < count; ++i) x[i] += meanSurface;

    totalCount += spikeCount + v;
    if (totalCount < limit) {
        if (std::fabs(meanSurface - pbar) > 10.0) surfaceValid = 0;
    } else {
        surfaceValid = 0;
    }
    spikeCount = totalCount - badCount;
}

// Runs the stages in order and fills the result record. An invalid burst stops after the first
// stage, with nothing but burstValid written.
void SwellState::PreProcess(XqPreProcessResult& result, bool copyMethodOneSeries)
{
    MissingSampleCheck();
    if (!burstValid) {
        result.burstValid = 0;
        return;
    }
    DespikePressure();

    if (copyMethodOneSeries && method == 1) {
        // The pressure series goes out before detrending, with the mean
        // pressure of the previous run.
        for (int i = 0; i < n; ++i) {
            result.surfaceSeries[i] = pressure[i];
            result.pressureSeries[i] = static_cast<float>(pressure[i] + pbar);
        }
    }

    // Must precede the surface stage, which derives its distance threshold from depth and its
    // window from pbar.
    pbar = LinearDetrend(pressure, n);
    depth = pbar + mountingHeight;

    surfaceValid = 0;
    // The mean surface distance is this burst's own: none until its surface
    // series is detrended (not the previous burst's, nor a fresh state's 0).
    meanSurface = meanSurface2 = kNoData;
    if (method == 4 || method == 2) {
        if (cfg.instrumentType == 16) {
            nS = n;
            fsS = EffectiveRate(cfg.samplingRate);
        } else {
            // Outside instrument type 16 there are two surface values per sample, hence the
            // doubled count.
            nS = 2 * n;
            fsS = cfg.samplingRate == 0 ? 1.5f : (cfg.samplingRate == 1 ? 2.0f : 4.0f);
        }
        limitsFlag = result.useLimits == 1 ? 1 : 0;
        if (limitsFlag) {
            // Limits are taken as magnitudes, so the sign the caller used does not matter.
            limitBelow = std::fabs(result.limitBelow);
            limitAbove = std::fabs(result.limitAbove);
        }
        // When despiking is skipped, surfaceValid stays 0 and meanSurface stays no-data, yet the
        // surface series is still copied out below.
        if (result.skipSurfaceDespike != 1) {
            DespikeSurface();
            result.surfaceValid = surfaceValid;
        }
        for (int i = 0; i < nS; ++i) result.surfaceSeries[i] = surface[i];
        // Pressure leaves with its mean restored but its linear trend removed.
        for (int i = 0; i < n; ++i) result.pressureSeries[i] = static_cast<float>(pressure[i] + pbar);
    }
    result.burstValid = 1;
}

}  // namespace swell
