/*
 * Lets the user gather data files, convert the selected ones and open the results. The model holds
 * the files and options, and both lists are rebuilt from it; a row's position is its index in the
 * model, so the lists must keep the model's order and be refilled after a change. OnConvert stays
 * inside the model's Convert until the run ends, while the progress and stop callbacks let window
 * events through. During that time Done and Cancel ask for a stop instead of closing, and the
 * controls come back once Convert returns.
 */
#include "dialogs/data_conversion_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialogs/data_retrieval_dlg.h"
#include "dialogs/folder_choice.h"
#include "dialogs/qt_text.h"
#include "document/file_dialog_start.h"
#include "platform/string_table.h"

namespace
{

// The widths go to the leading columns. The source list has five headers and four widths, so its
// Comment column gets no width here.
QTreeWidget* MakeList(QWidget* parent, int id, const QStringList& headers, const std::vector<int>& widths)
{
    auto* list = MakeFileList(parent, id, headers, QAbstractItemView::ExtendedSelection);
    for (int i = 0; i < static_cast<int>(widths.size()); ++i)
        list->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
    return list;
}

// An empty text gives the formatted date, a text that begins with a space is added after the date,
// and any other text takes the date's place. With " ?" the cell shows the date followed by a space
// and a question mark.
QString TimeText(double date, const std::string& text)
{
    // A stop time guessed from the start carries its mark after the time.
    if (!text.empty() && text[0] == ' ')
        return LocaleDateTimeText(date) + QString::fromStdString(text);
    return text.empty() ? LocaleDateTimeText(date) : QString::fromStdString(text);
}

}  // namespace

CDataConversionDlg::CDataConversionDlg(DataConversionModel& model, QWidget* parent) : DialogBase(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Data Conversion"));
    // A sample date is measured in the locale's own format, since its length differs between
    // locales. The sources' stop column gets 60 pixels more, which leaves room for the mark
    // TimeText may add.
    const int timeWidth = fontMetrics().horizontalAdvance(LocaleDateTimeText(45366.999988)) + 16;
    m_sources = MakeList(this, kSourceList, {"Name", "Start time", "Stop time", "Size", "Comment"},
                         {120, timeWidth, timeWidth + 60, 70});
    m_sources->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    m_converted = MakeList(this, kConvertedList, {"Name", "Start time", "Stop time", "Checksum errors"},
                           {120, timeWidth, timeWidth});
    m_sources->setMinimumSize(DialogUnits(0, 0, 200, 100).size());
    m_converted->setMinimumSize(DialogUnits(0, 0, 170, 100).size());

    auto* add = WithId(new QPushButton(QStringLiteral("&Add file..."), this), kAddFile);
    auto* remove = WithId(new QPushButton(QStringLiteral("&Remove"), this), kRemove);
    auto* selectAll = WithId(new QPushButton(QStringLiteral("S&elect All"), this), kSelectAll);
    auto* preview = WithId(new QPushButton(QStringLiteral("&Preview..."), this), kPreview);
    preview->setEnabled(false);
    auto* checksum = WithId(new QCheckBox(QStringLiteral("&Checksum control"), this), kChecksum);
    auto* burst = WithId(new QCheckBox(QStringLiteral("B&urst files"), this), kBurstFiles);
    auto* paths = WithId(new QCheckBox(QStringLiteral("&Show pathnames"), this), kShowPathNames);
    auto* prefix = WithId(new QLineEdit(this), kPrefix);
    auto* postfix = WithId(new QLineEdit(this), kPostfix);
    auto* prefixLabel = new QLabel(QStringLiteral("Add prefi&x:"), this);
    prefixLabel->setBuddy(prefix);
    auto* postfixLabel = new QLabel(QStringLiteral("Add p&ostfix:"), this);
    postfixLabel->setBuddy(postfix);
    auto* convert = WithId(new QPushButton(QStringLiteral("Convert\n>>"), this), kConvert);
    convert->setMinimumHeight(convert->sizeHint().height() * 2);
    m_view = WithId(new QComboBox(this), kViewList);
    // Stays off until a converted file is selected; FillViewList switches it.
    m_view->setEnabled(false);
    auto* viewLabel = new QLabel(QStringLiteral("&View file:"), this);
    viewLabel->setBuddy(m_view);
    auto* folder = WithId(new QLineEdit(this), kFolder);
    auto* folderLabel = new QLabel(QStringLiteral("Save in &folder:"), this);
    folderLabel->setBuddy(folder);
    auto* browse = WithId(new QPushButton(QStringLiteral("..."), this), kSelectFolder);
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    // Kept in a member because this button stays enabled during a conversion and becomes its
    // Cancel button.
    auto* done = m_done = WithId(new QPushButton(QStringLiteral("Done"), this), IDOK);
    m_progress = WithId(new QProgressBar(this), kProgress);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Files to convert:"), this));
    left->addWidget(m_sources, 1);
    auto* leftButtons = new QHBoxLayout;
    for (QPushButton* b : {add, remove, selectAll, preview})
        leftButtons->addWidget(b);
    left->addLayout(leftButtons);
    auto* leftOptions = new QGridLayout;
    leftOptions->addWidget(checksum, 0, 0);
    leftOptions->addWidget(prefixLabel, 0, 1);
    leftOptions->addWidget(prefix, 0, 2);
    leftOptions->addWidget(burst, 1, 0);
    leftOptions->addWidget(postfixLabel, 1, 1);
    leftOptions->addWidget(postfix, 1, 2);
    leftOptions->addWidget(paths, 2, 0);
    left->addLayout(leftOptions);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Converted files:"), this));
    right->addWidget(m_converted, 1);
    auto* rightGrid = new QGridLayout;
    rightGrid->addWidget(viewLabel, 0, 0);
    rightGrid->addWidget(m_view, 0, 1, 1, 2);
    rightGrid->addWidget(folderLabel, 1, 0);
    rightGrid->addWidget(folder, 1, 1);
    rightGrid->addWidget(browse, 1, 2);
    right->addLayout(rightGrid);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(done);
    right->addLayout(bottom);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 5);
    layout->addWidget(convert, 0, Qt::AlignVCenter);
    layout->addLayout(right, 4);

    connect(add, &QPushButton::clicked, this, &CDataConversionDlg::OnAddFile);
    connect(remove, &QPushButton::clicked, this, &CDataConversionDlg::OnRemove);
    connect(selectAll, &QPushButton::clicked, this, &CDataConversionDlg::OnSelectAll);
    connect(paths, &QCheckBox::clicked, this, &CDataConversionDlg::OnShowPathnames);
    connect(convert, &QPushButton::clicked, this, &CDataConversionDlg::OnConvert);
    // Converts whatever is selected at that moment, as OnConvert takes its rows from the selection
    // and not from the item clicked.
    connect(m_sources, &QTreeWidget::itemDoubleClicked, this, &CDataConversionDlg::OnConvert);
    connect(m_converted, &QTreeWidget::itemSelectionChanged, this, &CDataConversionDlg::FillViewList);
    connect(m_converted, &QTreeWidget::itemDoubleClicked, this, &CDataConversionDlg::ViewFile);
    // The activated signal comes from the user's choice and not from code, so refilling the box
    // opens no file. It also comes when the same entry is picked again.
    connect(m_view, &QComboBox::activated, this, &CDataConversionDlg::ViewFile);
    connect(browse, &QPushButton::clicked, this, &CDataConversionDlg::OnSelectFolder);
    connect(done, &QPushButton::clicked, this, &CDataConversionDlg::OnDone);
}

// Covers the options and text fields but not the lists, so a change of m_showPathNames needs
// FillLists as well.
void CDataConversionDlg::DoDataExchange(DataExchange& dx)
{
    dx.Check(kShowPathNames, m_model.m_showPathNames);
    dx.Text(kFolder, m_model.m_folder);
    dx.Check(kChecksum, m_model.m_checksumControl);
    dx.Check(kBurstFiles, m_model.m_burstFiles);
    dx.Text(kPostfix, m_model.m_postfix);
    dx.Text(kPrefix, m_model.m_prefix);
}

bool CDataConversionDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    FillLists();
    return true;
}

// Clearing deletes the items, so pointers to them and the selection are lost. A caller that needs
// the selection afterwards takes the row numbers first and sets them again, as OnConvert does.
void CDataConversionDlg::FillLists()
{
    const bool paths = m_model.m_showPathNames != 0;
    m_sources->clear();
    for (std::size_t i = 0; i < m_model.m_sources.size(); ++i) {
        const ConversionSourceRow& row = m_model.m_sources[i];
        auto* item = new QTreeWidgetItem(m_sources);
        item->setText(0, QString::fromStdString(ConversionRowText(row.path, paths)));
        // Without this flag the row shows its name alone and the other cells stay empty.
        if (row.read) {
            item->setText(1, TimeText(row.start, row.startText));
            item->setText(2, TimeText(row.stop, row.stopText));
            item->setText(3, QString::number(static_cast<qulonglong>(row.size)));
            item->setText(4, QString::fromStdString(row.comment));
        }
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    m_converted->clear();
    // The time span a file was converted with, "N/A" for none.
    auto spanText = [](double date) {
        return IsZeroDate(date) ? QStringLiteral("N/A") : LocaleDateTimeText(date);
    };
    for (std::size_t i = 0; i < m_model.m_converted.size(); ++i) {
        const ConvertedRow& row = m_model.m_converted[i];
        auto* item = new QTreeWidgetItem(m_converted);
        item->setText(0, QString::fromStdString(m_model.ConvertedRowText(static_cast<int>(i))));
        item->setText(1, spanText(row.from));
        item->setText(2, spanText(row.to));
        item->setText(3, QString::number(row.checksumErrors));
        // A file whose time discrepancy left records out is marked, with
        // where and how many in its tip.
        if (!row.incomplete.empty()) {
            item->setText(0, item->text(0) + QStringLiteral(" (incomplete)"));
            const QString tip =
                QStringLiteral("Not every record was converted: time discrepancy %1.")
                    .arg(QString::fromStdString(row.incomplete));
            // As rich text, which a tip wraps to lines instead of one line
            // wider than the screen.
            for (int c = 0; c < m_converted->columnCount(); ++c)
                item->setToolTip(c, QStringLiteral("<p>%1</p>").arg(tip.toHtmlEscaped()));
        }
    }
    // Done after filling, because the width is measured from the rows; it replaces the 120 pixels
    // set in the constructor.
    m_sources->resizeColumnToContents(0);
    m_converted->resizeColumnToContents(0);
}

// Selected items are not promised in row order, so the rows are sorted: picking row 4 and then row
// 1 gives 1, 4. The model thus gets the files in list order.
std::vector<int> CDataConversionDlg::SelectedSources() const
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : m_sources->selectedItems())
        rows.push_back(m_sources->indexOfTopLevelItem(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CDataConversionDlg::OnAddFile()
{
    // Saved first for two reasons: the folder just typed sets where the file dialog starts, and
    // the UpdateData(false) below would otherwise put old values over the user's entries.
    if (!UpdateData(true))
        return;
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Select data files"),
        QString::fromStdString(FileDialogStart::Instance().StartPath(m_model.m_folder)),
        QtFilter(plat::LoadString(IDS_CONN_DISK_FILES_FILTER)));
    if (chosen.isEmpty())
        return;
    // A cancelled dialog gives an empty list and has returned above, so there is a first file
    // here.
    FileDialogStart::Instance().RememberFile(chosen.front().toStdString());
    std::vector<std::string> paths;
    for (const QString& p : chosen)
        paths.push_back(p.toStdString());
    m_model.AddFiles(paths);
    FillLists();
    UpdateData(false);
    m_sources->clearSelection();
    // The bottom row becomes the current one, and with that the selected one. An empty list has no
    // such row, hence the count.
    if (m_sources->topLevelItemCount() > 0)
        m_sources->setCurrentItem(m_sources->topLevelItem(m_sources->topLevelItemCount() - 1));
    m_sources->setFocus();
}

void CDataConversionDlg::OnRemove()
{
    // The row numbers are valid for the model as it is before the removal. Taking rows 0 and 2 out
    // of four leaves the old rows 1 and 3, which the refill shows as 0 and 1.
    m_model.Remove(SelectedSources());
    FillLists();
}

void CDataConversionDlg::OnSelectAll()
{
    m_sources->selectAll();
    m_sources->setFocus();
}

void CDataConversionDlg::OnShowPathnames()
{
    // FillLists takes the choice from the model and not from the box, so the box has to be read
    // first.
    UpdateData(true);
    FillLists();
}

void CDataConversionDlg::OnConvert()
{
    const std::vector<int> rows = SelectedSources();
    // The events let through during a run could bring a second start, which m_converting turns
    // away. UpdateData stands last, so the controls are not read when there is nothing to convert
    // or a run is under way.
    if (rows.empty() || m_converting || !UpdateData(true))
        return;
    // Left set from a cancelled run, this would stop the new one at its first check.
    m_stopAsked = false;
    // Events are let through here as well as in the progress callback, so a click on Cancel can
    // arrive between two progress reports and is returned at once. BeginConverting is called from
    // the callbacks rather than up front: if Convert returns without calling back, the controls
    // are not touched.
    m_model.m_stopCheck = [this] {
        BeginConverting();
        PumpEvents();
        return m_stopAsked;
    };
    const int last = m_model.Convert(rows, [this](int percent) {
        BeginConverting();
        m_progress->setValue(percent);
        PumpEvents();
    });
    // The function holds this dialog's pointer; without it the model cannot call into the dialog
    // after the run.
    m_model.m_stopCheck = nullptr;
    EndConverting();
    FillLists();
    // The files stay selected (after a refused name, a cancel or a failure
    // the next Convert >> converts them).
    for (int r : rows)
        if (QTreeWidgetItem* item = m_sources->topLevelItem(r))
            item->setSelected(true);
    // A negative result means there is no row to show. Otherwise it is an index into the converted
    // list, and the item is looked up after FillLists because the earlier items are gone.
    if (last >= 0) {
        QTreeWidgetItem* item = m_converted->topLevelItem(last);
        m_converted->clearSelection();
        m_converted->setCurrentItem(item);
        item->setSelected(true);
        FillViewList();
    }
}

// The first selected file decides which outputs are offered. Each entry carries its kind number as
// data, since the position in the box may differ: kinds 0 and 3 stand at positions 0 and 1, and
// ViewFile needs the 3. Without a selection the box is left empty and off.
void CDataConversionDlg::FillViewList()
{
    m_view->clear();
    const QList<QTreeWidgetItem*> selected = m_converted->selectedItems();
    m_view->setEnabled(!selected.isEmpty());
    if (selected.isEmpty())
        return;
    const int row = m_converted->indexOfTopLevelItem(selected.front());
    const auto& kinds = ConversionOutputKinds();
    for (int k : m_model.Outputs(row))
        m_view->addItem(QString::fromStdString(kinds[static_cast<std::size_t>(k)].label), k);
    m_view->setCurrentIndex(0);
}

// Serves both a double click on a converted file and a choice in the view box, and opens the
// chosen kind for all selected files together. A box without a current entry counts as kind 0.
void CDataConversionDlg::ViewFile()
{
    const int kind = m_view->currentData().isValid() ? m_view->currentData().toInt() : 0;
    std::vector<std::string> files;
    // A file named by several rows is opened once, in the order first met: rows giving a, b and b,
    // c yield a, b, c.
    for (QTreeWidgetItem* item : m_converted->selectedItems())
        for (const std::string& f : m_model.OutputFiles(m_converted->indexOfTopLevelItem(item), kind))
            if (std::find(files.begin(), files.end(), f) == files.end())
                files.push_back(f);
    m_model.ViewFiles(files);
}

void CDataConversionDlg::OnSelectFolder()
{
    // Keeps the other entries from being overwritten by the UpdateData(false) below, and lets the
    // folder search start from the folder just typed.
    UpdateData(true);
    const QString folder =
        ChooseFolder(this, QStringLiteral("Select Folder"), QString::fromStdString(m_model.m_folder));
    // Nothing was chosen; the folder stays as it is.
    if (folder.isEmpty())
        return;
    m_model.m_folder = folder.toStdString();
    UpdateData(false);
}

// Called from both callbacks throughout a run, so calls after the first must change nothing.
void CDataConversionDlg::BeginConverting()
{
    if (m_converting)
        return;
    m_converting = true;
    // The progress bar stays on, and so does the Done button, through which the user can stop the
    // run.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != m_done && w != m_progress)
            w->setEnabled(false);
    m_done->setText(QStringLiteral("Cancel"));
    // The 40 ms of PumpEvents count from here, so the call that follows directly lets no events
    // through yet.
    m_sincePump.start();
}

void CDataConversionDlg::EndConverting()
{
    // Covers a Convert that returned before its first callback: there is nothing to restore.
    if (!m_converting)
        return;
    m_converting = false;
    // The earlier states are not remembered. Everything is switched on and the exceptions are set
    // again below, so a control that is to stay off needs a line there.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setEnabled(true);
    // What the dialog keeps off by itself.
    FindControl(this, kPreview)->setEnabled(false);
    m_view->setEnabled(!m_converted->selectedItems().isEmpty());
    m_done->setText(QStringLiteral("Done"));
}

// The callbacks may come far more often than the window needs, so events are handled at most about
// every 40 ms; with a callback every 5 ms that is roughly one in eight. Slots of this dialog can
// run inside the call, which is how m_stopAsked gets set in the middle of a conversion.
void CDataConversionDlg::PumpEvents()
{
    if (m_sincePump.isValid() && m_sincePump.elapsed() < 40)
        return;
    QApplication::processEvents();
    // Restarted after the events, so the time spent on them does not count towards the next 40 ms.
    m_sincePump.start();
}

// During a run Convert is still active further up the call chain and uses this dialog through its
// callbacks, so closing has to wait. The request takes effect at the next stop check; the dialog
// then stays open, and the next Done closes it.
void CDataConversionDlg::OnDone()
{
    if (m_converting)
        m_stopAsked = true;
    else
        OnOK();
}

// Has the same guard as OnDone, so cancelling the dialog cannot close it under a running
// conversion either.
void CDataConversionDlg::OnCancel()
{
    if (m_converting)
        m_stopAsked = true;
    else
        DialogBase::OnCancel();
}
