/*
 * Runs the window that plots pressure over time while the sensor offset is set, and a plain
 * confirmation dialog for the zero calibration. The calibration state lives in logic_; the window
 * feeds it the depth, the Start/Stop presses and the new-record messages, then calls UpdateStatus
 * to copy its texts and plot back into the controls. A typed depth goes through OnDepthKillFocus,
 * which limits it and shows the limited number. The Done button and the close box both ask logic_
 * before the window ends.
 */
#include "dialogs/pressure_calib_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/clock_time.h"
#include "dialogs/qt_text.h"
#include "dialogs/temperature_calib_dlg.h"
#include "platform/messages.h"

CPressureCalibDlg::CPressureCalibDlg(CXqComm* comm, bool production, QWidget* parent)
    : CCalibDialog(comm, parent), logic_(comm, production)
{
    setWindowTitle(QStringLiteral("Set Pressure Offset"));
    auto* note = new QLabel(QStringLiteral("The pressure sensor offset is set at the factory. Resetting the offset is "
                                           "only required if the pressure is believed to be in error. Please be "
                                           "aware that the pressure sensor does not output negative values and "
                                           "that all data on the recorder will be erased."),
                            this);

    auto* group = new QGroupBox(QStringLiteral("Set offset"), this);
    group->setObjectName(ControlName(1391));
    auto* g = new QGridLayout(group);
    auto* step1 = new QLabel(QStringLiteral("&Place the instrument in water and enter the depth of the pressure "
                                            "sensor. If in air enter zero."),
                             group);
    step1->setWordWrap(true);
    depth_ = WithId(new QLineEdit(group), kDepth);
    depth_->setFixedWidth(80);
    MakeBold(depth_);
    step1->setBuddy(depth_);
    g->addWidget(new QLabel(QStringLiteral("1."), group), 0, 0, Qt::AlignTop);
    g->addWidget(step1, 0, 1);
    g->addWidget(depth_, 0, 2);
    g->addWidget(WithId(new QLabel(QStringLiteral("meters"), group), kUnit), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("2."), group), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Press Start to begin data collection."), group), 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("3."), group), 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Press Stop when the graph title indicates success (Offset OK)."), group), 2,
                 1, 1, 3);
    startStop_ = WithId(new QPushButton(QStringLiteral("&Start"), group), kStartStop);
    // With auto-default off, Enter on the focused button is not a click but travels on to
    // keyPressEvent below; Space or the mouse presses it.
    startStop_->setAutoDefault(false);
    MakeBold(startStop_);
    g->addWidget(startStop_, 0, 4, 3, 1);
    g->setColumnStretch(1, 1);

    production_ = WithId(new QLabel(this), kProduction);
    auto* done = LayOutTimePlotWindow(this, note, group, graph_, production_, 540);

    connect(startStop_, &QPushButton::clicked, this, &CPressureCalibDlg::OnStartStop);
    connect(done, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(depth_, &QLineEdit::editingFinished, this, &CPressureCalibDlg::OnDepthKillFocus);
}

bool CPressureCalibDlg::OnInitDialog()
{
    CCalibDialog::OnInitDialog();
    setWindowTitle(QString::fromStdString(logic_.Title()));
    logic_.ResetTimeAxis(OleNow());
    logic_.ClearPoints();
    // The depth is zeroed before UpdateData(false) writes it out, so the field opens with the
    // entry meant for an instrument in air.
    logic_.depth = 0.0;
    UpdateData(false);
    UpdateStatus();
    return true;
}

void CPressureCalibDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kDepth, logic_.depth);
}

void CPressureCalibDlg::OnDepthKillFocus()
{
    // During a run the depth is fixed, so leaving the field changes nothing.
    if (logic_.running)
        return;
    // The field is read into logic_.depth, limited there and written back, so the user sees the
    // number that will be used.
    UpdateData(true);
    logic_.depth = calib::PressureCalibLogic::LimitDepth(logic_.depth);
    UpdateData(false);
}

// Derives the whole display from logic_, so it can be called after any change without knowing what
// changed.
void CPressureCalibDlg::UpdateStatus()
{
    startStop_->setText(QString::fromStdString(logic_.ButtonText()));
    depth_->setReadOnly(logic_.DepthReadOnly());
    logic_.plot.title = logic_.GraphTitle();
    logic_.plot.subtitle = logic_.GraphSubtitle();
    production_->setText(QString::fromStdString(logic_.ProductionLine()));
    ShowModel(logic_.plot);
}

void CPressureCalibDlg::OnStartStop()
{
    if (!logic_.running) {
        // Takes the typed depth before the run starts, because OnDepthKillFocus ignores the field
        // while running is set.
        OnDepthKillFocus();
        logic_.Start(OleNow());
    } else {
        logic_.StopOrCancel();
    }
    UpdateStatus();
}

void CPressureCalibDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter takes the depth and goes on to the Start button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The result is not used here: Enter confirms the depth and leaves the window open, unlike
        // OnOK below, which closes it when logic_ agrees.
        logic_.OnOK(true);
        OnDepthKillFocus();
        startStop_->setFocus();
        return;
    }
    CCalibDialog::keyPressEvent(event);
}

void CPressureCalibDlg::OnOK()
{
    if (!logic_.OnOK(false))
        return;
    done(IDOK);
}

void CPressureCalibDlg::OnCancel()
{
    // The close box ends the dialog as "&Done" does.
    OnOK();
}

LRESULT CPressureCalibDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_NEW_RECORD) {
        // Only the low byte of wParam is passed on, so 0x0102 arrives as 2. The time given with it
        // is the moment of handling, not one taken from the message.
        logic_.OnNewRecord(static_cast<int>(wParam & 0xFF), OleNow());
        UpdateStatus();
    }
    // The answer is 1 for every message, handled or not.
    return 1;
}

void CPressureCalibDlg::OnDestroy()
{
    logic_.Close();
}

void CPressureCalibDlg::OnClear()
{
    ClearTimePlot(logic_);
    UpdateStatus();
}

void CPressureCalibDlg::OnScaling()
{
    // The display is refreshed only when AskTimePlotScaling returns true.
    if (AskTimePlotScaling(logic_, this))
        UpdateStatus();
}

// ---------------------------------------------------------------------------

CZeroPressureDlg::CZeroPressureDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Set Zero Pressure"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Place the instrument in air and press OK."), this));
    auto* warning = new QLabel(QStringLiteral("Please be aware that all data on the recorder will be erased when "
                                              "calibrating the pressure sensor."),
                               this);
    warning->setWordWrap(true);
    layout->addWidget(warning);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = WithId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    ok->setDefault(true);
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Both buttons go straight to the base class handlers; the dialog starts no calibration
    // itself, so whoever opens it must act on the answer.
    connect(ok, &QPushButton::clicked, this, &DialogBase::OnOK);
    connect(cancel, &QPushButton::clicked, this, &DialogBase::OnCancel);
}
