// The texts of the data tabs: what each table shows (labels, values, units,
// headings and where they sit on the view's grid) and the columns and cell
// texts of the current-profile list. Plain functions of the records, so the
// texts are checked without a screen; the widgets only lay them out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/cconfig.h"
#include "config/xq_conf.h"
#include "data/records/analog_input.h"
#include "data/records/current_data.h"
#include "data/records/sensor_data.h"
#include "data/waves/wave_data_ex.h"

namespace dataview {

// One item of a table. Positions are in the grid of the view font:
// x = x0 + xChars * cw, y = y0 + halfLines * lh / 2 + pitches * (lh + 6),
// with x0 = cw / 2 + 2 and y0 = lh / 2 + 3.
struct TableItem {
    enum Kind { Box, Text };
    Kind kind = Box;
    int xChars = 0;
    int pitches = 0;
    int halfLines = 0;
    int xPixels = 0;         // Text: pixels right of x (3 for column headings)
    std::string label;       // Box: its label (empty: the box starts at x)
    int labelChars = 16;     // Box: width of the label area
    int boxChars = 12;       // Box: width of the value box
    std::string value;       // Box: the value; Text: the text written
    bool hasValue = true;    // Box: false leaves the box empty
};
using Table = std::vector<TableItem>;

// The current-at-depth entries of the wave table.
struct CellSummary {
    double speed = 0.0;      // m/s
    double direction = 0.0;  // degrees
    double depth = 0.0;      // m
};

// Everything the tables read; pointers may be null (a view without a
// document: no values).
struct Sources {
    const CSensorData* sensor = nullptr;
    const CCurrentData* current = nullptr;
    const CWaveDataEx* wave = nullptr;
    const CXqConf* conf = nullptr;       // the link's once read, else the document's
    const CConfig* plan = nullptr;
    // Command-line switches.
    bool expert = false;                 // "x"
    bool production = false;             // "prod"
    // Analog inputs: labels, units, scaling, and the salinity of the plan.
    std::array<std::string, 2> analogLabel{"Analog In1", "Analog In2"};
    std::array<std::string, 2> analogUnit{"counts", "counts"};
    std::array<CAnalogInput, 2> analog{};
    int analogMode[2] = {0, 0};
    // Recording and recorder module.
    bool diskRecording = false;
    std::string recordingFile;           // while recording
    std::string dataFile;                // otherwise: the file whose records are shown
    std::uint64_t bytesWritten = 0;
    bool sdModule = false;               // recorder module detected or planned
    std::uint32_t sdStatus = 0;          // bit 0 recording on, bit 1 continuous
    std::uint64_t sdFree = 0;            // bytes
    std::uint64_t sdCapacity = 0;        // bytes
    std::string sdVersion;
    std::array<CellSummary, 3> cellSummary{};
};

// "%4.4d/%2.2d/%2.2d   %2.2d:%2.2d:%2.2d.%2.2d" (hundredths of a second).
std::string TimeStampText(const SYSTEMTIME& t);
// The head frequency as shown: a stored 200 kHz reads 190; 1000 kHz and more
// in whole MHz. The configuration itself is not changed.
void FrequencyText(unsigned storedKHz, std::string& value, std::string& unit);
// The value of analog input n (0 or 1): "N/A" unless its mode assigns it.
std::string AnalogInputText(const Sources& s, int n);

// The tables, items in drawing order. Without records the boxes are empty.
Table SensorTable(const Sources& s);
Table StatusTable(const Sources& s);
Table SystemTable(const Sources& s);
Table WaveHeaderTable(const Sources& s);
Table WaveTable(const Sources& s);

// Scroll size of a table view in characters and lines.
struct ScrollChars {
    int width;
    int lines;
};
ScrollChars SensorScroll();
ScrollChars StatusScroll();   // status and system
ScrollChars WaveScroll();     // wave header and wave

// ---- Current-profile list ----------------------------------------------

struct ProfileColumn {
    std::string heading;
    bool rightAligned;
    int width;   // pixels
};
// Beams clamped to 1..4; coordinate system 0 ENU, 1 XYZ, other beam.
std::vector<ProfileColumn> ProfileColumns(int beams, int coordSystem);

struct ProfileLayout {
    int beams = 3;
    int coordSystem = 0;
    int cells = 0;
    bool subType = false;
    double cellSize = 0.0;     // m, along the beam
    double blankingCm = 0.0;   // cm, along the beam
};
// The plan's layout, the beam count clamped to 1..4 and cells to 0..128.
ProfileLayout LayoutFromPlan(const CConfig& plan);
// The text of column `column` of row `row` for cell `cell`; empty for a
// column the layout does not have.
std::string ProfileCellText(const ProfileLayout& layout, int row, int column, const CCurrentData::Cell& cell);
// Horizontal direction of (v0, v1) in degrees 0..360; 0 for (0, 0).
double HorizontalDirection(double v0, double v1);

}  // namespace dataview
