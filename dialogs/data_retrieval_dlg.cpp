/*
 * Runs two list windows on top of models that hold the data and the settings: one lists recorder
 * files and starts a retrieval or dump, the other only lists a memory card. Each constructor makes
 * its controls and calls Build, which creates m_list, so rows can be filled only after that. At
 * the start OnInitDialog has the model read its files, turns the model's rows into list items and
 * copies its values to the controls. In the retrieval window a click then copies the controls into
 * the model first, and the window is refreshed from the model afterwards.
 */
#include "dialogs/data_retrieval_dlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialogs/qt_text.h"
#include "platform/string_table.h"
#include "platform/calendar.h"

namespace
{

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QTreeWidget* MakeList(QWidget* parent, const std::vector<std::pair<const char*, int>>& columns, int rightColumn)
{
    QStringList headers;
    for (const auto& c : columns)
        headers << QString::fromLatin1(c.first);
    auto* list = MakeFileList(parent, 1074, headers, QAbstractItemView::SingleSelection);
    // The columns' widths, at least as wide as their longest usual texts
    // in this font (a 13-digit size, a date and time of the locale).
    const QFontMetrics fm = list->fontMetrics();
    // The texts stand in column order: name, size, date, attributes. The date value is a moment
    // just before midnight on the 15th of a month, so day and hour both take two digits.
    const QString widest[] = {QStringLiteral("SYSLOG01.TXT"), QStringLiteral("0000000000000"),
                              LocaleDateTimeText(45366.999988), QStringLiteral("R-O")};
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        int width = columns[static_cast<std::size_t>(i)].second;
        // The fourth text is measured only for the five-column list; with four columns that column
        // is the last one and stretches anyway. The test also keeps i within the four texts. A
        // name column given as 100 whose text measures 96 pixels becomes max(100, 96 + 16) = 112.
        if (i < 3 || (i == 3 && columns.size() == 5))
            width = std::max(width, fm.horizontalAdvance(widest[i]) + 16);
        list->setColumnWidth(i, width);
    }
    list->headerItem()->setTextAlignment(rightColumn, Qt::AlignRight | Qt::AlignVCenter);
    return list;
}

// The used / free / capacity rows: numbers right-aligned, with their units.
QGridLayout* SpaceRows(QWidget* parent, int usedBytes, int usedMb, int freeBytes, int freeMb, int capBytes, int capMb)
{
    auto* grid = new QGridLayout;
    const struct {
        const char* label;
        int bytes, mb;
    } rows[] = {{"Used space:", usedBytes, usedMb}, {"Free space:", freeBytes, freeMb}, {"Capacity:", capBytes, capMb}};
    int r = 0;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(row.label), parent), r, 0);
        // k = 0 puts the bytes value in grid column 1 and its unit in 2, k = 1 puts the MB value
        // in 3 and its unit in 4. The empty column 5 takes the spare width, so the numbers stay
        // beside their units.
        for (int k = 0; k < 2; ++k) {
            auto* value = WithId(new QLabel(parent), k == 0 ? row.bytes : row.mb);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00000000000000")));
            grid->addWidget(value, r, 1 + 2 * k);
            grid->addWidget(new QLabel(k == 0 ? QStringLiteral("bytes") : QStringLiteral("MB"), parent), r, 2 + 2 * k);
        }
        ++r;
    }
    grid->setColumnStretch(5, 1);
    return grid;
}

QLineEdit* NumberEdit(QWidget* parent, int id)
{
    auto* edit = WithId(new QLineEdit(parent), id);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    return edit;
}

// A row of a list: name, size (right-aligned), date and time, then the rest.
void AddRow(QTreeWidget* list, int data, const std::string& name, std::uint64_t size, const QString& time,
            const std::vector<std::string>& rest)
{
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, QString::fromStdString(name));
    item->setText(1, QString::number(static_cast<qulonglong>(size)));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, time);
    // The extra texts start at column 3: attributes and comment land in 3 and 4, the card's flags
    // in 3.
    for (std::size_t k = 0; k < rest.size(); ++k)
        item->setText(3 + static_cast<int>(k), QString::fromStdString(rest[k]));
    item->setData(0, Qt::UserRole, data);
}

void Enable(QWidget* dialog, int id, bool on)
{
    if (QWidget* w = FindControl(dialog, id))
        w->setEnabled(on);
}

}  // namespace

QString LocaleDateTimeText(double oleDate)
{
    SYSTEMTIME st{};
    // A date that cannot be converted gives an empty text, so its row shows a blank cell instead
    // of a wrong date.
    if (!plat::OleDateToSystemTimeSeconds(oleDate, st))
        return {};
    const QDateTime t(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond));
    return QLocale::system().toString(t, QLocale::ShortFormat);
}

QTreeWidget* MakeFileList(QWidget* parent, int id, const QStringList& headers,
                          QAbstractItemView::SelectionMode selection)
{
    auto* list = WithId(new QTreeWidget(parent), id);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(selection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(true);
    return list;
}

// ---------------------------------------------------------------------------
// The list and the space rows

void CRecorderListDlg::ExchangeSpace(DataExchange& dx, RecorderSpaceTexts& space)
{
    dx.Text(kCapacityBytes, space.capacityBytes);
    dx.Text(kCapacityMb, space.capacityMb);
    dx.Text(kFreeBytes, space.freeBytes);
    dx.Text(kFreeMb, space.freeMb);
    dx.Text(kUsedMb, space.usedMb);
    dx.Text(kUsedBytes, space.usedBytes);
}

void CRecorderListDlg::Build(QLayout* middle, const std::vector<std::pair<const char*, int>>& columns,
                             int minimumListHeight)
{
    // m_list is null until this line, so connecting to it or filling it has to wait until Build
    // has run.
    m_list = MakeList(this, columns, 1);
    // The height is in dialog units and follows the font: with letters 6 pixels wide on average
    // and 16 high, 286 by 96 units become 429 by 192 pixels.
    m_list->setMinimumSize(DialogUnits(0, 0, 286, minimumListHeight).size());
    auto* done = WithId(new QPushButton(QStringLiteral("Done"), this), IDOK);
    done->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Data files:"), this));
    layout->addWidget(m_list, 1);
    if (middle != nullptr)
        layout->addLayout(middle);
    layout->addWidget(Separator(this));
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(SpaceRows(this, kUsedBytes, kUsedMb, kFreeBytes, kFreeMb, kCapacityBytes, kCapacityMb), 1);
    auto* doneColumn = new QVBoxLayout;
    doneColumn->addStretch();
    doneColumn->addWidget(done);
    bottom->addLayout(doneColumn);
    layout->addLayout(bottom);
    connect(done, &QPushButton::clicked, this, &DialogBase::OnOK);
}

// ---------------------------------------------------------------------------
// Recorder data retrieval

CDataRetrievalDlg::CDataRetrievalDlg(DataRetrievalModel& model, QWidget* parent) : CRecorderListDlg(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Recorder Data Retrieval"));
    auto* split = WithId(new QCheckBox(QStringLiteral("&Split file"), this), kSplit);
    auto* header = WithId(new QCheckBox(QStringLiteral("Include &header"), this), kIncludeHeader);
    auto* maxLabel = WithId(new QLabel(QStringLiteral("&Max size:"), this), kMaxSizeLabel);
    auto* maxSize = NumberEdit(this, kMaxSize);
    maxLabel->setBuddy(maxSize);
    auto* splitBox = new QGroupBox(this);
    auto* splitGrid = new QGridLayout(splitBox);
    splitGrid->addWidget(split, 0, 0, 1, 3);
    splitGrid->addWidget(maxLabel, 1, 0);
    splitGrid->addWidget(maxSize, 1, 1);
    splitGrid->addWidget(new QLabel(QStringLiteral("MB"), this), 1, 2);
    splitGrid->addWidget(header, 2, 0, 1, 3);
    splitGrid->setColumnStretch(3, 1);

    auto* dump = WithId(new QCheckBox(QStringLiteral("&Dump"), this), kDump);
    auto* all = WithId(new QCheckBox(QStringLiteral("&All"), this), kAll);
    auto* fat = WithId(new QCheckBox(QStringLiteral("Include &FAT"), this), kIncludeFat);
    auto* amount = NumberEdit(this, kAmount);
    auto* offset = NumberEdit(this, kOffset);
    auto* amountLabel = new QLabel(QStringLiteral("Amo&unt:"), this);
    amountLabel->setBuddy(amount);
    auto* offsetLabel = new QLabel(QStringLiteral("&Offset:"), this);
    offsetLabel->setBuddy(offset);
    auto* dumpBox = new QGroupBox(this);
    auto* dumpGrid = new QGridLayout(dumpBox);
    dumpGrid->addWidget(dump, 0, 0);
    dumpGrid->addWidget(all, 0, 1);
    dumpGrid->addWidget(fat, 0, 2, 1, 2);
    dumpGrid->addWidget(amountLabel, 1, 0);
    dumpGrid->addWidget(amount, 1, 1);
    dumpGrid->addWidget(new QLabel(QStringLiteral("kB"), this), 1, 2);
    dumpGrid->addWidget(offsetLabel, 2, 0);
    dumpGrid->addWidget(offset, 2, 1);
    dumpGrid->addWidget(new QLabel(QStringLiteral("kB"), this), 2, 2);
    dumpGrid->setColumnStretch(3, 1);

    auto* crc = WithId(new QCheckBox(QStringLiteral("&CRC check"), this), kCrcCheck);
    auto* retrieve = WithId(new QPushButton(QStringLiteral("&Retrieve..."), this), kRetrieve);
    auto* options = new QHBoxLayout;
    options->addWidget(splitBox, 1);
    options->addWidget(dumpBox, 1);
    auto* actions = new QVBoxLayout;
    actions->addWidget(crc);
    actions->addStretch();
    actions->addWidget(retrieve);
    options->addLayout(actions);
    // The finished options row goes between the list and the space rows. This call must stay ahead
    // of the connections below, because one of them needs m_list.
    Build(options, {{"Name", 100}, {"Size (bytes)", 80}, {"Date & Time", 120}, {"Attr", 40}, {"Comment", 2000}}, 96);

    connect(retrieve, &QPushButton::clicked, this, &CDataRetrievalDlg::OnRetrieve);
    // The signal also carries a column number; Qt lets a slot leave out trailing arguments.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CDataRetrievalDlg::OnDblclkFileList);
    // Qt sends clicked for a press but not for setChecked, so a box that is set from code does not
    // run these handlers.
    connect(split, &QCheckBox::clicked, this, &CDataRetrievalDlg::OnSplitFile);
    connect(dump, &QCheckBox::clicked, this, &CDataRetrievalDlg::OnDump);
    connect(fat, &QCheckBox::clicked, this, &CDataRetrievalDlg::OnIncludeFat);
    connect(all, &QCheckBox::clicked, this, &CDataRetrievalDlg::OnAll);
}

void CDataRetrievalDlg::DoDataExchange(DataExchange& dx)
{
    DataRetrievalModel& m = m_model;
    ExchangeSpace(dx, m.m_space);
    dx.Text(kMaxSize, m.m_maxSize);
    dx.Check(kSplit, m.m_split);
    dx.Check(kIncludeHeader, m.m_includeHeader);
    dx.Check(kDump, m.m_dump);
    dx.Text(kAmount, m.m_amount);
    dx.Check(kCrcCheck, m.m_crcCheck);
    dx.Text(kOffset, m.m_offset);
    dx.Check(kIncludeFat, m.m_includeFat);
    dx.Check(kAll, m.m_all);
    // This stands last because SplitSizeTooSmall looks at the model, which must already hold the
    // size and the split box just read. After an earlier failure it is skipped, so one pass does
    // not report a second problem.
    if (m_checkSplitSize && dx.m_bSaveAndValidate && !dx.Failed() && m.SplitSizeTooSmall())
        dx.Fail(kMaxSize, IDS_REC_SPLIT_TOO_SMALL);
}

void CDataRetrievalDlg::OnOK()
{
    // DialogBase::OnOK reaches DoDataExchange through UpdateData, which has no way to pass the
    // wish for the size check, so this flag carries it. It is cleared again because the window
    // stays open after a failed check, and later clicks on the boxes or on Retrieve must run
    // without it.
    m_checkSplitSize = true;
    DialogBase::OnOK();
    m_checkSplitSize = false;
}

bool CDataRetrievalDlg::OnInitDialog()
{
    // The base already fills the controls here, before the files are read; the second
    // UpdateData(false) below shows what the model holds after the reading.
    DialogBase::OnInitDialog();
    if (m_bReadList)
        m_model.ReadFileList();
    FillList();
    UpdateData(false);
    UpdateControls();
    return true;
}

void CDataRetrievalDlg::FillList()
{
    // Clearing drops the selection too, so SelectedRow gives -1 until a row is chosen again. Rows
    // are added in the order of m_rows, which makes a row's place in the list its place in m_rows.
    m_list->clear();
    for (const RecorderFileRow& row : m_model.m_rows)
        AddRow(m_list, row.index, row.name, row.size,
               row.timeText.empty() ? LocaleDateTimeText(row.time) : QString::fromStdString(row.timeText),
               {row.attr, row.comment});
}

void CDataRetrievalDlg::UpdateControls()
{
    // The states come from the model alone, so callers read the controls into it before they call
    // this.
    const DataRetrievalEnables e = m_model.Enables();
    for (int id : {kMaxSizeLabel, kMaxSize, kIncludeHeader})
        Enable(this, id, e.splitControls);
    Enable(this, kDump, e.dump);
    Enable(this, kAll, e.all);
    for (int id : {kAmount, kOffset, kIncludeFat})
        Enable(this, id, e.range);
    // Read-only comes on top of the enabled state: an enabled read-only field still lets its text
    // be selected and copied.
    if (auto* offset = qobject_cast<QLineEdit*>(FindControl(this, kOffset)))
        offset->setReadOnly(e.offsetReadOnly);
    m_list->setEnabled(e.list);
}

int CDataRetrievalDlg::SelectedRow() const
{
    // The list allows one selected row at most, so the first item is the whole selection. The
    // result is the place in the list, counted from 0, and not the number AddRow stored with the
    // item: the third row gives 2.
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.front());
}

void CDataRetrievalDlg::OnRetrieve()
{
    // A click during a transfer starts nothing.
    if (m_model.Busy() || !UpdateData(true))
        return;
    // With no row selected the model gets -1.
    m_model.OnRetrieve(SelectedRow());
    UpdateData(false);
}

void CDataRetrievalDlg::OnDblclkFileList(QTreeWidgetItem*)
{
    // The item is not needed: the double click has selected its row, and OnRetrieve asks for the
    // selection.
    OnRetrieve();
}

void CDataRetrievalDlg::OnSplitFile()
{
    // The box must be in the model before Enables is asked. A size that is too small does not get
    // in the way here, since m_checkSplitSize is set only during OnOK.
    UpdateData(true);
    UpdateControls();
}

void CDataRetrievalDlg::OnDump()
{
    UpdateData(true);
    UpdateControls();
}

void CDataRetrievalDlg::OnIncludeFat()
{
    // The order is read, apply, show. The model's handler works on its members, so they need the
    // new box state first. Without the UpdateData(false) after it, the controls would keep their
    // old values, and the next UpdateData(true) would write those over what the handler changed.
    UpdateData(true);
    m_model.OnIncludeFat();
    UpdateData(false);
    UpdateControls();
}

void CDataRetrievalDlg::OnAll()
{
    // Same order as in OnIncludeFat, for the same reason.
    UpdateData(true);
    m_model.OnAll();
    UpdateData(false);
    UpdateControls();
}

// ---------------------------------------------------------------------------
// SD card

COviRecorderDlg::COviRecorderDlg(SdCardModel& model, QWidget* parent) : CRecorderListDlg(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("SD Memory Card"));
    // There are no controls of its own to place, so the middle is null and the list gets a larger
    // minimum height instead.
    Build(nullptr, {{"Name", 100}, {"Size (bytes)", 80}, {"Date & Time", 120}, {"Flags", 2000}}, 150);
}

void COviRecorderDlg::DoDataExchange(DataExchange& dx)
{
    ExchangeSpace(dx, m_model.m_space);
}

bool COviRecorderDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    if (m_bReadList)
        m_model.ReadCardDirectory();
    FillList();
    // Repeats the base's first fill so that the space rows match the model after the directory was
    // read.
    UpdateData(false);
    return true;
}

void COviRecorderDlg::FillList()
{
    m_list->clear();
    for (const SdCardRow& row : m_model.m_rows)
        AddRow(m_list, row.position, row.name, row.size, LocaleDateTimeText(row.time), {row.flags});
}
