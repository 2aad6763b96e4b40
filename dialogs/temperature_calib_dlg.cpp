/*
 * Shows a temperature calibration as a live plot and leaves the measuring itself to logic_. The
 * start button switches logic_ between running and stopped, and each new-record message passes it
 * the current time; after either, Refresh brings the button text and the plot into line. The known
 * temperature lives in logic_ and is exchanged with the edit field directly. The layout, clear and
 * scaling steps are free functions that take any window or TimePlotLogic, so they do not depend on
 * this dialog. They do not redraw, which is left to the caller.
 */
#include "dialogs/temperature_calib_dlg.h"

#include <QFormLayout>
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
#include "platform/messages.h"

namespace {

QLineEdit* Edit(QWidget* parent, int id)
{
    return WithId(new QLineEdit(parent), id);
}

}  // namespace

// ---------------------------------------------------------------------------
// Scaling

CTempScalingDlg::CTempScalingDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Scaling"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Ma&x:"), Edit(this, kMax));
    form->addRow(QStringLiteral("&Min:"), Edit(this, kMin));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(OkCancelRow(this));
}

void CTempScalingDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kMax, m_max);
    dx.Text(kMin, m_min);
}

CCalScalingDlg::CCalScalingDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Scaling"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Min / Max:"), Edit(this, kLimit));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(OkCancelRow(this));
}

void CCalScalingDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kLimit, m_limit);
}

// ---------------------------------------------------------------------------
// Temperature

CTemperatureCalibDlg::CTemperatureCalibDlg(CXqComm* comm, QWidget* parent)
    : CCalibDialog(comm, parent), logic_(comm)
{
    setWindowTitle(QStringLiteral("Temperature Calibration"));
    auto* note = new QLabel(DisplayText("The temperature sensor is calibrated at the factory.\rRecalibration is only "
                                        "required if the temperature is believed to be in error."),
                            this);

    auto* group = new QGroupBox(QStringLiteral("Calibrate"), this);
    group->setObjectName(ControlName(1391));
    auto* g = new QGridLayout(group);
    auto* known = Edit(group, kKnown);
    known->setFixedWidth(80);
    MakeBold(known);
    auto* knownLabel = new QLabel(QStringLiteral("Known &temperature:"), group);
    knownLabel->setBuddy(known);
    g->addWidget(new QLabel(QStringLiteral("1."), group), 0, 0);
    g->addWidget(knownLabel, 0, 1);
    g->addWidget(known, 0, 2);
    g->addWidget(WithId(new QLabel(group), kUnit), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("2."), group), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Press Start to begin data collection."), group), 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("3."), group), 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Press Stop when the temperature readings have stabilized."), group), 2, 1,
                 1, 3);
    startStop_ = WithId(new QPushButton(QStringLiteral("&Start"), group), kStartStop);
    // Keeps Enter from pressing the button while it has the focus; the key goes to keyPressEvent
    // instead.
    startStop_->setAutoDefault(false);
    MakeBold(startStop_);
    // The button stands beside all three numbered steps. The empty column 5 takes the spare width,
    // so the steps stay together on the left.
    g->addWidget(startStop_, 0, 4, 3, 1);
    g->setColumnStretch(5, 1);

    auto* warning = WithId(new QLabel(QStringLiteral("Please be aware that all data on the recorder will be erased "
                                                     "when calibrating the temperature sensor."),
                                      this),
                           kWarning);
    warning->setWordWrap(true);
    // The warning goes into the bottom row next to the Done button, which the function creates and
    // returns so that it can be connected here.
    auto* done = LayOutTimePlotWindow(this, note, group, graph_, warning, 520);

    connect(startStop_, &QPushButton::clicked, this, &CTemperatureCalibDlg::OnStartStop);
    connect(done, &QPushButton::clicked, this, [this] { OnOK(); });
}

bool CTemperatureCalibDlg::OnInitDialog()
{
    CCalibDialog::OnInitDialog();
    setWindowTitle(QString::fromStdString(logic_.Title()));
    FindControl(this, kUnit)->setProperty("text", QStringLiteral("deg C"));
    logic_.ResetTimeAxis(OleNow());
    logic_.ClearPoints();
    // Set before UpdateData, which copies it to the field, so the dialog opens showing 20 degrees.
    logic_.knownTemperature = 20.0;
    UpdateData(false);
    Refresh();
    return true;
}

void CTemperatureCalibDlg::DoDataExchange(DataExchange& dx)
{
    // There is no copy in the dialog: reading the field changes the value that logic_ works with.
    dx.Text(kKnown, logic_.knownTemperature);
}

// Has to follow each change to logic_, as neither the button text nor the plot updates by itself.
void CTemperatureCalibDlg::Refresh()
{
    startStop_->setText(QString::fromStdString(logic_.ButtonText()));
    ShowModel(logic_.plot);
}

void CTemperatureCalibDlg::OnStartStop()
{
    // Starting does not read the field. A temperature typed beforehand is taken when Enter is
    // pressed or at Stop.
    if (!logic_.running) {
        logic_.Start(OleNow());
    } else {
        // A known temperature that is not a number keeps the one before.
        UpdateData(true);
        // The field is read before Stop, so that logic_ has the latest known temperature when it
        // finishes. Writing it back afterwards makes the field show the value that logic_ holds.
        logic_.Stop();
        UpdateData(false);
    }
    Refresh();
}

void CTemperatureCalibDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter takes the known temperature and goes on to the Start button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        UpdateData(true);
        startStop_->setFocus();
        // Returning without the base class keeps Enter from being handled as a dialog key as well.
        // As the button ignores Enter, a second press only reads the field again; Space presses
        // the button.
        return;
    }
    CCalibDialog::keyPressEvent(event);
}

// Ends the dialog without UpdateData, so an unfinished entry in the field cannot hold it open.
void CTemperatureCalibDlg::OnOK()
{
    // Closing while measuring stops the instrument without a question.
    done(IDOK);
}

LRESULT CTemperatureCalibDlg::HandleMessage(UINT msg, WPARAM, LPARAM)
{
    // The message only announces a record: its parameters are unused, and logic_ is given just the
    // time of arrival. Other messages change nothing, and the answer is 1 in either case.
    if (msg == WM_NEW_RECORD) {
        logic_.OnNewRecord(OleNow());
        Refresh();
    }
    return 1;
}

void CTemperatureCalibDlg::OnDestroy()
{
    // Ends the work of logic_ together with the window, whichever way the dialog was closed.
    logic_.Close();
}

// Expects a window that has no layout yet, because a widget can hold only one. The caller connects
// the returned button, which carries the id IDOK but is not wired to anything here.
QPushButton* LayOutTimePlotWindow(QWidget* dlg, QLabel* note, QGroupBox* group, QWidget* graph, QWidget* besideDone,
                                  int height)
{
    note->setWordWrap(true);
    auto* noteRow = new QHBoxLayout;
    // Aligned to the top so that the word stays level with the first line when the note wraps.
    noteRow->addWidget(new QLabel(QStringLiteral("Note:"), dlg), 0, Qt::AlignTop);
    noteRow->addWidget(note, 1);

    auto* done = WithId(new QPushButton(QStringLiteral("&Done"), dlg), IDOK);
    done->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(besideDone, 1);
    bottom->addWidget(done);

    auto* layout = new QVBoxLayout(dlg);
    layout->addLayout(noteRow);
    layout->addWidget(group);
    // The graph is the only row with a stretch factor, so it takes the extra height when the
    // window grows.
    layout->addWidget(graph, 1);
    layout->addLayout(bottom);
    dlg->resize(720, height);
    return done;
}

void ClearTimePlot(calib::TimePlotLogic& logic)
{
    // The time axis starts again from now and the old points go with it, the same two steps as
    // when the dialog opens.
    logic.ResetTimeAxis(OleNow());
    logic.ClearPoints();
}

bool AskTimePlotScaling(calib::TimePlotLogic& logic, QWidget* parent)
{
    CTempScalingDlg dlg(parent);
    // The dialog starts from the limits in use, so confirming it unchanged passes the same range
    // back.
    dlg.m_min = logic.yMin;
    dlg.m_max = logic.yMax;
    if (dlg.exec() != IDOK)
        return false;
    // Reached only after OK. On Cancel the limits stay untouched and false tells the caller that
    // no redraw is needed.
    logic.ApplyScaling(dlg.m_min, dlg.m_max);
    return true;
}

void CTemperatureCalibDlg::OnClear()
{
    ClearTimePlot(logic_);
    Refresh();
}

void CTemperatureCalibDlg::OnScaling()
{
    if (AskTimePlotScaling(logic_, this))
        Refresh();
}
