/*
 * Runs the compass and the magnetometer calibration windows as thin views over a logic object each
 * dialog owns. Buttons and incoming records go to the logic first, and Refresh then redraws texts,
 * button states and graph from its state, so the widgets hold no results of their own. The shared
 * base class reaches the derived dialog's logic through PlotLogic() for clearing, scaling,
 * squaring and closing. The constructors must create the fields before Refresh runs, and the axes
 * are squared later, once the layout has given the graph its size.
 */
#include "dialogs/compass_calib_dlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/qt_text.h"
#include "dialogs/temperature_calib_dlg.h"
#include "platform/messages.h"

namespace {

// The field is for display only: Refresh writes it through the returned pointer, and the id lets
// it be looked up as well.
QLineEdit* ValueField(QWidget* parent, int id, int width = 70)
{
    auto* e = WithId(new QLineEdit(parent), id);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFixedWidth(width);
    MakeBold(e);
    return e;
}

// A group of labelled value fields, one per row.
QGroupBox* FieldGroup(QWidget* parent, const char* title, std::initializer_list<std::pair<const char*, QLineEdit*>> rows)
{
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    auto* grid = new QGridLayout(box);
    int r = 0;
    for (const auto& [label, field] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), box), r, 0);
        // The grid is the box's layout, so adding a field that was created with the dialog as
        // parent moves it into the box, which then owns it.
        grid->addWidget(field, r, 1);
        ++r;
    }
    return box;
}

QLabel* Note(QWidget* parent, int id, const QString& text)
{
    auto* l = WithId(new QLabel(text, parent), id);
    l->setWordWrap(true);
    return l;
}

// An instruction in a wrapped label: at least minChars wide and as tall as
// its text needs at that width, so that no line is cut off at its top or
// bottom (a layout does not grow a wrapped label with its text).
void ShowInstruction(QWidget* dlg, const QString& text, int minChars = 34)
{
    auto* label = qobject_cast<QLabel*>(FindControl(dlg, CCompassCalibDlg::kInstruction));
    if (label == nullptr)
        return;
    const QFontMetrics fm(label->font());
    // The present minimum width takes part in the maximum, so the label never gets narrower from
    // one instruction to the next. With an average character of 6 pixels the default asks for 6 *
    // 34 = 204 pixels.
    const int width = std::max(label->minimumWidth(), fm.averageCharWidth() * minChars);
    // The rectangle's 100000 only leaves room for wrapping at the chosen width; the height used is
    // the one the text needs, plus 4 pixels. It is measured anew for each text and can shrink
    // again.
    label->setMinimumSize(width, fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height() + 4);
    label->setText(text);
}

QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* b = WithId(new QPushButton(QString::fromUtf8(text), parent), id);
    // Push buttons in a QDialog are auto-default in Qt, so Enter could press one of them.
    // Switching this off keeps a stray Enter from starting or stopping a run.
    b->setAutoDefault(false);
    return b;
}

// The common frame of both dialogs: the controls at the left beside the
// graph, and below them the warning line, "Sa&ve..." and "&Done". save gets
// the Save button; the Done button is returned.
QPushButton* LayOutCalibWindow(QWidget* dlg, QLayout* left, QWidget* graph, int warningId, int saveId,
                               QPushButton*& save)
{
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(graph, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Note(dlg, warningId, QString()), 1);
    save = Button(dlg, saveId, "Sa&ve...");
    auto* done = Button(dlg, IDOK, "&Done");
    bottom->addWidget(save);
    bottom->addWidget(done);

    auto* layout = new QVBoxLayout(dlg);
    // The stretch gives extra height to the upper row, and the graph's own stretch there gives it
    // the extra width. The warning line and buttons keep their height.
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    return done;
}

}  // namespace

// The order here must match the one in which MakeLiveGroups fills edits: 0 to 2 are the field
// values, 3 to 5 the angles. Null entries are skipped, so a call before the fields exist does
// nothing. The pointers refer into t and are used only during the call.
void LiveFields::Show(const calib::LiveTexts& t)
{
    const std::string* texts[6] = {&t.mx, &t.my, &t.mz, &t.heading, &t.pitch, &t.roll};
    for (std::size_t i = 0; i < edits.size(); ++i)
        if (edits[i] != nullptr)
            edits[i]->setText(QString::fromStdString(*texts[i]));
}

// ---------------------------------------------------------------------------
// The common part

CMagCalibDialog::CMagCalibDialog(CXqComm* comm, QWidget* parent) : CCalibDialog(comm, parent) {}

// To be called in the derived constructor, before any Refresh, because it fills live_. The
// returned boxes are children of the dialog, but the caller still has to put them into a layout.
std::pair<QGroupBox*, QGroupBox*> CMagCalibDialog::MakeLiveGroups()
{
    const int ids[6] = {kMx, kMy, kMz, kHeading, kPitch, kRoll};
    for (int i = 0; i < 6; ++i)
        live_.edits[static_cast<std::size_t>(i)] = ValueField(this, ids[i]);
    return {FieldGroup(this, "Magnetometer", {{"Mx", live_.edits[0]}, {"My", live_.edits[1]}, {"Mz", live_.edits[2]}}),
            FieldGroup(this, "Tilt", {{"Heading", live_.edits[3]}, {"Pitch", live_.edits[4]}, {"Roll", live_.edits[5]}})};
}

void CMagCalibDialog::ShowEmptyPlot()
{
    PlotLogic().ClearPlot();
    Refresh();
    // A zero timer fires when control is back in the event loop, after the window has been laid
    // out; measuring the graph now would give its size before that. With this as context, Qt drops
    // the call if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { SquareAxes(); });
}

// Takes the plot area's current width and height, so it has to run again after each change of
// size.
void CMagCalibDialog::SquareAxes()
{
    const QRect r = graph_->PlotRect();
    PlotLogic().SquareAxes(r.width(), r.height());
    Refresh();
}

void CMagCalibDialog::resizeEvent(QResizeEvent* event)
{
    CCalibDialog::resizeEvent(event);
    // Resizes that arrive before initialization are ignored, as ShowEmptyPlot arranges the first
    // squaring itself. Later ones are deferred so that the graph has its new geometry when it is
    // measured.
    if (IsInitialized())
        QTimer::singleShot(0, this, [this] { SquareAxes(); });
}

// PlotLogic() is virtual and returns a member of the derived dialog, so this has to happen while
// that object still exists. The destructor of this base class would be too late.
void CMagCalibDialog::OnDestroy()
{
    PlotLogic().Close();
}

void CMagCalibDialog::OnClear()
{
    PlotLogic().ClearPlot();
    Refresh();
}

// The sub-dialog starts from the limit in force, and leaving it without IDOK changes nothing. The
// axes are squared before the chosen limit is applied, so the limit acts on the squared axes. The
// logic is called directly instead of through SquareAxes(), so a single Refresh shows both steps.
void CMagCalibDialog::OnScaling()
{
    CCalScalingDlg dlg(this);
    calib::MagPlotLogic& logic = PlotLogic();
    dlg.m_limit = logic.ScalingLimit();
    if (dlg.exec() != IDOK)
        return;
    const QRect r = graph_->PlotRect();
    logic.SquareAxes(r.width(), r.height());
    logic.ApplyScaling(dlg.m_limit);
    Refresh();
}

// ---------------------------------------------------------------------------
// Compass

CCompassCalibDlg::CCompassCalibDlg(CXqComm* comm, FileDialogs* files, QWidget* parent)
    : CMagCalibDialog(comm, parent), logic_(comm, files)
{
    setWindowTitle(QStringLiteral("Compass Calibration"));
    const int ids[5] = {kOffsetX, kOffsetY, kK11, kK22, kMaxError};
    // Refresh relies on this order: 0 and 1 are the offsets, 2 and 3 the scale factors, 4 the
    // maximum error.
    for (int i = 0; i < 5; ++i)
        results_[static_cast<std::size_t>(i)] = ValueField(this, ids[i]);
    const auto [magnetometer, tilt] = MakeLiveGroups();

    auto* left = new QVBoxLayout;
    left->addWidget(FieldGroup(this, "Offsets", {{"dX", results_[0]}, {"dY", results_[1]}}));
    left->addWidget(FieldGroup(this, "Scale", {{"K[1,1]", results_[2]}, {"K[2,2]", results_[3]}}));
    left->addWidget(magnetometer);
    left->addWidget(tilt);
    auto* errorRow = new QHBoxLayout;
    errorRow->addWidget(new QLabel(DisplayText("Estimated maximum error \rafter calibration (deg):"), this));
    errorRow->addWidget(results_[4]);
    left->addLayout(errorRow);

    auto* calibrate = new QGroupBox(QStringLiteral("Calibrate"), this);
    auto* cl = new QVBoxLayout(calibrate);
    cl->addWidget(Note(calibrate, kInstruction, QString()));
    tilt_ = WithId(new QCheckBox(QStringLiteral("&Transformation with pitch and roll"), calibrate), kTilt);
    resetScaling_ = WithId(new QCheckBox(QStringLiteral("&Reset axis scaling"), calibrate), kResetScaling);
    startStop_ = Button(calibrate, kStartStop, "&Start");
    MakeBold(startStop_);
    cl->addWidget(tilt_);
    cl->addWidget(resetScaling_);
    cl->addWidget(startStop_);
    left->addWidget(calibrate);
    left->addStretch();
    // This call also sets save_ through its reference parameter, so it must come before save_ is
    // connected or shown.
    auto* done = LayOutCalibWindow(this, left, graph_, kWarning, kSave, save_);

    // Lets the logic ask for a redraw outside a button click or record. The logic is a member of
    // the dialog, so the captured pointer is valid as long as the logic exists.
    logic_.onResult = [this] { Refresh(); };
    // The Ctrl key is sampled at the moment of the click and passed on, which leaves OnStartStop
    // callable without a keyboard.
    connect(startStop_, &QPushButton::clicked, this, [this] {
        OnStartStop((QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
    });
    connect(save_, &QPushButton::clicked, this, &CCompassCalibDlg::OnSave);
    connect(done, &QPushButton::clicked, this, &DialogBase::OnOK);
}

bool CCompassCalibDlg::OnInitDialog()
{
    CCalibDialog::OnInitDialog();
    setWindowTitle(QString::fromStdString(logic_.Title()));
    resetScaling_->setVisible(m_bExpert);
    // Start reads the check box even when it is hidden, so it is unticked here to keep a reset
    // from being requested out of sight.
    if (!m_bExpert)
        resetScaling_->setChecked(false);
    save_->setVisible(m_bShowSave);
    ShowInstruction(this, QStringLiteral("Rotate the instrument slowly at least 360 degrees around the Z-axis."));
    FindControl(this, kWarning)
        ->setProperty("text", QStringLiteral("Please be aware that all data on the recorder will be erased when "
                                             "calibrating the compass."));
    ShowEmptyPlot();
    return true;
}

void CCompassCalibDlg::Refresh()
{
    results_[0]->setText(QString::fromStdString(logic_.OffsetText(0)));
    results_[1]->setText(QString::fromStdString(logic_.OffsetText(1)));
    results_[2]->setText(QString::fromStdString(logic_.MatrixText(0)));
    // The matrix is numbered row by row from 0, three to a row: K[2,2] is row 1, column 1, hence 1
    // * 3 + 1 = 4, and K[1,1] is 0.
    results_[3]->setText(QString::fromStdString(logic_.MatrixText(4)));
    results_[4]->setText(QString::fromStdString(logic_.MaxErrorText()));
    live_.Show(logic_.live);
    startStop_->setText(logic_.running ? QStringLiteral("&Stop") : QStringLiteral("&Start"));
    // Both options are copied into the logic only when a run starts. Locking them meanwhile keeps
    // the boxes in step with the options the run was given.
    tilt_->setEnabled(!logic_.running);
    resetScaling_->setEnabled(!logic_.running);
    ShowModel(logic_.plot);
}

// The options must be in the logic before Start is called. The button caption is not switched
// here: Refresh takes it from logic_.running, so it shows whether a run is really on.
void CCompassCalibDlg::OnStartStop(bool ctrlHeld)
{
    if (!logic_.running) {
        logic_.tiltTransform = tilt_->isChecked();
        logic_.resetAxisScaling = resetScaling_->isChecked();
        logic_.Start(ctrlHeld);
    } else {
        logic_.Stop();
    }
    Refresh();
}

void CCompassCalibDlg::OnSave()
{
    logic_.SaveHeadConfig();
}

LRESULT CCompassCalibDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM)
{
    // Only the low byte of wParam is passed on, so 0x0102 arrives as 2. The window is redrawn only
    // if the logic returns true for the record.
    if (msg == WM_NEW_RECORD && logic_.OnNewRecord(static_cast<int>(wParam & 0xFF)))
        Refresh();
    return 1;
}

// ---------------------------------------------------------------------------
// Magnetometer

CMagnetometerCalibDlg::CMagnetometerCalibDlg(CXqComm* comm, FileDialogs* files, QWidget* parent)
    : CMagCalibDialog(comm, parent), logic_(comm, files)
{
    setWindowTitle(QStringLiteral("Magnetometer Calibration"));
    auto* matrixBox = new QGroupBox(QStringLiteral("Calibration"), this);
    auto* mg = new QGridLayout(matrixBox);
    for (int i = 0; i < 9; ++i) {
        // The matrix ids are consecutive and follow the row-by-row order. For i = 5 the id is 1358
        // + 5 = 1363 and the cell is row 5 / 3 = 1, column 5 % 3 = 2.
        results_[static_cast<std::size_t>(i)] = ValueField(matrixBox, kMatrixFirst + i);
        mg->addWidget(results_[static_cast<std::size_t>(i)], i / 3, i % 3);
    }
    const int offsetIds[3] = {kOffsetX, kOffsetY, kOffsetZ};
    for (int j = 0; j < 3; ++j) {
        // The offsets follow the nine matrix values as entries 9 to 11, the numbering that
        // ResultText and HighlightedFields are used with in Refresh.
        results_[static_cast<std::size_t>(9 + j)] = ValueField(matrixBox, offsetIds[j]);
        mg->addWidget(results_[static_cast<std::size_t>(9 + j)], j, 4);
    }
    mg->addWidget(new QLabel(QStringLiteral("Offsets"), matrixBox), 3, 4);
    mg->addWidget(new QLabel(QStringLiteral("Samples ="), matrixBox), 3, 0, 1, 2, Qt::AlignRight);
    samples_ = ValueField(matrixBox, kSamples);
    mg->addWidget(samples_, 3, 2);

    const auto [magnetometer, tilt] = MakeLiveGroups();
    auto* liveRow = new QHBoxLayout;
    liveRow->addWidget(magnetometer);
    liveRow->addWidget(tilt);

    auto* stepBox = new QGroupBox(QStringLiteral("Calibrate"), this);
    auto* sl = new QVBoxLayout(stepBox);
    const char* labels[6] = {"Step 1 - &Z-axis down", "Step 2 - Z-axis &up", "Step 3 - &Y-axis",
                             "Step 4 - &X-axis", "Show &processed data", "Show &raw data"};
    const int stepIds[6] = {kStep1, kStep2, kStep3, kStep4, kProcessed, kRaw};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        steps_[static_cast<std::size_t>(i)] = WithId(new QRadioButton(QString::fromUtf8(labels[i]), stepBox), stepIds[i]);
        // The button's group id equals its index in steps_, so the number OnStep receives and
        // logic_.step mean the same button.
        group->addButton(steps_[static_cast<std::size_t>(i)], i);
        sl->addWidget(steps_[static_cast<std::size_t>(i)]);
    }
    // Steps 3 and 4 are hidden but stay in the array and the group, which keeps the indexes of the
    // two data views at 4 and 5.
    steps_[2]->setVisible(false);
    steps_[3]->setVisible(false);
    sl->addWidget(Note(stepBox, kInstruction, QString()));
    auto* saveToDisk = WithId(new QCheckBox(QStringLiteral("Save data to &disk"), stepBox), kSaveToDisk);
    saveToDisk->setVisible(false);
    startStop_ = Button(stepBox, kStartStop, "&Start");
    MakeBold(startStop_);
    sl->addWidget(startStop_);

    auto* left = new QVBoxLayout;
    left->addWidget(matrixBox);
    left->addLayout(liveRow);
    left->addWidget(stepBox);
    left->addStretch();
    auto* done = LayOutCalibWindow(this, left, graph_, kWarning, kSave, save_);

    logic_.onResult = [this] { Refresh(); };
    // idClicked comes from clicks, not from setChecked, so Refresh can tick the current step
    // without calling OnStep again.
    connect(group, &QButtonGroup::idClicked, this, &CMagnetometerCalibDlg::OnStep);
    connect(startStop_, &QPushButton::clicked, this, &CMagnetometerCalibDlg::OnStartStop);
    connect(save_, &QPushButton::clicked, this, [this] { logic_.SaveHeadConfig(); });
    connect(done, &QPushButton::clicked, this, &DialogBase::OnOK);
}

bool CMagnetometerCalibDlg::OnInitDialog()
{
    CCalibDialog::OnInitDialog();
    setWindowTitle(QString::fromStdString(logic_.Title()));
    save_->setVisible(m_bShowSave);
    FindControl(this, kWarning)
        ->setProperty("text", QStringLiteral("Please be aware that all data on the recorder will be erased when "
                                             "calibrating the magnetometer."));
    ShowEmptyPlot();
    return true;
}

void CMagnetometerCalibDlg::Refresh()
{
    const std::vector<int> highlighted = logic_.HighlightedFields();
    for (int i = 0; i < 12; ++i) {
        QLineEdit* e = results_[static_cast<std::size_t>(i)];
        e->setText(QString::fromStdString(logic_.ResultText(i)));
        const bool blue = std::find(highlighted.begin(), highlighted.end(), i) != highlighted.end();
        // An empty style sheet gives a field its normal look back once it is no longer
        // highlighted.
        e->setStyleSheet(blue ? QStringLiteral("color: #0000ff; background: white;") : QString());
    }
    samples_->setText(QString::fromStdString(logic_.SamplesText()));
    live_.Show(logic_.live);
    // The step is used as an index without a check, so the logic has to keep it within 0 to 5.
    steps_[static_cast<std::size_t>(logic_.step)]->setChecked(true);
    // The instruction is fetched on each redraw, which is why OnInitDialog sets none: the first
    // Refresh, through ShowEmptyPlot, fills it in.
    ShowInstruction(this, QString::fromStdString(logic_.Instruction()));
    startStop_->setText(logic_.running ? QStringLiteral("&Stop") : QStringLiteral("&Start"));
    for (QRadioButton* r : steps_)
        r->setEnabled(!logic_.running);
    ShowModel(logic_.plot);
}

void CMagnetometerCalibDlg::OnStep(int index)
{
    logic_.OnStep(index);
    Refresh();
}

void CMagnetometerCalibDlg::OnStartStop()
{
    if (!logic_.running) {
        logic_.Start();
    } else {
        logic_.Stop();
    }
    Refresh();
}

LRESULT CMagnetometerCalibDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM)
{
    // A pending error is asked for only after a record the logic returned true for, and code 0
    // means there is none. The posted code comes back in wParam to the branch below.
    if (msg == WM_NEW_RECORD && logic_.OnNewRecord(static_cast<int>(wParam & 0xFF))) {
        Refresh();
        // An orientation that does not fit the step is reported once the
        // record is on screen.
        if (const int code = logic_.TakePendingError())
            Post(WM_COMM_ERROR, static_cast<WPARAM>(code), 0);
    } else if (msg == WM_COMM_ERROR) {
        logic_.OnCommError(static_cast<int>(wParam));
    }
    return 1;
}
