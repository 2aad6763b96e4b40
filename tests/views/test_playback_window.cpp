// A recording played in the main window: the playback worker's messages go
// through the frame's event loop to the document, and the tables and the
// Profile graph follow the played records as they follow live data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "app/main_frame.h"
#include "document/commands.h"
#include "document/deploy_doc.h"
#include "support/gui_app.h"
#include "support/playback_main_window.h"
#include "support/recording_files.h"
#include "support/scripted.h"
#include "support/temp_dir.h"
#include "views/chart_view.h"
#include "views/data_views.h"
#include "views/graph_tabs.h"

namespace {

// Runs the event loop until the condition holds (at most 10 s).
template <class Condition>
bool RunUntil(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace

TEST(PlaybackWindow, TablesAndGraphsFollowThePlayedRecords)
{
    testsupport::GuiApp();
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope(prompt);
    testsupport::TempDir dir;
    testsupport::RecordingSpec spec;
    spec.profiles = 4;
    testsupport::PlaybackMainWindow window(testsupport::WriteRecording(dir.Path(), spec), false);
    CMainFrame* frame = window.frame.get();
    CDeployDoc* doc = window.doc.get();

    frame->RunCommand(cmd::kPlaybackFile);
    ASSERT_EQ(doc->m_bPlayback, 1);
    EXPECT_EQ(frame->StatusPaneText(2).toStdString(), "Playback ready...");
    frame->RunCommand(cmd::kStep);
    EXPECT_DOUBLE_EQ(doc->m_current.m_cell[0].velocity[0], testsupport::RecordingVelocity(spec, 0));
    frame->RunCommand(cmd::kPlay);
    ASSERT_TRUE(RunUntil([&] { return doc->m_bPlayback == 0; }));
    EXPECT_EQ(frame->StatusPaneText(2).toStdString(), "Playback ready...");

    // The last profile, 07:03 of 6 May 2024, 0.4 m/s in every cell and beam.
    const dataview::Table sensors = frame->DataTabView()->m_pSensorView->BuildTable();
    ASSERT_FALSE(sensors.empty());
    EXPECT_EQ(sensors.front().value, "2024/05/06   07:03:00.00");
    const chart::ChartModel& vel = frame->GraphTabView()->m_pProfile->Graph(0)->Model();
    ASSERT_EQ(vel.PointCount(), 4);
    EXPECT_DOUBLE_EQ(vel.At(0).x[3], testsupport::RecordingVelocity(spec, 3));

    // Stop and Rewind empties the graphs.
    frame->RunCommand(cmd::kStopAndRewind);
    EXPECT_EQ(frame->GraphTabView()->m_pProfile->Graph(0)->Model().At(0).x[3], chart::kNoData);
}
