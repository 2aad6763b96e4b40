// The measuring array: beam directions from heading, tilt and the head's
// beam matrix, channel series and their transforms, the mean current, wave
// numbers with a current, and the transfer function of every channel.
#include <algorithm>
#include <cmath>

#include "swell_state.h"

namespace swell {

namespace {

// Describes how each channel sees a wave of given frequency and direction. A geometry method fills
// the channel list with directions, positions and transformed series, pressure last. After that
// PrepareDirectionTables projects the channels onto the direction bins once per burst. For the
// frequencies, SolveWaveNumber finds the wave numbers, DepthAttenuation turns one of them into
// amplitudes per channel, and ComputeTransferFunctions joins amplitudes and projections into
// complex responses. Each stage reads members set by the one before, so the order is fixed.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

using Mat3 = double[3][3];

// Heading rotation used by the earth transforms.
void HeadingMatrix(double a, Mat3& h)
{
    // Callers pass the heading minus 90 degrees. For heading 90 this is the identity and the x
    // axis points east; for heading 0 it takes (1, 0) to (0, 1), which is north.
    h[0][0] = std::cos(a); h[0][1] = std::sin(a); h[0][2] = 0.0;
    h[1][0] = -std::sin(a); h[1][1] = std::cos(a); h[1][2] = 0.0;
    h[2][0] = 0.0; h[2][1] = 0.0; h[2][2] = 1.0;
}

// Product of a pitch and a roll rotation with the roll applied first. Swapping the two would
// change the mixed terms. Without tilt it is the identity.
void TiltMatrix(double pitchRad, double rollRad, Mat3& p)
{
    const double cp = std::cos(pitchRad), sp = std::sin(pitchRad);
    const double cr = std::cos(rollRad), sr = std::sin(rollRad);
    p[0][0] = cp; p[0][1] = -sp * sr; p[0][2] = -cr * sp;
    p[1][0] = 0.0; p[1][1] = cr; p[1][2] = -sr;
    p[2][0] = sp; p[2][1] = sr * cp; p[2][2] = cr * cp;
}

void Apply(const Mat3& a, double& x, double& y, double& z)
{
    // All three sums are formed before x, y and z are overwritten, since each needs the old
    // values.
    const double u = a[0][0] * x + a[0][1] * y + a[0][2] * z;
    const double v = a[1][0] * x + a[1][1] * y + a[1][2] * z;
    const double w = a[2][0] * x + a[2][1] * y + a[2][2] * z;
    x = u;
    y = v;
    z = w;
}

}  // namespace

void MatrixProduct3(const double (&a)[3][3], const double (&b)[3][3], double (&c)[3][3])
{
    // Collecting the result in r lets c be the same matrix as a or b.
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
            r[i][j] = s;
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = r[i][j];
}

// Inverts the matrix in place by elimination with full pivoting. It returns false when no usable
// pivot is left, and the matrix is then partly reduced and must not be used.
bool GaussJordanSolve(double (&a)[3][3])
{
    int indxc[3], indxr[3], ipiv[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        double big = 0.0;
        int irow = -1, icol = -1;
        for (int j = 0; j < 3; ++j)
            if (ipiv[j] != 1)
                for (int k = 0; k < 3; ++k)
                    if (ipiv[k] == 0 && std::fabs(a[j][k]) >= big) {
                        big = std::fabs(a[j][k]);
                        irow = j;
                        icol = k;
                    }
        // Catches a singular matrix, where the largest remaining entry is 0, and one full of NaN,
        // where no comparison succeeds and irow stays -1.
        if (irow < 0 || !(big > 0.0) || !std::isfinite(big)) return false;
        ++ipiv[icol];
        if (irow != icol)
            for (int l = 0; l < 3; ++l) std::swap(a[irow][l], a[icol][l]);
        indxr[i] = irow;
        indxc[i] = icol;
        const double pivinv = 1.0 / a[icol][icol];
        // Writing 1 before the row is scaled leaves the reciprocal of the pivot in its place. In
        // this way the inverse grows in the storage of the matrix itself: a pivot of 4 becomes
        // 0.25.
        a[icol][icol] = 1.0;
        for (int l = 0; l < 3; ++l) a[icol][l] *= pivinv;
        for (int ll = 0; ll < 3; ++ll)
            if (ll != icol) {
                const double dum = a[ll][icol];
                a[ll][icol] = 0.0;
                for (int l = 0; l < 3; ++l) a[ll][l] -= a[icol][l] * dum;
            }
    }
    // The row exchanges made while pivoting reappear as column exchanges in the inverse and have
    // to be undone in reverse order.
    for (int l = 2; l >= 0; --l)
        if (indxr[l] != indxc[l])
            for (int k = 0; k < 3; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
    return true;
}

// Adds one channel to the array.
static void AddChannel(SwellState& s, int type, int series, const double* e)
{
    const int c = s.nChannels;
    // A channel beyond the capacity is dropped, which keeps nChannels a valid bound for the arrays
    // per channel.
    if (c >= kChannels) return;
    s.chType[c] = type;
    s.chSeries[c] = series;
    // Pressure passes no direction and gets zeros.
    for (int k = 0; k < 3; ++k) s.dirCos[c][k] = e ? e[k] : 0.0;
    ++s.nChannels;
}

// Positions of the channels and the transforms of their series. The array
// frame is x along the first (east-like) axis and y along the second
// (north-like) axis, so that bin angles are counter-clockwise from x.
static void PlaceAndTransform(SwellState& s, bool verticalBeamDepth)
{
    const double r = s.cellDistance;
    const double pb = s.pbar;
    for (int c = 0; c < s.nChannels; ++c) {
        const double* e = s.dirCos[c];
        if (s.chType[c] == kChanVelocity) {
            s.px[c] = e[0] * r;
            s.py[c] = e[1] * r;
            // pz is the depth of the measuring cell below the surface. With pb 10, a cell at 2
            // along a beam of vertical cosine 0.9 lies at 8.2; with verticalBeamDepth it lies at
            // 8.
            s.pz[c] = verticalBeamDepth ? pb - r : pb - e[2] * r;
            // Series 3, the fourth beam, is kept in distance2.
            float* series = s.chSeries[c] < 3 ? s.velocity[s.chSeries[c]] : s.distance2;
            // Replaces the time series, so mean currents and rotations of the samples must be
            // finished before this function is called.
            RealFft(series, s.n, s.fftWork);
            for (int q = 0; q < s.n / 2; ++q) {
                s.rowRe[c][q] = series[q];
                s.rowIm[c][q] = series[s.n / 2 + q];
            }
        } else if (s.chType[c] == kChanSurface) {
            // The surface point is placed at the sensor depth along the beam. Its row stays zero
            // until RunWaveAnalysis copies in the surface transform.
            s.px[c] = e[0] * pb;
            s.py[c] = e[1] * pb;
            s.pz[c] = pb - e[2] * pb;
            for (int q = 0; q < kRowLen; ++q) s.rowRe[c][q] = s.rowIm[c][q] = 0.0f;
        } else {
            // The pressure sensor is the origin of the array, so its phase is zero for every
            // direction.
            s.px[c] = s.py[c] = 0.0;
            s.pz[c] = pb;
            RealFft(s.pressure, s.n, s.fftWork);
            for (int q = 0; q < s.n / 2; ++q) {
                s.rowRe[c][q] = s.pressure[q];
                s.rowIm[c][q] = s.pressure[s.n / 2 + q];
            }
        }
    }
    s.pressureIndex = s.nChannels - 1;
}

static double Mean(const float* x, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += x[i];
    return count > 0 ? sum / count : 0.0;
}

// Point methods: the three velocity series become east, north and up.
static void PointMethodSeries(SwellState& s, const Mat3& tilt, const Mat3& beamMatrix)
{
    const double psi = s.heading * kDeg;
    Mat3 h, ht;
    HeadingMatrix(psi - 90.0 * kDeg, h);
    MatrixProduct3(h, tilt, ht);
    Mat3 htt;
    MatrixProduct3(ht, beamMatrix, htt);
    // System 0 needs no rotation. System 1 is turned by tilt and heading; system 2 goes through
    // the beam matrix first.
    if (s.cfg.coordinateSystem == 1 || s.cfg.coordinateSystem == 2) {
        const Mat3& t = s.cfg.coordinateSystem == 1 ? ht : htt;
        for (int i = 0; i < s.n; ++i) {
            double u = s.velocity[0][i], v = s.velocity[1][i], w = s.velocity[2][i];
            Apply(t, u, v, w);
            s.velocity[0][i] = static_cast<float>(u);
            s.velocity[1][i] = static_cast<float>(v);
            s.velocity[2][i] = static_cast<float>(w);
        }
    }
    s.curEast = Mean(s.velocity[0], s.n);
    s.curNorth = Mean(s.velocity[1], s.n);
    s.curUp = Mean(s.velocity[2], s.n);
    // The series now refer to earth axes, so the heading is already in them. Leaving it in beta as
    // well would count it twice.
    s.beta = s.directionOffset;
}

bool SwellState::ComputeArrayGeometry()
{
    nChannels = 0;
    nVelocity = 0;
    const double psi = heading * kDeg, phi = pitch * kDeg, rho = roll * kDeg;
    // h0 equals HeadingMatrix for heading zero. The beams are therefore described in the frame of
    // the instrument, and beta brings in the heading.
    Mat3 tilt, h0 = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, t, hp, mm;
    TiltMatrix(phi, rho, tilt);
    // Matrix entries are stored in units of 1/4096.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = cfg.beamMatrix[3 * i + j] * 0.000244140625;
    MatrixProduct3(h0, tilt, hp);
    MatrixProduct3(hp, t, mm);
    // mm takes velocities along the beams to the three axes. Row b of its inverse is therefore the
    // direction of beam b. If the inversion fails the directions are set to zero and the caller
    // learns of it through the return value.
    bool ok = GaussJordanSolve(mm);
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 3; ++k) beamCos[b][k] = ok ? mm[b][k] : 0.0;
    double rhoV = rho;
    // The extra 5 degrees apply only to the vertical beam; the tilt matrix above was built with
    // the plain roll.
    if (cfg.beamMatrix[0] >= 9001 && cfg.beamMatrix[0] <= 9999) rhoV += 5.0 * kDeg;
    // Third column of h0 times tilt written out, using the adjusted roll. Without tilt or
    // adjustment it is (0, 0, 1).
    verticalCos[0] = std::sin(rhoV);
    verticalCos[1] = -std::cos(rhoV) * std::sin(phi);
    verticalCos[2] = std::cos(rhoV) * std::cos(phi);

    if (m == 3 || m == 4) {
        for (int b = 0; b < 3; ++b)
            if (channelMask & (1 << b)) {
                AddChannel(*this, kChanVelocity, b, beamCos[b]);
                ++nVelocity;
            }
        // Bit 3 selects the vertical beam, which serves as a velocity channel for m 3 and as the
        // surface channel for m 4.
        if (channelMask & 8) {
            if (m == 3) {
                AddChannel(*this, kChanVelocity, 3, verticalCos);
                ++nVelocity;
            } else {
                AddChannel(*this, kChanSurface, -1, verticalCos);
            }
        }
        if (cfg.coordinateSystem == 0) {
            // Earth velocities: the mean current, then each sample projected
            // onto the beams. The beams are known in the instrument's frame,
            // so the velocities are turned into that frame first and the
            // reference direction keeps the heading.
            curEast = Mean(velocity[0], n);
            curNorth = Mean(velocity[1], n);
            curUp = Mean(velocity[2], n);
            const double c = std::cos(psi), sn = std::sin(psi);
            for (int i = 0; i < n; ++i) {
                const double u = velocity[0][i], v = velocity[1][i], w = velocity[2][i];
                // Takes the heading out: at heading 90 a flow to the east, (1, 0), becomes (0, 1),
                // the forward axis of the h0 frame.
                const double uf = c * u - sn * v;
                const double vf = sn * u + c * v;
                for (int b = 0; b < 3; ++b)
                    velocity[b][i] = static_cast<float>(beamCos[b][0] * uf + beamCos[b][1] * vf + beamCos[b][2] * w);
            }
        } else if (cfg.coordinateSystem == 2) {
            // The samples already lie along the beams and stay as they are. Only the mean is
            // rotated, which gives the same as averaging rotated samples because the rotation is
            // linear.
            Mat3 h, w3, w;
            HeadingMatrix(psi - 90.0 * kDeg, h);
            MatrixProduct3(h, tilt, w3);
            MatrixProduct3(w3, t, w);
            double u = Mean(velocity[0], n), v = Mean(velocity[1], n), z = Mean(velocity[2], n);
            Apply(w, u, v, z);
            curEast = u;
            curNorth = v;
            curUp = z;
        }
    } else {
        PointMethodSeries(*this, tilt, t);
        const double up[3] = {0.0, 0.0, 1.0};
        for (int b = 0; b < 3; ++b)
            if (channelMask & (1 << b)) {
                AddChannel(*this, kChanVelocity, b, beamCos[b]);
                ++nVelocity;
            }
        if (m == 2) AddChannel(*this, kChanSurface, -1, cfg.coordinateSystem == 0 ? up : verticalCos);
    }
    // Stays 1 without a surface channel. RunWaveAnalysis uses it to turn slanted surface distances
    // into vertical ones.
    surfaceMultiplier = 1.0f;
    for (int c = 0; c < nChannels; ++c)
        if (chType[c] == kChanSurface) surfaceMultiplier = static_cast<float>(dirCos[c][2]);
    // Pressure has to be added last: pressureIndex and RemoveSurfaceChannel both rely on that
    // place.
    AddChannel(*this, kChanPressure, -1, nullptr);
    PlaceAndTransform(*this, false);
    return ok;
}

bool SwellState::ComputeArrayGeometryType16()
{
    nChannels = 0;
    nVelocity = 0;
    const double phi = pitch * kDeg, rho = roll * kDeg, tb = cfg.beamAngle * kDeg;
    // Tilt brings one beam of a pair closer to the vertical and moves the other away. With a beam
    // angle of 25 and a pitch of 5, beams 0 and 2 stand at 20 and 30 degrees.
    const double alpha[4] = {tb - phi, tb + rho, tb + phi, tb - rho};
    const double gamma[4] = {90.0 * kDeg, 0.0, -90.0 * kDeg, 180.0 * kDeg};
    for (int b = 0; b < 4; ++b) {
        beamCos[b][0] = std::cos(gamma[b]) * std::sin(alpha[b]);
        beamCos[b][1] = std::sin(gamma[b]) * std::sin(alpha[b]);
        beamCos[b][2] = std::cos(alpha[b]);
    }
    verticalCos[0] = std::sin(rho);
    verticalCos[1] = -std::sin(phi);
    verticalCos[2] = std::cos(std::fabs(rho)) * std::cos(std::fabs(phi));

    if (m == 3 || m == 4) {
        for (int b = 0; b < 4; ++b)
            if (channelMask & (1 << b)) {
                AddChannel(*this, kChanVelocity, b, beamCos[b]);
                ++nVelocity;
            }
        // The surface channel has bit 4 here, because bits 0 to 3 belong to the four velocity
        // beams.
        if (m == 4 && (channelMask & 16)) AddChannel(*this, kChanSurface, -1, verticalCos);
        // With no mean current ucur stays zero in both passes, so the array methods on this
        // instrument use still-water wave numbers.
        curEast = curNorth = curUp = 0.0;
    } else {
        Mat3 tilt, t;
        TiltMatrix(phi, rho, tilt);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) t[i][j] = cfg.beamMatrix[3 * i + j] * 0.000244140625;
        PointMethodSeries(*this, tilt, t);
        const double up[3] = {0.0, 0.0, 1.0};
        for (int b = 0; b < 3; ++b)
            if (channelMask & (1 << b)) {
                AddChannel(*this, kChanVelocity, b, beamCos[b]);
                ++nVelocity;
            }
        if (m == 2) AddChannel(*this, kChanSurface, -1, cfg.coordinateSystem == 0 ? up : verticalCos);
    }
    surfaceMultiplier = 1.0f;
    for (int c = 0; c < nChannels; ++c)
        if (chType[c] == kChanSurface) surfaceMultiplier = static_cast<float>(dirCos[c][2]);
    AddChannel(*this, kChanPressure, -1, nullptr);
    PlaceAndTransform(*this, true);
    // No matrix is inverted for the beam directions, so this variant cannot fail.
    return true;
}

void SwellState::SolveWaveNumber()
{
    const double g = 9.81;
    const double hd = depth;
    const double ah = std::fabs(hd);
    for (int i = 0; i < nEff && i < kLowMax; ++i) {
        const double w = 2.0 * kPi * fLow[i];
        const double u = ucur[i];
        const double kinf = w * w / g;
        // With a current of -1 a frequency of 0.5 gives 1.28 and is blocked; with -0.5 it gives
        // 0.64 and passes. Ending the loop here relies on fLow rising with i.
        if (-8.0 * kPi * fLow[i] * u / g > 1.0) {
            // An opposing current blocks these waves and all shorter ones.
            for (int j = i; j < kLowMax; ++j) k[j] = 0.0f;
            nEff = i;
            break;
        }
        const float a = static_cast<float>(kinf), b = static_cast<float>(std::sqrt(kinf / ah));
        // Starts from the larger of the deep-water and shallow-water values. For frequency 0.1 and
        // depth 10 these are 0.040 and 0.063, so 0.063 is taken.
        double kk = a > b ? kinf : std::sqrt(kinf / ah);
        double next = kk;
        for (int it = 0; it < 20; ++it) {
            const double th = std::tanh(kk * hd);
            const double ch = std::cosh(kk * hd);
            // Newton's method on (w - k*u)^2 = g*k*tanh(k*depth), divided by g; fp is the
            // derivative by k. After 20 steps the last value is kept even if the tolerance was not
            // met.
            const double f = kinf - 2.0 * w * kk * u / g + u * u * kk * kk / g - kk * th;
            const double fp = 2.0 * kk * u * u / g - 2.0 * w * u / g - th - kk * hd / (ch * ch);
            next = kk - f / fp;
            const bool done = std::fabs((kk - next) / next) < 1e-5;
            kk = next;
            if (done) break;
        }
        k[i] = static_cast<float>(next);
    }
}

double PressureTransfer(double k, double depth, double pbar)
{
    // Ratio of the wave pressure at the sensor to that at the surface. It is 1 for k = 0 and falls
    // for shorter waves: k 0.1, depth 10 and pbar 8 give about 0.66.
    return std::cosh(k * (depth - std::fabs(pbar))) / std::cosh(k * depth);
}

void SwellState::DepthAttenuation(int i)
{
    const double kk = k[i];
    const double w = 2.0 * kPi * fLow[i];
    const double hd = depth;
    const double s = std::sinh(kk * hd);
    // About 0.000335. This lower limit on hh and hp keeps later divisions by them from raising
    // pure noise to huge values.
    const double floorE = std::exp(-8.0);
    for (int c = 0; c < nChannels; ++c) {
        // Height above the bottom. At the bottom itself hw becomes 0, which is a proper value for
        // the vertical motion, so hw has no lower limit.
        const double dz = hd - std::fabs(pz[c]);
        hh[c] = w * std::cosh(kk * dz) / s;
        if (hh[c] < floorE) hh[c] = floorE;
        hw[c] = w * std::sinh(kk * dz) / s;
    }
    surfPointTransfer[i] = static_cast<float>((hw[0] / w) * (hw[0] / w));
    double p = PressureTransfer(kk, hd, pbar);
    if (p < floorE) p = floorE;
    hp[i] = static_cast<float>(p);
}

void SwellState::PrepareDirectionTables()
{
    const int bins = std::clamp(directionBins, 0, kBinsMax);
    // The sines and cosines depend only on the bin count and are kept from burst to burst until it
    // changes. The channel projections below are redone on each call.
    if (tableBins != bins) {
        for (int mb = 0; mb < bins; ++mb) {
            const double th = 2.0 * kPi * mb / bins;
            binCos[mb] = std::cos(th);
            binSin[mb] = std::sin(th);
            binCosF[mb] = static_cast<float>(binCos[mb]);
            binSinF[mb] = static_cast<float>(binSin[mb]);
            binCos2F[mb] = static_cast<float>(std::cos(2.0 * th));
            binSin2F[mb] = static_cast<float>(std::sin(2.0 * th));
        }
        // With an even bin count the second half of the directions is the
        // first half turned by 180 degrees; keeping that exact lets the
        // transfer functions of the second half reuse the first half's phases.
        if (bins % 2 == 0)
            for (int mb = bins / 2; mb < bins; ++mb) {
                binCos[mb] = -binCos[mb - bins / 2];
                binSin[mb] = -binSin[mb - bins / 2];
            }
        tableBins = bins;
    }
    // The array does not change within a burst: only the wave number does.
    for (int c = 0; c < nChannels && c < kChannels; ++c)
        for (int mb = 0; mb < bins; ++mb) {
            const double ct = binCos[mb], st = binSin[mb];
            // Distance of the channel from the pressure sensor along the bin's direction.
            // Multiplied by the wave number it gives the phase.
            chProj[c][mb] = px[c] * ct + py[c] * st;
            chAlong[c][mb] = ct * dirCos[c][0] + st * dirCos[c][1];
        }
}

void SwellState::ComputeTransferFunctions(int i)
{
    const double kk = k[i];
    const int bins = tableBins;
    // With an even bin count the phase of bin mb + bins/2 is exactly -ph of
    // bin mb: cos(-ph) = cos ph and sin(-ph) = -sin ph, so each sine and
    // cosine serves two bins.
    const bool paired = bins % 2 == 0;
    // With 90 bins the loops run over 45, and bin 10 also fills bin 55. An odd count computes each
    // bin by itself.
    const int first = paired ? bins / 2 : bins;
    for (int c = 0; c < nChannels && c < kChannels; ++c) {
        const double* proj = chProj[c];
        double* re = gRe[c];
        double* im = gIm[c];
        if (chType[c] == kChanSurface) {
            for (int mb = 0; mb < first; ++mb) {
                const double ph = kk * proj[mb];
                const double cp = std::cos(ph), sp = std::sin(ph);
                re[mb] = cp;
                im[mb] = sp;
                if (paired) {
                    re[mb + first] = cp;
                    im[mb + first] = -sp;
                }
            }
        } else if (chType[c] == kChanVelocity) {
            const double h = hh[c];
            // The vertical motion is a quarter period out of step with the horizontal one, so it
            // enters as the imaginary part.
            const double b = -hw[c] * dirCos[c][2];
            const double* along = chAlong[c];
            for (int mb = 0; mb < first; ++mb) {
                const double ph = kk * proj[mb];
                const double cp = std::cos(ph), sp = std::sin(ph);
                const double a = h * along[mb];
                // Real and imaginary part of (a + ib)(cp + i*sp).
                re[mb] = a * cp - b * sp;
                im[mb] = a * sp + b * cp;
                if (paired) {
                    // In the opposite bin the horizontal part and the phase change sign but the
                    // vertical part b does not, so this is (ao + ib)(cp - i*sp) and not a plain
                    // mirror of the first bin.
                    const double ao = h * along[mb + first];
                    re[mb + first] = ao * cp + b * sp;
                    im[mb + first] = -(ao * sp) + b * cp;
                }
            }
        } else {
            for (int mb = 0; mb < bins; ++mb) {
                // At the origin there is no phase and pressure has no preferred direction, so the
                // bins share one real value.
                re[mb] = hp[i];
                im[mb] = 0.0;
            }
        }
    }
}

}  // namespace swell
