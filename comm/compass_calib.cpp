/*
 * Turns raw magnetometer samples into a calibration matrix and offsets and converts both to and
 * from instrument words. A run goes through BeginRun, AddSample for each reading, Calculate and
 * then StoreToInstrument, all steered by m_nMode, which must not change in between. The matrix and
 * offsets outlive a run: LoadFromInstrument or an earlier fit supplies the values the next fit
 * starts from. A kStepUp fit needs a kStepDown fit that succeeded earlier, because it compares its
 * points with the averages and extremes kept from that step.
 */
#include "comm/compass_calib.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "comm/word_values.h"
#include "config/matrix.h"

namespace {

constexpr double kMatrixUnit = 32767.0;
constexpr double kOffsetUnit = 100.0;
// Samples averaged into one point of the fit.
constexpr std::size_t kGroup = 8;
// Fewest averaged points a fit takes.
constexpr std::size_t kFewestPoints = 5;

// AsArray puts the maxima first, so index i + 3 is the minimum of axis i; the kStepUp fit relies
// on this order.
struct Extremes {
    double maxX, maxY, maxZ, minX, minY, minZ;
    std::array<double, 6> AsArray() const { return {maxX, maxY, maxZ, minX, minY, minZ}; }
};

// The vectors must not be empty, since the iterators are dereferenced unchecked; Calculate
// guarantees at least five points.
Extremes FindExtremes(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z)
{
    const auto [minX, maxX] = std::minmax_element(x.begin(), x.end());
    const auto [minY, maxY] = std::minmax_element(y.begin(), y.end());
    const auto [minZ, maxZ] = std::minmax_element(z.begin(), z.end());
    return {*maxX, *maxY, *maxZ, *minX, *minY, *minZ};
}

// (largest + smallest) of row r of the matrix applied to the points.
double RowSpan(const std::array<double, 9>& m, int r, const std::vector<double>& x, const std::vector<double>& y,
               const std::vector<double>& z)
{
    // The sum is twice the centre of the transformed points: extremes 7 and -3 give 4, centre 2.
    double hi = -std::numeric_limits<double>::infinity();
    double lo = std::numeric_limits<double>::infinity();
    const std::size_t base = static_cast<std::size_t>(3 * r);
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double v = m[base] * x[k] + m[base + 1] * y[k] + m[base + 2] * z[k];
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    return hi + lo;
}

template <std::size_t N> bool AllFinite(const std::array<double, N>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

CCompassCalib::CCompassCalib()
{
    // The array starts as zeros, which has no inverse; the identity lets TransformOffsets work
    // before anything is loaded.
    for (int i = 0; i < 3; ++i)
        M(i, i) = 1.0;
}

CCompassCalib::~CCompassCalib() = default;

// m_bFlipped is not reset here, so it carries over from the previous run.
void CCompassCalib::BeginRun(int mode, BOOL scaleAxes, int option)
{
    m_nMode = mode;
    m_bScaleAxes = scaleAxes;
    m_nOption = option;
    for (auto* samples : {&m_x, &m_y, &m_z}) {
        samples->clear();
        samples->reserve(kInitialCapacity);
    }
    m_nBadSamples = 0;
    m_dScale = 1.0;
    m_dMaxError = 0.0;
}

BOOL CCompassCalib::AddSample(std::int16_t x, std::int16_t y, std::int16_t z)
{
    // Room grows by 1000 samples at a time, for example from 2000 to 3000.
    if (m_x.size() == m_x.capacity()) {
        for (auto* samples : {&m_x, &m_y, &m_z})
            if (samples->capacity() < samples->size() + 1000)
                samples->reserve(samples->size() + 1000);
    }
    if (m_nMode == kStepY || m_nMode == kStepX) {
        // The products are taken in double because the sum of three squared 16-bit values can
        // overflow an int. In kStepY, the sample (300, 60, 400) has magnitude about 504, so 60
        // exceeds the limit of 50.4 and counts as bad.
        const double magnitude = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
        const double across = m_nMode == kStepY ? std::fabs(double(y)) : std::fabs(double(x));
        if (across > 0.1 * magnitude)
            ++m_nBadSamples;
    }
    m_x.push_back(x);
    m_y.push_back(y);
    m_z.push_back(z);
    return TRUE;
}

void CCompassCalib::LoadFromInstrument(const Words& words)
{
    for (std::size_t i = 0; i < 9; ++i)
        m_matrix[i] = words[i] / kMatrixUnit;
    // The words hold the offset negated: word -250 loads as 2.50.
    for (std::size_t j = 0; j < 3; ++j)
        m_offset[j] = -words[9 + j] / kOffsetUnit;
}

void CCompassCalib::StoreToInstrument(Words& words)
{
    if (m_nMode == kCompass) {
        if (m_bScaleAxes)
            for (std::size_t i = 0; i < 9; ++i)
                words[i] = RoundToWord(m_matrix[i] * kMatrixUnit);
        // The compass fit leaves z alone: its offset is zeroed and words[11] is not written.
        // m_offset is transformed in place and the words are adjusted relative to their content,
        // so a second call would apply the correction again. With an identity matrix, word 200 and
        // offset 1.5 give 200 - 150 = 50.
        m_offset[2] = 0.0;
        double v[3] = {m_offset[0], m_offset[1], m_offset[2]};
        if (TransformOffsets(v))
            std::copy(v, v + 3, m_offset.begin());
        // The correction adds to what the instrument holds.
        words[9] = RoundToWord(words[9] - std::round(kOffsetUnit * m_offset[0]));
        words[10] = RoundToWord(words[10] - std::round(kOffsetUnit * m_offset[1]));
        return;
    }
    for (std::size_t i = 0; i < 9; ++i)
        words[i] = RoundToWord(kMatrixUnit * m_matrix[i]);
    for (std::size_t j = 0; j < 3; ++j)
        words[9 + j] = RoundToWord(-std::round(kOffsetUnit * m_offset[j]));
}

BOOL CCompassCalib::TransformOffsets(double* v) const
{
    try {
        const math::matrix<double> m(3, 3, m_matrix.data());
        const math::matrix<double> column(3, 1, v);
        // v is written only after the inversion succeeded, which keeps it unchanged on failure.
        const math::matrix<double> out = m.Inverse() * column;
        for (std::size_t r = 0; r < 3; ++r)
            v[r] = out(r, 0);
        return TRUE;
    } catch (const math::matrix_error&) {
        return FALSE;
    }
}

BOOL CCompassCalib::Calculate()
{
    // Samples beyond the last full group of eight are ignored: 47 samples give five points.
    const std::size_t n = m_x.size() / kGroup;
    if (n < kFewestPoints || m_y.size() < n * kGroup || m_z.size() < n * kGroup)
        return FALSE;

    // Averages of eight samples each, in the unit shown (counts / 100).
    std::vector<double> ax(n), ay(n), az(n);
    for (std::size_t k = 0; k < n; ++k) {
        long sx = 0, sy = 0, sz = 0;
        for (std::size_t i = k * kGroup; i < (k + 1) * kGroup; ++i) {
            sx += m_x[i];
            sy += m_y[i];
            sz += m_z[i];
        }
        ax[k] = static_cast<double>(sx) * 0.01 / kGroup;
        ay[k] = static_cast<double>(sy) * 0.01 / kGroup;
        az[k] = static_cast<double>(sz) * 0.01 / kGroup;
    }
    const Extremes e = FindExtremes(ax, ay, az);

    // Samples that span no horizontal range are no turn: they give neither
    // a centre nor an axis ratio.
    const double rx = e.maxX - e.minX;
    const double ry = e.maxY - e.minY;
    if ((m_nMode == kCompass || m_bScaleAxes) && (!(rx > 0.0) || !(ry > 0.0)))
        return FALSE;
    std::array<double, 3> c{};
    // The axis with the wider range is scaled down to the other: ranges 50 and 40 give M(0, 0) =
    // 0.8. This goes into m_matrix before the centre is transformed, because TransformOffsets
    // inverts that member.
    if (m_bScaleAxes) {
        if (rx > ry)
            M(0, 0) = ry / rx;
        else
            M(1, 1) = rx / ry;
        c = {(e.maxX + e.minX) / 2, (e.maxY + e.minY) / 2, 0.0};
        if (!TransformOffsets(c.data()))
            return FALSE;
    } else {
        c = {(e.maxX + e.minX) / 2, (e.maxY + e.minY) / 2, (e.maxZ + e.minZ) / 2};
    }
    if (m_bFlipped)
        c[1] = -c[1];

    // The results are worked out on copies and kept only when all are finite.
    std::array<double, 9> matrix = m_matrix;
    std::array<double, 3> offset = m_offset;
    double maxError = m_dMaxError;
    switch (m_nMode) {
    case kCompass:
        offset = c;
        break;
    case kStepUp: {
        if (m_step1X.empty())
            return FALSE;   // no first step to pair with
        const std::array<double, 6> one = m_step1Extremes;   // max x, y, z, min x, y, z
        const double d = one[2] - e.minZ;
        // The z terms cancel the shift of the x and y centres between the two steps. With x
        // centres 3 and 1 and d = 100 the term is -0.02; at z = 50 and z = -50 both centres become
        // 2.
        matrix[2] = -0.5 * ((one[0] + one[3]) - (e.maxX + e.minX)) / d;
        matrix[5] = -0.5 * ((one[1] + one[4]) - (e.maxY + e.minY)) / d;
        // q averages the x to y range ratio of both steps and becomes the y gain. Above 1, x is
        // reduced instead, so neither gain is raised over 1: q = 1.25 gives x 0.8.
        const double q = 0.5 * ((one[0] - one[3]) / (one[1] - one[4]) + (e.maxX - e.minX) / (e.maxY - e.minY));
        matrix[4] = q;
        if (q > 1) {
            matrix[4] = 1.0;
            matrix[0] = 1.0 / q;
        }
        // The rows must be complete before this point, as the spans are taken through the new
        // matrix. Each span is twice a centre, so the mean of two steps divides by 4.
        const double sx1 = RowSpan(matrix, 0, m_step1X, m_step1Y, m_step1Z);
        const double sy1 = RowSpan(matrix, 1, m_step1X, m_step1Y, m_step1Z);
        const double sx2 = RowSpan(matrix, 0, ax, ay, az);
        const double sy2 = RowSpan(matrix, 1, ax, ay, az);
        offset = {(sx1 + sx2) / 4, (sy1 + sy2) / 4, 0.0};
        break;
    }
    default:
        break;
    }

    if (m_nMode == kCompass) {
        maxError = 0.0;
        double r = (e.maxX - e.minX) / (e.maxY - e.minY);
        if (r > 0) {
            // Inverting a ratio below 1 makes the estimate independent of which axis is wider. A
            // ratio of 1.1 gives 2.6 - 0.06 = 2.54 degrees.
            if (r < 1)
                r = 1 / r;
            const double err = r - 1;
            maxError = 26 * err - 6 * err * err;
        }
    } else {
        // The matrix is scaled so that its largest element is 1.
        double s = 0.0;
        // Offsets are divided by the same factor to stay consistent with the matrix: a largest
        // element of 0.8 turns offset 2.0 into 2.5. Without a positive element s stays 0, and the
        // division yields non-finite values that the check below rejects.
        for (double v : matrix)
            s = std::max(s, v);
        for (double& v : matrix)
            v /= s;
        for (double& v : offset)
            v /= s;
    }
    if (!AllFinite(c) || !AllFinite(matrix) || !AllFinite(offset) || !std::isfinite(maxError))
        return FALSE;

    // Step data is replaced only after the finite check, so a failed run leaves the earlier first
    // step available for pairing.
    if (m_nMode == kStepDown) {
        m_step1Centre = c;
        m_step1Extremes = e.AsArray();
        m_step1X = std::move(ax);
        m_step1Y = std::move(ay);
        m_step1Z = std::move(az);
    } else if (m_nMode == kStepUp) {
        m_step2Centre = c;
        m_step2Extremes = e.AsArray();
    }
    m_matrix = matrix;
    m_offset = offset;
    m_dMaxError = maxError;
    return TRUE;
}
