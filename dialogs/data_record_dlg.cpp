/*
 * Lists the measurements of a file bit by bit from a timer on the window's own thread.
 * OnInitDialog opens the scan and starts the timer; each tick runs ListSlice, which advances the
 * scan and appends the new entries, until the scan ends or StopListing is called. List rows and
 * scan entries share their index, and OnUpdate relies on this to turn the selected row into a file
 * position for the document. Closing goes through OnCancel, which stops the timer before the
 * document is told.
 */
#include "dialogs/data_record_dlg.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "document/deploy_doc.h"
#include "platform/calendar.h"
#include "platform/string_table.h"

namespace {

// Time spent listing per slice before the window gets its events again.
constexpr int kSliceMs = 30;
// Measurements listed between two looks at the clock.
constexpr std::size_t kSliceCount = 32;

}  // namespace

CDataRecordDlg::CDataRecordDlg(CDeployDoc* doc, const std::string& path, QWidget* parent)
    : DialogBase(parent), m_strPath(path), doc_(doc)
{
    setWindowTitle(QStringLiteral("Data Record"));
    setModal(false);
    auto* layout = new QGridLayout(this);
    list_ = WithId(new QListWidget(this), kList);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* label = new QLabel(QStringLiteral("Select data record:"), this);
    label->setBuddy(list_);
    auto* ok = WithId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    auto* update = WithId(new QPushButton(QStringLiteral("&Update"), this), kUpdate);
    ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addSpacing(8);
    buttons->addWidget(update);
    buttons->addStretch();
    progress_ = WithId(new QProgressBar(this), kProgress);
    progress_->setRange(0, 100);
    stop_ = WithId(new QPushButton(QStringLiteral("Stop"), this), kStop);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(stop_);
    layout->addWidget(label, 0, 0);
    layout->addWidget(list_, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->addLayout(progressRow, 2, 0, 1, 2);
    const QFontMetrics fm(font());
    list_->setMinimumSize(fm.horizontalAdvance(QStringLiteral("00/00/0000 00:00:00 + wave data")) + 40,
                          fm.lineSpacing() * 10);
    progress_->hide();
    stop_->hide();

    connect(ok, &QPushButton::clicked, this, &CDataRecordDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CDataRecordDlg::OnCancel);
    connect(update, &QPushButton::clicked, this, &CDataRecordDlg::OnUpdate);
    // A double click shows the measurement like Update does and leaves the window open.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnUpdate(); });
    connect(stop_, &QPushButton::clicked, this, &CDataRecordDlg::StopListing);
    // An interval of 0 fires whenever the event loop has nothing else waiting, so painting and
    // clicks on Stop get their turn between slices.
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &CDataRecordDlg::ListSlice);
}

CDataRecordDlg::~CDataRecordDlg() = default;

void CDataRecordDlg::Create()
{
    ShowModeless();
}

// A time that cannot be converted gives no date text, leaving only the wave suffix or an empty
// line.
QString CDataRecordDlg::EntryText(const MeasurementEntry& entry)
{
    QString text;
    SYSTEMTIME st{};
    // A profile without a valid clock stands at date 0 (30 Dec 1899), as
    // the file gives it.
    if (plat::OleDateToSystemTimeSeconds(entry.time, st)) {
        const QDateTime t(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond));
        text = QLocale::system().toString(t, QLocale::ShortFormat);
    }
    if (entry.waveFollows)
        text += QStringLiteral(" + wave data");
    return text;
}

bool CDataRecordDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    setWindowTitle(QString::fromStdString(m_strPath));
    // On failure the timer is not started and the progress row stays hidden.
    if (!scan_.Open(m_strPath)) {
        plat::GetPrompt().MessageBox(m_strPath + plat::LoadString(IDS_DATA_FILE_NOT_FOUND));
        return false;
    }
    progress_->setValue(0);
    progress_->show();
    stop_->show();
    timer_.start();
    return true;
}

// The clock is read between batches only, so a slice can run past its time by one batch.
void CDataRecordDlg::ListSlice()
{
    QElapsedTimer clock;
    clock.start();
    const std::size_t from = scan_.Entries().size();
    bool more = true;
    while (more && clock.elapsed() < kSliceMs)
        more = scan_.Continue(kSliceCount);
    // Comes before the stop below, so that the entries of the last batch are listed too.
    AddEntries(from);
    progress_->setValue(scan_.Percent());
    if (!more)
        StopListing();
}

// Adds one line for each entry, even when its text is empty; skipping one would shift the later
// rows against the entries.
void CDataRecordDlg::AddEntries(std::size_t from)
{
    const auto& entries = scan_.Entries();
    for (std::size_t i = from; i < entries.size(); ++i)
        list_->addItem(EntryText(entries[i]));
}

// Blocks until the scan is finished. It begins at the entries already present, so it can follow
// slices that have run without listing anything twice.
void CDataRecordDlg::ListAll()
{
    const std::size_t from = scan_.Entries().size();
    while (scan_.Continue(kSliceCount)) {
    }
    AddEntries(from);
    StopListing();
}

// May be called again when the listing has already stopped. The scan keeps its entries, so rows
// listed so far can still be chosen.
void CDataRecordDlg::StopListing()
{
    timer_.stop();
    progress_->hide();
    stop_->hide();
}

void CDataRecordDlg::OnUpdate()
{
    const int row = list_->currentRow();
    const auto& entries = scan_.Entries();
    // The current row of a Qt list need not be selected, so both are tested. With no selection the
    // position chosen earlier stays and is passed on again.
    if (row >= 0 && static_cast<std::size_t>(row) < entries.size() && list_->currentItem()->isSelected())
        m_nSelectedPos = entries[static_cast<std::size_t>(row)].position;
    if (doc_ != nullptr)
        doc_->ShowDataRecord(m_nSelectedPos);
}

void CDataRecordDlg::OnOK()
{
    // Must come first, because OnCancel ends the window and its members may not be used after
    // that.
    OnUpdate();
    OnCancel();
}

void CDataRecordDlg::OnCancel()
{
    // A second call returns here, so the document hears of the closing once.
    if (closed_)
        return;
    closed_ = true;
    StopListing();
    if (doc_ != nullptr)
        doc_->OnDataRecordClosed();
    // Stands last because the window may be deleted as a result; nothing after it may touch a
    // member.
    DialogBase::OnCancel();
}
