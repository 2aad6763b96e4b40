/*
 * Builds the deployment window in two variants, with pickers or with a text line for the start,
 * and keeps its output boxes consistent. Each variant's constructor makes its start controls and
 * hands them to BuildLayout, which adds the rest. The opener's values reach the controls through
 * DoDataExchange and come back the same way on OK, with the variant's start after the shared
 * fields. A click on TellTale or the modem goes round that exchange: it reads just the three
 * boxes, applies m_rules and writes the result back.
 */
#include "dialogs/deployment_dlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include "dialogs/set_clock_dlg.h"
#include "platform/string_table.h"

CDeploymentDlgBase::CDeploymentDlgBase(QWidget* parent, bool textVariant) : DialogBase(parent), m_rules(textVariant)
{
    setWindowTitle(QStringLiteral("Deployment"));
}

void CDeploymentDlgBase::BuildLayout(QWidget* startAt, QWidget* startAtTime)
{
    auto* grid = new QGridLayout(this);
    auto* name = WithId(new QLineEdit(this), kName);
    name->setMaximumWidth(name->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMM")) + 12);
    auto* nameLabel = new QLabel(QStringLiteral("Na&me:"), this);
    nameLabel->setBuddy(name);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("(max 6 non-space characters)"), this), 0, 2, 1, 2);

    // Both radio buttons have the dialog as parent, and Qt lets only one button of such a group be
    // on.
    auto* at = WithId(new QRadioButton(QStringLiteral("Start &At:"), this), kStartAt);
    auto* now = WithId(new QRadioButton(QStringLiteral("Start &Now!"), this), kStartNow);
    grid->addWidget(at, 1, 0);
    grid->addWidget(startAt, 1, 1);
    // The text variant has a single start control and passes null here.
    if (startAtTime != nullptr)
        grid->addWidget(startAtTime, 1, 2);
    grid->addWidget(now, 2, 0);

    auto* tellTale = WithId(new QCheckBox(QStringLiteral("&Output to TellTale"), this), kTellTale);
    auto* modem = WithId(new QCheckBox(QStringLiteral("O&utput to Acoustic modem"), this), kModem);
    auto* serial = WithId(new QCheckBox(QStringLiteral("&Enable serial output"), this), kSerial);
    grid->addWidget(tellTale, 3, 0, 1, 4);
    grid->addWidget(modem, 4, 0, 1, 4);
    grid->addWidget(serial, 5, 0, 1, 4);

    auto* comment = WithId(new QPlainTextEdit(this), kComment);
    comment->setFixedHeight(comment->fontMetrics().lineSpacing() * 3 + 12);
    auto* commentLabel = new QLabel(QStringLiteral("&Comments:"), this);
    commentLabel->setBuddy(comment);
    grid->addWidget(commentLabel, 6, 0);
    grid->addWidget(new QLabel(QStringLiteral("(max 80 characters)"), this), 6, 1, 1, 3);
    grid->addWidget(comment, 7, 0, 1, 4);

    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = WithId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    ok->setDefault(true);
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    row->addWidget(ok);
    row->addWidget(cancel);
    grid->addLayout(row, 8, 0, 1, 4);
    grid->setColumnStretch(3, 1);

    connect(ok, &QPushButton::clicked, this, &DialogBase::OnOK);
    connect(cancel, &QPushButton::clicked, this, &DialogBase::OnCancel);
    connect(tellTale, &QCheckBox::clicked, this, &CDeploymentDlgBase::OnTellTale);
    connect(modem, &QCheckBox::clicked, this, &CDeploymentDlgBase::OnAcousticModem);
}

void CDeploymentDlgBase::DoDataExchange(DataExchange& dx)
{
    dx.Text(kComment, m_strComment);
    // Each length check follows the exchange of its own text, so on OK it sees what was just
    // typed.
    dx.MaxChars(kComment, m_strComment, 80);
    dx.Text(kName, m_strName);
    dx.MaxChars(kName, m_strName, 6);
    dx.Radio({kStartAt, kStartNow}, m_nStartMode);
    dx.Check(kTellTale, m_outputs.tellTale);
    dx.Check(kModem, m_outputs.modem);
    dx.Check(kSerial, m_outputs.serial);
}

bool CDeploymentDlgBase::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // The serial box shows the opener's choice unless TellTale or the modem
    // forces it on; OK reads the boxes.
    const bool forced = m_outputs.tellTale || m_outputs.modem;
    // Update changes m_outputs before ShowOutputs reads it. With serial on and allowed but neither
    // other output on, Update clears the member, yet the box keeps the tick the base gave it,
    // because forced is false. OK then reads the tick back as true.
    ShowOutputs(m_rules.Update(m_outputs), forced);
    return true;
}

void CDeploymentDlgBase::ReadOutputBoxes()
{
    // Only the boxes are read, not the whole dialog, so a click on one does not bring up a message
    // about an unfinished name or date. A missing box counts as off.
    auto checked = [this](int id) {
        auto* box = qobject_cast<QCheckBox*>(FindControl(this, id));
        return box != nullptr && box->isChecked();
    };
    m_outputs.tellTale = checked(kTellTale);
    m_outputs.modem = checked(kModem);
    m_outputs.serial = checked(kSerial);
}

void CDeploymentDlgBase::ShowOutputs(const DeploymentOutputsEnabled& enabled, bool writeSerial)
{
    auto set = [this](int id, bool value) {
        if (auto* box = qobject_cast<QCheckBox*>(FindControl(this, id)))
            box->setChecked(value);
    };
    set(kTellTale, m_outputs.tellTale);
    set(kModem, m_outputs.modem);
    // When this is skipped, the box and m_outputs.serial may differ until the boxes are read
    // again.
    if (writeSerial)
        set(kSerial, m_outputs.serial);
    FindControl(this, kTellTale)->setEnabled(enabled.tellTale);
    FindControl(this, kModem)->setEnabled(enabled.modem);
    FindControl(this, kSerial)->setEnabled(enabled.serial);
}

void CDeploymentDlgBase::OnTellTale()
{
    ReadOutputBoxes();
    // Clearing the modem before Update keeps the two exclusive. With the modem on, a click on
    // TellTale leaves TellTale and serial on and the serial box disabled.
    m_outputs.modem = false;
    ShowOutputs(m_rules.Update(m_outputs), true);
}

void CDeploymentDlgBase::OnAcousticModem()
{
    ReadOutputBoxes();
    m_outputs.tellTale = false;
    ShowOutputs(m_rules.Update(m_outputs), true);
}

void CDeploymentDlgBase::OnOK()
{
    // UpdateData runs the variant's DoDataExchange as well, so the start is read before the name
    // is judged.
    if (UpdateData(true))
        EndWithDeploymentName(this, kName, m_strName);
}

// ---------------------------------------------------------------------------

CDeploymentDlg::CDeploymentDlg(QWidget* parent) : CDeploymentDlgBase(parent, false)
{
    auto* date = WithId(new QDateEdit(this), kDate);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    auto* time = WithId(new QTimeEdit(this), kTime);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The start widgets must exist before this call, since it places them in the grid.
    BuildLayout(date, time);
}

void CDeploymentDlg::DoDataExchange(DataExchange& dx)
{
    CDeploymentDlgBase::DoDataExchange(dx);
    // Day and time of day stay in two separate members; they are not added up here.
    dx.DateTime(kDate, m_startDate);
    dx.DateTime(kTime, m_startTime);
}

// ---------------------------------------------------------------------------

CDeployment2Dlg::CDeployment2Dlg(QWidget* parent) : CDeploymentDlgBase(parent, true)
{
    auto* edit = WithId(new QLineEdit(this), kStartText);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00 MMM 0000 00:00:00")) + 16);
    BuildLayout(edit, nullptr);
}

void CDeployment2Dlg::DoDataExchange(DataExchange& dx)
{
    CDeploymentDlgBase::DoDataExchange(dx);
    // After a failure in the shared fields the start is left alone, so that a second problem is
    // not reported in the same pass.
    if (dx.Failed())
        return;
    // When filling, this text goes to the control; when reading, the exchange replaces it with
    // what was typed.
    std::string text = CSetClock2Dlg::DateTimeText(m_start);
    dx.Text(kStartText, text);
    if (dx.m_bSaveAndValidate && !dx.Failed()) {
        // Parsing goes into a local value, so m_start keeps its old date when the text is refused.
        double value = 0.0;
        if (CSetClock2Dlg::ReadDateTimeText(text, value))
            m_start = value;
        else
            dx.Fail(kStartText, IDS_PLAN_ENTER_DATE_TIME);
    }
}
