// The calibration dialogs' windows under the offscreen platform: they take
// the link's records while they are open and give the link back when they
// close, stopping the instrument; Enter in their edits does not close them.
#include <gtest/gtest.h>

#include <cmath>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "comm/xq_comm.h"
#include "dialogs/compass_calib_dlg.h"
#include "dialogs/pressure_calib_dlg.h"
#include "dialogs/temperature_calib_dlg.h"
#include "document/doc_fakes.h"
#include "support/config_builders.h"
#include "support/gui_app.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"

namespace {

using testsupport::InstrumentSimulator;

class CalibDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::GuiApp();
        ASSERT_TRUE(inst.Connect(link));
        link.SetReadTimeouts(0, 0, 300);
        link.m_showErrors = 0;
        link.m_state = protocol::kStateCommand;
        link.m_ownerWnd = &frame;
        const testsupport::Bytes head = testsupport::BuildHeadConfig();
        std::copy(head.begin(), head.end(), link.m_conf.Head().begin());
        const testsupport::Bytes hw = testsupport::BuildHardwareConfig();
        std::copy(hw.begin(), hw.end(), link.m_conf.Hardware().begin());
        link.m_instrumentType = link.m_conf.ClassifyInstrument();
        link.SetupRecords();
    }

    // Runs the event loop until done() holds or the time is up.
    template <class F>
    static bool ProcessUntil(F done, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    static void PressEnter(QWidget* w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }

    testsupport::SimulatedInstrument inst{testsupport::LineKind::InProcess};
    CXqComm link;
    testsupport::QueueMessageTarget frame;   // the main window's place
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    apptest::FakeFiles files;
};

// The instructions show whole: each wrapped instruction label is as tall as
// its text needs at the width it got, in the window's first size and in its
// smallest.
TEST_F(CalibDlgTest, InstructionsShowWhole)
{
    auto whole = [](QWidget* dlg) {
        auto* label = qobject_cast<QLabel*>(FindControl(dlg, CCompassCalibDlg::kInstruction));
        if (label == nullptr || label->text().isEmpty())
            return false;
        return label->height() >= label->heightForWidth(label->width());
    };
    CCompassCalibDlg compass(&link, &files);
    CMagnetometerCalibDlg magnetometer(&link, &files);
    for (DialogBase* dlg : {static_cast<DialogBase*>(&compass), static_cast<DialogBase*>(&magnetometer)}) {
        dlg->InitDialog();
        dlg->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(whole(dlg)) << dlg->windowTitle().toStdString();
        dlg->resize(dlg->minimumSizeHint());
        QCoreApplication::processEvents();
        EXPECT_TRUE(whole(dlg)) << dlg->windowTitle().toStdString() << " smallest";
        dlg->close();
    }
}

TEST_F(CalibDlgTest, CompassDialogTakesTheRecordsWhileOpenAndStopsTheRunWhenClosed)
{
    InstrumentSimulator::MagTurn turn;
    turn.horizontal = 1000;
    turn.samplesPerTurn = 64;
    turn.turns = 50;
    turn.itemsPerSecond = 200;
    inst.Sim().SetMagnetometerTurn(turn);
    CCompassCalibDlg dlg(&link, &files);
    dlg.InitDialog();
    EXPECT_EQ(link.m_ownerWnd, static_cast<plat::MessageTarget*>(&dlg));
    // Reset axis scaling and Save only with their switches.
    EXPECT_FALSE(FindControl(&dlg, CCompassCalibDlg::kResetScaling)->isVisibleTo(&dlg));
    EXPECT_FALSE(FindControl(&dlg, CCompassCalibDlg::kSave)->isVisibleTo(&dlg));

    dlg.OnStartStop(false);
    ASSERT_TRUE(dlg.Logic().running);
    EXPECT_EQ(FindControl(&dlg, CCompassCalibDlg::kStartStop)->property("text").toString(), QStringLiteral("&Stop"));
    ASSERT_TRUE(ProcessUntil([&] { return dlg.Logic().pointCounter >= 5; }));
    // The live fields show a record of the turn. The link announces its
    // newest record, so which angle is on screen depends on how far the
    // stream ran ahead; every record of the turn has the vertical field in
    // Mz and the horizontal one's size in Mx and My (counts / 100).
    auto shown = [&](int id) { return qobject_cast<QLineEdit*>(FindControl(&dlg, id))->text(); };
    EXPECT_EQ(shown(CCompassCalibDlg::kMz), QStringLiteral("4.00"));
    const double mx = shown(CCompassCalibDlg::kMx).toDouble(), my = shown(CCompassCalibDlg::kMy).toDouble();
    EXPECT_NEAR(std::hypot(mx, my), 10.0, 0.02) << "Mx " << mx << ", My " << my;
    // The graph shows the logic's points.
    EXPECT_FALSE(dlg.Graph()->Model().IsNoData(dlg.Graph()->Model().At(0).x[0]));

    // "&Done" while running: the instrument stops without a calculation and
    // the main window gets the link's messages again.
    dlg.OnOK();
    EXPECT_EQ(link.m_ownerWnd, static_cast<plat::MessageTarget*>(&frame));
    EXPECT_FALSE(inst.Sim().Streaming());
    EXPECT_EQ(link.m_calibrationMode, 0);
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(CalibDlgTest, PressureDialogsCloseBoxBeforeTheOffsetIsFoundAsksAndWarns)
{
    // The instrument and the link hold the same configuration.
    const testsupport::Bytes user = testsupport::BuildUserConfig();
    std::copy(user.begin(), user.end(), link.m_conf.User().begin());
    link.m_conf.UpdateUserChecksum();
    inst.Sim().SetConfiguration(
        std::string(link.m_conf.Hardware().begin(), link.m_conf.Hardware().end()),
        std::string(link.m_conf.Head().begin(), link.m_conf.Head().end()),
        std::string(link.m_conf.User().begin(), link.m_conf.User().end()));
    InstrumentSimulator::SensorReadings none;
    none.items = 1;
    none.repeat = 1;
    inst.Sim().SetCalibrationStreams(InstrumentSimulator::MagTurn{}, none);
    CPressureCalibDlg dlg(&link, false);
    dlg.InitDialog();
    dlg.show();
    dlg.OnStartStop();
    ASSERT_TRUE(dlg.Logic().running) << link.m_errorText;

    // No: the run goes on and the window stays.
    prompt.QueueAnswer(IDNO);
    dlg.close();
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History().back().text, "Calibration running!\r\rAre you sure you want to cancel?");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Logic().running);

    // Yes: stopped, the warning, and the window closes.
    prompt.QueueAnswer(IDYES);
    dlg.close();
    ASSERT_EQ(prompt.Count(), 3u);
    EXPECT_EQ(prompt.History().back().text.rfind("The pressure sensor calibration failed or is incomplete!", 0), 0u);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_FALSE(dlg.Logic().running);
    EXPECT_FALSE(inst.Sim().Streaming());
}

TEST_F(CalibDlgTest, EnterInTheEditsKeepsTheDialogsOpen)
{
    {
        CPressureCalibDlg dlg(&link, false);
        dlg.InitDialog();
        auto* depth = qobject_cast<QLineEdit*>(FindControl(&dlg, CPressureCalibDlg::kDepth));
        depth->setText(QStringLiteral("-5"));
        PressEnter(&dlg);
        // The depth is held within its range and the dialog stays.
        EXPECT_EQ(depth->text(), QStringLiteral("0"));
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_EQ(link.m_ownerWnd, static_cast<plat::MessageTarget*>(&dlg));
        depth->setText(QStringLiteral("40000"));
        dlg.OnDepthKillFocus();
        EXPECT_EQ(depth->text(), QStringLiteral("30000"));
    }
    EXPECT_EQ(link.m_ownerWnd, static_cast<plat::MessageTarget*>(&frame));
    {
        CTemperatureCalibDlg dlg(&link);
        dlg.InitDialog();
        auto* known = qobject_cast<QLineEdit*>(FindControl(&dlg, CTemperatureCalibDlg::kKnown));
        EXPECT_EQ(known->text(), QStringLiteral("20"));
        known->setText(QStringLiteral("18.25"));
        PressEnter(&dlg);
        EXPECT_EQ(dlg.Logic().knownTemperature, 18.25);
        EXPECT_EQ(dlg.result(), 0);
        // "&Done" closes at once, whatever runs.
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), IDOK);
    }
    EXPECT_EQ(link.m_ownerWnd, static_cast<plat::MessageTarget*>(&frame));
}

}  // namespace
