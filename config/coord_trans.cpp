/*
 * Converts velocity triples between coordinate systems with one 3 x 3 working matrix. Both
 * SetTransformationMatrix overloads end in Init, which stores the pair, the beam matrix and the
 * mounting direction, then runs a first Update at zero angles. Update rebuilds the rotation if
 * earth coordinates are involved and lets ComputeWorking derive the matrix that Transform applies.
 * Init therefore comes first, and Update must run again whenever the angles change.
 */
#include "config/coord_trans.h"

#include <cmath>

#include "config/matrix.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kMatrixScale = 0.000244140625;   // 1 / 4096

}  // namespace

CCoordTrans::CCoordTrans() = default;

CCoordTrans::~CCoordTrans() = default;

bool CCoordTrans::SetTransformationMatrix(int source, int target, const std::int16_t* matrix, bool pointingDown)
{
    double values[9];
    for (int i = 0; i < 9; ++i)
        values[i] = matrix[i] * kMatrixScale;
    return Init(source, target, values, pointingDown);
}

bool CCoordTrans::SetTransformationMatrix(int source, int target, const CXqConf& conf, bool pointingDown)
{
    std::int16_t matrix[9];
    GetHeadMatrix(conf.Head(), matrix);
    return SetTransformationMatrix(source, target, matrix, pointingDown);
}

void CCoordTrans::GetHeadMatrix(const CXqConf::HeadConfig& head, std::int16_t* matrix)
{
    constexpr std::size_t kMatrixOffset = 30;
    static_assert(kMatrixOffset + 18 <= std::tuple_size_v<CXqConf::HeadConfig>);
    for (std::size_t i = 0; i < 9; ++i) {
        const std::size_t at = kMatrixOffset + 2 * i;
        // The low byte comes first, and the last cast restores the sign: bytes 00 F0 give 0xF000,
        // which is -4096 and scales to -1.0.
        matrix[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(head[at] | (head[at + 1] << 8)));
    }
}

bool CCoordTrans::Init(int source, int target, const double* matrix, bool pointingDown)
{
    source_ = source;
    target_ = target;
    // Start from identity, so that if Update fails below, Transform passes values through
    // unchanged instead of using the previous pair's matrix.
    for (std::size_t i = 0; i < 9; ++i)
        work_.v[i] = i % 4 == 0 ? 1.0 : 0.0;
    for (std::size_t i = 0; i < 9; ++i) {
        t_.v[i] = matrix[i];
        td_.v[i] = i < 3 ? matrix[i] : -matrix[i];
    }
    down_ = pointingDown;
    // A head matrix that cannot be inverted for the chosen pair fails here
    // already, so the caller never transforms with a stale matrix.
    return Update(0.0, 0.0, 0.0);
}

void CCoordTrans::BuildRotation(double heading, double pitch, double roll)
{
    double c, s;
    if (heading == 0.0) {
        // cos(-90 deg) computed in floating point is not exactly 0.
        c = 0.0;
        s = -1.0;
    } else {
        // The offset makes X point north at heading 0 and east at heading 90, where h is 0 and the
        // heading matrix is identity.
        const double h = (heading - 90.0) / kDegreesPerRadian;
        c = std::cos(h);
        s = std::sin(h);
    }
    heading_ = Mat3{{c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0}};

    const double p = pitch / kDegreesPerRadian;
    const double r = roll / kDegreesPerRadian;
    const double cp = std::cos(p), sp = std::sin(p);
    const double cr = std::cos(r), sr = std::sin(r);
    tilt_ = Mat3{{cp, -sp * sr, -cr * sp, 0.0, cr, -sr, sp, sr * cp, cr * cp}};

    math::detail::MultiplyInto<double>(heading_, tilt_, rotation_, 3, 3, 3);
}

void CCoordTrans::ComputeWorking(Mat3& w) const
{
    const Mat3& beam = down_ ? td_ : t_;
    Mat3 identity{{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}};

    // Instrument to earth: the rotation, with the Y and Z axes flipped when
    // the head points down.
    auto instrumentToEarth = [&](Mat3& r) {
        r = rotation_;
        if (down_) {
            for (std::size_t i = 0; i < 3; ++i) {
                r(i, 1) = -r(i, 1);
                r(i, 2) = -r(i, 2);
            }
        }
    };
    auto invert = [&](Mat3 a) {
        Mat3 inv = identity;
        math::detail::GaussJordan<double>(a, inv, 3);
        return inv;
    };

    if (source_ == XYZ && target_ == ENU) {
        instrumentToEarth(w);
    } else if (source_ == BEAM && target_ == ENU) {
        // The flip for a head pointing down is already in td_, so the rotation is used as it is;
        // flipping its columns too would cancel it.
        math::detail::MultiplyInto<double>(rotation_, beam, w, 3, 3, 3);
    } else if (source_ == ENU && target_ == XYZ) {
        Mat3 r;
        instrumentToEarth(r);
        w = invert(r);
    } else if (source_ == ENU && target_ == BEAM) {
        Mat3 r;
        math::detail::MultiplyInto<double>(rotation_, beam, r, 3, 3, 3);
        w = invert(r);
    } else if (source_ == BEAM && target_ == XYZ) {
        // The mounting direction has no effect between beam and XYZ; it enters only on the way to
        // or from earth.
        w = t_;
    } else if (source_ == XYZ && target_ == BEAM) {
        w = invert(t_);
    } else {
        // Equal systems, and pairs not handled above, leave the velocities unchanged.
        w = identity;
    }
}

bool CCoordTrans::Update(double heading, double pitch, double roll)
{
    try {
        if (source_ == ENU || target_ == ENU)
            BuildRotation(heading, pitch, roll);
        // Built in a local, so a failure leaves work_ as it was; check the result before calling
        // Transform.
        Mat3 w;
        ComputeWorking(w);
        work_ = w;
        return true;
    } catch (const math::matrix_error& e) {
        error_ = e.what();
        return false;
    }
}

bool CCoordTrans::Transform(const double* in, double* out)
{
    // The triple fills the first column (indices 0, 3 and 6); this copy is what lets in and out be
    // the same array.
    const Mat3 column{{in[0], 0.0, 0.0, in[1], 0.0, 0.0, in[2], 0.0, 0.0}};
    Mat3 result;
    math::detail::MultiplyInto<double>(work_, column, result, 3, 3, 1);
    out[0] = result(0, 0);
    out[1] = result(1, 0);
    out[2] = result(2, 0);
    return true;
}
