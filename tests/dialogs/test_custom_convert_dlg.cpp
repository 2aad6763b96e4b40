// The conversion options dialog on screen: the controls per file type, the
// time edits, the scaling box; the modem dialog's "Options..." button; and
// the conversion dialog's Cancel while a file converts, and how it shows a
// file whose time discrepancy left records out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTextDocument>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "dialogs/custom_convert_dlg.h"
#include "dialogs/data_conversion_dlg.h"
#include "dialogs/modem_dlg.h"
#include "dialogs/set_clock_dlg.h"
#include "platform/file.h"
#include "platform/string_table.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"
#include "support/gui_app.h"
#include "support/scripted.h"
#include "support/temp_dir.h"

namespace
{

using D = CCustomConvertDlg;
constexpr double kSeven = 45418.0 + 7.0 / 24.0;  // 2024-05-06 07:00:00

// A 3-beam current profile of the given cells (velocities 100, amplitudes
// 50, clean status, a healthy battery); its time is set before each use.
testsupport::ProfileFields CleanProfile(int cells)
{
    testsupport::ProfileFields p;
    p.id = 0x20;
    p.beams = 3;
    p.cells = cells;
    p.sensor.status = 0x30;
    p.sensor.battery = 120;
    p.velocity.assign(3, std::vector<std::int16_t>(static_cast<std::size_t>(cells), 100));
    p.amplitude.assign(3, std::vector<BYTE>(static_cast<std::size_t>(cells), 50));
    return p;
}

std::unique_ptr<D> Make(int type, bool wp, double from, double to)
{
    testsupport::GuiApp();
    auto dlg = std::make_unique<D>();
    dlg->m_model = ConversionOptionsFor(type, wp, false, from, to, 0, 0, 0, ";");
    dlg->m_model.waveProcessing = wp;
    dlg->InitDialog();
    return dlg;
}

QCheckBox* Box(QWidget* dlg, int id)
{
    return static_cast<QCheckBox*>(FindControl(dlg, id));
}

TEST(CustomConvertDialog, ControlsFollowTheFileType)
{
    // A Qumo file: diagnostics and range off and cleared, KLRV and wave
    // spectrum out of sight without wave processing.
    auto qumo = Make(3, false, kSeven, kSeven + 1.0);
    EXPECT_FALSE(Box(qumo.get(), D::kDiagnostics)->isEnabled());
    EXPECT_FALSE(Box(qumo.get(), D::kDiagnostics)->isChecked());
    EXPECT_TRUE(Box(qumo.get(), D::kHeader)->isChecked());
    EXPECT_TRUE(Box(qumo.get(), D::kKlrv)->isHidden());
    EXPECT_TRUE(Box(qumo.get(), D::kWaveSpectrum)->isHidden());
    EXPECT_TRUE(FindControl(qumo.get(), D::kAllData)->isHidden());
    EXPECT_TRUE(FindControl(qumo.get(), D::kFromTime)->isEnabled());
    EXPECT_EQ(static_cast<QLineEdit*>(FindControl(qumo.get(), D::kFromTime))->text().toStdString(),
              CSetClock2Dlg::DateTimeText(kSeven));

    auto wp = Make(3, true, kSeven, kSeven + 1.0);
    EXPECT_FALSE(Box(wp.get(), D::kKlrv)->isHidden());
    EXPECT_FALSE(Box(wp.get(), D::kWaveSpectrum)->isHidden());
    EXPECT_EQ(Box(wp.get(), D::kKlrv)->text(), QStringLiteral("KLRV"));

    // A Pointelo file: no time span at all, "YPW".
    auto pointelo = Make(6, false, kSeven, kSeven + 1.0);
    EXPECT_FALSE(FindControl(pointelo.get(), D::kFromTime)->isEnabled());
    EXPECT_TRUE(FindControl(pointelo.get(), D::kToTime)->isHidden());
    auto* allData = static_cast<QLineEdit*>(FindControl(pointelo.get(), D::kAllData));
    EXPECT_FALSE(allData->isHidden());
    EXPECT_FALSE(allData->isEnabled());
    EXPECT_EQ(allData->text(), QStringLiteral("N/A (all data)"));
    EXPECT_EQ(Box(pointelo.get(), D::kKlrv)->text(), QStringLiteral("YPW"));
    EXPECT_EQ(Box(pointelo.get(), D::kWaveSpectrum)->text(), QStringLiteral("Include file mark"));

    // Zero dates: both time edits and their labels off; OK keeps the zero dates.
    auto several = Make(3, false, 0.0, 0.0);
    for (int id : {D::kFromTime, D::kToTime, D::kFromLabel, D::kToLabel})
        EXPECT_FALSE(FindControl(several.get(), id)->isEnabled()) << id;
    several->OnOK();
    EXPECT_EQ(several->result(), IDOK);
    EXPECT_EQ(several->m_model.from, 0.0);
    EXPECT_EQ(several->m_model.to, 0.0);
}

TEST(CustomConvertDialog, TimesAreReadBackAndABadOneKeepsTheDialogOpen)
{
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    auto dlg = Make(3, false, kSeven, kSeven + 1.0);
    auto* from = static_cast<QLineEdit*>(FindControl(dlg.get(), D::kFromTime));
    from->setText(QStringLiteral("not a time"));
    dlg->OnOK();
    EXPECT_NE(dlg->result(), IDOK);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, plat::LoadString(IDS_PLAN_ENTER_DATE_TIME));

    from->setText(QStringLiteral("2024-05-06 07:00:02"));
    Box(dlg.get(), D::kProfileCsv)->setChecked(true);
    static_cast<QLineEdit*>(FindControl(dlg.get(), D::kDelimiter))->setText(QStringLiteral(","));
    dlg->OnOK();
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_NEAR(dlg->m_model.from, kSeven + 2.0 / 86400.0, 1e-9);
    EXPECT_NEAR(dlg->m_model.to, kSeven + 1.0, 1e-9);
    EXPECT_EQ(dlg->m_model.profileCsv, 1);
    EXPECT_EQ(dlg->m_model.delimiter, ",");
}

TEST(CustomConvertDialog, CheckingTheScalingBoxOpensTheScaling)
{
    auto dlg = Make(3, false, 0.0, 0.0);
    int opened = 0;
    dlg->m_model.editAnalogInputs = [&] { ++opened; };
    QCheckBox* box = Box(dlg.get(), D::kAnalogScaling);
    box->click();  // checked: opens
    EXPECT_EQ(opened, 1);
    box->click();  // cleared: nothing
    EXPECT_EQ(opened, 1);
    box->click();
    EXPECT_EQ(opened, 2);
    // The box stays checked whatever the scaling dialog answered.
    dlg->OnOK();
    EXPECT_EQ(dlg->m_model.analogScaling, 1);
}

// Runs `work` on the modal dialog that opens next.
void OnNextModal(std::function<void(QWidget*)> work)
{
    QTimer::singleShot(0, [work] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr)
            work(modal);
    });
}

// Clicks the modem dialog's "Options..." and works the options dialog it
// opens; false when none opened.
bool WorkModemOptions(CModemDlg& modem, const std::function<void(CCustomConvertDlg*)>& work)
{
    auto* options = static_cast<QPushButton*>(FindControl(&modem, CModemDlg::kOptions));
    EXPECT_TRUE(options->isEnabled());
    bool seen = false;
    OnNextModal([&](QWidget* w) {
        if (auto* dlg = qobject_cast<CCustomConvertDlg*>(w)) {
            seen = true;
            work(dlg);
        }
    });
    options->click();
    return seen;
}

TEST(CustomConvertDialog, ModemOptionsButtonEditsThePackedOptions)
{
    testsupport::GuiApp();
    CModemDlg modem;
    modem.m_convertOptions = 0x4003;  // header and velocity
    modem.InitDialog();
    auto* options = static_cast<QPushButton*>(FindControl(&modem, CModemDlg::kOptions));
    const bool seen = WorkModemOptions(modem, [](CCustomConvertDlg* dlg) {
        // No time span for the downloads; the stored choices are shown.
        EXPECT_FALSE(FindControl(dlg, D::kFromTime)->isEnabled());
        EXPECT_TRUE(Box(dlg, D::kVelocity)->isChecked());
        EXPECT_FALSE(Box(dlg, D::kSensors)->isChecked());
        Box(dlg, D::kSensors)->setChecked(true);
        Box(dlg, D::kInterpolate)->setChecked(false);
        dlg->OnOK();
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(modem.m_convertOptions, 0x400Bu);
    EXPECT_EQ(modem.m_convertValue1, 1u);  // include velocity time, untouched
    EXPECT_EQ(modem.m_convertValue2, 0u);  // profile interpolation, cleared
    EXPECT_EQ(modem.m_convertValue4, 1u);

    // Cancel keeps what was stored.
    OnNextModal([](QWidget* w) {
        if (auto* dlg = qobject_cast<CCustomConvertDlg*>(w)) {
            Box(dlg, D::kHeader)->setChecked(false);
            dlg->OnCancel();
        }
    });
    options->click();
    EXPECT_EQ(modem.m_convertOptions, 0x400Bu);
}

// The modem's stored values stand in the settings' order: the first is
// "VelocityTime", the second "Interpolate". Each shows in its own box and
// each box goes back into its own value.
TEST(CustomConvertDialog, ModemValuesMapToTheirOwnBoxes)
{
    testsupport::GuiApp();
    struct Case {
        std::uint32_t velocityTime, interpolate;
    } cases[] = {{0, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocityTime);
        CModemDlg modem;
        modem.m_convertOptions = 0x4003;
        modem.m_convertValue1 = c.velocityTime;
        modem.m_convertValue2 = c.interpolate;
        modem.InitDialog();
        EXPECT_TRUE(WorkModemOptions(modem, [&](CCustomConvertDlg* dlg) {
            EXPECT_EQ(Box(dlg, D::kIncludeVelocityTime)->isChecked(), c.velocityTime != 0);
            EXPECT_EQ(Box(dlg, D::kInterpolate)->isChecked(), c.interpolate != 0);
            // Only the velocity-time box changes.
            Box(dlg, D::kIncludeVelocityTime)->setChecked(c.velocityTime == 0);
            dlg->OnOK();
        }));
        EXPECT_EQ(modem.m_convertValue1, c.velocityTime == 0 ? 1u : 0u);
        EXPECT_EQ(modem.m_convertValue2, c.interpolate);
    }
}

using testsupport::Bytes;

// A profile of a 3-beam Qumo file, second seconds after 07:00.
Bytes SiteProfile(int second, int cells = 4)
{
    testsupport::ProfileFields p = CleanProfile(cells);
    plat::OleDateToSystemTime(kSeven + second / 86400.0, p.sensor.clock);
    return testsupport::BuildProfile(p);
}

// The Data Conversion window's model over files written into a folder of
// the test's own, with scripted answers to its questions.
class ConversionDialog : public ::testing::Test
{
protected:
    ConversionDialog() { testsupport::GuiApp(); }
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    testsupport::TempDir dir;
    NullFileDialogs files;
    NullDocFrame frame;
    DataConversionModel model{files, frame, false, false};
};

class ConversionCancel : public ConversionDialog, public ::testing::WithParamInterface<bool>
{
};

class ConversionResult : public ConversionDialog
{
};

// Cancel in the conversion dialog while a file converts: the "Cancel"
// button (the "Done" button while converting) or the close box stops it; the
// dialog stays open, says the conversion was cancelled, and the outputs of
// an earlier conversion of the file stay as they were.
TEST_P(ConversionCancel, StopsTheRunningConversionAndKeepsTheDialog)
{
    testsupport::DataFileBuilder b(testsupport::HolderSpec(3), 20);
    const int profiles = 40000;  // some 9 MB: longer than a few pumps
    for (int n = 0; n < profiles; ++n)
        b.Add(SiteProfile(n, 20));
    const std::string path = b.Write(dir.Path().string(), "long");
    const std::string earlier = "left by an earlier conversion\r\n";
    ASSERT_TRUE(plat::BinaryFile::WriteAll(dir.File("long.sen"), earlier.data(), earlier.size()));

    model.AddFiles({path});
    CDataConversionDlg dlg(model);
    dlg.InitDialog();
    dlg.show();
    dlg.m_sources->topLevelItem(0)->setSelected(true);

    const bool closeBox = GetParam();
    bool wasConverting = false;
    QString label;
    std::function<void()> poll = [&] {
        if (!dlg.Converting()) {
            QTimer::singleShot(1, poll);
            return;
        }
        wasConverting = true;
        label = dlg.m_done->text();
        // Only Cancel takes input while a file converts.
        EXPECT_FALSE(dlg.m_sources->isEnabled());
        if (closeBox)
            dlg.close();
        else
            dlg.m_done->click();
    };
    QTimer::singleShot(0, poll);
    prompt.Clear();
    dlg.OnConvert();

    EXPECT_TRUE(wasConverting);
    EXPECT_EQ(label, QStringLiteral("Cancel"));
    EXPECT_TRUE(model.m_stopped);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.Converting());
    EXPECT_EQ(dlg.m_done->text(), QStringLiteral("Done"));
    EXPECT_TRUE(dlg.m_sources->isEnabled());
    // The file stays selected for the next Convert >>.
    EXPECT_TRUE(dlg.m_sources->topLevelItem(0)->isSelected());
    ASSERT_EQ(prompt.Count(), 1u);
    const std::string& text = prompt.History()[0].text;
    EXPECT_EQ(text.find(std::filesystem::path(path).filename().string()), 0u) << text;
    EXPECT_TRUE(text.ends_with("\rThe conversion was cancelled. Outputs of an earlier conversion are kept.")) << text;
    EXPECT_EQ(dlg.m_progress->value(), 0);
    // Nothing was converted: no row is listed, the earlier output is whole
    // and no output of the stopped conversion is left.
    EXPECT_EQ(dlg.m_converted->topLevelItemCount(), 0);
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("long.sen")), earlier);
    std::size_t fileCount = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        fileCount += e.is_regular_file();
    EXPECT_EQ(fileCount, 2u);
    // "Done" closes the dialog again once nothing converts.
    dlg.m_done->click();
    EXPECT_EQ(dlg.result(), IDOK);
}

INSTANTIATE_TEST_SUITE_P(ButtonOrCloseBox, ConversionCancel, ::testing::Values(false, true));

// A refused prefix keeps the selected files, so Convert >> after mending it
// converts them.
TEST_F(ConversionResult, ARefusedPrefixKeepsTheSelection)
{
    testsupport::DataFileBuilder b(testsupport::HolderSpec(3), 4);
    b.Add(SiteProfile(0));
    const std::string path = b.Write(dir.Path().string(), "site");

    model.AddFiles({path});
    CDataConversionDlg dlg(model);
    dlg.InitDialog();
    dlg.m_sources->topLevelItem(0)->setSelected(true);
    model.m_prefix = "../x";
    dlg.UpdateData(false);
    dlg.OnConvert();
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "The prefix and postfix must not hold a path separator.");
    EXPECT_TRUE(dlg.m_sources->topLevelItem(0)->isSelected());

    model.m_prefix = "x_";
    dlg.UpdateData(false);
    dlg.OnConvert();
    EXPECT_EQ(dlg.m_converted->topLevelItemCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.File("x_site.hdr")));
}

TEST_F(ConversionResult, RecordsLeftOutAtATimeDiscrepancyAreNotShownAsAWholeConversion)
{
    // A recording with its own records appended once more: with the time
    // test, half of the records are left out. The question names the file
    // and the share, the bar stops at that share and the list marks the
    // file; converted again with the test off, the file is whole.
    testsupport::DataFileBuilder b(testsupport::HolderSpec(3), 4);
    for (int round = 0; round < 2; ++round)
        for (int n = 0; n < 10; ++n)
            b.Add(SiteProfile(n));
    const std::string path = b.Write(dir.Path().string(), "site");

    model.AddFiles({path});
    CDataConversionDlg dlg(model);
    dlg.InitDialog();
    auto lines = [&] {
        const std::string v1 = testsupport::TempDir::Read(dir.File("site.v1"));
        return static_cast<long>(std::count(v1.begin(), v1.end(), '\n'));
    };
    struct Case {
        int ignore;
        std::size_t questions;
        int bar;
        const char* row;
        long lines;
    } cases[] = {
        {1, 0, 100, "site", 20},
        {0, 1, 50, "site (incomplete)", 10},
        {1, 0, 100, "site", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignore);
        prompt.Clear();
        prompt.QueueAnswer(IDNO);
        model.m_ignoreDiscrepancies = c.ignore;
        dlg.m_sources->topLevelItem(0)->setSelected(true);
        dlg.OnConvert();
        ASSERT_EQ(prompt.Count(), c.questions);
        EXPECT_EQ(dlg.m_progress->value(), c.bar);
        ASSERT_EQ(dlg.m_converted->topLevelItemCount(), 1);
        QTreeWidgetItem* row = dlg.m_converted->topLevelItem(0);
        EXPECT_EQ(row->text(0).toStdString(), c.row);
        EXPECT_EQ(lines(), c.lines);
        if (c.questions == 0) {
            EXPECT_TRUE(row->toolTip(0).isEmpty());
            continue;
        }
        const std::string& text = prompt.History()[0].text;
        EXPECT_EQ(text.rfind("site.qmr: not every record was converted.\r\rTime discrepancy at byte ", 0), 0u) << text;
        for (const char* part : {"10 of 20 records converted", "tick \"Ignore time discrepancies\"", "site_trunc.qmr"})
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        // A rich-text tip, which wraps instead of running off the screen.
        EXPECT_TRUE(Qt::mightBeRichText(row->toolTip(0)));
        QTextDocument richTip;
        richTip.setHtml(row->toolTip(0));
        const std::string tip = richTip.toPlainText().toStdString();
        EXPECT_EQ(tip.rfind("Not every record was converted: time discrepancy at byte ", 0), 0u) << tip;
        EXPECT_NE(tip.find("10 of 20 records converted"), std::string::npos) << tip;
        EXPECT_FALSE(std::filesystem::exists(dir.File("site_trunc.qmr")));
    }
}

TEST_F(ConversionResult, AWaveBurstLeftOutOrNoRecordBeforeTheDiscrepancyIsIncompleteToo)
{
    // A wave burst that goes back, and a wave burst stamped after every
    // profile that follows it: the question and the list say what was left
    // out, by kind, as for profiles.
    auto burst = [](int second) {
        testsupport::WaveHeaderFields h;
        plat::OleDateToSystemTime(kSeven + second / 86400.0, h.clock);
        h.samples = 1;
        return std::vector<Bytes>{testsupport::BuildWaveHeader(h), testsupport::BuildWaveSample({})};
    };
    struct Case {
        const char* title;
        std::vector<std::vector<Bytes>> structures;
        const char* count;   // the end of the discrepancy sentence
    } cases[] = {
        {"back", {{SiteProfile(0), SiteProfile(1)}, burst(10), burst(5), {SiteProfile(20)}},
         "3 of 3 records converted, 1 wave burst left out"},
        {"first", {burst(30), {SiteProfile(0), SiteProfile(1)}}, "0 of 2 records converted"},
    };
    for (const Case& c : cases) {
        testsupport::DataFileBuilder b(testsupport::HolderSpec(3), 4);
        for (const auto& part : c.structures)
            b.Add(part);
        model.AddFiles({b.Write(dir.Path().string(), c.title)});
    }
    CDataConversionDlg dlg(model);
    dlg.InitDialog();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        prompt.Clear();
        prompt.QueueAnswer(IDNO);
        dlg.m_sources->clearSelection();
        dlg.m_sources->topLevelItem(static_cast<int>(i))->setSelected(true);
        dlg.OnConvert();
        ASSERT_EQ(prompt.Count(), 1u);
        const std::string& text = prompt.History()[0].text;
        EXPECT_EQ(text.rfind(std::string(c.title) + ".qmr: not every record was converted.\r\rTime discrepancy at byte ", 0),
                  0u) << text;
        EXPECT_NE(text.find(std::string(c.count) + ".\r\r"), std::string::npos) << text;
        ASSERT_EQ(dlg.m_converted->topLevelItemCount(), static_cast<int>(i) + 1);
        QTreeWidgetItem* row = dlg.m_converted->topLevelItem(static_cast<int>(i));
        EXPECT_EQ(row->text(0).toStdString(), std::string(c.title) + " (incomplete)");
        const std::string tip = row->toolTip(0).toStdString();
        EXPECT_NE(tip.find(std::string(c.count) + "."), std::string::npos) << tip;
    }
}

}  // namespace
