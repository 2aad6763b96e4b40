/*
 * Edits the serial-port settings held in the dialog's public members, which the opener fills
 * beforehand. The constructor builds the controls, OnInitDialog fills the port and rate lists, and
 * DoDataExchange moves the plain fields between controls and members. The two rates bypass that
 * exchange: a combo row stands for the same position in m_rates, so filling, presetting and
 * reading back must use the same lists. OnOK takes the rates by index, runs the exchange and
 * closes only when that succeeds.
 */
#include "dialogs/comm_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The rate that the SD-card recorder needs in both lists.
constexpr int kSdCardRate = 115200;

// Row i of the combo is rates[i], which lets OnOK read a selection back by index. A stored rate
// missing from the list, say 14400, gives index -1 and leaves nothing selected.
void FillRates(QComboBox* box, const std::vector<int>& rates, int selected)
{
    box->clear();
    for (int rate : rates)
        box->addItem(QString::number(rate));
    box->setCurrentIndex(RateIndex(rates, selected));
}

// QSpinBox pulls a value outside its range to the nearest end, so a stored 0 would show as 1.
QSpinBox* NumberBox(QWidget* parent, int id, int maximum)
{
    auto* box = WithId(new QSpinBox(parent), id);
    box->setRange(1, maximum);
    return box;
}

}  // namespace

CCommDlg::CCommDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Communication"));
    m_cbPort = WithId(new QComboBox(this), kPort);
    m_cbPort->setEditable(true);
    m_cbPort->setInsertPolicy(QComboBox::NoInsert);
    m_cbPort->setMinimumWidth(m_cbPort->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 50);
    m_cbBaud = WithId(new QComboBox(this), kBaud);
    m_cbRecorderBaud = WithId(new QComboBox(this), kRecorderBaud);
    auto* sdCard = WithId(new QCheckBox(QStringLiteral("S&D Card"), this), kSdCard);
    sdCard->setVisible(false);
    auto* timeout = NumberBox(this, kTimeout, 3600);
    auto* latency = NumberBox(this, kLatency, 3600);
    auto* search = WithId(new QCheckBox(QStringLiteral("&Search"), this), kSearch);
    auto* rts = WithId(new QCheckBox(QStringLiteral("E&nable RTS"), this), kRts);
    auto* hardBreak = WithId(new QCheckBox(QStringLiteral("&Hard break"), this), kHardBreak);

    // The buddy gets the focus when the label's shortcut is pressed. An id of 0 means none; the
    // latency label needs one because OnInitDialog looks it up to show or hide it with its field.
    auto label = [this](const char* text, QWidget* buddy, int id = 0) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setBuddy(buddy);
        if (id != 0)
            WithId(l, id);
        return l;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(label("Serial &port:", m_cbPort), 0, 0);
    grid->addWidget(m_cbPort, 0, 1);
    grid->addWidget(sdCard, 0, 2);
    grid->addWidget(label("Timeout (s):", timeout), 1, 0);
    grid->addWidget(timeout, 1, 1, Qt::AlignLeft);
    grid->addWidget(label("&Baud rate:", m_cbBaud), 2, 0);
    grid->addWidget(m_cbBaud, 2, 1);
    grid->addWidget(search, 2, 2);
    grid->addWidget(label("&Recorder/Upgrade baud rate:", m_cbRecorderBaud, kRecorderLabel), 3, 0);
    grid->addWidget(m_cbRecorderBaud, 3, 1);
    grid->addWidget(rts, 4, 1);
    grid->addWidget(hardBreak, 5, 1);
    grid->addWidget(label("Latency Timer (msec):", latency, kLatencyLabel), 6, 0);
    grid->addWidget(latency, 6, 1, Qt::AlignLeft);

    auto* ok = WithId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    ok->setDefault(true);
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CCommDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &DialogBase::OnCancel);
    connect(sdCard, &QCheckBox::clicked, this, &CCommDlg::OnSdCard);
}

// The rate combos are absent here because they are matched by list index instead. Each range check
// follows the Text call for its id, as it tests the value just exchanged.
void CCommDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kPort, m_strPort);
    dx.Check(kHardBreak, m_bHardBreak);
    dx.Check(kSearch, m_bSearch);
    dx.Check(kSdCard, m_bSdCard);
    dx.Check(kRts, m_bRts);
    dx.Text(kLatency, m_nLatency);
    dx.MinMaxInt(kLatency, m_nLatency, 1, 3600);
    dx.Text(kTimeout, m_nTimeout);
    dx.MinMaxInt(kTimeout, m_nTimeout, 1, 3600);
}

bool CCommDlg::OnInitDialog()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DialogBase::OnInitDialog();

    // The ports present; a stored port that is not among them stays typed.
    m_cbPort->clear();
    for (const std::string& port : m_ports)
        m_cbPort->addItem(QString::fromStdString(port));
    const int index = m_cbPort->findText(QString::fromStdString(m_strPort), Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_cbPort->setCurrentIndex(index);
    // In an editable combo setCurrentIndex replaces the edit text as well, with nothing for index
    // -1, so the stored port has to be written after it.
    m_cbPort->setEditText(QString::fromStdString(m_strPort));

    // The latency timer belongs to the adapter's driver; the typed value is
    // checked against 1 to 3600, the spin steps within 1 to 255.
    auto* latency = static_cast<QSpinBox*>(FindControl(this, kLatency));
    latency->setValue(m_nLatency);
    static_cast<QSpinBox*>(FindControl(this, kTimeout))->setValue(m_nTimeout);

    // Depends on the driver and expert switches, so the opener must set them before the dialog
    // starts.
    m_rates = MakeSerialRateLists(m_bFastDriver, m_bExpert);
    FillRates(m_cbBaud, m_rates.baud, m_nBaudRate);
    FillRates(m_cbRecorderBaud, m_rates.recorder, m_nHighBaudRate);

    FindControl(this, kRts)->setVisible(false);
    for (int id : {kLatencyLabel, kLatency})
        FindControl(this, id)->setVisible(m_bFastDriver);
    FindControl(this, kSdCard)->setVisible(m_bOvi);
    if (m_bLocked) {
        for (QWidget* box : {static_cast<QWidget*>(m_cbPort), static_cast<QWidget*>(m_cbBaud),
                             static_cast<QWidget*>(m_cbRecorderBaud)})
            box->setEnabled(false);
    }
    QApplication::restoreOverrideCursor();
    return true;
}

// Reading all the fields first keeps edits made so far, since the final UpdateData(false) writes
// every exchanged field back. The rates are outside that exchange and are set directly: 115200 is
// index 9 in both lists. The slot hangs on clicked, which Qt does not emit for a programmatic
// check, so writing the box back does not call it again.
void CCommDlg::OnSdCard()
{
    UpdateData(true);
    if (!m_bSdCard)
        return;
    m_cbBaud->setCurrentIndex(RateIndex(m_rates.baud, kSdCardRate));
    m_cbRecorderBaud->setCurrentIndex(RateIndex(m_rates.recorder, kSdCardRate));
    m_bSearch = 0;
    UpdateData(false);
}

void CCommDlg::OnOK()
{
    // A list without a selection (a stored rate it does not offer) keeps the
    // rate as it was.
    m_nBaudRate = RateAtSelection(m_rates.baud, m_cbBaud->currentIndex(), m_nBaudRate);
    m_nHighBaudRate = RateAtSelection(m_rates.recorder, m_cbRecorderBaud->currentIndex(), m_nHighBaudRate);
    // The exchange fills m_strPort from the edit field, so trimming has to follow it. On failure
    // the dialog stays open for a correction.
    if (!UpdateData(true))
        return;
    // A typed path counts as typed, without the blanks around it.
    m_strPort = QString::fromStdString(m_strPort).trimmed().toStdString();
    EndDialog(IDOK);
}
