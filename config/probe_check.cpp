/*
 * Finds where an echo starts to rise in each beam's amplitude samples, then reduces the beams'
 * edges to one position. FindEchoEdges cuts the shared sample block into beams and runs
 * FindEchoEdge on each, and a negative edge means that beam found nothing. BoundaryDistance is a
 * separate last step that turns a sample index into a distance. No state is kept between calls.
 */
#include "config/probe_check.h"

#include <cmath>

namespace {

constexpr int kSearchStart = 110;
constexpr int kPeakWindow = 15;
constexpr int kRiseLag = 5;
constexpr int kRiseThreshold = 15;
constexpr int kFitHalfWidth = 5;
constexpr float kVertexOffset = 6.0f;

}  // namespace

float FindEchoEdge(ByteView samples)
{
    const long long count = static_cast<long long>(samples.size());
    const BYTE* s = samples.data();
    // Starting below L keeps both s[i + kRiseLag] and the whole peak window inside the samples.
    const long long L = count - kPeakWindow;
    long long i = kSearchStart;
    if (i >= L)
        return kNoEchoEdge;
    while (i < L && static_cast<int>(s[i + kRiseLag]) - static_cast<int>(s[i]) < kRiseThreshold)
        ++i;
    if (i >= L)
        return kNoEchoEdge;

    // The strict comparison keeps the earliest of equal peaks. Since m is at least 110, the fit
    // window cannot reach below sample 105.
    long long m = i;
    for (long long k = i + 1; k < i + kPeakWindow; ++k)
        if (s[k] > s[m])
            m = k;
    // The fit window must stay inside the beam's samples.
    if (m + kFitHalfWidth >= count)
        return kNoEchoEdge;

    // Least-squares parabola y = a k^2 + b k + c through the 11 points around the peak.
    const int n = 2 * kFitHalfWidth + 1;
    float meanK = 0.0f, meanQ = 0.0f, meanY = 0.0f;
    for (long long k = m - kFitHalfWidth; k <= m + kFitHalfWidth; ++k) {
        const float kf = static_cast<float>(k);
        meanK += kf;
        meanQ += kf * kf;
        meanY += static_cast<float>(s[k]);
    }
    meanK /= static_cast<float>(n);
    meanQ /= static_cast<float>(n);
    meanY /= static_cast<float>(n);

    // Centring on the means removes c, which leaves two equations for a and b.
    float Sxx = 0.0f, Sxy = 0.0f, Sqx = 0.0f, Sqy = 0.0f, Sqq = 0.0f;
    for (long long k = m - kFitHalfWidth; k <= m + kFitHalfWidth; ++k) {
        const float kf = static_cast<float>(k);
        const float dx = kf - meanK;
        const float dq = kf * kf - meanQ;
        const float dy = static_cast<float>(s[k]) - meanY;
        Sxx += dx * dx;
        Sxy += dx * dy;
        Sqx += dq * dx;
        Sqy += dq * dy;
        Sqq += dq * dq;
    }
    const float D = Sqx * Sqx - Sqq * Sxx;
    if (D == 0.0f)
        return kNoEchoEdge;   // the points do not determine a parabola in single precision
    const float a = (Sxy * Sqx - Sqy * Sxx) / D;
    const float b = (Sqy * Sqx - Sxy * Sqq) / D;
    // Written as a negation so that a NaN is rejected along with a nearly flat curve.
    if (!(std::fabs(a) > 0.01f))
        return kNoEchoEdge;
    return -b / (2.0f * a) - kVertexOffset;
}

float FindEchoEdges(ByteView samples, int beams, int samplesPerBeam, float edges[3])
{
    float e[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int searched = beams < 4 ? beams : 4;
    for (int b = 0; b < searched; ++b) {
        if (samplesPerBeam < 0) {
            e[b] = kNoEchoEdge;
            continue;
        }
        const std::size_t per = static_cast<std::size_t>(samplesPerBeam);
        const std::size_t offset = static_cast<std::size_t>(b) * per;
        e[b] = samples.Has(offset, per) ? FindEchoEdge(samples.Sub(offset, per)) : kNoEchoEdge;
    }
    if (edges) {
        edges[0] = e[0];
        edges[1] = e[1];
        edges[2] = e[2];
    }

    if (beams < 1)
        return kNoEchoEdge;
    if (beams == 1)
        return e[0];
    if (beams == 2) {
        if (e[0] >= 0.0f && e[1] >= 0.0f && std::fabs(e[1] - e[0]) < 3.0f)
            return (e[0] + e[1]) / 2.0f;
        return kNoEchoEdge;
    }
    // A missing edge makes the distance huge, so that pair can never agree. Edges 120, 121 and 124
    // fail the three-way test (124 is 4 from 120), but the first pair is 1 apart and gives 120.5.
    auto dist = [&](int i, int j) -> float {
        return e[i] > 0.0f && e[j] > 0.0f ? std::fabs(e[i] - e[j]) : 1e10f;
    };
    const float d01 = dist(0, 1), d02 = dist(0, 2), d12 = dist(1, 2);
    if (d01 < 3.0f && d02 < 3.0f && d12 < 3.0f)
        return (e[0] + e[1] + e[2]) / 3.0f;
    if (d01 < 2.0f)
        return (e[0] + e[1]) / 2.0f;
    if (d02 < 2.0f)
        return (e[0] + e[2]) / 2.0f;
    if (d12 < 2.0f)
        return (e[1] + e[2]) / 2.0f;
    return kNoEchoEdge;
}

double BoundaryDistance(double sampleIndex, double soundSpeed)
{
    // At 1500 m/s, index 40 gives L = 125 and a result of about 49.37. The limit, about 76.03,
    // keeps the numerator positive and the divisor well above zero.
    const double L = soundSpeed / 480.0 * sampleIndex;
    if (L > std::sqrt(5780.98))
        return (L * L - 5780.98) * 0.5 / (L - 25.3);
    return kNoBoundaryDistance;
}
