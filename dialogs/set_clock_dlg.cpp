/*
 * Collects the settings for a few instrument commands and leaves them in public members for the
 * opener to read; nothing here talks to the instrument. Each constructor builds the controls and
 * gives them ids, and DoDataExchange uses those ids to move values between controls and members in
 * either direction. In both clock dialogs OnUsePcTime ties the entry fields to the check box, once
 * at opening and again on each click. The recorder dialog adds a check of the deployment name
 * before it closes.
 */
#include "dialogs/set_clock_dlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <cmath>

#include "platform/calendar.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

namespace {

// Needs a dialog that already has its OK and Cancel buttons, as both lookups are used directly.
// Setting the Qt property "text" avoids a cast to the button type.
void RelabelForDeployment(DialogBase* dlg)
{
    FindControl(dlg, IDOK)->setProperty("text", QStringLiteral("Yes"));
    FindControl(dlg, IDCANCEL)->setProperty("text", QStringLiteral("No"));
}

// The user's date format with a four-digit year, then the time with seconds.
QString DateTimeFormat()
{
    QString date = QLocale::system().dateFormat(QLocale::ShortFormat);
    // The test keeps a format that already has four digits from being doubled, since "yyyy"
    // contains "yy" twice. "dd/MM/yy" becomes "dd/MM/yyyy", so the text holds the century and can
    // be read back with the same format.
    if (!date.contains(QStringLiteral("yyyy")))
        date.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return date + QStringLiteral(" HH:mm:ss");
}

}  // namespace

// ---------------------------------------------------------------------------

CSetClockDlg::CSetClockDlg(QWidget* parent) : DialogBase(parent), m_date(OleNow()), m_time(m_date)
{
    // Both values come from a single reading of the clock, so they cannot fall on different sides
    // of midnight. This relies on m_date being declared before m_time.
    setWindowTitle(QStringLiteral("Set Clock"));
    auto* layout = new QGridLayout(this);
    auto* date = WithId(new QDateEdit(this), kDate);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    auto* time = WithId(new QTimeEdit(this), kTime);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* dateLabel = new QLabel(QStringLiteral("&Date:"), this);
    dateLabel->setBuddy(date);
    auto* timeLabel = new QLabel(QStringLiteral("&Time:"), this);
    timeLabel->setBuddy(time);
    auto* usePc = WithId(new QCheckBox(QStringLiteral("&Set clock to PC time"), this), kUsePcTime);
    layout->addWidget(dateLabel, 0, 0);
    layout->addWidget(date, 0, 1);
    layout->addWidget(timeLabel, 1, 0);
    layout->addWidget(time, 1, 1);
    layout->addWidget(usePc, 2, 0, 1, 2);
    layout->addLayout(OkCancelRow(this), 3, 0, 1, 2);
    // The clicked signal comes from the user and not from setChecked, so OnInitDialog has to call
    // OnUsePcTime itself to set the first state.
    connect(usePc, &QCheckBox::clicked, this, &CSetClockDlg::OnUsePcTime);
}

void CSetClockDlg::DoDataExchange(DataExchange& dx)
{
    // Date and time remain two separate values; they are not joined here.
    dx.DateTime(kDate, m_date);
    dx.DateTime(kTime, m_time);
    dx.Check(kUsePcTime, m_bUsePcTime);
}

bool CSetClockDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    if (m_bDeployment)
        RelabelForDeployment(this);
    // This copies the controls into the members, so it comes after the base initialisation:
    // controls that do not show the members yet would overwrite what the opener set.
    OnUsePcTime();
    return true;
}

void CSetClockDlg::OnUsePcTime()
{
    // The box has to be read before its member decides the state of the pickers. With the default
    // of 1 they open disabled.
    UpdateData(true);
    FindControl(this, kDate)->setEnabled(m_bUsePcTime == 0);
    FindControl(this, kTime)->setEnabled(m_bUsePcTime == 0);
}

// ---------------------------------------------------------------------------

CSetClock2Dlg::CSetClock2Dlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Set Clock"));
    auto* layout = new QGridLayout(this);
    auto* edit = WithId(new QLineEdit(this), kDateTime);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00 MMM 0000 00:00:00")) + 16);
    auto* label = new QLabel(QStringLiteral("&Date and Time:"), this);
    label->setBuddy(edit);
    auto* usePc = WithId(new QCheckBox(QStringLiteral("&Set clock to PC time"), this), kUsePcTime);
    layout->addWidget(label, 0, 0);
    layout->addWidget(edit, 0, 1);
    layout->addWidget(usePc, 1, 0, 1, 2);
    layout->addLayout(OkCancelRow(this), 2, 0, 1, 2);
    connect(usePc, &QCheckBox::clicked, this, &CSetClock2Dlg::OnUsePcTime);
}

// Gives an empty string when the value cannot be converted. The result has whole seconds and uses
// the format that ReadDateTimeText tries first, so an unedited text reads back.
std::string CSetClock2Dlg::DateTimeText(double oleDate)
{
    SYSTEMTIME st{};
    if (!plat::OleDateToSystemTimeSeconds(oleDate, st))
        return {};
    const QDateTime t(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond));
    return QLocale::system().toString(t, DateTimeFormat()).toStdString();
}

// Writes oleDate only on success, so a caller's value survives a text that is refused.
bool CSetClock2Dlg::ReadDateTimeText(const std::string& text, double& oleDate)
{
    const QString s = QString::fromStdString(text).trimmed();
    QDateTime t = QLocale::system().toDateTime(s, DateTimeFormat());
    // The fixed form is a second chance, whatever the user's locale: "2024-03-05 14:07:00" is read
    // even where the local format starts with the day.
    if (!t.isValid())
        t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        return false;
    const plat::OleDateTime value(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                  t.time().minute(), t.time().second());
    // A date that Qt accepts must also be one that OleDateTime can represent.
    if (value.GetStatus() != plat::OleDateTime::valid)
        return false;
    oleDate = value.GetDate();
    return true;
}

void CSetClock2Dlg::DoDataExchange(DataExchange& dx)
{
    // The text is prepared in both directions. When the dialog is being filled it is what the
    // field shows; when it is being read, the exchange replaces it with the user's entry, which is
    // then parsed.
    std::string text = DateTimeText(m_dateTime);
    dx.Text(kDateTime, text);
    // Parsing is skipped if the exchange has already failed. A text that cannot be read reports
    // the error at the field and leaves m_dateTime as it was.
    if (dx.m_bSaveAndValidate && !dx.Failed()) {
        double value = 0.0;
        if (ReadDateTimeText(text, value))
            m_dateTime = value;
        else
            dx.Fail(kDateTime, IDS_PLAN_ENTER_DATE_TIME);
    }
    dx.Check(kUsePcTime, m_bUsePcTime);
}

bool CSetClock2Dlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    if (m_bDeployment)
        RelabelForDeployment(this);
    // Sets the state of the text field to match the box, which needs the box to be filled by then.
    OnUsePcTime();
    return true;
}

void CSetClock2Dlg::OnUsePcTime()
{
    // Only the box is read here: a date text being typed is checked at OK.
    if (auto* box = qobject_cast<QCheckBox*>(FindControl(this, kUsePcTime)))
        m_bUsePcTime = box->isChecked() ? 1 : 0;
    FindControl(this, kDateTime)->setEnabled(m_bUsePcTime == 0);
}

// ---------------------------------------------------------------------------

CStartRecDlg::CStartRecDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Start With Recorder"));
    auto* layout = new QGridLayout(this);
    auto* name = WithId(new QLineEdit(this), kName);
    auto* comment = WithId(new QPlainTextEdit(this), kComment);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(name);
    auto* commentLabel = new QLabel(QStringLiteral("Co&mments:"), this);
    commentLabel->setBuddy(comment);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(name, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("(max 6 non-space characters)"), this), 0, 2);
    layout->addWidget(commentLabel, 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("(max 80 char's)"), this), 1, 2);
    layout->addWidget(comment, 2, 0, 1, 3);
    layout->addLayout(OkCancelRow(this), 3, 0, 1, 3);
}

void CStartRecDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kComment, m_strComment);
    // Each length limit comes after the transfer of its own string, so that it judges the text
    // just read and not the previous one.
    dx.MaxChars(kComment, m_strComment, 80);
    dx.Text(kName, m_strName);
    dx.MaxChars(kName, m_strName, 6);
}

bool EndWithDeploymentName(DialogBase* dlg, int nameId, const std::string& name)
{
    // Zero means the name is accepted; any other value is the id of the message to show.
    if (const unsigned error = DeploymentNameError(name)) {
        // This exchange moves no data. It exists only to report the error at the name field.
        DataExchange dx(dlg, true);
        dx.Fail(nameId, error);
        return false;
    }
    // Ends the dialog directly. Going through OnOK would come back here, because
    // CStartRecDlg::OnOK calls this function.
    dlg->EndDialog(IDOK);
    return true;
}

void CStartRecDlg::OnOK()
{
    // The name is checked only after the transfer and its length limits have passed, since
    // m_strName holds the old text until then.
    if (UpdateData(true))
        EndWithDeploymentName(this, kName, m_strName);
}

// ---------------------------------------------------------------------------

CStartSDI12Dlg::CStartSDI12Dlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Start SDI-12 mode"));
    auto* layout = new QGridLayout(this);
    auto* address = WithId(new QLineEdit(this), kAddress);
    auto* label = new QLabel(QStringLiteral("SDI-12 address:"), this);
    label->setBuddy(address);
    layout->addWidget(label, 0, 0);
    layout->addWidget(address, 0, 1);
    layout->addWidget(WithId(new QCheckBox(QStringLiteral("SDI-12 over RS-485"), this), kRs485), 1, 0, 1, 2);
    layout->addLayout(OkCancelRow(this, QStringLiteral("Start"), QStringLiteral("Cancel")), 2, 0, 1, 2);
}

void CStartSDI12Dlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kAddress, m_strAddress);
    // Applies to the address just read, so it has to follow the transfer above.
    dx.MaxChars(kAddress, m_strAddress, 1);
    dx.Check(kRs485, m_bRs485);
}
