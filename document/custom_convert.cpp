// The conversion options: the controls offered per file type, the flag word
// and the modem settings' packed form.
#include "document/custom_convert.h"

#include <cmath>
#include <initializer_list>

#include "data/files/xq_file.h"

namespace {

using C = ConvertControl;

// Sets the one flag that the member pointer picks for every control in the list. It never resets a
// flag, so repeated calls add up: C::WaveSpectrum can end up disabled, hidden and cleared through
// three separate calls.
void Mark(CustomConvertLayout& layout, std::initializer_list<C> controls, bool ConvertControlRule::*what)
{
    for (C c : controls)
        layout[c].*what = true;
}

// The type 1 and type 6 files clear the same choices.
const std::initializer_list<C> kStilonCleared = {C::Profile,     C::ProfileCsv,   C::Diagnostics,
                                                 C::Range,       C::Wave,         C::Nmea,
                                                 C::WaveSpectrum, C::IncludeVelocityTime, C::Interpolate,
                                                 C::IgnoreDiscrepancies};

}  // namespace

bool IsZeroDate(double date)
{
    // Date values count days, so 0.5 / 86400 is half a second, about 0.0000058. A value of
    // 0.000005 still counts as no limit, a full second (about 0.0000116) does not. fabs treats
    // values just below zero the same way.
    return std::fabs(date) < 0.5 / 86400.0;
}

CustomConvertLayout CustomConvertLayoutFor(int fileType, bool waveProcessing, double from, double to)
{
    // Starts with nothing restricted and lets the file type add to it, so a type without a case
    // keeps every control, apart from the zero-date test. The three marks are independent: a
    // control that is disabled but not cleared keeps its value, and one that is cleared but not
    // disabled is only set off beforehand.
    CustomConvertLayout l;
    constexpr auto off = &ConvertControlRule::disabled;
    constexpr auto hide = &ConvertControlRule::hidden;
    constexpr auto clear = &ConvertControlRule::cleared;
    if (IsZeroDate(from))
        l[C::FromTime].disabled = true;
    if (IsZeroDate(to))
        l[C::ToTime].disabled = true;
    switch (fileType) {
    case kInstrumentCorvane:
        // Amplitude and Sensors are disabled here but absent from the cleared list, so they keep
        // the 1 that ConversionOptionsFor gives them. IgnoreDiscrepancies is the reverse case, set
        // off without being disabled.
        Mark(l, {C::Profile, C::ProfileCsv, C::Amplitude, C::Range, C::Sensors, C::Wave, C::WaveSpectrum, C::Klrv,
                 C::IncludeVelocityTime, C::Interpolate, C::Nmea},
             off);
        Mark(l, {C::WaveSpectrum, C::Klrv}, hide);
        Mark(l, {C::Interpolate, C::WaveSpectrum, C::Nmea, C::Wave, C::Range, C::IgnoreDiscrepancies,
                 C::IncludeVelocityTime},
             clear);
        break;
    case kInstrumentStilon:
        Mark(l, {C::Profile, C::ProfileCsv, C::Nmea, C::Amplitude, C::Diagnostics, C::Range, C::Wave,
                 C::WaveSpectrum, C::Interpolate, C::IgnoreDiscrepancies, C::IncludeVelocityTime},
             off);
        Mark(l, {C::WaveSpectrum, C::Klrv}, hide);
        // The Pointelo case uses the same list, so an entry added for one type takes effect for
        // the other too. Klrv has to stay out of it, because Pointelo offers that control as
        // "YPW".
        Mark(l, kStilonCleared, clear);
        l.waveSpectrumLabel = "Wave spectrum";
        break;
    case kInstrumentCorvaneProfiler:
        Mark(l, {C::Diagnostics, C::Range, C::Klrv}, off);
        Mark(l, {C::Klrv}, hide);
        // Interpolate is not touched for this type, so the preset of ConversionOptionsFor, 1
        // without the expert switch, reaches the dialog.
        Mark(l, {C::Diagnostics, C::Range, C::IgnoreDiscrepancies, C::IncludeVelocityTime}, clear);
        break;
    case kInstrumentQumo:
        Mark(l, {C::Diagnostics, C::Range}, off);
        // Hiding does not set a choice off. If the model came in with klrv or waveSpectrum at 1,
        // CustomConvertFlags would still set its bit; ConversionOptionsFor starts both at 0.
        if (!waveProcessing)
            Mark(l, {C::Klrv, C::WaveSpectrum}, hide);
        Mark(l, {C::Diagnostics, C::Range}, clear);
        l.klrvLabel = "KLRV";
        break;
    case kInstrumentRavik:
        Mark(l, {C::Profile, C::ProfileCsv, C::Nmea, C::Amplitude, C::Diagnostics, C::Wave, C::WaveSpectrum,
                 C::Klrv, C::IncludeVelocityTime, C::Interpolate},
             off);
        Mark(l, {C::WaveSpectrum, C::Klrv}, hide);
        Mark(l, {C::Profile, C::ProfileCsv, C::Diagnostics, C::Wave, C::WaveSpectrum, C::Nmea, C::Interpolate,
                 C::IgnoreDiscrepancies, C::IncludeVelocityTime},
             clear);
        break;
    case kInstrumentMeridane:
        Mark(l, {C::Range, C::Wave, C::WaveSpectrum, C::Nmea, C::Klrv, C::IncludeVelocityTime, C::Interpolate}, off);
        Mark(l, {C::WaveSpectrum, C::Klrv}, hide);
        Mark(l, {C::Diagnostics, C::Interpolate, C::WaveSpectrum, C::Nmea, C::Wave, C::Range,
                 C::IgnoreDiscrepancies, C::IncludeVelocityTime},
             clear);
        break;
    case kInstrumentPointelo:
        Mark(l, {C::Profile, C::ProfileCsv, C::Nmea, C::Amplitude, C::Diagnostics, C::Range, C::Wave,
                 C::Interpolate, C::IgnoreDiscrepancies, C::FromTime, C::ToTime},
             off);
        // The file mark is always written into the data lines of these
        // files, so its box stays out of sight.
        Mark(l, {C::WaveSpectrum, C::ToTime}, hide);
        Mark(l, kStilonCleared, clear);
        l.klrvLabel = "YPW";
        l.waveSpectrumLabel = "Include file mark";
        // DataConversionModel::RunOptions reads this after the dialog and sets both ends of the
        // span to zero.
        l.allData = true;
        break;
    default:
        break;
    }
    return l;
}

// Hands out a pointer into the model, so that ApplyCustomConvertLayout can go through the choices
// by number. A new control with a choice behind it needs its own case: the default gives nullptr,
// and a cleared mark on it would be passed over without notice.
int* ConvertChoice(CustomConvertModel& m, ConvertControl control)
{
    switch (control) {
    case C::Header: return &m.header;
    case C::Velocity: return &m.velocity;
    case C::Amplitude: return &m.amplitude;
    case C::Sensors: return &m.sensors;
    case C::Profile: return &m.profile;
    case C::ProfileCsv: return &m.profileCsv;
    case C::Diagnostics: return &m.diagnostics;
    case C::Range: return &m.range;
    case C::Wave: return &m.wave;
    case C::Klrv: return &m.klrv;
    case C::Nmea: return &m.nmea;
    case C::IncludeVelocityTime: return &m.includeVelocityTime;
    case C::Interpolate: return &m.interpolate;
    case C::WaveSpectrum: return &m.waveSpectrum;
    case C::AnalogScaling: return &m.analogScaling;
    case C::IgnoreDiscrepancies: return &m.ignoreDiscrepancies;
    default: return nullptr;
    }
}

void ApplyCustomConvertLayout(const CustomConvertLayout& layout, CustomConvertModel& model)
{
    // The enumerators double as array indexes from 0, so Count has to stay the last one. The null
    // test skips the time edits, which have no choice to set off.
    for (int c = 0; c < static_cast<int>(C::Count); ++c)
        if (layout.rules[static_cast<std::size_t>(c)].cleared)
            if (int* choice = ConvertChoice(model, static_cast<C>(c)))
                *choice = 0;
}

std::uint32_t CustomConvertFlags(const CustomConvertModel& m, bool expert)
{
    // The state log bit does not depend on any choice, so a model with everything off still yields
    // it. Wave processing needs two things at once: with wave at 0 the switch alone adds no bit.
    // The interpolation, velocity time, discrepancy and scaling options have no bit here and
    // travel as separate values.
    std::uint32_t flags = CXqFile::kOptStateLog;
    const struct {
        int on;
        std::uint32_t bit;
    } bits[] = {
        {m.header, CXqFile::kOptHeader},
        {m.velocity, CXqFile::kOptVelocity},
        {m.amplitude, CXqFile::kOptAmplitude},
        {m.sensors, CXqFile::kOptSensors},
        {m.diagnostics, CXqFile::kOptDiagnostics},
        {m.range, CXqFile::kOptRange},
        {m.wave, CXqFile::kOptWave},
        {m.wave != 0 && m.waveProcessing, CXqFile::kOptWaveProcessing},
        {m.klrv, CXqFile::kOptLevel},
        {m.waveSpectrum, CXqFile::kOptWaveSpectrum},
        {m.profile, CXqFile::kOptProfile},
        {m.profileCsv, CXqFile::kOptProfileCsv},
        {expert, CXqFile::kOptVariant},
        {m.nmea, CXqFile::kOptSentences},
    };
    for (const auto& b : bits)
        if (b.on)
            flags |= b.bit;
    return flags;
}

CustomConvertModel ConversionOptionsFor(int fileType, bool waveProcessing, bool expert, double from, double to,
                                        int includeVelocityTime, int ignoreDiscrepancies,
                                        int analogScaling, const std::string& delimiter)
{
    CustomConvertModel m;
    m.fileType = fileType;
    m.waveProcessing = waveProcessing;
    m.from = from;
    m.to = to;
    // Choices not assigned here keep the model's defaults, so profile, profileCsv, klrv and nmea
    // begin at 0.
    m.header = m.velocity = m.amplitude = m.sensors = m.diagnostics = m.range = m.wave = 1;
    m.waveSpectrum = 0;
    // For other types interpolate stays at its default of 0, whatever the expert switch says.
    if (fileType == kInstrumentCorvaneProfiler || fileType == kInstrumentQumo)
        m.interpolate = expert ? 0 : 1;
    m.includeVelocityTime = includeVelocityTime;
    m.ignoreDiscrepancies = ignoreDiscrepancies;
    m.analogScaling = analogScaling;
    m.delimiter = delimiter;
    return m;
}

CustomConvertModel UnpackConvertOptions(const ModemConvertOptions& p, bool waveProcessing)
{
    // The packed form holds neither file type nor time span, so these keep the defaults: type 3
    // and zero dates. The wave-processing bit of the word is not read back either; the argument
    // decides.
    CustomConvertModel m;
    m.waveProcessing = waveProcessing;
    auto bit = [&](std::uint32_t b) { return (p.options & b) != 0 ? 1 : 0; };
    m.header = bit(CXqFile::kOptHeader);
    m.velocity = bit(CXqFile::kOptVelocity);
    m.amplitude = bit(CXqFile::kOptAmplitude);
    m.sensors = bit(CXqFile::kOptSensors);
    m.diagnostics = bit(CXqFile::kOptDiagnostics);
    m.range = bit(CXqFile::kOptRange);
    m.wave = bit(CXqFile::kOptWave);
    m.klrv = bit(CXqFile::kOptLevel);
    m.waveSpectrum = bit(CXqFile::kOptWaveSpectrum);
    m.profile = bit(CXqFile::kOptProfile);
    m.profileCsv = bit(CXqFile::kOptProfileCsv);
    m.nmea = bit(CXqFile::kOptSentences);
    m.includeVelocityTime = p.value1 != 0;
    m.interpolate = p.value2 != 0;
    m.analogScaling = p.value3 != 0;
    m.ignoreDiscrepancies = p.value4 != 0;
    m.delimiter = p.separator;
    return m;
}

ModemConvertOptions PackConvertOptions(const CustomConvertModel& m)
{
    ModemConvertOptions p;
    // Expert is passed as false, so kOptVariant does not enter the stored word. The four values
    // below are reduced to 0 or 1, which is how UnpackConvertOptions tests them.
    p.options = CustomConvertFlags(m, false);
    p.value1 = m.includeVelocityTime != 0;
    p.value2 = m.interpolate != 0;
    p.value3 = m.analogScaling != 0;
    p.value4 = m.ignoreDiscrepancies != 0;
    p.separator = m.delimiter;
    return p;
}
