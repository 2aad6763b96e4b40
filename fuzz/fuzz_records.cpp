// Arbitrary bytes as instrument structures into the current-profile, sensor
// and inertial decoders and the records' text lines.
//
// Input: one set-up byte (beams, configured cells, instrument type, averaging
// and checksum repair), then a byte stream read as back-to-back structures:
// every position that holds the sync byte starts one. With checksum repair on,
// each structure's checksum word is recomputed from its size field so the
// decoders see plausible structures rather than only checksum failures.
//
// Oracle: the decoded numbers the records hold stay finite (missing values
// are the no-data value, never NaN or infinity), counts stay within the
// record's arrays, and the attitude from a finite orientation matrix is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/structures.h"
#include "data/records/current_data.h"
#include "data/records/ins_data.h"
#include "data/records/sensor_data.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckCurrent(const CCurrentData& r)
{
    Check(r.Cells() >= 0 && r.Cells() <= CCurrentData::kMaxCells);
    Check(r.Beams() >= 1 && r.Beams() <= CCurrentData::kMaxBeams);
    Check(std::isfinite(r.m_pressure) && std::isfinite(r.m_stage) && std::isfinite(r.m_pressureStage));
    Check(std::isfinite(r.m_cellSize) && std::isfinite(r.m_blankingDistance));
    Check(std::isfinite(r.m_echoEdge));
    for (const CCurrentData::Cell& cell : r.m_cell) {
        Check(std::isfinite(cell.meanSignal));
        for (int b = 0; b < CCurrentData::kMaxBeams; ++b)
            Check(std::isfinite(cell.velocity[b]) && std::isfinite(cell.signal[b]));
    }
}

void CheckSensor(const CSensorData& r)
{
    for (double v : {r.m_battery, r.m_soundSpeed, r.m_heading, r.m_pitch, r.m_roll, r.m_temperature, r.m_pressure,
                     r.m_distance, r.m_pressureTemperature})
        Check(std::isfinite(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t setup = data[0];
    const int beams = (setup & 0x07) == 7 ? 9 : (setup & 0x07);   // 0 and 9: out of range
    const int cellChoices[] = {1, 2, 4, 128};
    const int cells = cellChoices[(setup >> 3) & 0x03];
    const bool averaging = (setup & 0x20) != 0;
    const bool pointelo = (setup & 0x40) != 0;
    const bool repair = (setup & 0x80) != 0;
    std::vector<BYTE> stream(data + 1, data + size);

    CCurrentData current;
    current.m_beams = beams;
    current.m_configuredCells = cells;
    current.m_cells = cells;
    current.m_instrumentType = pointelo ? 6 : 3;
    current.m_averaging = averaging ? 1 : 0;
    current.m_vl4rx = (setup & 0x01) != 0;
    current.m_hr = (setup & 0x02) != 0;
    current.m_velocityScale = (setup & 0x04) ? 0.0001 : 0.001;
    CSensorData sensor;
    sensor.Configure(pointelo ? 6 : 3, setup & 0x03, (setup >> 2) & 0x03, setup & 1, 16384, 350);
    sensor.m_averaging = averaging ? 1 : 0;
    CINSData ins;
    const SYSTEMTIME time{2024, 3, 2, 5, 1, 2, 3, 4};

    for (std::size_t at = 0; at < stream.size(); ++at) {
        if (stream[at] != kStructureSync)
            continue;
        MutableByteView view(stream.data() + at, stream.size() - at);
        if (repair)
            SetStructureChecksum(view);
        current.Decode(at % 2 ? &time : nullptr, view);
        sensor.Decode(at % 3 ? &time : nullptr, view);
        ins.Decode(&time, view);
        CheckCurrent(current);
        CheckSensor(sensor);
    }

    bool finiteMatrix = true;
    for (float v : ins.m_orientation)
        finiteMatrix = finiteMatrix && std::isfinite(v);
    const double velocity[3] = {current.m_cell[0].velocity[0], current.m_cell[0].velocity[1],
                                current.m_cell[0].velocity[2]};
    double rotated[3], heading, pitch, roll;
    ins.ComputeAttitude(velocity, rotated, &heading, &pitch, &roll);
    if (finiteMatrix)
        Check(std::isfinite(heading) && std::isfinite(pitch) && std::isfinite(roll));

    const CAnalogInput analog;
    std::size_t length = current.FormatProfileBlock(0, 1).size() + current.FormatCsvHeader(";").size() +
                         current.FormatCsvLine(";").size() + sensor.FormatSensorLine(analog, analog, true, 0, 1).size();
    for (int b = 0; b < 4; ++b)
        length += current.FormatBeamVelocityLine(b, -1, 0).size() + current.FormatBeamAmplitudeLine(b, 0, 2).size();
    Check(length > 0);
    return 0;
}
