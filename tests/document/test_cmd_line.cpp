// The command line: switches as typed after a dash, the file to open.
#include <gtest/gtest.h>

#include <functional>

#include "document/cmd_line_info.h"

namespace {

// Takes the arguments without the program name and starts from a newly built object, so a field
// that no switch touches still holds its default.
CCmdLineInfo Parse(std::vector<std::string> args)
{
    CCmdLineInfo info;
    info.Parse(args);
    return info;
}

// One row of the table: the arguments of a whole command line, a text for the failure message, and
// a check on the result. A row can hold several switches, which are applied in order to the same
// object.
struct SwitchCase {
    std::vector<std::string> args;
    const char* what;
    // The rows give generic lambdas; stored here, their auto& parameter becomes a const reference,
    // so a check can read the result but not change it.
    std::function<bool(const CCmdLineInfo&)> holds;
};

// Longer words have to be told apart from the single letters they begin with: "-so", "-rs", "-fs",
// "-da" and "-dist" must not act as s, r, f or d, and "-beta" and "-b4" must not set a buffer
// size. The letters x, z and l are the opposite, as any word that begins with them counts. Case
// matters: "-X" is not "-x".
TEST(CmdLineInfo, SwitchTable)
{
    // Numbers are brought into range, not refused. Minutes stay within 1 to 59, so 0 gives 1 and
    // 75 gives 59. Buffer sizes are in KiB with a floor of 64: 10 gives 65536 and 200 gives
    // 204800. A huge size stops at 2097151 * 1024 = 2147482624, the largest whole KiB count that
    // fits a signed 32-bit integer. The letters after c add up as mask bits, 1 + 2 = 3 for "Ph",
    // and without a known letter all three bits are set.
    const SwitchCase cases[] = {
        {{"-s"}, "s alone: every minute", [](auto& c) { return c.m_bAutoStartS == 1 && c.m_nAutoStartMinutes == 1; }},
        {{"-s0"}, "s0 gives 1 minute", [](auto& c) { return c.m_nAutoStartMinutes == 1; }},
        {{"-s1"}, "s1 gives 1 minute", [](auto& c) { return c.m_nAutoStartMinutes == 1; }},
        {{"-s15"}, "s15", [](auto& c) { return c.m_nAutoStartMinutes == 15; }},
        {{"-s75"}, "s75 gives 59", [](auto& c) { return c.m_nAutoStartMinutes == 59; }},
        {{"-r10"}, "r as s", [](auto& c) { return c.m_bAutoStartR == 1 && c.m_bAutoStartS == 0 && c.m_nAutoStartMinutes == 10; }},
        {{"-s20", "-s"}, "s without a number keeps the interval", [](auto& c) { return c.m_nAutoStartMinutes == 20; }},
        {{"-c"}, "c alone: mask 7", [](auto& c) { return c.m_nConfigFileParts == 7; }},
        {{"-cu"}, "cu: mask 4", [](auto& c) { return c.m_nConfigFileParts == 4; }},
        {{"-cPh"}, "cPh: masks 1 and 2", [](auto& c) { return c.m_nConfigFileParts == 3; }},
        {{"-cx"}, "cx: no known letter, 7", [](auto& c) { return c.m_nConfigFileParts == 7; }},
        {{"-b10"}, "b10: 65536 bytes", [](auto& c) { return c.m_nBufferBytes == 65536; }},
        {{"-b448431445"}, "huge b saturates", [](auto& c) { return c.m_nBufferBytes == 2147482624; }},
        {{"-b200"}, "b200: 200 KiB", [](auto& c) { return c.m_nBufferBytes == 200 * 1024; }},
        {{"-b"}, "b alone keeps 8192", [](auto& c) { return c.m_nBufferBytes == 8192; }},
        {{"-beta"}, "beta is no buffer size", [](auto& c) { return c.m_bSwitchBeta == 1 && c.m_nBufferBytes == 8192; }},
        {{"-b4"}, "b4 is no buffer size", [](auto& c) { return c.m_bSwitchB4 == 1 && c.m_nBufferBytes == 8192; }},
        {{"-ws"}, "ws alone: flag only", [](auto& c) { return c.m_bWaveSamples == 1 && c.m_nWaveSamples == 0; }},
        {{"-ws32"}, "ws32: 64, flag off", [](auto& c) { return c.m_bWaveSamples == 0 && c.m_nWaveSamples == 64; }},
        {{"-ws1200"}, "ws1200", [](auto& c) { return c.m_nWaveSamples == 1200; }},
        {{"-test:500,2,250"}, "test with numbers",
         [](auto& c) { return c.m_bCommTest == 1 && c.m_nCommTestA == 500 && c.m_nCommTestB == 2 && c.m_nCommTestC == 250; }},
        {{"-test"}, "test alone keeps the numbers",
         [](auto& c) { return c.m_bCommTest == 1 && c.m_nCommTestA == 1000 && c.m_nCommTestB == 1 && c.m_nCommTestC == 1000; }},
        {{"-test:700"}, "test with one number keeps the others",
         [](auto& c) { return c.m_nCommTestA == 700 && c.m_nCommTestB == 1 && c.m_nCommTestC == 1000; }},
        {{"-x"}, "x: expert", [](auto& c) { return c.m_bExpert == 1; }},
        {{"-xyz"}, "any x word: expert", [](auto& c) { return c.m_bExpert == 1; }},
        {{"-X"}, "X is not expert", [](auto& c) { return c.m_bExpert == 0; }},
        {{"-PROD"}, "PROD is production", [](auto& c) { return c.m_bProduction == 1; }},
        {{"-dh"}, "dh does not start with the recorder", [](auto& c) { return c.m_bStartWithRecorder == 0; }},
        {{"-d"}, "d starts with the recorder", [](auto& c) { return c.m_bStartWithRecorder == 1; }},
        {{"-dist"}, "dist is not d", [](auto& c) { return c.m_bSwitchDist == 1 && c.m_bStartWithRecorder == 0; }},
        {{"-da"}, "da is not d", [](auto& c) { return c.m_bSwitchDa == 1 && c.m_bStartWithRecorder == 0; }},
        {{"-tm5"}, "tm5 changes nothing", [](auto& c) { return c.m_bSetClockAtStart == 0 && c.m_bCommTest == 0; }},
        {{"-t"}, "t sets the clock at an automatic start", [](auto& c) { return c.m_bSetClockAtStart == 1; }},
        {{"-fs"}, "fs does not record to disk", [](auto& c) { return c.m_bSwitchFs == 1 && c.m_bAutoDiskRecording == 0; }},
        {{"-f"}, "f records to disk", [](auto& c) { return c.m_bAutoDiskRecording == 1; }},
        {{"-so"}, "so is not s", [](auto& c) { return c.m_bSwitchSo == 1 && c.m_bAutoStartS == 0; }},
        {{"-rs"}, "rs is not r", [](auto& c) { return c.m_bResume == 1 && c.m_bAutoStartR == 0; }},
        {{"-am9600"}, "am: fixed baud", [](auto& c) { return c.m_bFixedBaud == 1; }},
        {{"-abc"}, "other a: nothing", [](auto& c) { return c.m_bFixedBaud == 0; }},
        {{"-pc12"}, "pc12", [](auto& c) { return c.m_nProbeCheckCells == 12; }},
        {{"-pc-3"}, "pc with a negative number: 0", [](auto& c) { return c.m_nProbeCheckCells == 0; }},
        {{"-zeta"}, "any z word", [](auto& c) { return c.m_bSwitchZ == 1; }},
        {{"-listen"}, "any l word: listen only", [](auto& c) { return c.m_bListenSwitch == 1; }},
        {{"-wp", "-kw", "-mag", "-ovi"}, "words",
         [](auto& c) { return c.m_bZezoZurcessing && c.m_bBrinemarForce && c.m_bSwitchMag && c.m_bOvi; }},
        {{"-dvl", "-tr731", "-wl", "-diag", "-do", "-qm"}, "more words",
         [](auto& c) { return c.m_bSwitchDvl && c.m_bSwitchTr731 && c.m_bSwitchWl && c.m_bDiagnostics && c.m_bSwitchDo && c.m_bSwitchQm; }},
        {{"-imu", "-h", "-eb", "-unknown"}, "ignored switches change nothing",
         [](auto& c) { return c.m_bExpert == 0 && c.m_bListenSwitch == 0 && c.m_nBufferBytes == 8192 && c.m_strFileName.empty(); }},
        {{"/data/site.dep"}, "a path is the file to open", [](auto& c) { return c.m_strFileName == "/data/site.dep"; }},
        {{"-s5", "/data/a.dep", "-x"}, "switches around the file",
         [](auto& c) { return c.m_strFileName == "/data/a.dep" && c.m_nAutoStartMinutes == 5 && c.m_bExpert == 1; }},
    };
    for (const SwitchCase& c : cases) {
        // Parsed anew for each row, so that a switch from one row cannot make a later one pass.
        CCmdLineInfo info = Parse(c.args);
        // EXPECT rather than ASSERT: a failing row is reported by its text and the remaining rows
        // still run.
        EXPECT_TRUE(c.holds(info)) << c.what;
    }
}

// These defaults are what the switches without a number fall back on: "-s" alone means every
// minute and "-test" alone runs with 1000, 1 and 1000. A change to a default therefore changes
// those switches too.
TEST(CmdLineInfo, DefaultsWithoutArguments)
{
    CCmdLineInfo info = Parse({});
    // The interval is 1 even when no automatic start was asked for, so AutoStart() has to be
    // consulted, not the minutes.
    EXPECT_FALSE(info.AutoStart());
    EXPECT_EQ(info.m_nAutoStartMinutes, 1);
    EXPECT_EQ(info.m_nBufferBytes, 8192);
    // Zero means that the c switch was not given; given without letters it yields 7, so the two
    // cases stay distinct.
    EXPECT_EQ(info.m_nConfigFileParts, 0);
    EXPECT_EQ(info.m_nCommTestA, 1000);
    EXPECT_TRUE(info.m_strFileName.empty());
}

}  // namespace
