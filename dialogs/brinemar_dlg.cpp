/*
 * Two dialogs take the user from entering a deployment to confirming it: the first collects the
 * data folder, local start time and comment, the second shows a summary with a link to the full
 * text. Controls are built in the constructors and given ids, and the later code finds them by id
 * through DataExchange and FindControl. The members hold what goes in before the dialog runs and
 * what comes out after OK. The UTC line is derived text: a change in either picker runs
 * UpdateUtcText, which converts the pickers' present values without touching the start members.
 */
#include "dialogs/brinemar_dlg.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimeEdit>

#include "dialogs/confirm_dlg.h"
#include "dialogs/folder_choice.h"
#include "dialogs/qt_text.h"
#include "document/clock_time.h"
#include "document/doc_seams.h"
#include "platform/calendar.h"

namespace {

// Builds the button row both dialogs use, with the confirming button named by the caller and set
// as the default, so Enter triggers it. OnOK is virtual, so a dialog that overrides it receives
// the click as well.
QHBoxLayout* ButtonRow(DialogBase* dlg, const QString& ok)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* okButton = WithId(new QPushButton(ok, dlg), IDOK);
    okButton->setDefault(true);
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel"), dlg), IDCANCEL);
    row->addWidget(okButton);
    row->addWidget(cancel);
    QObject::connect(okButton, &QPushButton::clicked, dlg, &DialogBase::OnOK);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &DialogBase::OnCancel);
    return row;
}

// The summary's "label<TAB>value" lines as two aligned columns.
QString SummaryHtml(const std::string& text)
{
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
    const QStringList lines = DisplayText(text).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Blank lines between parts of the summary make no table row.
        if (line.isEmpty())
            continue;
        // The value starts at the first tab and then loses its tabs, so "Depth", two tabs and "10
        // m" still give just the two cells "Depth" and "10 m". A line without a tab becomes a
        // label with an empty value cell.
        const int tab = line.indexOf(QLatin1Char('\t'));
        const QString label = tab < 0 ? line : line.left(tab);
        const QString value = tab < 0 ? QString() : line.mid(tab).remove(QLatin1Char('\t'));
        // Both cells are escaped because names and comments may hold "<" or "&", which the text
        // box would otherwise read as markup.
        html += QStringLiteral("<tr><td style=\"padding-right:16px\">") + label.toHtmlEscaped() +
                QStringLiteral("</td><td>") + value.toHtmlEscaped() + QStringLiteral("</td></tr>");
    }
    return html + QStringLiteral("</table>");
}

}  // namespace

CBrinemarDeploymentDlg::CBrinemarDeploymentDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Brinemar Deployment"));
    auto* grid = new QGridLayout(this);
    auto* intro = new QLabel(DisplayText("Use this dialog to start an online deployment with the Brinemar data "
                                         "processing and display program.\r\rPlease note that the instrument clock "
                                         "will be set to PC time (UTC)."),
                             this);
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0, 1, 4);

    auto* folder = WithId(new QLineEdit(this), kFolder);
    // Wide enough for about 40 letters, measured in the dialog's own font so it follows the user's
    // font size.
    folder->setMinimumWidth(folder->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    auto* folderLabel = new QLabel(QStringLiteral("Data &Folder:"), this);
    folderLabel->setBuddy(folder);
    auto* browse = WithId(new QPushButton(QStringLiteral("..."), this), kBrowse);
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 20);
    grid->addWidget(folderLabel, 1, 0);
    grid->addWidget(folder, 1, 1, 1, 2);
    grid->addWidget(browse, 1, 3);

    auto* date = WithId(new QDateEdit(this), kDate);
    date->setCalendarPopup(true);
    // The date follows the user's system format, while the time is fixed to 24 hours with seconds
    // so that the start can be set to the second.
    date->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    auto* time = WithId(new QTimeEdit(this), kTime);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* times = new QHBoxLayout;
    times->addWidget(date);
    times->addWidget(time);
    grid->addWidget(new QLabel(QStringLiteral("Start time:"), this), 2, 0);
    grid->addLayout(times, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("(local time)"), this), 2, 2);
    auto* utc = WithId(new QLineEdit(this), kUtc);
    // The field can't be edited because UpdateUtcText overwrites it on each change of the pickers.
    utc->setReadOnly(true);
    grid->addWidget(utc, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("(UTC)"), this), 3, 2);

    auto* comment = WithId(new QPlainTextEdit(this), kComment);
    // Three lines of text, plus 12 pixels for what surrounds them.
    comment->setFixedHeight(comment->fontMetrics().lineSpacing() * 3 + 12);
    auto* commentLabel = new QLabel(QStringLiteral("&Comments:"), this);
    commentLabel->setBuddy(comment);
    grid->addWidget(commentLabel, 4, 0);
    grid->addWidget(new QLabel(QStringLiteral("(max 80 characters)"), this), 4, 1);
    grid->addWidget(comment, 5, 0, 1, 4);
    grid->addLayout(ButtonRow(this, QStringLiteral("Continue...")), 6, 0, 1, 4);

    connect(browse, &QPushButton::clicked, this, &CBrinemarDeploymentDlg::OnBrowseFolder);
    // Both pickers lead to the same slot, since a change of the time alone can also move the UTC
    // date.
    connect(date, &QDateEdit::dateChanged, this, &CBrinemarDeploymentDlg::UpdateUtcText);
    connect(time, &QTimeEdit::timeChanged, this, &CBrinemarDeploymentDlg::UpdateUtcText);
}

// Joins the day and time of day into one local start, then converts that to UTC. When either
// conversion fails the result is an empty string, so the UTC field goes blank and no wrong time is
// shown.
std::string CBrinemarDeploymentDlg::UtcText(double localDate, double localTime)
{
    SYSTEMTIME local{}, utc{};
    const double start = ClockTimeToSet(false, localDate, localTime, 0.0);
    if (!plat::OleDateToSystemTimeSeconds(start, local) || !plat::LocalToUtc(local, utc))
        return {};
    const QDateTime t(QDate(utc.wYear, utc.wMonth, utc.wDay), QTime(utc.wHour, utc.wMinute, utc.wSecond));
    return QLocale::system().toString(t, QLocale::ShortFormat).toStdString();
}

// Runs in both directions. On saving, the folder is read into its member first, so the refusal
// check sees what the user has just typed.
void CBrinemarDeploymentDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kFolder, m_strDataFolder);
    // The data files need a folder they can be written in; refused here,
    // before anything reaches the instrument.
    if (dx.m_bSaveAndValidate && !dx.Failed()) {
        // BrinemarFolderRefusal gives the reason as text, and an empty string means the folder is
        // accepted. The check is skipped once the exchange has failed, so an earlier message is
        // not followed by a second.
        if (const std::string refusal = BrinemarFolderRefusal(m_strDataFolder); !refusal.empty())
            dx.FailText(kFolder, refusal);
    }
    dx.DateTime(kDate, m_startDate);
    dx.DateTime(kTime, m_startTime);
    dx.Text(kComment, m_strComment);
    dx.MaxChars(kComment, m_strComment, 80);
    dx.Text(kUtc, m_strUtc);
}

bool CBrinemarDeploymentDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // UpdateUtcText reads the pickers and not the members, so it has to come after the base class
    // has set up the dialog.
    UpdateUtcText();
    return true;
}

void CBrinemarDeploymentDlg::UpdateUtcText()
{
    // Only the pickers are read (into copies: the members change at OK).
    double date = m_startDate;
    double time = m_startTime;
    // A separate exchange in saving mode reads just these two controls. Going through
    // DoDataExchange would also check the folder, and could report a refusal while the user is
    // still choosing a time.
    DataExchange read(this, true);
    read.DateTime(kDate, date);
    read.DateTime(kTime, time);
    m_strUtc = UtcText(date, time);
    if (auto* utc = qobject_cast<QLineEdit*>(FindControl(this, kUtc)))
        utc->setText(QString::fromStdString(m_strUtc));
}

void CBrinemarDeploymentDlg::OnBrowseFolder()
{
    auto* folder = qobject_cast<QLineEdit*>(FindControl(this, kFolder));
    const QString chosen = ChooseFolder(this, QStringLiteral("Select Folder"), folder->text());
    // An empty result means no folder was chosen, and the text already in the field stays.
    if (!chosen.isEmpty())
        folder->setText(chosen);
}

// ---------------------------------------------------------------------------

CConfirmKwDlg::CConfirmKwDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Start Brinemar Deployment"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Summary"), this), 0, 0);
    auto* summary = WithId(new QTextEdit(this), kSummary);
    summary->setReadOnly(true);
    // Without wrapping, each label and its value stay on one line, and long values are reached by
    // scrolling.
    summary->setLineWrapMode(QTextEdit::NoWrap);
    // The size is given in dialog units and converted to pixels, so the box grows with the
    // dialog's font.
    const QRect box = DialogUnits(0, 0, 302, 80);
    summary->setMinimumSize(box.size());
    grid->addWidget(summary, 1, 0);
    auto* details = WithId(new QLabel(QStringLiteral("<a href=\"details\">Details</a>"), this), kDetails);
    // The keyboard flag lets the link be reached and opened without a mouse.
    details->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    grid->addWidget(details, 2, 0);
    grid->addLayout(ButtonRow(this, QStringLiteral("Start")), 3, 0);
    // The link's target serves only to make the label clickable. The lambda ignores it and opens
    // the details.
    connect(details, &QLabel::linkActivated, this, [this](const QString&) { OnDetailsClick(); });
}

// Goes one way only: the summary is shown, and nothing is read back at OK.
void CConfirmKwDlg::DoDataExchange(DataExchange& dx)
{
    if (!dx.m_bSaveAndValidate)
        qobject_cast<QTextEdit*>(FindControl(this, kSummary))->setHtml(SummaryHtml(m_strSummary));
}

bool CConfirmKwDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // The text keeps a margin of 4 pixels from the box.
    qobject_cast<QTextEdit*>(FindControl(this, kSummary))->document()->setDocumentMargin(4);
    return true;
}

void CConfirmKwDlg::OnDetailsClick()
{
    // Counted before the window opens, so the count also rises when m_runDetails stands in for
    // exec.
    ++m_detailsShown;
    CConfirmDlg details(this);
    details.m_strText = m_strDetails;
    details.m_strConfirmCaption = "Ok";
    // The details dialog lives on the stack, so a replacement may use the pointer only during the
    // call. How the details are closed has no effect on this dialog.
    if (m_runDetails != nullptr)
        m_runDetails(&details);
    else
        details.exec();
}
