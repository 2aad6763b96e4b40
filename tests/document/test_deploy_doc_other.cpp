// Smaller document commands: the auxiliary-device table edited on a copy.
#include <gtest/gtest.h>

#include "doc_fakes.h"
#include "document/commands.h"

namespace {

// Stands in for the auxiliary-device dialog: each call records the model it was given, then
// cancels or lets the edit callback change that model in place and returns OK. The test runs
// OnAuxDevices against it and compares the document's settings before and after.
class AuxHost : public apptest::FakeDialogs {
public:
    DialogResult RunAuxDevices(AuxDevicesModel& model) override
    {
        // Recorded before the edit runs, so seen holds what the document passed in, not the edited
        // table.
        seen.push_back(model);
        // An empty std::function tests false, so assigning nullptr to edit selects the Cancel
        // path.
        if (!edit)
            return DialogResult::Cancel;
        edit(model);
        return DialogResult::OK;
    }
    std::function<void(AuxDevicesModel&)> edit;
    std::vector<AuxDevicesModel> seen;
};

}  // namespace

TEST(OtherCommands, AuxDevicesOnACopy)
{
    apptest::DocFixture f;
    AuxHost host;
    DocSeams seams{&f.files, &host, &f.frame, &f.views, &f.store, nullptr};
    CDeployDoc doc(f.app, seams);
    doc.m_settings.auxCount = 1;
    doc.m_settings.aux[0].type = 2;
    doc.m_settings.aux[0].link.serialPort = "/dev/ttyUSB1";

    // Cancel: the table as it was, whatever the dialog did to its copy.
    host.edit = nullptr;
    doc.OnAuxDevices();
    ASSERT_EQ(host.seen.size(), 1u);
    EXPECT_EQ(host.seen[0].count, 1);
    EXPECT_EQ(host.seen[0].devices[0].link.serialPort, "/dev/ttyUSB1");
    EXPECT_EQ(doc.m_settings.auxCount, 1);

    host.edit = [](AuxDevicesModel& m) {
        // Only entry 1 and the count change here; the later check on entry 0 shows that its port
        // survives the copy back.
        m.devices[1].type = 1;
        m.devices[1].link.baudRate = 4800;
        m.count = 2;
    };
    doc.OnAuxDevices();
    EXPECT_EQ(doc.m_settings.auxCount, 2);
    EXPECT_EQ(doc.m_settings.aux[1].type, 1);
    EXPECT_EQ(doc.m_settings.aux[1].link.baudRate, 4800);
    EXPECT_EQ(doc.m_settings.aux[0].link.serialPort, "/dev/ttyUSB1");

    // The command waits while collecting.
    EXPECT_TRUE(cmd::IsEnabled(*cmd::FindCommand(cmd::kAuxDevices), doc));
    doc.m_bCollecting = 1;
    EXPECT_FALSE(cmd::IsEnabled(*cmd::FindCommand(cmd::kAuxDevices), doc));
}
