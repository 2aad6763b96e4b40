// Radix-2 transforms of the channel series.
#include <cmath>
#include <utility>

#include "swell_state.h"

namespace swell {

// Computes discrete Fourier transforms in place. RealFft copies a real series into complex pairs,
// lets ComplexFft transform them and packs the scaled result back into the series. ComplexFft
// first puts the elements in bit-reversed order, then joins blocks of doubling length. The element
// count must be a power of two.
void ComplexFft(float* data, int n)
{
    // data[0..2n-1] interleaved; the loops follow the 1-based formulation.
    float* d = data - 1;
    const int nn = 2 * n;
    int j = 1;
    for (int i = 1; i < nn; i += 2) {
        if (j > i) {
            std::swap(d[j], d[i]);
            std::swap(d[j + 1], d[i + 1]);
        }
        int m = n;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    int mmax = 2;
    while (nn > mmax) {
        const int step = 2 * mmax;
        const double theta = 6.28318530717959 / mmax;
        const double s = std::sin(0.5 * theta);
        // u is cos(theta) - 1 in a form that keeps its digits for small angles, so the rotation
        // below stays accurate.
        const double u = -2.0 * s * s;
        const double v = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (int m = 1; m < mmax; m += 2) {
            for (int i = m; i <= nn; i += step) {
                const int k = i + mmax;
                const float tr = static_cast<float>(wr * d[k] - wi * d[k + 1]);
                const float ti = static_cast<float>(wr * d[k + 1] + wi * d[k]);
                d[k] = d[i] - tr;
                d[k + 1] = d[i + 1] - ti;
                d[i] += tr;
                d[i + 1] += ti;
            }
            const double wt = wr;
            wr = wr + (wr * u - wi * v);
            wi = wi + (wi * u + wt * v);
        }
        mmax = step;
    }
}

// work needs 2 * count floats. Real parts fill the first half of x and imaginary parts the second.
// For count 8, x[0] is bin 0, x[1] bin 4, x[2] and x[3] bins 1 and 2, with their imaginary parts
// in x[6] and x[7].
void RealFft(float* x, int count, float* work)
{
    for (int i = 0; i < count; ++i) {
        work[2 * i] = x[i];
        work[2 * i + 1] = 0.0f;
    }
    ComplexFft(work, count);
    const int half = count / 2;
    // Dividing by count / 2 gives a cosine of amplitude A the value A in its bin, and bin 0 twice
    // the mean.
    const float scale = static_cast<float>(half);
    x[0] = work[0] / scale;
    x[1] = work[2 * half] / scale;
    for (int q = 1; q <= half - 2; ++q) x[q + 1] = work[2 * q] / scale;
    x[half] = 0.0f;
    x[half + 1] = work[1] / scale;
    // ComplexFft uses the positive exponent; the sign change gives the usual negative one.
    for (int q = 1; q <= half - 2; ++q) x[half + 1 + q] = -work[2 * q + 1] / scale;
}

}  // namespace swell
