// The data conversion dialog's work: output names, the flag word, the
// output kinds, SD-card part files, the viewer, and conversions that give
// the same files as tools/convert with the same options.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>

#include "config/dep_file.h"
#include "document/cmd_line_info.h"
#include "document/commands.h"
#include "document/data_conversion.h"
#include "online_fixture.h"
#include "platform/file.h"
#include "platform/process.h"
#include "support/data_file_builder.h"

namespace
{

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(ConversionNames, HeaderPathRowTextAndFlags)
{
    struct Case {
        const char* source;
        const char* folder;
        const char* prefix;
        const char* postfix;
        const char* header;
    } cases[] = {
        {"/d/file.qmr", "", "A_", "_x", "/d/A_file_x.hdr"},
        {"/d/file.qmr", "/out/", "", "", "/out/file.hdr"},
        {"/d.v2/site.a.qmr", "", "", "", "/d.v2/site.a.hdr"},
        {"/d/file", "/out", "p", "", "/out/pfile.hdr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConversionHeaderPath(c.source, c.folder, c.prefix, c.postfix), c.header) << c.source;
    EXPECT_EQ(ConversionRowText("/d/A_file_x", false), "A_file_x");
    EXPECT_EQ(ConversionRowText("/d/A_file_x", true), "/d/A_file_x");

    struct FlagCase {
        bool wp, x;
        std::uint32_t flags;
    } flags[] = {{false, false, 0x437F}, {true, false, 0x43FF}, {false, true, 0xC37F}, {true, true, 0xC3FF}};
    for (const FlagCase& c : flags)
        EXPECT_EQ(DefaultConversionFlags(c.wp, c.x), c.flags) << c.wp << c.x;

    for (const char* bad : {"a/b", "../", "x\\y", ".."})
        EXPECT_FALSE(IsPlainNamePart(bad)) << bad;
    EXPECT_TRUE(IsPlainNamePart("A_"));

    const auto& kinds = ConversionOutputKinds();
    ASSERT_EQ(kinds.size(), 36u);
    EXPECT_EQ(kinds.front().label, "Header (.hdr)");
    EXPECT_EQ(kinds[9].label, "Velocity (.v1)");
    EXPECT_EQ(kinds[20].label, "Correlation (.c4)");
    EXPECT_EQ(kinds[33].label, "Range (.ra4)");
    EXPECT_EQ(kinds.back().label, "NMEA (.nmea)");
}

class Conversion : public ::testing::Test
{
protected:
    // A data file of the family with a few current profiles (family 3).
    std::string MakeFile(int family, const std::string& title)
    {
        testsupport::DataFileBuilder b(testsupport::HolderSpec(family), 4);
        if (family == 3)
            for (int s = 0; s < 5; ++s) {
                testsupport::ProfileFields p;
                p.id = 0x20;
                p.beams = 3;
                p.cells = 4;
                p.sensor.clock = SYSTEMTIME{2024, 5, 1, 6, 7, 0, static_cast<WORD>(s), 0};  // 2024-05-06 07:00:0s
                p.velocity.assign(3, std::vector<std::int16_t>(4, static_cast<std::int16_t>(100 + s)));
                p.amplitude.assign(3, std::vector<BYTE>(4, 50));
                b.Add(testsupport::BuildProfile(p));
            }
        return b.Write(dir.Path().string(), title);
    }

    static std::map<std::string, std::string> Outputs(const fs::path& folder, const std::string& keep)
    {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file() && e.path().filename().string() != keep)
                files[e.path().filename().string()] = TempDir::Read(e.path().string());
        return files;
    }

    TempDir dir;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    apptest::FakeFiles files;
    apptest::FakeFrame frame;
};

TEST_F(Conversion, SameOutputsAsTheConvertTool)
{
    for (int family : {3, 0, 1, 2, 4, 5, 6}) {
        SCOPED_TRACE(family);
        const std::string name = "f" + std::to_string(family);
        const std::string source = MakeFile(family, name);
        const std::string sourceName = fs::path(source).filename().string();
        // The tool, with the options the dialog uses: the default flags,
        // checksum control and profile interpolation.
        const plat::ProcessResult tool = plat::RunProcess(
            {QUMO_CONVERT_TOOL, "--quiet", "--options", "437F", "--checksum-control", "--interpolate", source});
        const auto byTool = Outputs(dir.Path(), sourceName);
        for (const auto& [file, bytes] : byTool)
            fs::remove(dir.Path() / file);
        // The dialog's model.
        DataConversionModel model(files, frame, false, false);
        model.AddFiles({source});
        ASSERT_EQ(model.m_sources.size(), 1u);
        model.Convert({0});
        // The tool counts a file without records as failed; the outputs
        // are the same all the same.
        EXPECT_TRUE(tool.exitCode == 0 || tool.exitCode == 1) << tool.exitCode;
        const auto byDialog = Outputs(dir.Path(), sourceName);
        EXPECT_FALSE(byDialog.empty());
        ASSERT_EQ(byDialog.size(), byTool.size());
        for (const auto& [file, bytes] : byTool) {
            ASSERT_EQ(byDialog.count(file), 1u) << file;
            EXPECT_TRUE(byDialog.at(file) == bytes) << file;
        }
        for (const auto& [file, bytes] : byDialog)
            fs::remove(dir.Path() / file);
        fs::remove(source);
    }
}

TEST_F(Conversion, SwitchesAndPlanReachTheDataFileAsInTheConvertTool)
{
    // A file whose head asks for raw pressure (read so with "prod"), whose
    // head counts four beams and user record three ("dvl" keeps the head's),
    // with profiles and onboard wave parameters (a short ".wap" line with
    // "tr731"). Without its head record, "dvl" reads it with as many beams
    // as the program starts with: four with "b4".
    enum class Records { Whole, RawDump, NoHead };
    auto build = [&](Records records, const std::string& title) {
        testsupport::DataFileBuilder b(testsupport::HolderSpec(3, 1000, 4, 0, 0, "3.41", {}, {{2, 0x400}}), 4);
        b.Plan().NumberOfBeams = 3;
        // A planned start of its own, not the time of the run: files built
        // a second apart differ only where the switches make them.
        b.Plan().DeploymentStart = 45418.25;
        if (records == Records::RawDump)
            b.WithoutUser().ConfigurationAt(16);
        if (records == Records::NoHead)
            b.WithoutHead();
        for (int s = 0; s < 3; ++s) {
            testsupport::ProfileFields p;
            p.id = 0x20;
            p.beams = 3;
            p.cells = 4;
            p.sensor.clock = SYSTEMTIME{2024, 5, 1, 6, 7, 0, static_cast<WORD>(s), 0};
            p.velocity.assign(3, std::vector<std::int16_t>(4, static_cast<std::int16_t>(100 + s)));
            p.amplitude.assign(3, std::vector<BYTE>(4, 50));
            b.Add(testsupport::BuildProfile(p));
        }
        testsupport::OnboardWaveParFields w;
        w.clock = SYSTEMTIME{2024, 5, 1, 6, 7, 1, 0, 0};
        w.hm0 = 1234;
        w.tp = 812;
        w.meanDir = 4500;
        b.Add(testsupport::BuildOnboardWavePar(w));
        return b.Write(dir.Path().string(), title);
    };
    // The document's plan, as the program holds it and as a ".dep" file.
    CConfig plan;
    plan.SetDefaults();
    plan.SetInstrument(3, CConfig::kQumo, 0, 1000000.0);
    plan.ProfileInterval = 777;
    plan.Recalculate();
    std::array<std::uint8_t, CConfig::kBlockSize> image{};
    BuildDepImage(plan, image);
    const std::string planFile = dir.File("site.dep");
    {
        plat::BinaryFile f;
        ASSERT_TRUE(f.Open(planFile, plat::BinaryFile::ModeWrite));
        f.Write(image.data(), image.size());
        f.Close();
    }
    struct Case {
        const char* what;
        Records records;
        std::vector<std::string> toolArgs;
        std::function<void(DataConversionModel&)> set;
    };
    const Case cases[] = {
        {"none", Records::Whole, {}, [](DataConversionModel&) {}},
        {"prod", Records::Whole, {"--prod"}, [](DataConversionModel& m) { m.m_prod = true; }},
        {"dvl", Records::Whole, {"--dvl"}, [](DataConversionModel& m) { m.m_dvl = true; }},
        {"tr731", Records::Whole, {"--tr731"}, [](DataConversionModel& m) { m.m_tr731 = true; }},
        {"raw, no plan", Records::RawDump, {"--repair"}, [](DataConversionModel&) {}},
        {"raw, plan", Records::RawDump, {"--repair", "--plan", planFile},
         [&](DataConversionModel& m) { m.m_defaultPlan = &plan; }},
        {"no head, dvl", Records::NoHead, {"--repair", "--plan", planFile, "--dvl"},
         [&](DataConversionModel& m) {
             m.m_defaultPlan = &plan;
             m.m_dvl = true;
         }},
        {"no head, dvl, b4", Records::NoHead, {"--repair", "--plan", planFile, "--dvl", "--b4"},
         [&](DataConversionModel& m) {
             m.m_defaultPlan = &plan;
             m.m_dvl = true;
             m.m_fourBeams = true;
         }},
    };
    std::map<std::string, std::map<std::string, std::string>> results;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = build(c.records, "cast");
        const std::string sourceName = fs::path(source).filename().string();
        auto clear = [&](const std::map<std::string, std::string>& outputs) {
            for (const auto& [file, bytes] : outputs)
                if (file != "site.dep")
                    fs::remove(dir.Path() / file);
        };
        std::vector<std::string> argv{QUMO_CONVERT_TOOL, "--quiet", "--options", "437F", "--checksum-control",
                                      "--interpolate"};
        argv.insert(argv.end(), c.toolArgs.begin(), c.toolArgs.end());
        argv.push_back(source);
        const plat::ProcessResult tool = plat::RunProcess(argv);
        EXPECT_TRUE(tool.exitCode == 0 || tool.exitCode == 1) << tool.exitCode << tool.err;
        const auto byTool = Outputs(dir.Path(), sourceName);
        clear(byTool);

        DataConversionModel model(files, frame, false, false);
        c.set(model);
        model.AddFiles({source});
        ASSERT_EQ(model.m_sources.size(), 1u);
        model.Convert({0});
        const auto byDialog = Outputs(dir.Path(), sourceName);
        clear(byDialog);
        fs::remove(source);
        ASSERT_FALSE(byDialog.empty());
        ASSERT_EQ(byDialog.size(), byTool.size());
        for (const auto& [file, bytes] : byTool) {
            ASSERT_EQ(byDialog.count(file), 1u) << file;
            // Without a plan the head made up for a raw dump takes the
            // default plan, whose deployment start is the time of the run:
            // the tool's and the dialog's copies differ there when a second
            // passes between them, so only the sizes are compared; with a
            // plan, byte for byte.
            if (std::string(c.what) == "raw, no plan")
                EXPECT_EQ(byDialog.at(file).size(), bytes.size()) << file;
            else
                EXPECT_TRUE(byDialog.at(file) == bytes) << file;
        }
        results[c.what] = byDialog;
    }
    // Each switch and the plan changed what was written.
    for (const char* what : {"prod", "dvl", "tr731"})
        EXPECT_NE(results[what], results["none"]) << what;
    EXPECT_NE(results["raw, plan"], results["raw, no plan"]);
    EXPECT_NE(results["no head, dvl, b4"], results["no head, dvl"]);
}

TEST_F(Conversion, ListsConvertsAndShowsTheOutputs)
{
    const std::string source = MakeFile(3, "cast");
    DataConversionModel model(files, frame, false, false);
    apptest::RecordingOpener opener;
    model.m_opener = &opener;
    model.AddFiles({source});
    ASSERT_EQ(model.m_sources.size(), 1u);
    const ConversionSourceRow& row = model.m_sources[0];
    EXPECT_TRUE(row.read);
    EXPECT_NEAR(row.start, 45418.0 + 7.0 / 24.0, 1e-6);  // 2024-05-06 07:00:00
    EXPECT_NEAR(row.stop, 45418.0 + (7.0 * 3600 + 4) / 86400.0, 1e-6);
    EXPECT_EQ(row.size, fs::file_size(source));
    EXPECT_EQ(model.m_folder, dir.Path().string());
    // The same name again keeps the listed row.
    model.AddFiles({source});
    EXPECT_EQ(model.m_sources.size(), 1u);

    // A prefix that names another folder is refused before anything is written.
    model.m_prefix = "../A_";
    EXPECT_EQ(model.Convert({0}), -1);
    EXPECT_EQ(prompt.History().back().text, "The prefix and postfix must not hold a path separator.");
    EXPECT_TRUE(model.m_converted.empty());

    model.m_prefix = "A_";
    model.m_postfix = "_x";
    std::vector<int> progress;
    ASSERT_EQ(model.Convert({0}, [&](int p) { progress.push_back(p); }), 0);
    EXPECT_EQ(model.m_converted[0].headerPath, dir.File("A_cast_x.hdr"));
    EXPECT_EQ(model.ConvertedRowText(0), "A_cast_x");
    EXPECT_EQ(progress.back(), 100);
    const std::vector<int> kinds = model.Outputs(0);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), 0);  // the header file
    EXPECT_TRUE(fs::exists(dir.File("A_cast_x.v1")));

    // The header opens in the desktop's viewer, started without a shell.
    const std::size_t messages = prompt.History().size();
    model.ViewFiles(model.OutputFiles(0, 0));
    ASSERT_EQ(opener.started.size(), 1u);
    EXPECT_EQ(opener.started[0], (std::vector<std::string>{"xdg-open", dir.File("A_cast_x.hdr")}));
    EXPECT_EQ(prompt.History().size(), messages);
    // No viewer at all: a message instead of silence.
    opener.startsNothing = true;
    model.ViewFiles({dir.File("A_cast_x.hdr")});
    EXPECT_EQ(prompt.History().back().text, "No viewer could be started to show the files.\r"
                                           "Install xdg-open (Debian package xdg-utils), or set VISUAL or EDITOR.");

    model.Remove({0});
    EXPECT_TRUE(model.m_sources.empty());
}

TEST_F(Conversion, SdCardPartsAreMergedBeforeListing)
{
    // The configuration part holds a whole data file's bytes; the data part
    // adds nothing but stray bytes here.
    const std::string whole = TempDir::Read(MakeFile(3, "tmp"));
    dir.Write("rec_c_000001.vmc", whole);
    dir.Write("rec_d_000001.vmd", "");
    DataConversionModel model(files, frame, false, false);
    model.AddFiles({dir.File("rec_c_000001.vmc")});
    ASSERT_EQ(model.m_sources.size(), 1u);
    EXPECT_EQ(model.m_sources[0].path, dir.File("rec_c_000001.qmr"));
    EXPECT_TRUE(model.m_sources[0].read);
    EXPECT_TRUE(TempDir::Read(dir.File("rec_c_000001.qmr")) == whole);
    // A part file that cannot be merged is skipped.
    model.AddFiles({dir.File("missing_c_000002.vmc")});
    EXPECT_EQ(model.m_sources.size(), 1u);
    // A merged file that cannot take its name: the message says why.
    dir.Write("pipe_c_000003.vmc", whole);
    dir.Write("pipe_d_000003.vmd", "");
    ASSERT_EQ(::mkfifo(dir.File("pipe_c_000003.qmr").c_str(), 0600), 0);
    model.AddFiles({dir.File("pipe_c_000003.vmc")});
    EXPECT_EQ(model.m_sources.size(), 1u);
    EXPECT_EQ(prompt.History().back().text,
              dir.File("pipe_c_000003.vmc") +
                  "\rThe SD Memory Card files could not be merged:\rthe merged file could not be written.\r" +
                  dir.File("pipe_c_000003.qmr") + ": it is a named pipe, not a file: only a file can take a transfer");
}

TEST(ConversionCommand, OpensTheDialogWithTheDocumentsSettings)
{
    apptest::DocFixture f;
    CDeployDoc& doc = f.Make();
    doc.m_procPar.directionBins = 77;
    f.dialogs.conversion = [&](DataConversionModel& m) {
        EXPECT_EQ(m.m_checksumControl, 1);
        EXPECT_EQ(m.m_procPar.directionBins, 77);
        EXPECT_EQ(m.m_analog1, &doc.m_analog[0]);
        EXPECT_EQ(m.Flags(), 0x437Fu);
        return DialogResult::OK;
    };
    const cmd::Command* c = cmd::FindCommand(cmd::kDataConversion);
    ASSERT_NE(c, nullptr);
    doc.m_bCollecting = 1;  // stays open to a running collection
    ASSERT_TRUE(cmd::IsEnabled(*c, doc));
    c->handler(doc, c->id);
    EXPECT_EQ(f.dialogs.conversionRuns, 1);
}

TEST(ConversionCommand, TheProgramsSwitchesAndThePlanReachTheConversion)
{
    // How each data file is read follows the program's switches, and a file
    // without configuration records is repaired from the document's plan.
    struct Case {
        std::vector<std::string> args;
        bool prod, dvl, tr731, fourBeams;
    } cases[] = {
        {{}, false, false, false, false},
        {{"-prod"}, true, false, false, false},
        {{"-dvl"}, false, true, false, false},
        {{"-tr731"}, false, false, true, false},
        {{"-b4"}, false, false, false, true},
        {{"-prod", "-dvl", "-tr731", "-b4"}, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("none") : c.args.back());
        CCmdLineInfo switches;
        switches.Parse(c.args);
        apptest::DocFixture f(&switches);
        CDeployDoc& doc = f.Make();
        f.dialogs.conversion = [&](DataConversionModel& m) {
            EXPECT_EQ(m.m_prod, c.prod);
            EXPECT_EQ(m.m_dvl, c.dvl);
            EXPECT_EQ(m.m_tr731, c.tr731);
            EXPECT_EQ(m.m_fourBeams, c.fourBeams);
            EXPECT_EQ(m.m_defaultPlan, &doc.m_config);
            return DialogResult::OK;
        };
        const cmd::Command* command = cmd::FindCommand(cmd::kDataConversion);
        ASSERT_NE(command, nullptr);
        command->handler(doc, command->id);
        EXPECT_EQ(f.dialogs.conversionRuns, 1);
    }
}

}  // namespace
