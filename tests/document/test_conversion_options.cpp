// The conversion options: the controls offered per file type, the flag word,
// the modem settings' packed form, and how the options dialog's answers
// (time span, outputs, options) reach the conversion of the data
// conversion dialog; a conversion stopped part-way.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <map>

#include "document/commands.h"
#include "document/custom_convert.h"
#include "document/data_conversion.h"
#include "online_fixture.h"
#include "platform/process.h"
#include "platform/string_table.h"
#include "support/data_file_builder.h"
#include "support/home_scope.h"

namespace
{

namespace fs = std::filesystem;
using testsupport::TempDir;
using C = ConvertControl;

// 2024-05-06 07:00:00 as a date value.
constexpr double kSeven = 45418.0 + 7.0 / 24.0;
constexpr double kSecond = 1.0 / 86400.0;

TEST(ConversionOptions, ControlsOfferedPerFileType)
{
    struct Case {
        int type;
        bool wp;
        C control;
        bool disabled, hidden, cleared;
    } cases[] = {
        // Qumo files: the KLRV and wave-spectrum boxes only with wave processing.
        {3, false, C::Klrv, false, true, false},
        {3, false, C::WaveSpectrum, false, true, false},
        {3, true, C::Klrv, false, false, false},
        {3, true, C::WaveSpectrum, false, false, false},
        {3, false, C::Diagnostics, true, false, true},
        {3, false, C::Header, false, false, false},
        {3, false, C::Interpolate, false, false, false},
        // Current meter files have no profiles, waves or range.
        {0, false, C::Profile, true, false, false},
        {0, false, C::Wave, true, false, true},
        {0, false, C::IgnoreDiscrepancies, false, false, true},
        {0, false, C::Diagnostics, false, false, false},
        {1, false, C::Sensors, false, false, false},
        {1, false, C::Diagnostics, true, false, true},
        {2, false, C::Klrv, true, true, false},
        {2, false, C::Wave, false, false, false},
        {4, false, C::Range, false, false, false},
        {4, false, C::Wave, true, false, true},
        {5, false, C::Diagnostics, false, false, true},
        {5, false, C::Amplitude, false, false, false},
        // Pointelo files: no time span, the YPW box.
        {6, false, C::FromTime, true, false, false},
        {6, false, C::ToTime, true, true, false},
        {6, false, C::Klrv, false, false, false},
        {6, false, C::WaveSpectrum, false, true, true},
        {6, false, C::Profile, true, false, true},
    };
    for (const Case& c : cases) {
        const CustomConvertLayout l = CustomConvertLayoutFor(c.type, c.wp, kSeven, kSeven + 1.0);
        const ConvertControlRule& r = l[c.control];
        EXPECT_EQ(r.disabled, c.disabled) << c.type << " " << static_cast<int>(c.control);
        EXPECT_EQ(r.hidden, c.hidden) << c.type << " " << static_cast<int>(c.control);
        EXPECT_EQ(r.cleared, c.cleared) << c.type << " " << static_cast<int>(c.control);
    }
    EXPECT_EQ(CustomConvertLayoutFor(3, false).klrvLabel, "KLRV");
    EXPECT_EQ(CustomConvertLayoutFor(0, false).klrvLabel, "&KLRV");
    EXPECT_EQ(CustomConvertLayoutFor(1, false).waveSpectrumLabel, "Wave spectrum");
    const CustomConvertLayout pointelo = CustomConvertLayoutFor(6, false);
    EXPECT_EQ(pointelo.klrvLabel, "YPW");
    EXPECT_EQ(pointelo.waveSpectrumLabel, "Include file mark");
    EXPECT_TRUE(pointelo.allData);
    EXPECT_FALSE(CustomConvertLayoutFor(3, false).allData);

    // Zero dates (several files, or the modem settings) disable the time
    // edits: half a second either side still counts as zero.
    for (double zero : {0.0, 0.4 * kSecond, -0.4 * kSecond}) {
        const CustomConvertLayout l = CustomConvertLayoutFor(3, false, zero, zero);
        EXPECT_TRUE(l[C::FromTime].disabled) << zero;
        EXPECT_TRUE(l[C::ToTime].disabled) << zero;
    }
    const CustomConvertLayout late = CustomConvertLayoutFor(3, false, 0.6 * kSecond, kSeven);
    EXPECT_FALSE(late[C::FromTime].disabled);
    EXPECT_FALSE(late[C::ToTime].disabled);

    // The cleared choices are set off; the others keep their values.
    CustomConvertModel m = ConversionOptionsFor(0, false, false, 0, 0, 1, 1, 1, ",");
    ApplyCustomConvertLayout(CustomConvertLayoutFor(0, false), m);
    EXPECT_EQ(m.wave, 0);
    EXPECT_EQ(m.range, 0);
    EXPECT_EQ(m.includeVelocityTime, 0);
    EXPECT_EQ(m.ignoreDiscrepancies, 0);
    EXPECT_EQ(m.header, 1);
    EXPECT_EQ(m.diagnostics, 1);
    EXPECT_EQ(m.analogScaling, 1);
}

TEST(ConversionOptions, FlagWordFromTheChoices)
{
    // The preset of the conversion dialog for a Qumo file, after the
    // dialog cleared diagnostics and range: header 0x1, velocity 0x2,
    // amplitude 0x4, sensors 0x8, wave 0x40 and the state log 0x4000.
    auto preset = [](bool wp) {
        CustomConvertModel m = ConversionOptionsFor(3, wp, false, 0, 0, 0, 0, 0, ";");
        ApplyCustomConvertLayout(CustomConvertLayoutFor(3, wp), m);
        return m;
    };
    CustomConvertModel headerOnly = preset(false);
    headerOnly.velocity = headerOnly.amplitude = headerOnly.sensors = headerOnly.wave = 0;
    CustomConvertModel extras = preset(false);
    extras.klrv = extras.waveSpectrum = extras.profile = extras.profileCsv = extras.nmea = 1;
    CustomConvertModel wpNoWave = preset(true);
    wpNoWave.wave = 0;
    struct Case {
        const char* name;
        CustomConvertModel model;
        bool expert;
        std::uint32_t flags;
    } cases[] = {
        {"preset", preset(false), false, 0x404F},
        {"wave processing", preset(true), false, 0x40CF},
        {"wave processing without wave", wpNoWave, false, 0x400F},
        {"x switch", preset(false), true, 0xC04F},
        {"header only", headerOnly, false, 0x4001},
        {"KLRV, spectrum, profile, CSV, NMEA", extras, false, 0x1754F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomConvertFlags(c.model, c.expert), c.flags) << c.name;

    // Profile interpolation is preset off by the x switch for profile files.
    EXPECT_EQ(ConversionOptionsFor(3, false, false, 0, 0, 0, 0, 0, ";").interpolate, 1);
    EXPECT_EQ(ConversionOptionsFor(2, false, true, 0, 0, 0, 0, 0, ";").interpolate, 0);
    EXPECT_EQ(ConversionOptionsFor(0, false, false, 0, 0, 0, 0, 0, ";").interpolate, 0);
}

TEST(ConversionOptions, ModemSettingsPackAndUnpack)
{
    // The modem's defaults: no outputs chosen yet, values 1, 1, 0, 1.
    const CustomConvertModel defaults = UnpackConvertOptions({}, false);
    EXPECT_EQ(defaults.velocity, 0);
    EXPECT_EQ(defaults.interpolate, 1);
    EXPECT_EQ(defaults.includeVelocityTime, 1);
    EXPECT_EQ(defaults.analogScaling, 0);
    EXPECT_EQ(defaults.ignoreDiscrepancies, 1);
    EXPECT_TRUE(IsZeroDate(defaults.from) && IsZeroDate(defaults.to));
    // 0x4000 is always set when packed.
    EXPECT_EQ(PackConvertOptions(defaults).options, 0x4000u);

    // Header, velocity, amplitude, KLRV, wave spectrum, profile and NMEA.
    const ModemConvertOptions packed{0x11507, 0, 1, 1, 0, ","};
    const CustomConvertModel m = UnpackConvertOptions(packed, false);
    EXPECT_EQ(m.header + m.velocity + m.amplitude + m.klrv + m.waveSpectrum + m.profile + m.nmea, 7);
    EXPECT_EQ(m.sensors + m.diagnostics + m.range + m.wave + m.profileCsv, 0);
    const ModemConvertOptions back = PackConvertOptions(m);
    EXPECT_EQ(back.options, 0x15507u);
    EXPECT_EQ(back.value1, 0u);
    EXPECT_EQ(back.value2, 1u);
    EXPECT_EQ(back.value3, 1u);
    EXPECT_EQ(back.value4, 0u);
    EXPECT_EQ(back.separator, ",");
}

class ConversionWithOptions : public ::testing::Test
{
protected:
    // A Qumo file of `count` profiles one second apart from 07:00:00; a
    // last profile without a clock when noLastTime.
    std::string MakeFile(const std::string& title, int count = 5, bool noLastTime = false, int cells = 4)
    {
        testsupport::DataFileBuilder b(testsupport::HolderSpec(3), cells);
        testsupport::ProfileFields p;
        p.id = 0x20;
        p.beams = 3;
        p.cells = cells;
        p.amplitude.assign(3, std::vector<BYTE>(static_cast<std::size_t>(cells), 50));
        // Woken by the clock, a full battery: nothing for the state log to report.
        p.sensor.status = 0x30;
        p.sensor.battery = 120;
        for (int s = 0; s < count; ++s) {
            SYSTEMTIME t{2024, 5, 1, 6, 7, static_cast<WORD>(s / 60 % 60), static_cast<WORD>(s % 60), 0};
            t.wHour = static_cast<WORD>(7 + s / 3600);
            p.sensor.clock = t;
            p.velocity.assign(3, std::vector<std::int16_t>(static_cast<std::size_t>(cells),
                                                           static_cast<std::int16_t>(100 + s % 1000)));
            b.Add(testsupport::BuildProfile(p));
        }
        if (noLastTime) {
            p.sensor.clock = SYSTEMTIME{};
            b.Add(testsupport::BuildProfile(p));
        }
        return b.Write(dir.Path().string(), title);
    }

    DataConversionModel& Model(bool expert = false, bool waveProcessing = false)
    {
        model = std::make_unique<DataConversionModel>(files, frame, waveProcessing, expert);
        model->m_dialogs = &dialogs;
        return *model;
    }

    static std::map<std::string, std::string> Outputs(const fs::path& folder, const std::string& stem)
    {
        std::map<std::string, std::string> found;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && e.path().stem().string() == stem && e.path().extension() != ".qmr")
                found[e.path().extension().string()] = TempDir::Read(e.path().string());
        }
        return found;
    }

    static std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

    TempDir dir;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    apptest::FakeFiles files;
    apptest::FakeFrame frame;
    apptest::FakeDialogs dialogs;
    std::unique_ptr<DataConversionModel> model;
};

TEST_F(ConversionWithOptions, OneFileGetsItsTimesAndTheAnswersReachTheConversion)
{
    const std::string source = MakeFile("one");
    DataConversionModel& m = Model();
    m.AddFiles({source});
    ASSERT_EQ(m.m_sources.size(), 1u);
    EXPECT_EQ(m.m_sources[0].type, 3);

    // The options come preset: the file's type and times, every output but
    // the wave spectrum (less diagnostics and range, which Qumo files do not
    // offer), interpolation on, the stored options.
    m.m_delimiter = "|";
    m.m_includeVelocityTime = 1;
    dialogs.customConvert = [](CustomConvertModel& o) {
        o.from = kSeven + 1 * kSecond;
        o.to = kSeven + 3 * kSecond;
        o.amplitude = 0;
        o.profileCsv = 1;
        o.delimiter = ",";
        o.interpolate = 0;
        o.ignoreDiscrepancies = 1;
        o.includeVelocityTime = 0;
        return DialogResult::OK;
    };
    ASSERT_EQ(m.Convert({0}), 0);
    ASSERT_EQ(dialogs.customConvertSeen.size(), 1u);
    const CustomConvertModel& seen = dialogs.customConvertSeen[0];
    EXPECT_EQ(seen.fileType, 3);
    EXPECT_NEAR(seen.from, kSeven, 1e-9);
    EXPECT_NEAR(seen.to, kSeven + 4 * kSecond, 1e-9);
    EXPECT_EQ(seen.header + seen.velocity + seen.amplitude + seen.sensors + seen.wave, 5);
    EXPECT_EQ(seen.diagnostics + seen.range, 0);
    EXPECT_EQ(seen.waveSpectrum, 0);
    EXPECT_EQ(seen.interpolate, 1);
    EXPECT_EQ(seen.includeVelocityTime, 1);
    EXPECT_EQ(seen.delimiter, "|");

    // The answers: flags rebuilt (header, velocity, sensors, wave, profile
    // CSV, state log), the options kept, the times kept for the row.
    EXPECT_EQ(m.Flags(), 0x604Bu);
    EXPECT_EQ(m.m_delimiter, ",");
    EXPECT_EQ(m.m_interpolate, 0);
    EXPECT_EQ(m.m_ignoreDiscrepancies, 1);
    EXPECT_EQ(m.m_includeVelocityTime, 0);
    EXPECT_NEAR(m.m_sources[0].start, kSeven + kSecond, 1e-9);
    EXPECT_NEAR(m.m_sources[0].stop, kSeven + 3 * kSecond, 1e-9);
    ASSERT_EQ(m.m_converted.size(), 1u);
    EXPECT_NEAR(m.m_converted[0].from, kSeven + kSecond, 1e-9);
    EXPECT_NEAR(m.m_converted[0].to, kSeven + 3 * kSecond, 1e-9);

    // The span reached the conversion: the same files as the convert tool
    // with that window, and three of the five profiles in them.
    const auto byDialog = Outputs(dir.Path(), "one");
    for (const auto& [ext, bytes] : byDialog)
        fs::remove(dir.File("one" + ext));
    const plat::ProcessResult tool =
        plat::RunProcess({QUMO_CONVERT_TOOL, "--quiet", "--options", "604B", "--checksum-control", "--delimiter", ",",
                          "--ignore-discrepancies", "--start", "2024-05-06 07:00:01", "--end", "2024-05-06 07:00:03",
                          source});
    EXPECT_EQ(tool.exitCode, 0) << tool.out << tool.err;
    const auto byTool = Outputs(dir.Path(), "one");
    ASSERT_FALSE(byTool.empty());
    ASSERT_EQ(byDialog.size(), byTool.size());
    for (const auto& [ext, bytes] : byTool) {
        ASSERT_EQ(byDialog.count(ext), 1u) << ext;
        EXPECT_TRUE(byDialog.at(ext) == bytes) << ext;
    }
    ASSERT_EQ(byDialog.count(".csv"), 1u);
    EXPECT_EQ(byDialog.count(".a1"), 0u);
    EXPECT_EQ(Lines(byDialog.at(".sen")), 3u);
}

TEST_F(ConversionWithOptions, SeveralFilesOfOneKindHaveNoTimeSpan)
{
    DataConversionModel& m = Model();
    m.AddFiles({MakeFile("a"), MakeFile("b")});
    ASSERT_EQ(m.m_sources.size(), 2u);
    dialogs.customConvert = [](CustomConvertModel&) { return DialogResult::OK; };
    ASSERT_EQ(m.Convert({0, 1}), 1);
    ASSERT_EQ(dialogs.customConvertSeen.size(), 1u);
    EXPECT_EQ(dialogs.customConvertSeen[0].from, 0.0);
    EXPECT_EQ(dialogs.customConvertSeen[0].to, 0.0);
    // The zero dates cover the whole files and leave the first file's times alone.
    EXPECT_NEAR(m.m_sources[0].start, kSeven, 1e-9);
    ASSERT_EQ(m.m_converted.size(), 2u);
    for (const ConvertedRow& row : m.m_converted)
        EXPECT_TRUE(IsZeroDate(row.from) && IsZeroDate(row.to));
    EXPECT_EQ(Lines(TempDir::Read(dir.File("b.sen"))), 5u);
}

TEST_F(ConversionWithOptions, CancelMismatchAndInvalidSpan)
{
    const std::string qmr = MakeFile("q");
    testsupport::DataFileBuilder sti(testsupport::HolderSpec(1), 4);
    const std::string other = sti.Write(dir.Path().string(), "s");
    DataConversionModel& m = Model();
    m.AddFiles({qmr, other});
    ASSERT_EQ(m.m_sources.size(), 2u);

    // Cancel in the options ends the command: nothing is written.
    EXPECT_EQ(m.Convert({0}), -1);
    EXPECT_EQ(dialogs.customConvertSeen.size(), 1u);
    EXPECT_TRUE(m.m_converted.empty());
    EXPECT_FALSE(fs::exists(dir.File("q.hdr")));

    // Files of two kinds: no options, the default flags, no time span.
    ASSERT_EQ(m.Convert({0, 1}), 1);
    EXPECT_EQ(dialogs.customConvertSeen.size(), 1u);
    EXPECT_EQ(m.Flags(), 0x437Fu);
    ASSERT_EQ(m.m_converted.size(), 2u);
    EXPECT_TRUE(IsZeroDate(m.m_converted[0].from) && IsZeroDate(m.m_converted[0].to));

    // A from time after the to time is refused before anything is converted.
    m.m_converted.clear();
    fs::remove(dir.File("q.hdr"));
    dialogs.customConvert = [](CustomConvertModel& o) {
        o.from = kSeven + 3 * kSecond;
        o.to = kSeven + kSecond;
        return DialogResult::OK;
    };
    EXPECT_EQ(m.Convert({0}), -1);
    EXPECT_EQ(prompt.History().back().text, plat::LoadString(IDS_CONV_INVALID_SPAN));
    EXPECT_EQ(prompt.History().back().text.find("Invalid time span.\r"), 0u);
    EXPECT_TRUE(m.m_converted.empty());
    EXPECT_FALSE(fs::exists(dir.File("q.hdr")));

    // A from time equal to the to time is a span: no refusal, converted.
    dialogs.customConvert = [](CustomConvertModel& o) {
        o.from = o.to = kSeven + kSecond;
        return DialogResult::OK;
    };
    const std::size_t said = prompt.Count();
    EXPECT_EQ(m.Convert({0}), 0);
    EXPECT_EQ(prompt.Count(), said);
    ASSERT_EQ(m.m_converted.size(), 1u);
    EXPECT_EQ(m.m_converted[0].from, m.m_converted[0].to);

    // Nothing selected: nothing happens.
    const std::size_t asked = dialogs.customConvertSeen.size();
    EXPECT_EQ(m.Convert({}), -1);
    EXPECT_EQ(dialogs.customConvertSeen.size(), asked);
}

TEST_F(ConversionWithOptions, PointeloFilesConvertAllTheirData)
{
    testsupport::DataFileBuilder b(testsupport::HolderSpec(6), 4);
    DataConversionModel& m = Model();
    m.AddFiles({b.Write(dir.Path().string(), "p")});
    ASSERT_EQ(m.m_sources.size(), 1u);
    ASSERT_EQ(m.m_sources[0].type, 6);
    m.m_sources[0].start = kSeven;
    m.m_sources[0].stop = kSeven + kSecond;
    dialogs.customConvert = [](CustomConvertModel&) { return DialogResult::OK; };
    ASSERT_EQ(m.Convert({0}), 0);
    // The dialog shows the file's times (disabled); no span reaches the conversion.
    EXPECT_NEAR(dialogs.customConvertSeen[0].from, kSeven, 1e-9);
    EXPECT_TRUE(IsZeroDate(m.m_converted[0].from) && IsZeroDate(m.m_converted[0].to));
}

TEST_F(ConversionWithOptions, ExpertSwitchAddsItsBitThroughTheOptions)
{
    const std::string source = MakeFile("x");
    DataConversionModel& m = Model(true);
    m.AddFiles({source});
    dialogs.customConvert = [](CustomConvertModel&) { return DialogResult::OK; };
    ASSERT_EQ(m.Convert({0}), 0);
    // The preset with the x switch: no profile interpolation.
    EXPECT_EQ(dialogs.customConvertSeen[0].interpolate, 0);
    // 0x404F (the preset less diagnostics and range) + 0x8000.
    EXPECT_EQ(m.Flags(), 0xC04Fu);
    const auto byDialog = Outputs(dir.Path(), "x");
    for (const auto& [ext, bytes] : byDialog)
        fs::remove(dir.File("x" + ext));
    const plat::ProcessResult tool = plat::RunProcess(
        {QUMO_CONVERT_TOOL, "--quiet", "--options", "C04F", "--checksum-control", "--start", "2024-05-06 07:00:00",
         "--end", "2024-05-06 07:00:04", source});
    EXPECT_EQ(tool.exitCode, 0) << tool.out << tool.err;
    const auto byTool = Outputs(dir.Path(), "x");
    ASSERT_EQ(byDialog.size(), byTool.size());
    for (const auto& [ext, bytes] : byTool)
        EXPECT_TRUE(byDialog.count(ext) == 1 && byDialog.at(ext) == bytes) << ext;
}

TEST_F(ConversionWithOptions, MissingStopTimeIsAYearAfterTheStart)
{
    DataConversionModel& m = Model();
    m.AddFiles({MakeFile("open", 5, true)});
    ASSERT_EQ(m.m_sources.size(), 1u);
    const ConversionSourceRow& row = m.m_sources[0];
    ASSERT_TRUE(row.read);
    EXPECT_NEAR(row.start, kSeven, 1e-9);
    EXPECT_NEAR(row.stop, kSeven + 365.0, 1e-9);
    EXPECT_EQ(row.stopText, " (not found)");
    // The options dialog is offered that guessed year as the to time.
    dialogs.customConvert = [](CustomConvertModel&) { return DialogResult::OK; };
    ASSERT_EQ(m.Convert({0}), 0);
    EXPECT_NEAR(dialogs.customConvertSeen[0].to, kSeven + 365.0, 1e-9);
    // The profile without a clock is converted too.
    EXPECT_EQ(Lines(TempDir::Read(dir.File("open.sen"))), 6u);
}

std::size_t OpenDescriptors()
{
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

TEST_F(ConversionWithOptions, AStoppedFileKeepsItsEarlierOutputsAndSaysItWasCancelled)
{
    const int profiles = 3000;
    const std::string first = MakeFile("big", profiles, false, 20);
    const std::string second = MakeFile("next");
    DataConversionModel m(files, frame, false, false);
    m.AddFiles({first, second});
    ASSERT_EQ(m.m_sources.size(), 2u);
    // A complete conversion of the first file.
    ASSERT_EQ(m.Convert({0}), 0);
    const auto complete = Outputs(dir.Path(), "big");
    ASSERT_TRUE(complete.count(".hdr") && complete.count(".sen") && complete.count(".v1"));
    EXPECT_EQ(Lines(complete.at(".sen")), static_cast<std::size_t>(profiles));
    const std::size_t files = std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator());
    const std::size_t descriptors = OpenDescriptors();

    // The same files again, stopped part-way through the first.
    int checks = 0;
    m.m_stopCheck = [&] { return ++checks == 4; };
    std::vector<int> progress;
    prompt.Clear();
    EXPECT_EQ(m.Convert({0, 1}, [&](int p) { progress.push_back(p); }), -1);
    EXPECT_TRUE(m.m_stopped);
    EXPECT_EQ(checks, 4);
    // The person is told, and the bar goes back to its start.
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text,
              "big.qmr\rThe conversion was cancelled. Outputs of an earlier conversion are kept.");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0);
    // The earlier outputs are whole, nothing else was left beside them, the
    // next file was not started and every output is closed.
    const auto after = Outputs(dir.Path(), "big");
    ASSERT_EQ(after.size(), complete.size());
    for (const auto& [ext, bytes] : complete)
        EXPECT_TRUE(after.count(ext) == 1 && after.at(ext) == bytes) << ext;
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator())),
              files);
    EXPECT_FALSE(fs::exists(dir.File("next.hdr")));
    EXPECT_EQ(OpenDescriptors(), descriptors);
    ASSERT_EQ(m.m_converted.size(), 1u);

    // A new conversion starts afresh and runs to the end.
    m.m_stopCheck = [] { return false; };
    ASSERT_EQ(m.Convert({1}), 1);
    EXPECT_FALSE(m.m_stopped);
    EXPECT_TRUE(fs::exists(dir.File("next.hdr")));
}

TEST_F(ConversionWithOptions, ViewerFromVisualKeepsItsArguments)
{
    // When xdg-open fails, $VISUAL with arguments of its own is used, split
    // into an argument vector.
    testsupport::EnvScope visual("VISUAL", " xmessage  -file ");
    testsupport::EnvScope editor("EDITOR", nullptr);
    DataConversionModel m(files, frame, false, false);
    apptest::RecordingOpener opener;
    opener.failing = {"xdg-open"};
    m.m_opener = &opener;
    m.ViewFiles({"/d/a b.hdr"});
    ASSERT_EQ(opener.started.size(), 2u);
    EXPECT_EQ(opener.started[0], (std::vector<std::string>{"xdg-open", "/d/a b.hdr"}));
    EXPECT_EQ(opener.started[1], (std::vector<std::string>{"xmessage", "-file", "/d/a b.hdr"}));
}

TEST(ConversionOptionsCommand, TheOptionsOpenTheDocumentsAnalogScaling)
{
    apptest::DocFixture f;
    CDeployDoc& doc = f.Make();
    f.dialogs.analogInputs = [](AnalogInputsModel& a) {
        a.unitMax1 = 100.0;
        return DialogResult::OK;
    };
    f.dialogs.conversion = [&](DataConversionModel& m) {
        EXPECT_EQ(m.m_dialogs, &f.dialogs);
        // What the options dialog's scaling box does.
        EXPECT_TRUE(m.m_editAnalogInputs);
        if (m.m_editAnalogInputs)
            m.m_editAnalogInputs();
        return DialogResult::OK;
    };
    const cmd::Command* c = cmd::FindCommand(cmd::kDataConversion);
    ASSERT_NE(c, nullptr);
    c->handler(doc, c->id);
    ASSERT_EQ(f.dialogs.analogSeen.size(), 1u);
    EXPECT_EQ(f.dialogs.analogSeen[0].unitMax1, 65535.0);
    EXPECT_EQ(doc.m_settings.unitMax1, 100.0);
    EXPECT_EQ(f.views.analogRefreshes, 1);
}

}  // namespace
