/*
 * Sets up a serial CT sensor and shows its readings while the dialog is open. OnInitDialog fills
 * the controls from the members, and ReadControls takes them back before a start, on a change of
 * model and on Done. OnConfigureStart passes the settings to m_session together with m_target;
 * WM_AUX_DATA messages reaching that target lead to OnAuxData, which fetches the sample and
 * updates the texts. The session is stopped on Done, on Cancel and in the destructor.
 */
#include "dialogs/ct_sensor_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/format.h"
#include "platform/messages.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

CCTSensorConfigDlg::CCTSensorConfigDlg(QWidget* parent)
    : DialogBase(parent),
      m_target(this,
               [this](UINT msg, WPARAM, LPARAM) -> LRESULT {
                   // The message serves only as a signal: its parameters are ignored, and
                   // OnAuxData gets the sample from the session.
                   if (msg == WM_AUX_DATA)
                       OnAuxData();
                   return 1;
               })
{
    setObjectName(QStringLiteral("dlg246"));
    setWindowTitle(QStringLiteral("Serial CT Sensor Configuration"));
    auto* port = WithId(new QComboBox(this), kPort);
    auto* sensor = WithId(new QComboBox(this), kSensor);
    auto* average = WithId(new QSpinBox(this), kAverage);
    average->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    auto* baudLabel = new QLabel(QStringLiteral("&Baud rate:"), this);
    auto* baud = WithId(new QComboBox(this), kBaudRate);
    // The rate stays the stored one: the list is kept, but neither shown nor used.
    baudLabel->setBuddy(baud);
    baudLabel->hide();
    baud->hide();
    baud->setEnabled(false);
    auto* test = WithId(new QCheckBox(QStringLiteral("Test"), this), kTest);
    test->hide();
    test->setEnabled(false);

    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setBuddy(buddy);
        return l;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(label("Serial &port:", port), 0, 0);
    grid->addWidget(port, 0, 1);
    grid->addWidget(label("S&ensor:", sensor), 1, 0);
    grid->addWidget(sensor, 1, 1);
    grid->addWidget(label("Samples to &average:", average), 2, 0);
    grid->addWidget(average, 2, 1);
    grid->setColumnStretch(1, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* values = new QGridLayout;
    const struct {
        int labelId;
        const char* text;
        int valueId;
    } rows[] = {{kConductivityLabel, "Conductivity (S/m):", kConductivity},
                {kTemperatureLabel, "Temperature (deg C):", kTemperature},
                {kSalinityLabel, "Salinity (ppt):", kSalinity}};
    int row = 0;
    for (const auto& r : rows) {
        values->addWidget(WithId(new QLabel(QString::fromUtf8(r.text), this), r.labelId), row, 0);
        auto* value = WithId(new QLabel(QStringLiteral("0.0000"), this), r.valueId);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for a long reading plus 8 pixels is reserved from the start, so the layout does not
        // shift as the number of digits changes.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-000.00000")) + 8);
        values->addWidget(value, row, 1);
        ++row;
    }
    auto* start = WithId(new QPushButton(QStringLiteral("Configure\nand &Start"), this), kConfigureStart);
    start->setAutoDefault(false);
    auto* done = WithId(new QPushButton(QStringLiteral("Done"), this), IDOK);
    done->setDefault(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(done);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addLayout(buttons);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(values, 1);
    bottom->addWidget(start);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(bottom);

    connect(start, &QPushButton::clicked, this, &CCTSensorConfigDlg::OnConfigureStart);
    connect(done, &QPushButton::clicked, this, &CCTSensorConfigDlg::OnOK);
    // A new model changes the averaging range at once.
    connect(sensor, qOverload<int>(&QComboBox::activated), this, [this](int) { ReadControls(); });
}

CCTSensorConfigDlg::~CCTSensorConfigDlg()
{
    // The sensor's reader is joined before the dialog's windows go away.
    m_session.Stop();
}

// The port, rate and model combos are not exchanged here; ReadControls reads them by their
// selection.
void CCTSensorConfigDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kConductivity, m_strConductivity);
    dx.Text(kSalinity, m_strSalinity);
    dx.Text(kTemperature, m_strTemperature);
    dx.Check(kTest, m_bTest);
    dx.Text(kAverage, m_nAverage);
}

bool CCTSensorConfigDlg::OnInitDialog()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* port = static_cast<QComboBox*>(FindControl(this, kPort));
    for (const std::string& name : m_ports)
        port->addItem(QString::fromStdString(name));
    // Qt selects the first item added to an empty combo, so the selection is cleared before the
    // stored port is looked for. If that port is absent, nothing is selected and ReadControls
    // leaves m_strPort as it is.
    port->setCurrentIndex(-1);
    for (std::size_t i = 0; i < m_ports.size(); ++i)
        if (m_ports[i] == m_strPort)
            port->setCurrentIndex(static_cast<int>(i));

    auto* baud = static_cast<QComboBox*>(FindControl(this, kBaudRate));
    for (int rate : kBaudRates)
        baud->addItem(QString::number(rate));
    // A rate not offered (one found by the search) leaves no selection.
    baud->setCurrentIndex(-1);
    // The combo was filled from kBaudRates in order, so row i and kBaudRates[i] are the same rate.
    for (int i = 0; i < baud->count(); ++i)
        if (kBaudRates[i] == m_nBaudRate)
            baud->setCurrentIndex(i);
    auto* sensor = static_cast<QComboBox*>(FindControl(this, kSensor));
    for (const char* model : kCtSensorModels)
        sensor->addItem(QString::fromUtf8(model));
    // A stored model outside the list selects nothing instead of a wrong entry.
    sensor->setCurrentIndex(m_nSensor >= 0 && m_nSensor < sensor->count() ? m_nSensor : -1);
    SetAverageRange();

    // The start texts and the averaging range are set before the base's OnInitDialog, so an
    // exchange there already finds them.
    m_strConductivity = "0.00000";
    m_strTemperature = "0.0000";
    m_strSalinity = "0.0000";
    DialogBase::OnInitDialog();

    QFont bold = font();
    bold.setWeight(QFont::Bold);
    for (int id : {kConfigureStart, kConductivityLabel, kTemperatureLabel, kSalinityLabel, kConductivity,
                   kTemperature, kSalinity})
        FindControl(this, id)->setFont(bold);
    QApplication::restoreOverrideCursor();
    return true;
}

// Fits the averaging count to the model in m_nSensor. The member is clamped as well as the spin
// box, so both hold the same number. The range must be set before the value, because QSpinBox cuts
// a value to the range in force, which by default ends at 99.
void CCTSensorConfigDlg::SetAverageRange()
{
    auto* spin = static_cast<QSpinBox*>(FindControl(this, kAverage));
    const CtAverageRange range = AverageRange(m_nSensor);
    m_nAverage = ClampAverage(m_nAverage, m_nSensor);
    spin->setRange(range.low, range.high);
    spin->setValue(m_nAverage);
}

// The order matters: the exchange reads the averaging count first, then the model is taken, and
// only then is the count clamped to that model's range. A missing port or rate selection keeps the
// stored value, while a missing model selection is stored as -1.
void CCTSensorConfigDlg::ReadControls()
{
    UpdateData(true);
    const auto* port = static_cast<QComboBox*>(FindControl(this, kPort));
    if (port->currentIndex() >= 0)
        m_strPort = port->currentText().toStdString();
    const auto* baud = static_cast<QComboBox*>(FindControl(this, kBaudRate));
    // The upper bound limits the index to the first ten entries of the rate table.
    if (baud->currentIndex() >= 0 && baud->currentIndex() < 10)
        m_nBaudRate = kBaudRates[baud->currentIndex()];
    m_nSensor = static_cast<QComboBox*>(FindControl(this, kSensor))->currentIndex();
    SetAverageRange();
}

// The controls are read first, so the session gets what is on screen. The wait cursor is removed
// before the message box opens, giving the user a normal pointer there. After a failure the button
// stays enabled, so the settings can be changed and the start tried again.
void CCTSensorConfigDlg::OnConfigureStart()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReadControls();
    const CCtSensorSession::StartResult result =
        m_session.ConfigureAndStart(m_strPort, m_nBaudRate, m_nSensor, m_nAverage, &m_target);
    QApplication::restoreOverrideCursor();
    if (result != CCtSensorSession::StartResult::Started) {
        plat::GetPrompt().MessageBox(plat::LoadString(CCtSensorSession::MessageOf(result)), MB_OK);
        return;
    }
    // One start per dialog: the sensor runs until the dialog closes.
    FindControl(this, kConfigureStart)->setEnabled(false);
}

// The texts go through the members and UpdateData(false) because the value labels are part of
// DoDataExchange.
void CCTSensorConfigDlg::OnAuxData()
{
    const CtSampleTexts texts = SampleTexts(m_session.Sample());
    m_strConductivity = texts.conductivity;
    m_strTemperature = texts.temperature;
    m_strSalinity = texts.salinity;
    UpdateData(false);
}

// The settings are read even if the sensor was never started, so the dialog can be used just to
// choose them. Stop is called here and again in the destructor, so it must cope with a session
// that is not running.
void CCTSensorConfigDlg::OnOK()
{
    ReadControls();
    m_session.Stop();
    DialogBase::OnOK();
}

// Leaving this way stops the sensor without reading the controls again.
void CCTSensorConfigDlg::OnCancel()
{
    m_session.Stop();
    DialogBase::OnCancel();
}
