// The main window during an instrument check on the simulated instrument:
// the check's command puts the probe view in the right pane, the records the
// reader posts fill it, and Stop brings the graph tabs back.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/main_window_fixture.h"
#include "document/commands.h"
#include "document/online_fixture.h"
#include "support/gui_app.h"
#include "chart/chart_widget.h"
#include "views/graph_tabs.h"
#include "views/probe_view.h"

namespace
{

TEST(MainWindowChecks, ChecksFillTheProbeViewUntilStop)
{
    testsupport::GuiApp();
    testsupport::SimulatedInstrument inst{testsupport::LineKind::Pty};
    inst.Sim().SetBaudRate(115200);
    testsupport::HardwareFields hw;
    hw.firmwareOption = kFirmwareOptionZlr;
    inst.Sim().SetConfiguration(apptest::S(testsupport::BuildHardwareConfig(hw)), inst.Sim().Head(), inst.Sim().User());
    testsupport::InstrumentSimulator::CheckStreams streams;
    streams.itemsPerSecond = 20.0;
    inst.Sim().SetCheckStreams(true, streams);

    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    apptest::MainWindowWithDocument window(inst.PortName());
    CMainFrame& frame = window.frame;
    CDeployDoc* doc = window.doc.get();
    // The beam count is set on the document directly, so it has to be in place before a check
    // command is triggered.
    doc->m_config.NumberOfBeams = 3;
    frame.resize(1200, 800);
    // A child widget reports itself visible only while its top-level window is shown, so the
    // visibility checks on both views need this call.
    frame.show();

    struct Case {
        UINT command;
        int mode;
    } cases[] = {{cmd::kStartProbeCheck, CProbeView::kProbeCheck}, {cmd::kStartRangeCheck, CProbeView::kRangeCheck}};
    // Both checks run in the same window, so the second pass also proves that Stop left the frame
    // and document ready for another start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        inst.Sim().SetState(protocol::kStateCommand);
        frame.UpdateCommandUi();
        ASSERT_TRUE(frame.Action(c.command)->isEnabled());
        frame.Action(c.command)->trigger();
        // A failed start may have raised a message instead, so the last prompt text is printed
        // with the failure.
        ASSERT_EQ(doc->m_bCheckRunning, 1) << (prompt.Count() ? prompt.History().back().text : "");
        ASSERT_NE(frame.ProbeView(), nullptr);
        EXPECT_EQ(frame.RightPane(), kRightPaneProbe);
        EXPECT_EQ(frame.ProbeView()->Mode(), c.mode);
        EXPECT_FALSE(frame.GraphTabView()->isVisible());
        EXPECT_TRUE(frame.ProbeView()->isVisible());

        QElapsedTimer timer;
        timer.start();
        // Posted records are delivered only while events are processed, hence the pumping. The
        // loop ends at the second point, or after five seconds, when the check below it reports
        // the failure.
        while (frame.ProbeView()->PointCount() <= 1 && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_GT(frame.ProbeView()->PointCount(), 1);

        frame.UpdateCommandUi();
        EXPECT_FALSE(frame.Action(c.command)->isEnabled());
        frame.Action(cmd::kStopDataCollection)->trigger();
        EXPECT_EQ(doc->m_bCollecting, 0);
        // Stop leaves no probe view behind, so each pass asks the frame for the view again and
        // must not keep an earlier pointer.
        EXPECT_EQ(frame.ProbeView(), nullptr);
        EXPECT_EQ(frame.RightPane(), kRightPaneGraphs);
        EXPECT_TRUE(frame.GraphTabView()->isVisible());
        EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
    }
}

}  // namespace
