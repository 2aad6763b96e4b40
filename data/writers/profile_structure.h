// How the profile writers read a velocity-profile structure (ids 0x20, 0x21,
// 0x24, 0x28, 0x29, 0x2A, 0x2B) together with the data file's configuration:
// where the cell blocks lie, the vertical distances of the cells, the
// horizontal current of a cell and the conditions the configuration sets.
#pragma once

#include <string>

#include "config/structures.h"
#include "platform/calendar.h"

class CXqFile;
class CConfig;

// Byte offset of the cell data of a profile id (30, 54 or 118).
std::size_t ProfileCellDataStart(int id);

struct ProfileStructure {
    ByteView s;
    int id = 0;
    bool highRes = false;        // ids 0x2A and 0x2B: the high-resolution header
    bool hasVelocities = true;   // id 0x29 carries amplitudes only
    int beams = 0;               // 1-4
    int cells = 0;               // 0-128
    std::size_t velocityStart = 0, amplitudeStart = 0, correlationStart = 0;
    double velocityScale = 0.001;

    // Values of beam b and cell c (counted from 0); a value beyond the
    // structure's bytes reads 0.
    double Velocity(int b, int c) const;
    unsigned Amplitude(int b, int c) const;
    unsigned Correlation(int b, int c) const;
    // Heading, pitch and roll in degrees with the header's scale and sign.
    double Heading() const;
    double Pitch() const;
    double Roll() const;
    // The structure's clock as a calendar time with 0 milliseconds (all
    // zero when the clock cannot be read).
    SYSTEMTIME Time() const;
};

// The layout of a structure as the file's beam and cell counts place it.
ProfileStructure ReadProfileStructure(const CXqFile& file, ByteView structure);

// Vertical blanking and cell size (m) of the cell distances: for the
// high-resolution ids three decimals, for the others the blanking rounded to
// a multiple of 0.05 m.
struct ProfileDistances {
    double blanking = 0.0;
    double cellSize = 0.0;
};
ProfileDistances ProfileDistanceRule(const CConfig& plan, bool highRes);

// Horizontal speed and direction (from the second component towards the
// first, 0-360) of the first two velocities a and b; 0 and 0 in beam
// coordinates (any system other than 0 and 1) and for a zero vector.
void HorizontalCurrent(int coordinateSystem, double a, double b, double& speed, double& direction);

// Conditions the file's configuration sets for its profile structures.
bool DistanceMeasurementsOn(const CXqFile& file);
bool AnalogInput2Assigned(const CXqFile& file);
bool FineVelocity(const CXqFile& file);
bool CellZero(const CXqFile& file);
bool PressureRawDataOn(const CXqFile& file);
// True when the file's analog scaling option is on and it holds both scalings.
bool AnalogScalingOn(const CXqFile& file);

// The record time of a structure's clock (bytes 4-9) to the whole second; a
// clock that is no valid date gives day 0 (30 December 1899, midnight).
SYSTEMTIME StructureClockTime(ByteView structure);

// The record time as text: the user's short date, one blank, the locale's
// time ("Invalid DateTime" when the time is no calendar time).
std::string LocaleDateTimeText(const SYSTEMTIME& time);
