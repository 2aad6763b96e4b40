// The maintenance commands of the document against the simulated instrument:
// the connection check's message, the firmware upgrade and the sensor-head
// and gain-table uploads with their questions and outcomes.
#include <gtest/gtest.h>

#include "comm/xq_comm.h"
#include "online_fixture.h"
#include "platform/file.h"
#include "support/instrument_simulator.h"

using apptest::S;

namespace
{

using Maint = apptest::OnlineFixture;

std::string Pattern(std::size_t n)
{
    std::string s(n, '\0');
    std::uint32_t seed = 11;
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

TEST_F(Maint, ConnectShowsTheInstrumentsAnswerWithoutItsAcknowledges)
{
    CDeployDoc& doc = Make();
    doc.OnConnect();
    const std::string shown = LastMessage();
    // "Connected!", then what the instrument in command mode said to the
    // break (its banner, not a confirmation request), its acknowledge bytes
    // left out.
    EXPECT_EQ(shown.rfind("Connected!\r", 0), 0u) << shown;
    EXPECT_NE(shown.find(inst.Sim().CommandModeBanner()), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Confirm:"), std::string::npos) << shown;
    EXPECT_EQ(shown.find_first_of("\x06\x15"), std::string::npos);
    // The instrument is still in command mode.
    EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
    // The check leaves the link closed.
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

TEST_F(Maint, ConnectToAPortThatIsNotThere)
{
    f.store.WriteProfileString("Settings", "SerialPort", dir.File("no-such-port"));
    CDeployDoc& doc = Make();
    doc.OnConnect();
    ASSERT_GE(f.prompt.Count(), 1u);
    EXPECT_EQ(f.prompt.History().front().text, "Unable to open port.");
    EXPECT_EQ(LastMessage().rfind("Connected!", 0), std::string::npos);
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

TEST_F(Maint, FirmwareUpgradeAfterTheErasingQuestion)
{
    const std::string image = Pattern(CXqComm::kFirmwareSectionBytes - 2);
    const std::string file = image + std::string{static_cast<char>(testsupport::InstrumentSimulator::Crc16(image) & 0xFF),
                                                 static_cast<char>(testsupport::InstrumentSimulator::Crc16(image) >> 8)};
    const std::string path = dir.File("fluxora341.bin");
    ASSERT_TRUE(plat::BinaryFile::WriteAll(path, file.data(), file.size()));
    inst.Sim().SetFirmwareUpload(image.size(), true);

    // Cancel at the question: nothing reaches the instrument.
    CDeployDoc& doc = Make();
    f.files.openPath = path;
    f.prompt.QueueAnswer(IDCANCEL);
    doc.OnFirmwareUpgrade();
    EXPECT_EQ(LastMessage().rfind("Please be aware that all data on the recorder\rwill be erased when upgrading", 0), 0u);
    EXPECT_EQ(inst.Sim().CountOf("UG"), 0u);
    EXPECT_FALSE(doc.m_comm.IsOpen());

    // No file picked: no question either.
    f.files.openPath.clear();
    f.prompt.Clear();
    doc.OnFirmwareUpgrade();
    EXPECT_EQ(f.prompt.Count(), 0u);

    // OK: the image goes to the boot loader, the link is closed afterwards.
    f.files.openPath = path;
    f.prompt.QueueAnswer(IDOK);
    doc.OnFirmwareUpgrade();
    EXPECT_EQ(inst.Sim().FirmwareReceived(), image);
    EXPECT_EQ(inst.Sim().Boots(), 1);
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

TEST_F(Maint, SensorHeadAndGainTableUploads)
{
    CDeployDoc& doc = Make();
    const std::string head = S(testsupport::BuildHeadConfig());
    const std::string headPath = dir.File("head.bin");
    ASSERT_TRUE(plat::BinaryFile::WriteAll(headPath, head.data(), head.size()));
    f.files.openPath = headPath;

    // The head upload asks first; Cancel sends nothing.
    f.prompt.QueueAnswer(IDCANCEL);
    doc.OnSensorHeadCommand();
    EXPECT_EQ(LastMessage().rfind("Please be aware that all data on the recorder\rwill be erased when loading new head", 0),
              0u);
    EXPECT_TRUE(inst.Sim().HeadWrites().empty());

    f.prompt.QueueAnswer(IDOK);
    doc.OnSensorHeadCommand();
    ASSERT_EQ(inst.Sim().HeadWrites().size(), 1u);
    EXPECT_EQ(inst.Sim().HeadWrites().back().substr(2, 222), head.substr(0, 222));
    EXPECT_EQ(inst.Sim().CountOf("FO"), 1u);   // the recorder is erased after it
    EXPECT_EQ(LastMessage(), "Head configuration succeeded!");
    EXPECT_FALSE(doc.m_comm.IsOpen());

    // The gain table asks nothing; only a Pointelo takes one, so this
    // instrument is sent nothing and no success is reported.
    const std::string table(1000, '\x5A');
    const std::string tablePath = dir.File("gain.bin");
    ASSERT_TRUE(plat::BinaryFile::WriteAll(tablePath, table.data(), table.size()));
    f.files.openPath = tablePath;
    f.prompt.Clear();
    doc.OnGainTable();
    EXPECT_EQ(inst.Sim().CountOf("WG"), 0u);
    EXPECT_EQ(f.prompt.Count(), 0u);
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

TEST_F(Maint, UploadWithoutAnInstrumentSaysSo)
{
    f.store.WriteProfileString("Settings", "SerialPort", dir.File("no-such-port"));
    CDeployDoc& doc = Make();
    const std::string table(100, '\x5A');
    const std::string tablePath = dir.File("gain.bin");
    ASSERT_TRUE(plat::BinaryFile::WriteAll(tablePath, table.data(), table.size()));
    f.files.openPath = tablePath;
    doc.OnGainTable();
    ASSERT_GE(f.prompt.Count(), 1u);
    EXPECT_EQ(LastMessage(), "Unable to connect to instrument!");
    EXPECT_EQ(inst.Sim().CountOf("WG"), 0u);
}

}  // namespace
