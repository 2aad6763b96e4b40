// The wave burst set-up of a recording's conversion and of the online link
// from one configuration: the same blanking for the engine and the header.
#include <gtest/gtest.h>

#include "comm/xq_comm.h"
#include "data/files/xq_file.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"
#include "support/scripted.h"
#include "support/temp_dir.h"
#include "support/time_fixtures.h"

using testsupport::Bytes;

namespace {

// Builds a wave header in which just the blanking and battery counts vary. The clock and the 4
// samples are fixed and non-zero, so a later check for zero shows that a field was cleared.
Bytes Header(WORD blanking, WORD battery)
{
    testsupport::WaveHeaderFields h;
    h.clock = testsupport::MakeSystemTime(2024, 5, 6, 7, 0, 0);
    h.samples = 4;
    h.blanking = blanking;
    h.battery = battery;
    return testsupport::BuildWaveHeader(h);
}

// Runs both set-ups from one configuration, then decodes the same header through each, so a
// difference in either the correction or the decoded blanking fails under its own trace name.
TEST(WaveSetup, ARecordingAndTheOnlineLinkTakeTheSameBlanking)
{
    testsupport::TempDir dir;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    // A 1000 kHz head; wave transmit word 220 = 3, wave blanking word 221 = 9.
    testsupport::DataFileBuilder b(testsupport::HolderSpec(3, 1000), 4);
    // The two words differ on purpose: the count expected below is 3, the value of word 220.
    // Taking the 9 of word 221 would give a correction of 10.8 instead of 3.6.
    b.UserWord(220, 3).UserWord(221, 9);
    b.Add(Header(1000, 123));
    CXqFile file;
    std::string path = b.Write(dir.Path().string());
    ASSERT_TRUE(file.OpenDataFile(path, true, false));
    file.SetupFromConfiguration();

    CXqComm link;
    // The link never connects here, so its configuration and instrument type are put in by hand
    // before SetupRecords.
    link.m_conf = file.m_conf;
    link.m_instrumentType = kInstrumentQumo;
    link.SetupRecords();

    // 750 / (1 000 000 Hz x 0.0625) x 3 x 100 = 3.6.
    const double correction = 3.6;
    // Header blanking 1000 counts: 1000 x 100 x 750 / 32768 - 3.6.
    const double blanking = 2288.818359375 - 3.6;
    const Bytes header = Header(1000, 123);
    // The cast gives both entries the type CWaveData*, as a braced list in a range-for needs a
    // single element type.
    for (CWaveData* wave : {static_cast<CWaveData*>(&file.m_wave), &link.m_waveData}) {
        SCOPED_TRACE(wave == &link.m_waveData ? "online" : "recording");
        EXPECT_EQ(wave->m_blankingCount, 3);
        EXPECT_NEAR(wave->m_blankingCorrection, correction, 1e-12);
        ASSERT_TRUE(wave->Decode(nullptr, ByteView(header), true));
        EXPECT_NEAR(wave->m_blanking, blanking, 1e-9);
    }
}

// Fills the wave data with a decoded, finished burst, then sets up again on the same open file and
// expects the fields back at zero.
TEST(WaveSetup, TheSetUpOfARecordingClearsTheHeaderOfAnEarlierBurst)
{
    testsupport::TempDir dir;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    testsupport::DataFileBuilder b(testsupport::HolderSpec(3, 1000), 4);
    b.Add(Header(1000, 123));
    CXqFile file;
    std::string path = b.Write(dir.Path().string());
    ASSERT_TRUE(file.OpenDataFile(path, true, false));
    file.SetupFromConfiguration();
    ASSERT_TRUE(file.m_wave.Decode(nullptr, ByteView(Header(1000, 123)), true));
    file.m_wave.FinishBurst();
    // The battery count is in tenths: 123 becomes 12.3. These two checks prove there is something
    // to clear, without which the zeros below would show nothing.
    ASSERT_DOUBLE_EQ(file.m_wave.m_battery, 12.3);
    ASSERT_TRUE(file.m_wave.m_finished);

    file.SetupFromConfiguration();
    const CWaveData& w = file.m_wave;
    EXPECT_EQ(w.m_battery, 0.0);
    EXPECT_EQ(w.m_blanking, 0.0);
    EXPECT_EQ(w.m_blankingRaw, 0);
    EXPECT_EQ(w.m_sampleCount, 0);
    EXPECT_EQ(w.m_instrumentTime.wYear, 0);
    EXPECT_FALSE(w.m_finished);
    EXPECT_FALSE(w.m_valid);
    EXPECT_EQ(w.m_sampleIndex, 0);
    EXPECT_EQ(w.m_missing, 0);
}

}  // namespace
