// Reading of velocity-profile structures for the profile writers.
#include "data/writers/profile_structure.h"

#include <algorithm>
#include <cmath>

#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "data/files/xq_file.h"

namespace {

// 180 divided by pi.
constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

std::size_t ProfileCellDataStart(int id)
{
    // The start depends on the header length of the structure. Ids not listed, 0x20 and 0x29 among
    // them, use the long header of 118 bytes.
    switch (id) {
    case 0x21: case 0x28: return 30;
    case 0x2A: case 0x2B: return 54;
    default: return 118;
    }
}

// Works out once where each block of cell values starts, so that the accessors need just a beam
// and a cell. The counts come from the file, not from the structure, and must be set before this
// is called.
ProfileStructure ReadProfileStructure(const CXqFile& file, ByteView structure)
{
    ProfileStructure p;
    p.s = structure;
    p.id = structure.U8(1);
    p.highRes = p.id == 0x2A || p.id == 0x2B;
    p.hasVelocities = p.id != 0x29;
    p.beams = std::clamp(file.m_beams, 1, 4);
    // Zero cells are allowed, unlike beams: the writers then produce no cell columns or lines.
    p.cells = std::clamp(file.m_cells, 0, 128);
    const std::size_t n = static_cast<std::size_t>(p.beams) * p.cells;
    p.velocityStart = ProfileCellDataStart(p.id);
    // Velocities take two bytes, amplitudes one. Structure 0x20 with 3 beams and 20 cells has
    // velocities at 118, amplitudes at 238 and correlations at 298; structure 0x29 has its
    // amplitudes right at 118.
    p.amplitudeStart = p.hasVelocities ? p.velocityStart + 2 * n : p.velocityStart;
    p.correlationStart = p.amplitudeStart + n;
    p.velocityScale = file.m_velocityScale;
    return p;
}

double ProfileStructure::Velocity(int b, int c) const
{
    // Without this the read would take amplitude bytes for velocities. The writers test
    // hasVelocities themselves to print the no-data value instead of this 0.
    if (!hasVelocities)
        return 0.0;
    // Cells of one beam lie together: beam index 2, cell index 5 of 20 is value 45, at byte 208
    // when the velocities start at 118. Neither index is checked.
    return s.I16(velocityStart + 2 * (static_cast<std::size_t>(b) * cells + c)) * velocityScale;
}

unsigned ProfileStructure::Amplitude(int b, int c) const
{
    return s.U8(amplitudeStart + static_cast<std::size_t>(b) * cells + c);
}

unsigned ProfileStructure::Correlation(int b, int c) const
{
    // The start is computed for every id, but FormatProfileDataLine reads correlations for
    // high-resolution structures alone.
    return s.U8(correlationStart + static_cast<std::size_t>(b) * cells + c);
}

double ProfileStructure::Heading() const
{
    if (!highRes)
        return s.I16(18) * 0.1;
    // Unsigned, because structure 0x2B counts hundredths of a degree: 35000 is 350.00, which a
    // signed read would turn negative.
    return s.U16(18) * (id == 0x2B ? 0.01 : 0.1);
}

double ProfileStructure::Pitch() const
{
    // Tilt can be negative, so it stays signed in both resolutions.
    return s.I16(20) * (id == 0x2B ? 0.01 : 0.1);
}

double ProfileStructure::Roll() const
{
    return s.I16(22) * (id == 0x2B ? 0.01 : 0.1);
}

SYSTEMTIME ProfileStructure::Time() const
{
    SYSTEMTIME t{};
    BcdClock clock;
    // If the clock cannot be read, the time stays all zeros, whereas StructureClockTime falls back
    // to a real date.
    if (clock.Read(s, 4))
        BcdClockToSystemTime(0, t, clock);
    return t;
}

ProfileDistances ProfileDistanceRule(const CConfig& plan, bool highRes)
{
    ProfileDistances d;
    if (highRes) {
        // Converted to the vertical while still in centimetres, then divided down to metres.
        d.blanking = BeamToVerticalDigits(3, plan.BlankingDistance) / 100.0;
        d.cellSize = BeamToVerticalDigits(3, plan.CellSize);
    } else {
        // Same rounding to 0.05 m as in FormatCellDistances, so the distances in the data lines
        // agree with the header table; change both together.
        d.blanking = RoundHalfAwayFromZero(20.0 * BeamToVertical(plan.BlankingDistance / 100.0), 0) * 0.05;
        d.cellSize = BeamToVertical(plan.CellSize);
    }
    return d;
}

void HorizontalCurrent(int coordinateSystem, double a, double b, double& speed, double& direction)
{
    // Coordinate systems other than 0 and 1 return zero speed and direction, which also replaces a
    // no-data value the caller had put in.
    speed = direction = 0.0;
    if (coordinateSystem != 0 && coordinateSystem != 1)
        return;
    speed = std::sqrt(a * a + b * b);
    if (a == 0.0 && b == 0.0)
        return;
    // With a first, the angle runs from the axis of b towards a: a = 1, b = 0 gives 90. For a =
    // -1, b = 0 the result is -90, which the next step turns into 270.
    direction = std::atan2(a, b) * kDegreesPerRadian;
    if (direction < 0.0)
        direction += 360.0;
}

bool DistanceMeasurementsOn(const CXqFile& file)
{
    // Four-beam profilers count as measuring distance even when the bit is clear.
    return (file.m_conf.GetUserWord(34) & 0x100) != 0 || file.m_plan.ProfilerFourBeams != 0;
}

bool AnalogInput2Assigned(const CXqFile& file)
{
    // One set bit of 0x222 is enough.
    return (file.m_conf.GetUserWord(35) & 0x222) != 0;
}

bool FineVelocity(const CXqFile& file)
{
    return (file.m_conf.GetUserWord(29) & 0x10) != 0;
}

bool CellZero(const CXqFile& file)
{
    return (file.m_conf.GetUserWord(34) & 0x8000) != 0;
}

bool PressureRawDataOn(const CXqFile& file)
{
    return (file.m_conf.GetHeadWord(2) & 0x400) != 0 && file.m_prod;
}

bool AnalogScalingOn(const CXqFile& file)
{
    // Both inputs must be present, since one answer governs both analog columns.
    return file.m_analogInputScaling && file.m_analog1 != nullptr && file.m_analog2 != nullptr;
}

SYSTEMTIME StructureClockTime(ByteView structure)
{
    BcdClock clock;
    double date = 0.0;
    if (clock.Read(structure, 4))
        date = BcdClockToDate(clock);
    SYSTEMTIME t{};
    // A failed clock read leaves the date at 0.0, and a date that cannot be converted is replaced
    // by it too, so the result is OLE day zero, 30 December 1899.
    if (!plat::OleDateToSystemTimeSeconds(date, t))
        plat::OleDateToSystemTimeSeconds(0.0, t);
    return t;
}

std::string LocaleDateTimeText(const SYSTEMTIME& t)
{
    // Checked first, so that the date and time formatting below is not given an impossible date.
    if (!plat::IsValidSystemTime(t))
        return "Invalid DateTime";
    // Milliseconds are dropped. The time is added even at midnight, unlike in the header's
    // DateTimeText.
    const plat::OleDateTime dt(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return plat::GetDateFormatter().ShortDate(t) + " " + dt.Format("%X");
}
