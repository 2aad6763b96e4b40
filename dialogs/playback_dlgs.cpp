/*
 * Builds four small modal-style forms and moves their values between edits and members. Each
 * constructor creates its controls under an id, and DoDataExchange later names the same id to tie
 * the control to its member, so the two must stay in step. The Filter and Mounting forms share one
 * layout helper. Browsing in the playback form changes the member first and then refreshes the
 * controls from it.
 */
#include "dialogs/playback_dlgs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "document/doc_seams.h"
#include "platform/string_table.h"

namespace {

// The one-value dialogs: a label and an edit above OK and Cancel.
QLineEdit* SingleValueLayout(DialogBase* dlg, const char* title, const char* label, int id)
{
    dlg->setWindowTitle(QString::fromUtf8(title));
    auto* layout = new QGridLayout(dlg);
    // The id is what DoDataExchange uses to reach this edit, so each caller passes the constant it
    // exchanges later.
    auto* edit = WithId(new QLineEdit(dlg), id);
    // Room for ten digits plus 16 pixels, measured in the edit's own font so it follows the font
    // size.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
    layout->addWidget(BuddyLabel(label, edit, dlg), 0, 0);
    layout->addWidget(edit, 0, 1);
    layout->addLayout(OkCancelRow(dlg), 1, 0, 1, 2);
    return edit;
}

}  // namespace

// ---------------------------------------------------------------------------

CPlaybackDlg::CPlaybackDlg(FileDialogs* files, QWidget* parent) : DialogBase(parent), files_(files)
{
    setWindowTitle(QStringLiteral("Playback"));
    auto* layout = new QGridLayout(this);
    auto* file = WithId(new QLineEdit(this), kFile);
    file->setMinimumWidth(file->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    auto* browse = WithId(new QPushButton(QStringLiteral("..."), this), kBrowse);
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    auto* rate = WithId(new QLineEdit(this), kRate);
    rate->setMaximumWidth(rate->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16);
    layout->addWidget(BuddyLabel("Playback &file:", file, this), 0, 0);
    layout->addWidget(file, 0, 1);
    layout->addWidget(browse, 0, 2);
    layout->addWidget(BuddyLabel("Playback &rate:", rate, this), 1, 0);
    // The rate is the time between two played records.
    auto* rateRow = new QHBoxLayout;
    // The row is created without a parent; adding it to the grid below hands it over to the
    // dialog's layout.
    rateRow->addWidget(rate);
    rateRow->addWidget(new QLabel(QStringLiteral("ms between records"), this));
    rateRow->addStretch();
    layout->addLayout(rateRow, 1, 1);
    layout->addLayout(OkCancelRow(this), 2, 0, 1, 3);
    connect(browse, &QPushButton::clicked, this, &CPlaybackDlg::OnBrowse);
}

void CPlaybackDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kFile, m_strFile);
    dx.Text(kRate, m_nRate);
    // Comes after the exchange of the same control, so the limits apply to the rate just read.
    dx.MinMaxInt(kRate, m_nRate, kMinRate, kMaxRate);
}

void CPlaybackDlg::OnBrowse()
{
    // The dialog opens in the folder of the file chosen before, with no
    // name preset.
    const std::size_t slash = m_strFile.find_last_of('/');
    // Keeps the trailing slash: "/data/run1.bin" gives "/data/", and a name without a slash gives
    // an empty folder. The path comes from the member, so text typed since the last exchange does
    // not count.
    const std::string folder = slash == std::string::npos ? std::string() : m_strFile.substr(0, slash + 1);
    std::string path;
    // Without a file dialog provider, or when OpenFile returns false, member and controls stay as
    // they were.
    if (files_ == nullptr ||
        !files_->OpenFile(plat::LoadString(IDS_PLAYBACK_FILE_TITLE), plat::LoadString(IDS_CONN_DISK_FILES_FILTER),
                          folder, path))
        return;
    m_strFile = path;
    // The members go back into the controls: a rate typed before browsing
    // returns to the member's value.
    UpdateData(false);
}

// ---------------------------------------------------------------------------

CFileMarkDlg::CFileMarkDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Mark Data File"));
    auto* layout = new QGridLayout(this);
    auto* tag = WithId(new QPlainTextEdit(this), kTag);
    tag->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the buttons; otherwise the multi-line edit would take it as text.
    tag->setTabChangesFocus(true);
    tag->setMinimumSize(tag->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40,
                        tag->fontMetrics().lineSpacing() * 4 + 12);
    layout->addWidget(BuddyLabel("&Tag:", tag, this), 0, 0, Qt::AlignTop);
    layout->addWidget(tag, 0, 1);
    layout->addLayout(OkCancelRow(this), 1, 0, 1, 2);
}

void CFileMarkDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kTag, m_strTag);
}

// ---------------------------------------------------------------------------

CFilterDlg::CFilterDlg(QWidget* parent) : DialogBase(parent)
{
    SingleValueLayout(this, "Filter", "&Filter time constant:", kTimeConstant);
}

void CFilterDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kTimeConstant, m_dTimeConstant);
    // The time constant is limited to 0 through 65535 and may have a fraction.
    dx.MinMaxDouble(kTimeConstant, m_dTimeConstant, 0.0, 65535.0);
}

// ---------------------------------------------------------------------------

CMountingDlg::CMountingDlg(QWidget* parent) : DialogBase(parent)
{
    SingleValueLayout(this, "Mounting", "Mounting &height (m):", kHeight);
}

void CMountingDlg::DoDataExchange(DataExchange& dx)
{
    // The height is exchanged as a plain number in metres, with no limits set here.
    dx.Text(kHeight, m_dHeight);
}
