/*
 * Decodes an inertial packet into the record and derives heading, pitch and roll from its
 * orientation matrix. Decode makes all its checks before it writes, then fills only the fields its
 * packet kind carries, so the others keep values from earlier packets. ComputeAttitude is a
 * separate step that reads m_orientation, which only kinds 0xCC and 0xC3 fill. Copying and Reset
 * both go through CopyFrom, so a new measured field must be added there too.
 */
#include "data/records/ins_data.h"
#include "data/records/structure_fields.h"

#include <algorithm>
#include <cmath>

#include "config/matrix.h"

namespace {

constexpr float kStandardGravity = 9.80665f;

void ReadFloats(ByteView s, std::size_t offset, float* out, int count, float factor = 1.0f)
{
    for (int i = 0; i < count; ++i)
        out[i] = s.F32(offset + 4 * static_cast<std::size_t>(i)) * factor;
}

// Two zeros give 0 whatever their signs; atan2 alone could return 180 degrees for a negative-zero
// x.
double Angle(double y, double x)
{
    if (y == 0.0 && x == 0.0)
        return 0.0;
    return std::atan2(y, x) * kDegreesPerRadian;
}

}  // namespace

CINSData::CINSData()
{
    Reset();
}

// The base is default-constructed because its copy constructor is deleted, so a copy starts
// without an open log.
CINSData::CINSData(const CINSData& other) : CDataRecord()
{
    CopyFrom(other);
}

CINSData& CINSData::operator=(const CINSData& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CINSData::CopyFrom(const CINSData& o)
{
    m_time = o.m_time;
    m_time2 = o.m_time2;
    m_counter = o.m_counter;
    m_timer = o.m_timer;
    m_acceleration = o.m_acceleration;
    m_angularRate = o.m_angularRate;
    m_magnetometer = o.m_magnetometer;
    m_orientation = o.m_orientation;
    m_deltaAngle = o.m_deltaAngle;
    m_deltaVelocity = o.m_deltaVelocity;
    m_magneticField = o.m_magneticField;
    m_rotatedVelocity = o.m_rotatedVelocity;
    m_heading = o.m_heading;
    m_pitch = o.m_pitch;
    m_roll = o.m_roll;
    m_valid = o.m_valid;
}

void CINSData::Reset()
{
    CopyFrom(CINSData::Blank());
}

// Built through the BlankTag constructor, which does not call Reset; the default constructor would
// lead back here while the static is still being initialised.
const CINSData& CINSData::Blank()
{
    static const CINSData blank(BlankTag{});
    return blank;
}

bool CINSData::Decode(const SYSTEMTIME* time, ByteView structure)
{
    if (!IsStructureValid(structure) || structure.U8(1) != 0x71)
        return false;
    const ByteView s = StructurePayload(structure);
    if (!s.Has(0, 6))
        return false;
    const BYTE descriptor = s.U8(5);
    const int packetLength = GetImuRecordSize(descriptor);
    // A known packet must lie wholly inside the structure.
    if (packetLength > 0 && !s.Has(0, static_cast<std::size_t>(packetLength) - 2))
        return false;
    if (descriptor == 0xCC && ByteSum16(s.Sub(5), 76) != s.U16(82))
        return false;
    if ((descriptor == 0xD2 || descriptor == 0xD3) && ByteSum16(s.Sub(5), 40) != s.U16(46))
        return false;

    if (time) {
        m_time = *time;
        m_time2 = *time;
    }
    m_counter = s.U8(4);
    switch (descriptor) {
    // The fields lie end to end: three vectors of 12 bytes start at 6, 18 and 30, and the
    // nine-float matrix at 42 ends at 78, where the timer begins.
    case 0xCC:
        ReadFloats(s, 6, m_acceleration.data(), 3);
        ReadFloats(s, 18, m_angularRate.data(), 3);
        ReadFloats(s, 30, m_magnetometer.data(), 3);
        ReadFloats(s, 42, m_orientation.data(), 9);
        m_timer = s.U32(78);
        break;
    case 0xD2:
        ReadFloats(s, 6, m_acceleration.data(), 3);
        ReadFloats(s, 18, m_angularRate.data(), 3);
        ReadFloats(s, 30, m_magnetometer.data(), 3);
        m_timer = s.U32(42);
        break;
    case 0xD3:
        ReadFloats(s, 6, m_deltaAngle.data(), 3);
        // The factor turns g-seconds into m/s: 0.1 becomes 0.980665.
        ReadFloats(s, 18, m_deltaVelocity.data(), 3, kStandardGravity);
        ReadFloats(s, 30, m_magneticField.data(), 3);
        m_timer = s.U32(42);
        break;
    case 0xC3:
        ReadFloats(s, 6, m_deltaAngle.data(), 3);
        ReadFloats(s, 18, m_deltaVelocity.data(), 3, kStandardGravity);
        ReadFloats(s, 30, m_orientation.data(), 9);
        m_timer = s.U32(66);
        break;
    default:
        break;
    }
    m_valid = 1;
    return true;
}

// Forms r = a * o * b, where a and b only swap and negate axes, and reads the angles from r. An
// identity orientation gives heading, pitch and roll 0; an all-zero one, as after Reset, gives
// heading 90. A null velocityIn counts as zero velocity, and each output pointer may be null.
bool CINSData::ComputeAttitude(const double velocityIn[3], double velocityOut[3], double* heading, double* pitch,
                               double* roll)
{
    math::matrix<double> a(3, 3), o(3, 3), b(3, 3), v(3, 1);
    a(0, 2) = -1.0;
    a(1, 1) = 1.0;
    a(2, 0) = 1.0;
    b(0, 1) = 1.0;
    b(1, 0) = 1.0;
    b(2, 2) = -1.0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            o(i, j) = m_orientation[3 * i + j];
        v(i, 0) = velocityIn ? velocityIn[i] : 0.0;
    }
    math::matrix<double> r = a;
    r *= o;
    r *= b;
    // For a rotation matrix the transpose is the inverse, so the velocity turns the opposite way
    // to r.
    math::matrix<double> rotated = r.Transpose();
    rotated *= v;
    for (int i = 0; i < 3; ++i) {
        m_rotatedVelocity[i] = rotated(i, 0);
        if (velocityOut)
            velocityOut[i] = m_rotatedVelocity[i];
    }
    m_roll = Angle(r(1, 2), r(2, 2));
    // Rounding can put the element a hair outside [-1, 1].
    m_pitch = std::asin(std::clamp(r(2, 0), -1.0, 1.0)) * kDegreesPerRadian;
    // The difference runs from -90 to 270, so an angle of 180 gives -90 and wraps to 270.
    m_heading = 90.0 - Angle(r(1, 0), r(0, 0));
    if (m_heading < 0.0)
        m_heading += 360.0;
    else if (m_heading > 360.0)
        m_heading -= 360.0;
    if (heading)
        *heading = m_heading;
    if (pitch)
        *pitch = m_pitch;
    if (roll)
        *roll = m_roll;
    return true;
}
