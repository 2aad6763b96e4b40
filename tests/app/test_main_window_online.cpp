// The main window on the simulated instrument: the commands of the menus
// start and stop the collection, and the records the reader posts reach the
// document through the window's message queue.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "document/commands.h"
#include "app/main_window_fixture.h"
#include "document/online_fixture.h"
#include "support/gui_app.h"

namespace
{

TEST(MainWindowOnline, StartCommandBringsRecordsThroughTheWindow)
{
    testsupport::GuiApp();
    testsupport::SimulatedInstrument inst{testsupport::LineKind::Pty};
    inst.Sim().SetBaudRate(115200);
    testsupport::HardwareFields hw;
    hw.firmwareOption = kFirmwareOptionZlr;
    inst.Sim().SetConfiguration(apptest::S(testsupport::BuildHardwareConfig(hw)), inst.Sim().Head(), inst.Sim().User());
    std::vector<std::string> items;
    for (int i = 1; i <= 20; ++i)
        items.push_back(apptest::S(apptest::Profile(static_cast<std::int16_t>(100 * i))));
    inst.Sim().SetStream({items, 1, 50.0, 0, false});

    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    apptest::MainWindowWithDocument window(inst.PortName());
    CMainFrame& frame = window.frame;
    CDeployDoc* doc = window.doc.get();
    doc->m_config.NumberOfCells = 2;
    doc->m_config.NumberOfBeams = 3;

    frame.UpdateCommandUi();
    ASSERT_TRUE(frame.Action(cmd::kStartDataCollection)->isEnabled());
    frame.Action(cmd::kStartDataCollection)->trigger();
    ASSERT_EQ(doc->m_bCollecting, 1) << (prompt.Count() ? prompt.History().back().text : "");
    EXPECT_EQ(frame.StatusPaneText(2).toStdString(), "Collecting...");

    // The window's queue hands the posted records to the document (the
    // reader announces at most ten a second, so not every one is shown).
    QElapsedTimer timer;
    timer.start();
    while (doc->m_current.m_cell[1].velocity[2] < 1.0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GE(doc->m_current.m_cell[1].velocity[2], 1.0);

    frame.UpdateCommandUi();
    EXPECT_FALSE(frame.Action(cmd::kStartDataCollection)->isEnabled());
    prompt.QueueAnswer(IDYES);
    frame.Action(cmd::kStopDataCollection)->trigger();
    EXPECT_EQ(doc->m_bCollecting, 0);
    EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
    EXPECT_EQ(frame.StatusPaneText(2).toStdString(), "Disconnected");
}

} // namespace
