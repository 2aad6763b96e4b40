// The wave-processing window under the offscreen platform: its controls
// from the values, the checks of Apply (a refused Apply hands nothing out and
// keeps the entries), OK, Cancel and Mounting, and the window opened by the
// document's command through the program's dialog host.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <vector>

#include "app/qt_seams.h"
#include "dialogs/zezo_zurcessing_dlg.h"
#include "document/deploy_doc.h"
#include "platform/settings.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace {

using Dlg = CZezoZurcessingDlg;

// GoogleTest builds a new fixture for each test, so the recorded applies and counts start empty.
// Members are built top to bottom and destroyed in reverse: the application and the prompt are
// ready before the window and outlast it.
class WaveProcessingDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flag tells the two ways out apart: OK passes true, the Apply button false. The model
        // is copied, so a check sees it as it was handed out, whatever the window does later.
        dlg.onApply = [this](const WaveProcessingModel& m, bool ok) {
            applied.push_back(m);
            okApplies += ok ? 1 : 0;
        };
        dlg.onClosed = [this] { ++closed; };
    }
    // The window on values that a test sets first.
    void Init() { dlg.InitDialog(); }
    // Gives null when the id names no control or one of another type, and the callers use the
    // result unchecked, so an id must match its helper.
    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(FindControl(&dlg, id)); }
    QSlider* Slider(int id) { return qobject_cast<QSlider*>(FindControl(&dlg, id)); }
    // Radio buttons, check boxes and push buttons all derive from QAbstractButton, so one lookup
    // serves them all.
    QAbstractButton* Button(int id) { return qobject_cast<QAbstractButton*>(FindControl(&dlg, id)); }
    // The click runs its handlers before it returns, so results can be checked on the next line; a
    // disabled button ignores it.
    void Click(int id) { Button(id)->click(); }
    void SetText(int id, const char* text) { Edit(id)->setText(QString::fromUtf8(text)); }

    // The application exists before the window is made.
    struct AppFirst {
        // Must stay above dlg, because Qt cannot construct a widget without a QApplication.
        AppFirst() { testsupport::GuiApp(); }
    } appFirst;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    Dlg dlg;
    std::vector<WaveProcessingModel> applied;
    int okApplies = 0;
    int closed = 0;
};

TEST_F(WaveProcessingDlgTest, ControlsShowTheValues)
{
    // 40 lies between the widths 32 (position 2) and 64 (position 3). It is expected at position 3
    // although 32 is nearer, so a width in between goes to the higher position.
    dlg.m_data.spectrumSmoothing = 40;
    dlg.m_data.directionSmoothing = 128;
    dlg.m_data.spectrumSource = 2;
    // The array counts from zero, the buttons from one: the 0 at index 1 is kBeam2.
    dlg.m_data.beams = {1, 0, 1, 1};
    dlg.m_data.lowestFrequency = 0.03f;
    dlg.m_data.endFrequency = 0.45f;
    dlg.m_data.frequencyStep = 0.01f;
    dlg.m_data.compassOffset = -12.25f;
    dlg.m_data.directionFrom = 1;
    Init();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Wave processing"));
    EXPECT_EQ(Slider(Dlg::kSpectrumSlider)->value(), 3);
    EXPECT_EQ(Slider(Dlg::kDirectionSlider)->value(), 4);
    EXPECT_EQ(Slider(Dlg::kSpectrumSlider)->minimum(), 1);
    EXPECT_EQ(Slider(Dlg::kSpectrumSlider)->maximum(), 4);
    EXPECT_TRUE(Button(Dlg::kZlr)->isChecked());
    EXPECT_TRUE(Button(Dlg::kBeam1)->isChecked());
    EXPECT_FALSE(Button(Dlg::kBeam2)->isChecked());
    EXPECT_TRUE(Button(Dlg::kDirectionFrom)->isChecked());
    // 0.03f widened to double is about 0.0299999993, so the edit has to show the short decimal
    // form, not the widened value.
    EXPECT_EQ(Edit(Dlg::kLowestFrequency)->text(), QStringLiteral("0.03"));
    EXPECT_EQ(Edit(Dlg::kEndFrequency)->text(), QStringLiteral("0.45"));
    EXPECT_EQ(Edit(Dlg::kCompassOffset)->text(), QStringLiteral("-12.25"));
    // The smoothing widths ride along in hidden, disabled edits.
    EXPECT_FALSE(Edit(Dlg::kSpectrumWidth)->isEnabled());
    EXPECT_TRUE(Edit(Dlg::kSpectrumWidth)->isHidden());
}

TEST_F(WaveProcessingDlgTest, ApplyHandsOutTheEntriesWithTheSliderWidths)
{
    dlg.m_data.spectrumSmoothing = 40;
    dlg.m_data.spectrumSource = 0;
    Init();
    Button(Dlg::kVelocity)->setChecked(true);
    Slider(Dlg::kDirectionSlider)->setValue(2);
    SetText(Dlg::kEndFrequency, "0.35");
    SetText(Dlg::kPressureOffset, "0.2");
    Button(Dlg::kBeam4)->setChecked(false);   // three beams are enough
    Click(Dlg::kApply);
    // An assertion that ends the test, since reading applied[0] from an empty vector would be
    // undefined.
    ASSERT_EQ(applied.size(), 1u);
    const WaveProcessingModel& m = applied[0];
    // This slider was never moved, yet the width changes: 40 shows as position 3, and Apply reads
    // 64 back from the position.
    EXPECT_EQ(m.spectrumSmoothing, 64);   // position 3
    EXPECT_EQ(m.directionSmoothing, 32);
    EXPECT_EQ(m.spectrumSource, 1);
    // The test sets no beams itself; the three ones come from the model's defaults.
    EXPECT_EQ(m.beams, (std::array<int, 4>{1, 1, 1, 0}));
    EXPECT_FLOAT_EQ(m.endFrequency, 0.35f);
    EXPECT_FLOAT_EQ(m.pressureOffset, 0.2f);
    EXPECT_EQ(okApplies, 0);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(Edit(Dlg::kSpectrumWidth)->text(), QStringLiteral("64"));
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(WaveProcessingDlgTest, RefusedApplyKeepsEntriesAndHandsOutNothing)
{
    struct Case {
        const char* name;
        int edit;                 // 0: the beams
        const char* text;
        std::string message;
    } cases[] = {
        {"lowest below 0.02", Dlg::kLowestFrequency, "0.01", "Enter a number between 0.02 and 0.5."},
        {"end above the limit", Dlg::kEndFrequency, "0.6", "Enter a number between 0.02 and 0.5."},
        {"step not a number", Dlg::kFrequencyStep, "fast", "Enter a number."},
        {"two beams", 0, "", "Minimum three beams required for\rdirection computation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so a bad entry from one case cannot cause the refusal in the
        // next.
        Dlg d;
        std::vector<WaveProcessingModel> out;
        int closes = 0;
        d.onApply = [&](const WaveProcessingModel& m, bool) { out.push_back(m); };
        d.onClosed = [&] { ++closes; };
        // This is the upper limit that the messages quote, and it makes 0.6 too high.
        d.m_data.maxFrequency = 0.5f;
        d.InitDialog();
        // Valid changes beside the bad entry: if a refused Apply stored some values before it
        // reached the failing check, the comparison with the earlier model could show it.
        qobject_cast<QSlider*>(FindControl(&d, Dlg::kSpectrumSlider))->setValue(1);
        qobject_cast<QLineEdit*>(FindControl(&d, Dlg::kPressureOffset))->setText(QStringLiteral("0.3"));
        if (c.edit != 0)
            qobject_cast<QLineEdit*>(FindControl(&d, c.edit))->setText(QString::fromUtf8(c.text));
        else
            for (int beam : {Dlg::kBeam2, Dlg::kBeam3})
                qobject_cast<QCheckBox*>(FindControl(&d, beam))->setChecked(false);
        const WaveProcessingModel before = d.m_data;
        // The prompt is shared by all the cases; without clearing, the messages of earlier cases
        // would break the count of one.
        prompt.Clear();
        qobject_cast<QPushButton*>(FindControl(&d, Dlg::kApply))->click();
        EXPECT_TRUE(out.empty());
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_EQ(prompt.History()[0].text, c.message);
        // The values stay as they were; the entries as typed.
        EXPECT_EQ(d.m_data.spectrumSmoothing, before.spectrumSmoothing);
        EXPECT_FLOAT_EQ(d.m_data.pressureOffset, before.pressureOffset);
        EXPECT_EQ(qobject_cast<QLineEdit*>(FindControl(&d, Dlg::kPressureOffset))->text(), QStringLiteral("0.3"));
        if (c.edit != 0) {
            EXPECT_EQ(qobject_cast<QLineEdit*>(FindControl(&d, c.edit))->text(), QString::fromUtf8(c.text));
        }
        // OK with the same entries is refused as well and the window stays.
        qobject_cast<QPushButton*>(FindControl(&d, IDOK))->click();
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(closes, 0);
    }
}

TEST_F(WaveProcessingDlgTest, SurfaceTrackingLimitAcceptsTheDoubledRange)
{
    // 0.75 Hz sampling with the surface-tracking method: up to 0.75 Hz.
    dlg.m_data.maxFrequency = 0.75f;
    // The entry equals the limit, so the upper end itself is accepted; with the limit of 0.5 used
    // above it would be refused.
    Init();
    SetText(Dlg::kEndFrequency, "0.75");
    Click(Dlg::kApply);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_FLOAT_EQ(applied[0].endFrequency, 0.75f);
}

TEST_F(WaveProcessingDlgTest, OkAppliesAndClosesCancelOnlyCloses)
{
    Init();
    Click(IDOK);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(okApplies, 1);
    EXPECT_EQ(closed, 1);

    // A second window, because the first has already reported its closing and its counts are no
    // longer zero.
    Dlg other;
    int otherApplies = 0, otherCloses = 0;
    other.onApply = [&](const WaveProcessingModel&, bool) { ++otherApplies; };
    other.onClosed = [&] { ++otherCloses; };
    other.InitDialog();
    qobject_cast<QPushButton*>(FindControl(&other, IDCANCEL))->click();
    EXPECT_EQ(otherApplies, 0);
    EXPECT_EQ(otherCloses, 1);
}

TEST_F(WaveProcessingDlgTest, MountingHeightGoesOutWithTheNextApply)
{
    dlg.m_data.mountingHeight = 0.45f;
    std::vector<double> shown;
    // Stands in for the Mounting dialog: it edits the height in place, and true means accepted.
    dlg.runMounting = [&](double& height) {
        shown.push_back(height);
        height = 1.25;
        return true;
    };
    Init();
    Click(Dlg::kMounting);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_DOUBLE_EQ(shown[0], 0.45);   // as typed, not 0.449999988
    // Accepting Mounting hands nothing out by itself; the new height waits for Apply.
    EXPECT_TRUE(applied.empty());
    Click(Dlg::kApply);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_FLOAT_EQ(applied[0].mountingHeight, 1.25f);

    // A cancelled Mounting dialog changes nothing.
    dlg.runMounting = [](double& height) {
        // Writes before it cancels, so the window must ignore the changed argument and go by the
        // result.
        height = 9.0;
        return false;
    };
    Click(Dlg::kMounting);
    Click(Dlg::kApply);
    EXPECT_FLOAT_EQ(applied.back().mountingHeight, 1.25f);
}

// The command opens one window through the program's dialog host; Apply and
// OK reach the document's parameters.
TEST_F(WaveProcessingDlgTest, OpenedByTheDocumentsCommand)
{
    DocAppInfo app;
    plat::MemorySettingsStore store;
    store.WriteProfileString("Settings", "SerialPort", "/nonexistent/ttyS0");
    QWidget frame;
    QtDialogHost host(&frame);
    // Only the dialog host and the settings store are supplied; the file dialogs, frame and views
    // are null. The store and host are declared before the document and so outlive it.
    DocSeams seams{nullptr, &host, nullptr, nullptr, &store, nullptr};
    CDeployDoc doc(app, seams);
    doc.m_settings.dataFolder = "/nonexistent/data";

    doc.OnZezoZurcessing();
    ASSERT_TRUE(doc.m_bZezoZurcessingOpen);
    // The search covers the frame's descendants, so it finds the window only if the host made it a
    // child of the frame.
    auto windows = frame.findChildren<Dlg*>();
    ASSERT_EQ(windows.size(), 1);
    QPointer<Dlg> window(windows[0]);
    EXPECT_TRUE(window->isVisible());
    // Repeating the command while the window is open must not add a second one.
    doc.OnZezoZurcessing();
    EXPECT_EQ(frame.findChildren<Dlg*>().size(), 1);

    qobject_cast<QLineEdit*>(FindControl(window, Dlg::kCompassOffset))->setText(QStringLiteral("15"));
    qobject_cast<QPushButton*>(FindControl(window, Dlg::kApply))->click();
    // The window's compass offset is the document's directionOffset. Apply changes it in memory
    // only; the settings entry is written by OK.
    EXPECT_FLOAT_EQ(doc.m_settings.procPar.directionOffset, 15.0f);
    EXPECT_FALSE(store.Contains("Settings", "ZezoZurc"));
    EXPECT_TRUE(window->isVisible());

    qobject_cast<QPushButton*>(FindControl(window, IDOK))->click();
    EXPECT_FALSE(doc.m_bZezoZurcessingOpen);
    EXPECT_TRUE(store.Contains("Settings", "ZezoZurc"));
    // deleteLater needs an event loop, and the test runs none. Sending the deferred deletions by
    // hand destroys the window, which the QPointer then shows by turning null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

}  // namespace
