// Directional estimation: coefficients from the cross-spectra of a point,
// the iterated maximum likelihood estimate over the array, the maximum
// entropy distribution, and the conversions between coefficients and
// direction and spread.
#include <algorithm>
#include <cmath>
#include <complex>

#include "swell_state.h"

namespace swell {

namespace {
constexpr double kPi = 3.14159265358979323846;
using cd = std::complex<double>;

// The loops over the bins run in the widest vector form the processor
// offers; each bin's arithmetic is the same in every form. Under
// ThreadSanitizer the form is chosen before its run time is ready, so the
// plain form is used there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define SWELL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SWELL_VECTOR_CLONES
#endif

// y := g over n bins.
SWELL_VECTOR_CLONES void CopyRow(double* __restrict yr, double* __restrict yi, const double* __restrict gr,
                                 const double* __restrict gi, int n)
{
    for (int mb = 0; mb < n; ++mb) {
        yr[mb] = gr[mb];
        yi[mb] = gi[mb];
    }
}

// y -= a x, a complex factor, x and y complex rows of n bins.
SWELL_VECTOR_CLONES void SubtractScaledRow(double* __restrict yr, double* __restrict yi, const double* __restrict xr,
                                           const double* __restrict xi, double ar, double ai, int n)
{
    for (int mb = 0; mb < n; ++mb) {
        yr[mb] -= ar * xr[mb] - ai * xi[mb];
        yi[mb] -= ar * xi[mb] + ai * xr[mb];
    }
}

// y /= d (real) and |y|^2 added to sum, over n bins.
SWELL_VECTOR_CLONES void DivideRowAddNorm(double* __restrict yr, double* __restrict yi, double* __restrict sum,
                                          double d, int n)
{
    for (int mb = 0; mb < n; ++mb) {
        yr[mb] /= d;
        yi[mb] /= d;
        sum[mb] += yr[mb] * yr[mb] + yi[mb] * yi[mb];
    }
}

// re[q] += pr[mb][q] d[mb], im likewise, for q < pairs, bins in order.
SWELL_VECTOR_CLONES void WeightedPairSums(const double (*__restrict pr)[kPairs], const double (*__restrict pi)[kPairs],
                                          const double* __restrict d, int bins, int pairs, double* __restrict re,
                                          double* __restrict im)
{
    for (int mb = 0; mb < bins; ++mb) {
        const double dm = d[mb];
        for (int q = 0; q < pairs; ++q) {
            re[q] += pr[mb][q] * dm;
            im[q] += pi[mb][q] * dm;
        }
    }
}
}  // namespace

// a1, b1 are the first-order coefficients of the distribution of the
// direction the waves travel to, as an angle counter-clockwise from east.
// The reported direction is where the waves come from, clockwise from north.
double DirectionFromCoefficients(double a1, double b1, bool towards)
{
    double d = 270.0 - std::atan2(b1, a1) * 180.0 / kPi;
    if (d < 0.0) d += 360.0;
    d = std::fmod(d, 360.0);
    if (towards) {
        d -= 180.0;
        if (d < 0.0) d += 360.0;
    }
    return d;
}

double SpreadFromCoefficients(double a1, double b1)
{
    return std::sqrt(2.0 * (1.0 - std::min(1.0, std::sqrt(a1 * a1 + b1 * b1)))) * 180.0 / kPi;
}

void SwellState::RotateAndDirection(int i, double ca1, double cb1, double ca2, double cb2)
{
    const double br = beta * kPi / 180.0;
    const double c1 = std::cos(br), s1 = std::sin(br), c2 = std::cos(2.0 * br), s2 = std::sin(2.0 * br);
    const double ra1 = c1 * ca1 + s1 * cb1;
    const double rb1 = c1 * cb1 - s1 * ca1;
    const double ra2 = c2 * ca2 + s2 * cb2;
    const double rb2 = c2 * cb2 - s2 * ca2;
    a1[i] = static_cast<float>(ra1);
    b1[i] = static_cast<float>(rb1);
    a2[i] = static_cast<float>(ra2);
    b2[i] = static_cast<float>(rb2);
    dir[i] = static_cast<float>(DirectionFromCoefficients(ra1, rb1, directionTowards != 0));
    spr[i] = static_cast<float>(SpreadFromCoefficients(ra1, rb1));
}

void SwellState::FourierFromCrossSpectra(int i)
{
    const int q = m == 2 ? nChannels - 2 : nChannels - 1;
    const double e = static_cast<double>(cross[0][0]) + cross[1][1];
    const double den = std::sqrt(static_cast<double>(cross[q][q]) * e);
    const double ca1 = cross[q][0] / den;
    const double cb1 = cross[q][1] / den;
    const double ca2 = (cross[0][0] - cross[1][1]) / e;
    const double cb2 = 2.0 * cross[1][0] / e;
    RotateAndDirection(i, ca1, cb1, ca2, cb2);
}

// Maximum likelihood estimate of the distribution from the Hermitian
// matrix held like the cross-spectra (real parts on and below the
// diagonal, imaginary parts above) over the first kc channels.
bool SwellState::MlmEstimate(const double (&a)[kChannels][kChannels], int kc, double* out)
{
    const int bins = tableBins;
    cd mat[kChannels][kChannels];
    for (int j = 0; j < kc; ++j) {
        mat[j][j] = cd(a[j][j], 0.0);
        for (int l = 0; l < j; ++l) {
            mat[j][l] = cd(a[j][l], a[l][j]);
            mat[l][j] = std::conj(mat[j][l]);
        }
    }
    // Cholesky with diagonal pivoting: largest remaining diagonal first.
    cd lf[kChannels][kChannels] = {};
    int order[kChannels];
    for (int j = 0; j < kc; ++j) order[j] = j;
    double maxDiag = 0.0;
    for (int j = 0; j < kc; ++j) maxDiag = std::max(maxDiag, mat[j][j].real());
    int rank = 0;
    cd work[kChannels][kChannels];
    for (int j = 0; j < kc; ++j)
        for (int l = 0; l < kc; ++l) work[j][l] = mat[j][l];
    for (int p = 0; p < kc; ++p) {
        int best = p;
        for (int j = p + 1; j < kc; ++j)
            if (work[order[j]][order[j]].real() > work[order[best]][order[best]].real()) best = j;
        std::swap(order[p], order[best]);
        for (int l = 0; l < p; ++l) std::swap(lf[p][l], lf[best][l]);
        const int r = order[p];
        const double d = work[r][r].real();
        if (!(d > 1e-5 * maxDiag) || !(maxDiag > 0.0)) break;
        const double sq = std::sqrt(d);
        lf[p][p] = sq;
        for (int j = p + 1; j < kc; ++j) lf[j][p] = work[order[j]][r] / sq;
        for (int j = p + 1; j < kc; ++j)
            for (int l = p + 1; l < kc; ++l)
                work[order[j]][order[l]] -= lf[j][p] * std::conj(lf[l][p]);
        ++rank;
    }
    for (int j = 0; j < kc; ++j) pivotOrder[j] = order[j];
    if (rank == 0) return false;

    // Forward substitution L y = G(theta) for every bin at once, in pivot
    // order; positions past the rank keep y = 0 and add nothing.
    double lRe[kChannels][kChannels], lIm[kChannels][kChannels];
    for (int p = 0; p < rank; ++p)
        for (int l = 0; l <= p; ++l) {
            lRe[p][l] = lf[p][l].real();
            lIm[p][l] = lf[p][l].imag();
        }
    for (int mb = 0; mb < bins; ++mb) subSum[mb] = 0.0;
    for (int p = 0; p < rank; ++p) {
        const double* gr = gRe[order[p]];
        const double* gi = gIm[order[p]];
        const double d = lRe[p][p];
        double* yr = subRe[p];
        double* yi = subIm[p];
        CopyRow(yr, yi, gr, gi, bins);
        for (int l = 0; l < p; ++l) SubtractScaledRow(yr, yi, subRe[l], subIm[l], lRe[p][l], lIm[p][l], bins);
        DivideRowAddNorm(yr, yi, subSum, d, bins);
    }
    double total = 0.0;
    for (int mb = 0; mb < bins; ++mb) {
        out[mb] = subSum[mb] > 0.0 ? 1.0 / subSum[mb] : 0.0;
        total += out[mb];
    }
    const double norm = 2.0 * kPi / bins * total;
    if (!(norm > 0.0)) return false;
    for (int mb = 0; mb < bins - 1; ++mb) out[mb] /= norm;
    out[bins - 1] = out[0];
    return true;
}

// G_j conj(G_l) of every channel pair at the current frequency; the model
// cross-spectra of each iterate are weighted sums of these.
void SwellState::ChannelPairProducts()
{
    const int kc = nChannels - 1;
    const int bins = tableBins;
    int q = 0;
    for (int j = 0; j < kc; ++j)
        for (int l = 0; l <= j; ++l, ++q)
            for (int mb = 0; mb < bins; ++mb) {
                const double ar = gRe[j][mb], ai = gIm[j][mb];
                const double br = gRe[l][mb], bi = -gIm[l][mb];
                pairRe[mb][q] = ar * br - ai * bi;
                pairIm[mb][q] = ar * bi + ai * br;
            }
    nPairs = q;
}

void SwellState::ModelCrossSpectra(const double* d, double (&out)[kChannels][kChannels]) const
{
    const int kc = nChannels - 1;
    const int bins = tableBins;
    double sumD = 0.0;
    for (int mb = 0; mb < bins; ++mb) sumD += d[mb];
    // Every pair sums over the bins in bin order; the pairs run side by side.
    double re[kPairs] = {}, im[kPairs] = {};
    WeightedPairSums(pairRe, pairIm, d, bins, nPairs, re, im);
    int q = 0;
    for (int j = 0; j < kc; ++j)
        for (int l = 0; l <= j; ++l, ++q) {
            out[j][l] = sumD != 0.0 ? re[q] / sumD : 0.0;
            if (l < j) out[l][j] = sumD != 0.0 ? im[q] / sumD : 0.0;
        }
}

void SwellState::IterateMlm(int i)
{
    const int kc = nChannels - 1;
    const int bins = tableBins;
    for (int j = 0; j < kc; ++j)
        for (int l = 0; l < kc; ++l) crossD[j][l] = cross[j][l];
    if (kc < 1 || !MlmEstimate(crossD, kc, d0)) {
        for (int j = 0; j < kc; ++j) modelAuto[j] = 0.0;
        a1[i] = b1[i] = a2[i] = b2[i] = dir[i] = spr[i] = kNoData;
        return;
    }
    for (int mb = 0; mb < bins; ++mb) dCur[mb] = dPrev[mb] = d0[mb];
    ChannelPairProducts();
    double model[kChannels][kChannels];
    for (int it = 0; it < iterations; ++it) {
        ModelCrossSpectra(dCur, model);
        if (!MlmEstimate(model, kc, dModel)) break;
        double change = 0.0;
        for (int mb = 0; mb < bins; ++mb) change = std::max(change, std::fabs(d0[mb] - dModel[mb]));
        double total = 0.0;
        for (int mb = 0; mb < bins; ++mb) {
            dCur[mb] = std::max(0.0, d0[mb] - dModel[mb] + dPrev[mb]);
            total += dCur[mb];
        }
        const double norm = 2.0 * kPi / bins * total;
        if (norm > 0.0)
            for (int mb = 0; mb < bins; ++mb) dCur[mb] /= norm;
        if (change <= tolerance) break;
        for (int mb = 0; mb < bins; ++mb) dPrev[mb] = dCur[mb];
    }
    ModelCrossSpectra(dCur, model);
    for (int j = 0; j < kc; ++j) modelAuto[j] = model[j][j];
    FourierFromDistribution(i, dCur);
}

void SwellState::FourierFromDistribution(int i, const double* d)
{
    const int bins = tableBins;
    float s = 0.0f, ca1 = 0.0f, cb1 = 0.0f, ca2 = 0.0f, cb2 = 0.0f;
    for (int mb = 0; mb < bins; ++mb) {
        const float v = static_cast<float>(d[mb]);
        s += v;
        ca1 += binCosF[mb] * v;
        cb1 += binSinF[mb] * v;
        ca2 += binCos2F[mb] * v;
        cb2 += binSin2F[mb] * v;
    }
    RotateAndDirection(i, ca1 / s, cb1 / s, ca2 / s, cb2 / s);
}

void SwellState::GetFullWaveDirSpectrum(XqFullDirSpectrum& rec)
{
    using cf = std::complex<float>;
    const int bins = std::clamp(directionBins, 0, kBinsMax);
    // The bins are compass directions; by default the direction the waves
    // come from, so the coefficients (of the travel direction) are turned.
    const float delta = directionTowards ? 0.0f : static_cast<float>(kPi);
    const float cdl = std::cos(delta), sdl = std::sin(delta);
    const float c2d = std::cos(2.0f * delta), s2d = std::sin(2.0f * delta);
    for (int i = 0; i < nLow && i < kLowMax; ++i) {
        const cf c1(cdl * a1[i] + sdl * b1[i], cdl * b1[i] - sdl * a1[i]);
        const cf c2(c2d * a2[i] + s2d * b2[i], c2d * b2[i] - s2d * a2[i]);
        const float den = 1.0f - std::norm(c1);
        cf phi1 = (std::isfinite(den) && den != 0.0f) ? (c1 - c2 * std::conj(c1)) / den
                                                       : cf(NAN, NAN);
        const cf phi2 = c2 - c1 * phi1;
        const float num = (cf(1.0f, 0.0f) - phi1 * std::conj(c1) - phi2 * std::conj(c2)).real();
        const bool noData = std::fabs(a1[i] - kNoData) < 1e-4f;
        for (int j = 0; j < bins; ++j) {
            const float th = static_cast<float>(kPi / 2.0 - 2.0 * kPi / bins * j);
            const cf e1 = std::polar(1.0f, -th), e2 = std::polar(1.0f, -2.0f * th);
            const cf d = cf(1.0f, 0.0f) - phi1 * e1 - phi2 * e2;
            float v = num / (static_cast<float>(bins) * std::norm(d));
            if (!std::isfinite(v)) v = kNoData;
            fullDir[i][j] = v;
            rec.row[i][j] = noData ? kNoData : (v < 0.0f && v != kNoData ? 0.0f : v);
        }
    }
}

void SwellState::GetDirectionalSpectrum(XqWaveSpectrum& s) const
{
    // The record carries -b1 in coefE and -a1 in coefF.
    for (int i = 0; i < nLow && i < kLowMax; ++i) {
        const double e = s.coefE[i], f = s.coefF[i];
        s.direction[i] = static_cast<float>(DirectionFromCoefficients(-f, -e, directionTowards != 0));
        s.spread[i] = static_cast<float>(SpreadFromCoefficients(e, f));
    }
}

void SwellState::SetFourierCoefficientSpectra(XqWaveSpectrum& s)
{
    // A copy: std::clamp takes references, and a field of the packed record
    // may lie unaligned.
    const int32_t lowCount = s.lowCount;
    const int count = std::clamp(lowCount, 0, kLowMax);
    for (int i = 0; i < count; ++i) {
        const float e = s.coefE[i], f = s.coefF[i];
        if (std::fabs(e - kNoData) < 1e-4f || std::fabs(f - kNoData) < 1e-4f) {
            a1[i] = b1[i] = a2[i] = b2[i] = dir[i] = spr[i] = kNoData;
        } else {
            b1[i] = -e;
            a1[i] = -f;
            a2[i] = -s.coefG[i];
            b2[i] = s.coefH[i];
            dir[i] = static_cast<float>(DirectionFromCoefficients(a1[i], b1[i], directionTowards != 0));
            spr[i] = static_cast<float>(SpreadFromCoefficients(a1[i], b1[i]));
        }
        s.direction[i] = dir[i];
        s.spread[i] = spr[i];
    }
}

}  // namespace swell
