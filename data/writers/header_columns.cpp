// The column descriptions of the conversion outputs, as the ".hdr" file
// lists them. Fixed lists are held compactly, one entry per row separated by
// ";": "<number> <name> (<unit>)" or "<number> <name>" for a numbered row
// (the last parenthesised group is the unit), "unnumbered: <name> (<unit>)",
// "dots", "empty line", or an exact line in double quotes.
#include "data/writers/header_columns.h"

#include <array>
#include <cctype>

#include "platform/format.h"

namespace hdr {
namespace {

// One fixed list of columns. ColumnText finds an entry by its id, cuts the row text at each ";",
// turns each piece into an output line through ParseRow and joins the lines through Join.
// ProfileList and CorvaneDataList don't use these entries: they build their lines directly with
// ColumnRow, because their columns depend on arguments.
struct Catalogue {
    // The lookup key, compared character for character and case-sensitively. It must be unique,
    // since the search stops at the first match and a second entry with the same id would never be
    // reached.
    const char* id;
    // Whether the finished text has a line feed after its last row. It differs between lists, so a
    // caller that appends more text to an entry marked false must supply the separator itself, or
    // the new text continues on the last row.
    bool endsWithLineEnd;
    // Rows in the compact notation. A ";" always separates rows, even inside double quotes, so no
    // row may contain one. A ";" after the last row would add a further row of five blanks.
    const char* rows;
};

// The row numbers are literal text, not derived from position, so inserting a row means
// renumbering those after it, and also quoted text such as "10-11 repeated" in C9. Some lists
// continue another one: A2 ends at 18 and A3 to A6 start at 19, while A6 ends at 35 and A7 starts
// at 36. C7 and C8 start again at 1 for the profile part. The raw strings need the "~" delimiter
// because quoted rows such as those ending in (%) contain a parenthesis followed by a quote, which
// would close a plain raw string early.
constexpr Catalogue kTexts[] = {
    {"A1", false, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Burst counter; 8 No of velocity samples; 9 Noise amplitude (Beam1) (counts); 10 Noise amplitude (Beam2) (counts); 11 Noise amplitude (Beam3) (counts); 12 Noise correlation (Beam1) (%); 13 Noise correlation (Beam2) (%); 14 Noise correlation (Beam3) (%); 15 Dist from probe - start (Beam1) (counts); 16 Dist from probe - start (Beam2) (counts); 17 Dist from probe - start (Beam3) (counts); 18 Dist from probe - start (Avg) (mm); 19 Dist from s.vol - start (Avg) (mm); 20 Dist from probe - end (Beam1) (counts); 21 Dist from probe - end (Beam2) (counts); 22 Dist from probe - end (Beam3) (counts); 23 Dist from probe - end (Avg) (mm); 24 Dist from s.vol - end (Avg) (mm))~"},
    {"A2", false, R"~(1 Burst counter; 2 Ensemble counter (1-65536); 3 Velocity (Beam1|X|East) (m/s); 4 Velocity (Beam2|Y|North) (m/s); 5 Velocity (Beam3|Z|Up) (m/s); 6 Amplitude (Beam1) (counts); 7 Amplitude (Beam2) (counts); 8 Amplitude (Beam3) (counts); 9 SNR (Beam1) (dB); 10 SNR (Beam2) (dB); 11 SNR (Beam3) (dB); 12 Correlation (Beam1) (%); 13 Correlation (Beam2) (%); 14 Correlation (Beam3) (%); 15 Pressure (dbar); 16 Analog input 1; 17 Analog input 2; 18 Checksum (1=failed))~"},
    {"A3", false, R"~(19 Ensemble counter; 20 Timer (s); 21 Acceleration X (m/s^2); 22 Acceleration Y (m/s^2); 23 Acceleration Z (m/s^2); 24 Angular Rate X (deg/s); 25 Angular Rate Y (deg/s); 26 Angular Rate Z (deg/s); 27 Magnetometer X (Gauss); 28 Magnetometer Y (Gauss); 29 Magnetometer Z (Gauss); 30 Orientation Matrix 1,1; 31 Orientation Matrix 1,2; 32 Orientation Matrix 1,3; 33 Orientation Matrix 2,1; 34 Orientation Matrix 2,2; 35 Orientation Matrix 2,3; 36 Orientation Matrix 3,1; 37 Orientation Matrix 3,2; 38 Orientation Matrix 3,3)~"},
    {"A4", false, R"~(19 Ensemble counter; 20 Timer (s); 21 Stabilized Acceleration X (m/s^2); 22 Stabilized Acceleration Y (m/s^2); 23 Stabilized Acceleration Z (m/s^2); 24 Angular Rate X (deg/s); 25 Angular Rate Y (deg/s); 26 Angular Rate Z (deg/s); 27 Stabilized Magnetometer X (Gauss); 28 Stabilized Magnetometer Y (Gauss); 29 Stabilized Magnetometer Z (Gauss))~"},
    {"A5", false, R"~(19 Ensemble counter; 20 Timer (s); 21 DeltaAngle X (deg); 22 DeltaAngle Y (deg); 23 DeltaAngle Z (deg); 24 DeltaVelocity X (m/s); 25 DeltaVelocity Y (m/s); 26 DeltaVelocity Z (m/s); 27 Magnetic Field X (Gauss); 28 Magnetic Field Y (Gauss); 29 Magnetic Field Z (Gauss))~"},
    {"A6", false, R"~(19 Ensemble counter; 20 Timer (s); 21 DeltaAngle X (deg); 22 DeltaAngle Y (deg); 23 DeltaAngle Z (deg); 24 DeltaVelocity X (m/s); 25 DeltaVelocity Y (m/s); 26 DeltaVelocity Z (m/s); 27 Orientation Matrix 1,1; 28 Orientation Matrix 1,2; 29 Orientation Matrix 1,3; 30 Orientation Matrix 2,1; 31 Orientation Matrix 2,2; 32 Orientation Matrix 2,3; 33 Orientation Matrix 3,1; 34 Orientation Matrix 3,2; 35 Orientation Matrix 3,3)~"},
    {"A7", false, R"~(36 Heading (deg); 37 Pitch (deg); 38 Roll (deg))~"},
    {"A8", false, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Error code; 8 Status code; 9 Battery voltage (V); 10 Soundspeed (m/s); 11 Heading (degrees); 12 Pitch (degrees); 13 Roll (degrees); 14 Temperature (degrees C); 15 Analog input; 16 Checksum (1=failed))~"},
    {"A9", false, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Error code; 8 Status code; 9 Battery voltage (V); 10 Soundspeed (m/s); 11 Temperature (degrees C); 12 Analog input; 13 Checksum (1=failed))~"},
    {"A10", false, R"~(" 1   Sample                           "; 2 Distance (mm); 3 Amplitude Beam 1 (counts); 4 Amplitude Beam 2 (counts); 5 Amplitude Beam 3 (counts))~"},
    {"B1", true, R"~(1 File mark (opt.) (1-16777216); 2 Time (opt.) (s); 3 Ensemble counter (1-16777216); 4 Status; 5 Velocity (Beam1|X) (m/s); 6 Velocity (Beam2|Y) (m/s); 7 Velocity (Beam3|Z) (m/s); 8 Velocity (Beam4|Z2) (m/s); 9 Amplitude (Beam1) (counts); 10 Amplitude (Beam2) (counts); 11 Amplitude (Beam3) (counts); 12 Amplitude (Beam4) (counts); 13 SNR (Beam1) (dB); 14 SNR (Beam2) (dB); 15 SNR (Beam3) (dB); 16 SNR (Beam4) (dB); 17 Correlation (Beam1) (%); 18 Correlation (Beam2) (%); 19 Correlation (Beam3) (%); 20 Correlation (Beam4) (%))~"},
    {"B2", true, R"~(1 Temperature (degrees C); 2 Soundspeed (m/s); 3 Distance (m); 4 Quality (counts))~"},
    {"C2", false, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59.999); 7 Velocity (Beam1) (m/s); 8 Velocity (Beam2) (m/s); 9 Velocity (Beam3) (m/s); 10 Amplitude (Beam1) (counts); 11 Amplitude (Beam2) (counts); 12 Amplitude (Beam3) (counts); 13 Correlation (Beam1) (%); 14 Correlation (Beam2) (%); 15 Correlation (Beam3) (%))~"},
    {"C3", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Error code; 8 Status code; 9 Battery voltage (V); 10 Soundspeed (m/s); 11 Heading (degrees); 12 Pitch (degrees); 13 Roll (degrees); 14 Distance (m); 15 Distance Quality (counts); 16 Temperature (degrees C); 17 Analog input 1; 18 Analog input 2)~"},
    {"C4", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59.999); 7 Burst counter; 8 Ensemble counter; 9 Error code; 10 Status code; 11 Battery voltage (V); 12 Soundspeed (m/s); 13 Heading (degrees); 14 Pitch (degrees); 15 Roll (degrees); 16 Pressure (dbar); 17 Temperature (degrees C); 18 Analog input 1; 19 Analog input 2)~"},
    {"C5", false, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Error code; 8 Status code; 9 Battery voltage (V); 10 Soundspeed (m/s); 11 Heading (degrees); 12 Pitch (degrees); 13 Roll (degrees); 14 Pressure (dbar); 15 Temperature (degrees C); 16 Analog input 1; 17 Analog input 2; 18 Pressure Bridge out (counts); 19 Pressure Bridge reference (counts); 20 Pressure Raw (counts); 21 Pressure Temperature (degrees C))~"},
    {"C6", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Error code; 8 Status code; 9 Battery voltage (V); 10 Soundspeed (m/s); 11 Heading (degrees); 12 Pitch (degrees); 13 Roll (degrees); 14 Pressure (dbar); 15 Temperature (degrees C); 16 Analog input 1; 17 Analog input 2)~"},
    {"C7", false, R"~("Header..."; 1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Burst counter; 8 Ensemble counter; 9 Error code; 10 Status code; 11 Battery voltage (V); 12 Soundspeed (m/s); 13 Heading (degrees); 14 Pitch (degrees); 15 Roll (degrees); 16 Pressure (dbar); 17 Temperature (degrees C); 18 Analog input 1; 19 Analog input 2; 20 Number of beams; 21 Number of cells; empty line; "Velocity profile..."; 1 Cell number; 2 Cell position (m); 3 Velocity (Beam1|X|East) (m/s); 4 Velocity (Beam2|Y|North) (m/s); 5 Velocity (Beam3|Z|Up) (m/s); 6 Amplitude (Beam1) (counts); 7 Amplitude (Beam2) (counts); 8 Amplitude (Beam3) (counts); 9 Correlation (Beam1) (%); " 10  Correlation (Beam2)              (%)"; " 11  Correlation (Beam3)              (%)"; " 12  Speed                            (m/s)"; " 13  Direction                        (degrees)"; " 14  Spare"; " 15  Spare"; " 16  Spare"; " 17  Spare"; " 18  Spare"; " 19  Spare"; " ...repeated for all cells in profile.")~"},
    {"C8", false, R"~("Header..."; 1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Error code; 8 Status code; 9 Battery voltage (V); 10 Soundspeed (m/s); 11 Heading (degrees); 12 Pitch (degrees); 13 Roll (degrees); 14 Pressure (dbar); 15 Temperature (degrees C); 16 Analog input 1; 17 Analog input 2; 18 Number of beams; 19 Number of cells; empty line; "Velocity profile..."; 1 Cell number; 2 Cell position (m); 3 Velocity (Beam1|X|East) (m/s); 4 Velocity (Beam2|Y|North) (m/s); 5 Velocity (Beam3|Z|Up) (m/s); 6 Amplitude (Beam1) (counts); 7 Amplitude (Beam2) (counts); 8 Amplitude (Beam3) (counts); 9 Speed (m/s); " 10  Direction                        (degrees)"; " ...repeated for all cells in profile.")~"},
    {"C9", false, R"~(" 1   DateTime                         "; 2 Battery voltage (V); 3 Heading (degrees); 4 Pitch (degrees); 5 Roll (degrees); 6 Pressure (dbar); 7 Temperature (degrees C); 8 Analog input 1; 9 Analog input 2; 10 Speed cell 1 (m/s); 11 Direction cell 1 (degrees); "10-11 repeated for all cells in profile.")~"},
    {"C10", false, R"~(" Refer to Interface Guide for format description.")~"},
    {"C11", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Burst counter; 8 No of wave data records; 9 Cell position (m); 10 Battery voltage (V); 11 Soundspeed (m/s); 12 Heading (degrees); 13 Pitch (degrees); 14 Roll (degrees); 15 Minimum pressure (dbar); 16 Maximum pressure (dbar); 17 Temperature (degrees C); 18 CellSize (m); 19 Noise amplitude beam 1 (counts); 20 Noise amplitude beam 2 (counts); 21 Noise amplitude beam 3 (counts); 22 Noise amplitude beam 4 (counts); 23 ZLR window start (m); 24 ZLR window size (m); 25 ZLR window offset (m); 26 ZLR window clipped (m))~"},
    {"C12", false, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Burst counter; 8 No of wave data records; 9 Battery voltage (V); 10 Soundspeed (m/s); 11 Heading (degrees); 12 Pitch (degrees); 13 Roll (degrees); 14 Temperature (degrees C))~"},
    {"C13", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Burst counter; 8 No of wave data records; 9 Cell position (m); 10 Battery voltage (V); 11 Soundspeed (m/s); 12 Heading (degrees); 13 Pitch (degrees); 14 Roll (degrees); 15 Minimum pressure (dbar); 16 Maximum pressure (dbar); 17 Temperature (degrees C); 18 CellSize (m); 19 Noise amplitude beam 1 (counts); 20 Noise amplitude beam 2 (counts); 21 Noise amplitude beam 3 (counts); 22 Noise amplitude beam 4 (counts); 23 ZLR window start (m); 24 ZLR window size (m); 25 ZLR window offset (m))~"},
    {"C14", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Pressure (dbar); 8 ZLR Distance1 (Beam4) (m); 9 ZLR Distance2 (Beam4) (m); 10 ZLR Quality (Beam4) (counts); 11 Heading (degrees); 12 Pitch (degrees); 13 Roll (degrees); 14 Velocity (East) (m/s); 15 Velocity (North) (m/s); 16 Velocity (Up) (m/s); 17 Amplitude (Beam1) (counts); 18 Amplitude (Beam2) (counts); 19 Amplitude (Beam3) (counts))~"},
    {"C15", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Pressure (dbar); 8 ZLR Distance1 (Beam4) (m); 9 ZLR Distance2 (Beam4) (m); 10 ZLR Quality (Beam4) (counts); 11 Analog input; 12 Velocity (Beam1|X|East) (m/s); 13 Velocity (Beam2|Y|North) (m/s); 14 Velocity (Beam3|Z|Up) (m/s); 15 Amplitude (Beam1) (counts); 16 Amplitude (Beam2) (counts); 17 Amplitude (Beam3) (counts))~"},
    {"C16", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Pressure (dbar); 8 Spare; 9 Analog input; 10 Velocity (Beam1|X|East) (m/s); 11 Velocity (Beam2|Y|North) (m/s); 12 Velocity (Beam3|Z|Up) (m/s); 13 Velocity (N/A) (m/s))~"},
    {"C17", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Pressure (dbar); 8 Spare; 9 Analog input; 10 Velocity (Beam1|X|East) (m/s); 11 Velocity (Beam2|Y|North) (m/s); 12 Velocity (Beam3|Z|Up) (m/s); 13 Velocity (Beam4) (m/s); 14 Amplitude (Beam1) (counts); 15 Amplitude (Beam2) (counts); 16 Amplitude (Beam3) (counts); 17 Amplitude (Beam4) (counts))~"},
    {"C18", true, R"~(1 Burst counter; 2 Ensemble counter; 3 Pressure (dbar); 4 ZLR Distance1 (Beam4) (m); 5 ZLR Distance2 (Beam4) (m); 6 ZLR Quality (Beam4) (counts); 7 Heading (degrees); 8 Pitch (degrees); 9 Roll (degrees); 10 Velocity (East) (m/s); 11 Velocity (North) (m/s); 12 Velocity (Up) (m/s); 13 Amplitude (Beam1) (counts); 14 Amplitude (Beam2) (counts); 15 Amplitude (Beam3) (counts))~"},
    {"C19", true, R"~(1 Burst counter; 2 Ensemble counter; 3 Pressure (dbar); 4 ZLR Distance1 (Beam4) (m); 5 ZLR Distance2 (Beam4) (m); 6 ZLR Quality (Beam4) (counts); 7 Analog input; 8 Velocity (Beam1) (m/s); 9 Velocity (Beam2) (m/s); 10 Velocity (Beam3) (m/s); 11 Amplitude (Beam1) (counts); 12 Amplitude (Beam2) (counts); 13 Amplitude (Beam3) (counts))~"},
    {"C20", true, R"~(1 Burst counter; 2 Ensemble counter; 3 Pressure (dbar); 4 Spare; 5 Analog input; 6 Velocity (Beam1|X|East) (m/s); 7 Velocity (Beam2|Y|North) (m/s); 8 Velocity (Beam3|Z|Up) (m/s); 9 Velocity (N/A) (m/s); 10 Amplitude (Beam1) (counts); 11 Amplitude (Beam2) (counts); 12 Amplitude (Beam3) (counts); 13 Amplitude (N/A) (counts))~"},
    {"C21", true, R"~(1 Burst counter; 2 Ensemble counter; 3 Pressure (dbar); 4 Spare; 5 Analog input; 6 Velocity (Beam1) (m/s); 7 Velocity (Beam2) (m/s); 8 Velocity (Beam3) (m/s); 9 Velocity (Beam4) (m/s); 10 Amplitude (Beam1) (counts); 11 Amplitude (Beam2) (counts); 12 Amplitude (Beam3) (counts); 13 Amplitude (Beam4) (counts))~"},
    {"C22", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Significant height (Hs) (m); 8 Mean 1/3 height (H3) (m); 9 Mean 1/10 height (H10) (m); 10 Maximum height (Hmax) (m); 11 Mean period (Tm02) (s); 12 Peak period (Tp) (s); 13 Mean zerocrossing period (Tz) (s); 14 Peak direction (DirTp) (deg); 15 Directional spread (Spr1) (deg); 16 Mean direction (Mdir) (deg); 17 Unidirectivity index; "18   Mean Pressure                    (dbar) "; 19 Water velocity (Surface) (m/s); 20 Water direction (Surface) (degrees); 21 Error Code)~"},
    {"C23", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); " 7   No. of Frequencies (rows)"; " 8   No. of Directions (columns)"; " Burst 1  [rows]x[columns]            (m^2/Hz/deg)"; " Burst 2  [rows]x[columns]            (m^2/Hz/deg)"; dots; dots; " Burst n  [rows]x[columns]            (m^2/Hz/deg)")~"},
    {"C24", true, R"~(1 Burst counter; 2 Unused; 3 Pressure (dbar); 4 ZLR Distance1 (Beam4) (m); 5 ZLR Distance2 (Beam4) (m); 6 ZLR Quality (Beam4) (counts); 7 Unused; 8 Velocity (Beam1) (m/s); 9 Velocity (Beam2) (m/s); 10 Velocity (Beam3) (m/s); 11 Amplitude (Beam1) (counts); 12 Amplitude (Beam2) (counts); 13 Amplitude (Beam3) (counts); 14 Amplitude Cell 1 (counts); 15 Amplitude Cell 2 (counts); dots; dots; unnumbered: Amplitude Cell n (counts))~"},
    {"D1", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Error code; 8 Status code; 9 Battery voltage (V); 10 Soundspeed (m/s); 11 Temperature (degrees C); 12 Analog input 1; 13 Analog input 2; 14 Velocity Cell 1 (Beam1|X) (m/s); 15 Velocity Cell 1 (Beam2|Y) (m/s); 16 Amplitude Cell 1 (Beam1) (counts); 17 Amplitude Cell 1 (Beam2) (counts); dots; dots; unnumbered: Velocity Cell n (Beam1|X) (m/s); unnumbered: Velocity Cell n (Beam2|Y) (m/s); unnumbered: Amplitude Cell n (Beam1) (counts); unnumbered: Amplitude Cell n (Beam2) (counts))~"},
    {"D2", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Blanking (m); 8 Pitch (degrees); 9 Roll (degrees); 10 Pressure (dbar); 11 Stage (m); 12 Quality (counts); 13 StageP (m); 14 QualityP (counts); 15 Sound speed (m/s); 16 Stage meas above threshold (%); 17 Press meas above threshold (%); 18 Spare 1; 19 Spare 2; 20 Spare 3)~"},
    {"D3", true, R"~(1 Blanking (m); 2 Pitch (degrees); 3 Roll (degrees); 4 Pressure (dbar); 5 Stage (m); 6 Quality (counts); 7 Stage (P) (m); 8 Quality (P) (counts); 9 Sound speed (m/s); 10 Spare 1; 11 Spare 2; 12 Spare 3; 13 Spare 4; 14 Spare 5; 15 Amplitude Cell 1 (counts); 16 Amplitude Cell 2 (counts); dots; dots; unnumbered: Amplitude Cell n (counts))~"},
    {"D4", true, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); " 7   Number of beams                  "; 8 Blanking (m); 9 Noise amplitude beam 1 (counts); 10 Noise amplitude beam 2 (counts); 11 Noise amplitude beam 3 (counts); 12 Noise amplitude beam 4 (counts); 13 Amplitude Cell 1 (counts); 14 Amplitude Cell 2 (counts); dots; dots; unnumbered: Amplitude Cell n (counts))~"},
    {"F1", false, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Spectrum type (0-Pressure, 1-Velocity, 3-ZLR); 8 Significant height (Hm0) (m); 9 Mean 1/3 height (H3) (m); 10 Mean 1/10 height (H10) (m); 11 Maximum height (Hmax) (m); 12 Mean Height (Hmean) (m); 13 Mean  period (Tm02) (s); 14 Peak period (Tp) (s); 15 Mean zerocrossing period (Tz) (s); 16 Mean 1/3 Period (T3) (s); 17 Mean 1/10 Period (T10) (s); 18 Maximum Period (Tmax) (s); 19 Peak direction (DirTp) (deg); 20 Directional spread (SprTp) (deg); 21 Mean direction (Mdir) (deg); 22 Unidirectivity index; 23 Mean Pressure (dbar); 24 Mean ZLR distance (m); 25 Mean ZLR distance (Ice) (m); 26 No Detects; 27 Bad Detects; 28 Number of Zero-Crossings; 29 Current speed (wave cell) (m/s); 30 Current direction (wave cell) (degrees); 31 Error Code)~"},
    {"F2", false, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Spectrum type (0-Pressure, 1-Velocity, 3-ZLR); 8 Significant height (Hm0) (m); 9 Mean 1/3 height (H3) (m); 10 Mean 1/10 height (H10) (m); 11 Maximum height (Hmax) (m); 12 Mean  period (Tm02) (s); 13 Peak period (Tp) (s); 14 Mean zerocrossing period (Tz) (s); 15 Peak direction (DirTp) (deg); 16 Directional spread (SprTp) (deg); 17 Mean direction (Mdir) (deg); 18 Unidirectivity index; 19 Mean Pressure (dbar); 20 No Detects; 21 Bad Detects; 22 Current speed (wave cell) (m/s); 23 Current direction (wave cell) (degrees); 24 Error Code)~"},
    {"F3", false, R"~(1 Month (1-12); 2 Day (1-31); 3 Year; 4 Hour (0-23); 5 Minute (0-59); 6 Second (0-59); 7 Spectrum type (0-Pressure, 1-Velocity, 3-ZLR); 8 Low frequency (Hz); 9 High frequency (Hz); 10 Significant height (Hm0) (m); 11 Mean  period (Tm02) (s); 12 Peak period (Tp) (s); 13 Peak direction (DirTp) (deg); 14 Directional spread (SprTp) (deg); 15 Mean direction (Mdir) (deg); 16 Error Code)~"},
    {"F4", false, R"~(unnumbered: Frequency Vector (Hz); 1 Power Spectrum (m^2/Hz); 2 Power Spectrum (m^2/Hz); dots; dots; n Power Spectrum (m^2/Hz))~"},
    {"F5", false, R"~("Fourier Coefficients:"; " Burst 1  A1 [rows = # frequencies]"; " Burst 1  B1 [rows = # frequencies]"; " Burst 1  A2 [rows = # frequencies]"; " Burst 1  B2 [rows = # frequencies]"; "       ."; "       ."; " Burst n  A1 [rows = # frequencies]"; " Burst n  B1 [rows = # frequencies]"; " Burst n  A2 [rows = # frequencies]"; " Burst n  B2 [rows = # frequencies]")~"},
};

// Strips spaces only, not tabs or line feeds, from both ends. The result is a view into the
// caller's text, so it is valid only as long as that text is. A string of nothing but spaces
// becomes empty.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// A row of a compact entry.
std::string ParseRow(std::string_view token)
{
    // Only leading spaces go at first, such as the one that follows each ";", so that the quote
    // test sees the first real character. The full trim waits until quoted rows have been dealt
    // with.
    std::string_view t = token;
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    // Quoted rows bypass ColumnRow and are kept to the letter. They serve lines whose layout it
    // would not produce: a row without a unit that still has trailing blanks, like Sample in A10,
    // or a number set as " 10  " where ColumnRow would give "10   ".
    if (!t.empty() && t.front() == '"') {
        // Searching from the back makes the outermost pair count, and anything after the closing
        // quote is dropped. With a lone quote, end is 0 and the row is empty; without that test,
        // end - 1 would wrap around and take the rest of the text.
        const std::size_t end = t.rfind('"');
        return std::string(t.substr(1, end > 0 ? end - 1 : 0));
    }
    t = Trim(t);
    if (t == "dots")
        return DotsRow();
    // The empty string becomes a blank line once Join puts line feeds around it, as between the
    // two parts of C7 and C8.
    if (t == "empty line")
        return {};
    std::string number;
    constexpr std::string_view unnumbered = "unnumbered:";
    // Leaving the number empty makes ColumnRow write blanks in its place, so the name still lines
    // up with the numbered rows above it.
    if (t.substr(0, unnumbered.size()) == unnumbered) {
        t = Trim(t.substr(unnumbered.size()));
    } else {
        // The number is whatever precedes the first space and is never converted, which is why the
        // "n" that starts the last row of F4 works as well as a digit. A numbered row must have a
        // space between number and name.
        const std::size_t space = t.find(' ');
        number = std::string(t.substr(0, space));
        t = Trim(t.substr(space + 1));
    }
    std::string_view name = t, unit;
    // Only a group that closes the row can be a unit, so "Burst counter" passes through whole. The
    // same rule turns ranges and remarks into units: "Month (1-12)" gives the unit "1-12" and
    // "Checksum (1=failed)" gives "1=failed".
    if (!t.empty() && t.back() == ')') {
        int depth = 0;
        // Walks backwards, counting depth, to find the parenthesis that opens the last group, so a
        // unit with parentheses of its own would stay in one piece. In "Velocity (Beam1|X|East)
        // (m/s)" the scan stops at the one before "m/s", and "(Beam1|X|East)" stays in the name.
        // The decrement inside the condition handles the unsigned index, which ends at 0 without
        // wrapping.
        for (std::size_t i = t.size(); i-- > 0;) {
            if (t[i] == ')')
                ++depth;
            else if (t[i] == '(' && --depth == 0) {
                // The group counts as a unit only when a space stands before it. Parentheses
                // attached to a word, or a row that is nothing but a group, leave the whole text
                // as the name.
                if (i > 0 && t[i - 1] == ' ') {
                    name = Trim(t.substr(0, i));
                    // Leaves out both parentheses, since ColumnRow adds them again. For "Pressure
                    // (dbar)" the length is 15 and i is 9, so 4 characters are taken from position
                    // 10: "dbar".
                    unit = t.substr(i + 1, t.size() - i - 2);
                }
                break;
            }
        }
    }
    return ColumnRow(number, name, unit);
}

// Places line feeds between rows rather than after each one, so the end of the text is decided by
// the flag alone. Rows must not contain line feeds of their own if one row is to stay one line.
std::string Join(const std::vector<std::string>& rows, bool endsWithLineEnd)
{
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i)
            out += '\n';
        out += rows[i];
    }
    if (endsWithLineEnd)
        out += '\n';
    return out;
}

}  // namespace

// Lays out one line: five characters for the number, the name, then the unit in parentheses. The
// name is padded to 33 characters, so the opening parenthesis stands at offset 38 and units line
// up down the list. For example, "2", "Day", "1-31" gives " 2   Day", 30 blanks and "(1-31)". Each
// of the three builders in this file relies on these widths.
std::string ColumnRow(std::string_view number, std::string_view name, std::string_view unit)
{
    // The precision is passed along because a string_view need not end in a null character, and
    // without it the formatter could read past the number. The width of 2 right-aligns single
    // characters: "7" gives " 7   " and "10" gives "10   ". A three-digit number would push its
    // row one place to the right.
    std::string row = plat::Format("%2.*s   ", static_cast<int>(number.size()), number.data());
    if (number.empty())
        row = "     ";
    // Without a unit the name is not padded, so the line ends at its last character and carries no
    // trailing blanks.
    if (unit.empty()) {
        row += name;
    } else {
        // 33 is a minimum width and the precision is the name's own length, so a longer name is
        // written in full and merely moves its unit to the right.
        row += plat::Format("%-33.*s", static_cast<int>(name.size()), name.data());
        // The unit is appended rather than passed as part of a format string, so a unit of "%"
        // needs no escaping.
        row += "(";
        row += unit;
        row += ")";
    }
    return row;
}

// Five blanks match the width of the number field, which puts the dot under the first letter of
// the names. The lists that use it write two such rows in a row to stand for the columns left out.
std::string DotsRow()
{
    return "     .";
}

// Rebuilds the text from the compact rows on every call and keeps nothing. The id must match
// exactly; an unknown one, such as "C1", which has no entry, gives an empty string instead of an
// error, so callers can tell a miss by testing for empty.
std::string ColumnText(std::string_view id)
{
    for (const Catalogue& c : kTexts) {
        if (id != c.id)
            continue;
        std::vector<std::string> rows;
        std::string_view all = c.rows;
        for (;;) {
            // When no separator is left, find returns npos and substr then takes everything that
            // remains, so the last row goes through the same call as the others.
            const std::size_t semi = all.find(';');
            rows.push_back(ParseRow(all.substr(0, semi)));
            // This test has to come before the prefix is removed: npos + 1 wraps to 0, nothing
            // would be cut off, and the loop would parse the last row for ever.
            if (semi == std::string_view::npos)
                break;
            all.remove_prefix(semi + 1);
        }
        return Join(rows, c.endsWithLineEnd);
    }
    return {};
}

// Describes a file that holds one quantity of one beam with a column per cell. Only the first two
// cells are spelled out; two dot rows and a row numbered "n" stand for the rest, so the number of
// cells is not needed. Velocity for beam 2 in the Cell1 shape starts with " 1   Velocity Cell 1
// (Beam2|Y|North)", padded, then "(m/s)".
std::string ProfileList(ProfileQuantity quantity, int beam, ProfileShape shape)
{
    static const char* const velocityBeams[] = {"Beam1|X|East", "Beam2|Y|North", "Beam3|Z|Up", "Beam4|Z2|Up2"};
    // Any quantity other than velocity and amplitude is treated as correlation, here and in the
    // choice of unit below. A new quantity must be added in both places, or it will be labelled as
    // correlation in percent.
    const char* q = quantity == ProfileQuantity::Velocity ? "Velocity"
                    : quantity == ProfileQuantity::Amplitude ? "Amplitude" : "Correlation";
    const char* unit = quantity == ProfileQuantity::Velocity ? "m/s"
                       : quantity == ProfileQuantity::Amplitude ? "counts" : "%";
    // Beams count from 1. The mask keeps the index within the four labels, so beam 5 would get the
    // label of beam 1 and beam 0 that of beam 4. The other quantities have no axis names and print
    // the beam number as given.
    const std::string b = quantity == ProfileQuantity::Velocity ? std::string(velocityBeams[(beam - 1) & 3])
                                                                : plat::Format("Beam%d", beam);
    // Takes the cell as text, not as a number, so the same pattern serves both counted cells and
    // the closing "n".
    auto cell = [&](const std::string& c) { return plat::Format("%s Cell %s (%s)", q, c.c_str(), b.c_str()); };
    std::vector<std::string> rows;
    // Only the cell names shift with this, not the column numbers: in the Cell0 shape column 1 is
    // Cell 0 and column 2 is Cell 1, while the other shapes begin with Cell 1.
    int first = shape == ProfileShape::Cell0 ? 0 : 1;
    int number = 1;
    // Two counter columns come first in this shape, so the cells start at column 3: Cell 1 is
    // column 3 and Cell 2 is column 4.
    if (shape == ProfileShape::Hr) {
        rows.push_back(ColumnRow("1", "Burst counter", ""));
        rows.push_back(ColumnRow("2", "Ensemble counter", ""));
        number = 3;
    }
    rows.push_back(ColumnRow(std::to_string(number), cell(std::to_string(first)), unit));
    rows.push_back(ColumnRow(std::to_string(number + 1), cell(std::to_string(first + 1)), unit));
    rows.push_back(DotsRow());
    rows.push_back(DotsRow());
    // Uses "n" for both column and cell in every shape, even where the two counts differ by an
    // offset.
    rows.push_back(ColumnRow("n", cell("n"), unit));
    // Of all the combinations, only correlation of beam 4 in the Cell1 shape ends with a line
    // feed. Text placed after any other profile list needs its own separator.
    const bool ends = quantity == ProfileQuantity::Correlation && beam == 4 && shape == ProfileShape::Cell1;
    return Join(rows, ends);
}

// Collects name and unit pairs in output order and numbers them at the end, so each switch moves
// the columns behind it without any number being written by hand. With all switches off there are
// 25 columns, ending with Direction. Names and units are kept apart here, so parentheses in a name
// are never mistaken for a unit, as they could be in the compact notation.
std::string CorvaneDataList(const CorvaneSwitches& s)
{
    // The second value is what goes in parentheses, whether a unit or a range of values; an empty
    // one leaves the name alone on its line.
    std::vector<std::pair<std::string, std::string>> cols = {
        {"Month", "1-12"}, {"Day", "1-31"}, {"Year", ""}, {"Hour", "0-23"}, {"Minute", "0-59"}, {"Second", "0-59"}};
    // Appends at the end, so the order of the calls below is the order of the columns. The
    // parameter type is written out because a braced list gives a generic lambda nothing to deduce
    // from.
    auto add = [&](std::initializer_list<std::pair<std::string, std::string>> more) {
        cols.insert(cols.end(), more);
    };
    // These two go directly after the time, so everything from the error code on moves by two:
    // Error code is column 7 without the switch and 9 with it.
    if (s.burst)
        add({{"Burst counter", ""}, {"Ensemble counter", ""}});
    add({{"Error code", ""},
         {"Status code", ""},
         {"Velocity (Beam1|X|East)", "m/s"},
         {"Velocity (Beam2|Y|North)", "m/s"},
         {"Velocity (Beam3|Z|Up)", "m/s"},
         {"Amplitude (Beam1)", "counts"},
         {"Amplitude (Beam2)", "counts"},
         {"Amplitude (Beam3)", "counts"},
         {"Battery voltage", "V"},
         {"Soundspeed", "m/s"}});
    // This switch adds columns in two separate places, here and after the pressure. On its own it
    // makes Heading column 18 instead of 17.
    if (s.immHead)
        add({{"Soundspeed used", "m/s"}});
    add({{"Heading", "degrees"}, {"Pitch", "degrees"}, {"Roll", "degrees"}, {"Pressure", "dbar"}});
    // A second column with the same name; only the unit, "m" against "dbar", tells the two apart.
    if (s.immHead)
        add({{"Pressure", "m"}});
    add({{"Temperature", "degrees C"}, {"Analog input 1", ""}});
    // Two columns take the place of one, so Speed and Direction move by one: from 24 and 25 to 25
    // and 26 when no other switch is set.
    if (s.ct)
        add({{"Conductivity", "S/m"}, {"Salinity", ""}});
    else
        add({{"Analog input 2", ""}});
    add({{"Speed", "m/s"}, {"Direction", "degrees"}});
    // The burst switch acts a second time, behind Direction. With only that switch set, these are
    // columns 28 to 30.
    if (s.burst)
        add({{"Magnetometer X", "counts"}, {"Magnetometer Y", "counts"}, {"Magnetometer Z", "counts"}});
    // These columns appear only when both other switches are off; if either is on, ms5 has no
    // effect on the list. They come last, as columns 26 to 29 without burst and 31 to 34 with it.
    if (s.ms5 && !s.immHead && !s.ct)
        add({{"Temperature (MS5)", "degrees C"},
             {"Oxygen (MS5)", "mg/L"},
             {"Turbidity (MS5)", "NTU"},
             {"Conductivity (MS5)", "mS"}});
    // Numbering waits until all switches have been applied, since a column's number is its final
    // position plus one. The list never ends with a line feed, whatever the switches.
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < cols.size(); ++i)
        rows.push_back(ColumnRow(std::to_string(i + 1), cols[i].first, cols[i].second));
    return Join(rows, false);
}

}  // namespace hdr
