// The conversion options: which outputs a binary-to-text conversion writes,
// its time span and its output options, as the options dialog edits them.
// Which controls the dialog offers depends on the data file's type; the
// answers become the flag word of CXqFile::Convert. The modem settings keep
// the same choices packed into an option word and four values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

struct CustomConvertModel {
    // Data-file type 0-6 of CXqFile (the type its extension gives).
    int fileType = 3;
    // Start and end of the time span (date values); a zero date is no limit.
    double from = 0.0;
    double to = 0.0;
    // Outputs.
    int header = 0;
    int velocity = 1;
    int amplitude = 0;
    int sensors = 0;
    int profile = 0;
    int profileCsv = 0;
    int diagnostics = 0;
    int range = 0;
    int wave = 0;
    int klrv = 0;          // "YPW" for Pointelo files
    int nmea = 0;
    // Options.
    int includeVelocityTime = 0;
    int interpolate = 0;
    int waveSpectrum = 0;  // "Include file mark" for Pointelo files
    int analogScaling = 0;
    int ignoreDiscrepancies = 0;
    std::string delimiter = ";";
    // The "wp" switch: the wave-processing outputs are offered.
    bool waveProcessing = false;
    // Opens the analog input scaling on the document's settings when the
    // person checks "Analog input scaling"; empty: nothing to open.
    std::function<void()> editAnalogInputs;
};

// The controls the file type decides on, named by what they choose.
enum class ConvertControl : int {
    Header,
    Velocity,
    Amplitude,
    Sensors,
    Profile,
    ProfileCsv,
    Diagnostics,
    Range,
    Wave,
    Klrv,
    Nmea,
    IncludeVelocityTime,
    Interpolate,
    WaveSpectrum,
    AnalogScaling,
    IgnoreDiscrepancies,
    FromTime,
    ToTime,
    Count
};

struct ConvertControlRule {
    bool disabled = false;
    bool hidden = false;
    bool cleared = false;  // the choice is set off before the dialog shows
};

struct CustomConvertLayout {
    std::array<ConvertControlRule, static_cast<std::size_t>(ConvertControl::Count)> rules{};
    std::string klrvLabel = "&KLRV";
    std::string waveSpectrumLabel = "Wave &spectrum";
    // "N/A (all data)" stands in place of the to-time edit.
    bool allData = false;

    const ConvertControlRule& operator[](ConvertControl c) const { return rules[static_cast<std::size_t>(c)]; }
    ConvertControlRule& operator[](ConvertControl c) { return rules[static_cast<std::size_t>(c)]; }
};

// A date value within half a second of the zero date: no limit.
bool IsZeroDate(double date);

// What the dialog offers for a file type, and the labels it shows. A time
// at the zero date disables its edit.
CustomConvertLayout CustomConvertLayoutFor(int fileType, bool waveProcessing, double from = 1.0, double to = 1.0);

// The choice a control stands for (nullptr for the time edits).
int* ConvertChoice(CustomConvertModel& model, ConvertControl control);

// Sets off the choices the layout clears.
void ApplyCustomConvertLayout(const CustomConvertLayout& layout, CustomConvertModel& model);

// The flag word of a conversion with these choices; expert is the "x" switch.
std::uint32_t CustomConvertFlags(const CustomConvertModel& model, bool expert);

// The model the data conversion dialog opens the options dialog with: every
// output but the wave spectrum on, profile interpolation off with the "x"
// switch for types 2 and 3, the stored options and the time span.
CustomConvertModel ConversionOptionsFor(int fileType, bool waveProcessing, bool expert, double from, double to,
                                        int includeVelocityTime, int ignoreDiscrepancies,
                                        int analogScaling, const std::string& delimiter);

// The modem settings' form of the choices: the option word (bits of the
// flag word, 0x4000 always set) and four values in the order of the
// settings: include velocity time ("VelocityTime"), profile interpolation
// ("Interpolate"), analog input scaling, ignore time discrepancies.
struct ModemConvertOptions {
    std::uint32_t options = 0;
    std::uint32_t value1 = 1, value2 = 1, value3 = 0, value4 = 1;
    std::string separator = ";";
};
CustomConvertModel UnpackConvertOptions(const ModemConvertOptions& packed, bool waveProcessing);
ModemConvertOptions PackConvertOptions(const CustomConvertModel& model);
