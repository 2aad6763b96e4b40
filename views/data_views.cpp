/*
 * Turns the document's latest records into the texts and boxes of the data tabs and into the
 * printed summary. For the painted tables, SourcesFromDoc collects what the table builders need,
 * BuildTable returns positioned items and PaintTable draws them through CExtDC, so a repaint is
 * all it takes to show new data. The profile list goes through ProfileListModel instead, which
 * formats a cell's text each time the view asks for it. CDataTabbedView creates both kinds of view
 * and hands them document, font and update hints. The document pointer may be null, and the views
 * then show empty tables.
 */
#include "views/data_views.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>

#include <algorithm>

#include "document/deploy_doc.h"
#include "dialogs/qt_text.h"

namespace {

// A COLORREF keeps red in its lowest byte, then green, then blue: 0x00FF8000 gives red 0, green
// 128, blue 255.
QColor FromColorRef(COLORREF c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// A running check counts as live data just as a collection does, both for choosing the analog
// configuration and for the list's timed refresh.
bool Online(const CDeployDoc& doc)
{
    return doc.m_bCollecting != 0 || doc.m_bCheckRunning != 0;
}

}  // namespace

// The sensor, current, wave, plan and configuration members are pointers into the document, not
// copies, so the result must not outlive it.
dataview::Sources SourcesFromDoc(const CDeployDoc& doc)
{
    dataview::Sources s;
    s.sensor = &doc.m_sensor;
    s.current = &doc.m_current;
    s.wave = &doc.m_waveData;
    s.plan = &doc.m_config;
    // The identity shown is the link's configuration once read, else the one
    // the document took from a data file.
    s.conf = doc.m_comm.m_configValid ? &doc.m_comm.m_conf : &doc.m_lastConf;
    const CCmdLineInfo& sw = doc.Switches();
    s.expert = sw.m_bExpert != 0;
    s.production = sw.m_bProduction != 0;
    const DeploySettings& st = doc.m_settings;
    s.analogLabel = {st.label1, st.label2};
    s.analogUnit = {st.unit1, st.unit2};
    s.analog = doc.m_analog;
    // The analog inputs follow the link's configuration while data stream
    // in or a file plays back.
    const CXqConf& analogConf = Online(doc) || doc.m_bPlayback ? doc.m_comm.m_conf : doc.m_lastConf;
    analogConf.GetAnalogInputs(s.analogMode[0], s.analogMode[1]);
    s.diskRecording = doc.m_bDiskRecording != 0;
    {
        // The reader thread writes the recording and its length under the
        // file lock.
        plat::CriticalSectionLock lock(const_cast<plat::CriticalSection&>(doc.m_comm.m_fileLock));
        // The inner scope holds the lock for these two reads alone, so the reader thread is not
        // kept waiting while the rest is gathered. The const_cast is needed because locking takes
        // a non-const object and the document is const here.
        s.recordingFile = doc.m_comm.m_dataFilePath;
        s.bytesWritten = doc.m_comm.m_dataFileLength;
    }
    // Not recording: the data file whose last records the document shows.
    s.dataFile = doc.m_strDownloadFolder;
    // The recorder module as the link detected it, or as the plan asks for it.
    s.sdModule = doc.m_comm.m_oviPresent != 0 || doc.m_config.AppOption40 != 0;
    s.sdStatus = doc.m_comm.m_oviStatus;
    s.sdVersion = doc.m_comm.GetOviVersionText();
    // The module's file information: free space, then capacity, in bytes.
    const ByteView info(doc.m_comm.m_oviFileInfo);
    info.ReadU64(0, s.sdFree);
    info.ReadU64(8, s.sdCapacity);
    // The bound is the size of the destination, so the document's array needs at least as many
    // entries.
    for (std::size_t k = 0; k < s.cellSummary.size(); ++k) {
        const CDeployDoc::CellSummary& c = doc.m_cellSummary[k];
        s.cellSummary[k] = {c.speed, c.direction, c.distance};
    }
    return s;
}

// Without a document the white scheme applies, so a view can paint before one is attached. Label
// background and table background share one colour, as do both frame edges: labels show no block
// of their own and the frame looks flat.
TableColors TableColorsFromDoc(const CDeployDoc* doc)
{
    const SchemeColors& c = doc != nullptr ? doc->m_clrScheme : SchemeTable(kSchemeWhite);
    TableColors t;
    t.label = FromColorRef(c[0]);
    t.value = FromColorRef(c[1]);
    t.labelBack = t.background = FromColorRef(c[2]);
    t.frameTopLeft = t.frameBottomRight = FromColorRef(c[3]);
    t.cell = FromColorRef(c[4]);
    return t;
}

// ---- CExtDC -----------------------------------------------------------------

void CExtDC::Write(const QRect& r, int align, const std::string& text)
{
    const Qt::Alignment h = align == 0 ? Qt::AlignLeft : align == 2 ? Qt::AlignRight : Qt::AlignHCenter;
    // The save and restore pair confines the narrowed clip to this one text; without it every
    // later cell would be clipped to this area too.
    m_p.save();
    m_p.setClipRect(r, Qt::IntersectClip);
    // The text starts 3 pixels inside its edge and is cut only at the area's
    // own edges.
    m_p.drawText(r.adjusted(3, 0, -3, 0), static_cast<int>(h | Qt::AlignTop | Qt::TextDontClip),
                 QString::fromStdString(text));
    m_p.restore();
}

// With a label, the box starts m_nLabelWidth to the right of x; without one it starts at x itself.
// DrawCellText adds m_nLabelWidth in either case, so the caller must set it to 0 for an unlabelled
// cell.
bool CExtDC::DrawCell(int x, int y, const std::string& label)
{
    int bx = x;
    if (!label.empty()) {
        m_p.setPen(m_clrLabelText);
        const QRect r(x, y, m_nLabelWidth, m_nCellHeight);
        m_p.fillRect(r, m_clrLabelBack);
        Write(r, m_nLabelAlign, label);
        bx = x + m_nLabelWidth;
    }
    // The frame lies 2 pixels outside the value area. An area 50 by 20 at (10, 10) covers 10..59
    // by 10..29, its frame lines run at 8 and 61 across and at 8 and 31 down, and the fill stops
    // one pixel inside them.
    QRect box(bx, y, m_nCellWidth, m_nCellHeight);
    box.adjust(-2, -2, 2, 2);
    m_p.setPen(m_clrFrameTopLeft);
    m_p.drawLine(box.topLeft(), box.topRight());
    m_p.drawLine(box.topLeft(), box.bottomLeft());
    m_p.setPen(m_clrFrameBottomRight);
    m_p.drawLine(box.bottomLeft(), box.bottomRight());
    m_p.drawLine(box.topRight(), box.bottomRight());
    m_p.fillRect(box.adjusted(1, 1, -1, -1), m_clrCell);
    return true;
}

// Fills the value area again before writing, which wipes an earlier value but leaves the frame
// around it untouched.
bool CExtDC::DrawCellText(int x, int y, const std::string& text)
{
    const int bx = x + m_nLabelWidth;
    QRect r(bx, y, m_nCellWidth, m_nCellHeight);
    m_p.fillRect(r, m_clrCell);
    // The left 2 pixels of the box stay clear of text.
    r.setLeft(r.left() + 2);
    m_p.setPen(m_clrValueText);
    Write(r, m_nValueAlign, text);
    return true;
}

// ---- CDataScrollView ----------------------------------------------------------

CDataScrollView::CDataScrollView(CDeployDoc* doc, QWidget* parent) : QAbstractScrollArea(parent), m_doc(doc)
{
    // Focus by click as well as by Tab matters here: focusInEvent takes up the current table font,
    // and MaxPrintPage looks for the focused table.
    setFocusPolicy(Qt::StrongFocus);
    // While this constructor runs, virtual calls reach only the base class, so ScrollSize gives 0
    // by 0 and the scroll ranges start from the 100 by 100 pixel fallback. The next resize or font
    // change computes them from the derived view's table.
    if (m_doc != nullptr)
        SetViewFont(m_doc->m_settings.tabFont);
    else
        SetViewFont(LogFont{});
}

bool CDataScrollView::SetViewFont(const LogFont& font)
{
    m_font = FontFromLogFont(font, QWidget::font());
    const QFontMetrics fm(m_font);
    // The grid is counted in characters of mostly numbers; a proportional
    // font's average is narrower than its digits, so the wider of both is
    // the unit and the values fit the boxes they were sized for.
    m_nCharWidth = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0')));
    m_nLineHeight = fm.height();
    // Must follow the two measurements above, since ContentSize multiplies by them.
    UpdateScrollSizes();
    viewport()->update();
    return true;
}

// Setting the font again also recomputes the scroll ranges for the new document's table and
// schedules a repaint.
void CDataScrollView::SetDocument(CDeployDoc* doc)
{
    m_doc = doc;
    SetViewFont(m_doc != nullptr ? m_doc->m_settings.tabFont : LogFont{});
}

// Works in characters and converts to pixels at the end. A box at column 40 with a 12-character
// label and a 10-character value needs 40 + 12 + 10 + 2 = 64 characters, so a nominal width of 60
// grows to 64, or 512 pixels at 8 per character. The height comes from the nominal line count
// alone.
QSize CDataScrollView::ContentSize() const
{
    const dataview::ScrollChars sc = ScrollSize();
    // Columns placed beyond the nominal width (the data logger's) stay
    // reachable by scrolling.
    int chars = sc.width;
    for (const dataview::TableItem& item : BuildTable())
        chars = std::max(chars, item.xChars + (item.kind == dataview::TableItem::Box ? item.labelChars + item.boxChars
                                                                                     : static_cast<int>(item.value.size())) + 2);
    return {sc.width > 0 ? chars * m_nCharWidth : 100, sc.lines > 0 ? sc.lines * m_nLineHeight : 100};
}

// The range is the part of the content that does not fit: 800 pixels of table in a 500 pixel
// viewport scroll over 0..300, and a table that fits gives 0..0.
void CDataScrollView::UpdateScrollSizes()
{
    const QSize content = ContentSize();
    const int w = content.width();
    const int h = content.height();
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

// Only schedules a paint; the values are read from the document when that paint runs, so several
// calls in a row can end in one redraw.
void CDataScrollView::UpdateValues()
{
    viewport()->update();
}

dataview::Table CDataScrollView::BuildTable() const
{
    return {};
}

// Item positions are converted from characters, half lines and row pitches to pixels. With 8 by 16
// pixel characters and no scrolling, the origin is (6, 11) and a pitch is 22, so an item at column
// 10, 3 half lines and 2 pitches lands at (6 + 80, 11 + 24 + 44) = (86, 79).
void CDataScrollView::PaintTable(QPainter& p, const QRect& clip, QPoint scroll) const
{
    const TableColors colors = TableColorsFromDoc(m_doc);
    p.fillRect(clip, colors.background);
    p.setFont(m_font);
    const int cw = m_nCharWidth;
    const int lh = m_nLineHeight;
    const int ascent = QFontMetrics(m_font).ascent();
    // Frames reach 2 pixels beyond their boxes above and below, so the 6 extra pixels leave 2
    // clear between stacked frames.
    const int pitch = lh + 6;
    const int x0 = cw / 2 + 2 - scroll.x();
    const int y0 = lh / 2 + 3 - scroll.y();
    CExtDC dc(p);
    dc.m_clrLabelText = colors.label;
    dc.m_clrLabelBack = colors.labelBack;
    dc.m_clrValueText = colors.value;
    dc.m_clrCell = colors.cell;
    dc.m_clrFrameTopLeft = colors.frameTopLeft;
    dc.m_clrFrameBottomRight = colors.frameBottomRight;
    dc.m_nCellHeight = lh;
    for (const dataview::TableItem& item : BuildTable()) {
        const int x = x0 + item.xChars * cw;
        // Multiplying before halving keeps the odd half line: 3 half lines of 15 pixels give 22,
        // where halving first would give 21.
        const int y = y0 + item.halfLines * lh / 2 + item.pitches * pitch;
        if (item.kind == dataview::TableItem::Text) {
            p.setPen(colors.label);
            // Drawing text at a point places its baseline there, so the ascent is added to make y
            // the top of the line as it is for boxes.
            p.drawText(QPoint(x + item.xPixels, y + ascent), QString::fromStdString(item.value));
            continue;
        }
        // The width has to be reset for every item because dc is reused; a width left from the
        // previous item would shift an unlabelled value out of its box.
        dc.m_nLabelWidth = item.label.empty() ? 0 : item.labelChars * cw;
        dc.m_nCellWidth = item.boxChars * cw;
        dc.DrawCell(x, y, item.label);
        // Without a document the labels and boxes are still drawn, but they stay empty.
        if (item.hasValue && m_doc != nullptr)
            dc.DrawCellText(x, y, item.value);
    }
}

void CDataScrollView::paintEvent(QPaintEvent*)
{
    // A scroll area's content is painted on its viewport; a painter opened on the widget itself
    // would not reach it.
    QPainter p(viewport());
    PaintTable(p, viewport()->rect(), QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void CDataScrollView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollSizes();
}

void CDataScrollView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* format = menu.addAction(QStringLiteral("Format..."));
    // Dismissing the menu returns a null action, which never equals format, so nothing happens
    // then.
    if (menu.exec(event->globalPos()) == format && m_doc != nullptr)
        m_doc->OnFormat();
}

void CDataScrollView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_doc != nullptr)
        SetViewFont(m_doc->m_settings.tabFont);
}

dataview::Table CSensorView::BuildTable() const
{
    if (m_doc == nullptr)
        return dataview::SensorTable({});
    dataview::Sources s = SourcesFromDoc(*m_doc);
    // The raw rows once shown stay shown.
    const_cast<CSensorView*>(this)->m_bShowRaw = m_bShowRaw || s.production || s.expert;
    // The flag handed on is the remembered one, so an expert session gets the same rows as
    // production, and they remain after both switches are gone.
    s.production = m_bShowRaw;
    return dataview::SensorTable(s);
}


// ---- Current-profile list -----------------------------------------------------

ProfileListModel::ProfileListModel(CDeployDoc* doc, QObject* parent) : QAbstractTableModel(parent), m_doc(doc) {}

// A valid parent means a request for children of a cell; a table has none, so the answer must be
// 0.
int ProfileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nCells;
}

int ProfileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// Nothing is cached: each request formats the document's current record. The row check, together
// with the clamp in SetRows, keeps the row within the record's cells.
QVariant ProfileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || m_doc == nullptr || index.row() >= m_nCells)
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool right = m_columns[static_cast<std::size_t>(index.column())].rightAligned;
        return static_cast<int>((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    const CCurrentData::Cell& cell = m_doc->m_current.m_cell[static_cast<std::size_t>(index.row())];
    return QString::fromStdString(dataview::ProfileCellText(m_layout, index.row(), index.column(), cell));
}

QVariant ProfileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_columns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(m_columns[static_cast<std::size_t>(section)].heading);
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(m_columns[static_cast<std::size_t>(section)].rightAligned ? Qt::AlignRight
                                                                                          : Qt::AlignLeft);
    return {};
}

// Only a change of beams or coordinate system rebuilds the columns and returns true. A new cell
// size, subtype or blanking alters just the texts, so the layout is taken, the views are told to
// read again, and the result is false, which leaves the column widths alone.
bool ProfileListModel::SetupColumns()
{
    if (m_doc == nullptr)
        return false;
    const dataview::ProfileLayout l = dataview::LayoutFromPlan(m_doc->m_config);
    // Has to be worked out before m_layout is overwritten below.
    const bool subTypeChanged = l.subType != m_layout.subType || l.cellSize != m_layout.cellSize ||
                                l.blankingCm != m_layout.blankingCm;
    if (l.beams == m_nBeams && l.coordSystem == m_nCoordSystem) {
        m_layout = l;
        if (subTypeChanged)
            Refresh();
        return false;
    }
    // Attached views must hear of the reset before the column list changes, or they could ask for
    // columns that no longer exist.
    beginResetModel();
    m_layout = l;
    m_nBeams = l.beams;
    m_nCoordSystem = l.coordSystem;
    m_columns = dataview::ProfileColumns(l.beams, l.coordSystem);
    endResetModel();
    return true;
}

// The count is limited at both ends: a negative one gives an empty list. The reset makes views
// drop their selection and read everything again.
void ProfileListModel::SetRows(int cells)
{
    beginResetModel();
    m_nCells = std::clamp(cells, 0, CCurrentData::kMaxCells);
    endResetModel();
}

void ProfileListModel::Refresh()
{
    // With no rows or no columns there is no last cell to name, so no signal is sent.
    if (m_nCells > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_nCells - 1, static_cast<int>(m_columns.size()) - 1));
}

CDataListView::CDataListView(CDeployDoc* doc, QWidget* parent) : QTableView(parent), m_doc(doc)
{
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    ApplyColors();
    // No model is set yet at this point, so the column sizing that a font change triggers returns
    // at once.
    SetViewFont(m_doc != nullptr ? m_doc->m_settings.tabFont : LogFont{});
}

// The timer is started by a derived class, but its id is kept here, so it is stopped here; 0 means
// none was started.
CDataListView::~CDataListView()
{
    if (m_nTimerId != 0)
        killTimer(m_nTimerId);
}

void CDataListView::SetDocument(CDeployDoc* doc)
{
    m_doc = doc;
    ApplyColors();
    SetViewFont(m_doc != nullptr ? m_doc->m_settings.tabFont : LogFont{});
}

void CDataListView::ApplyColors()
{
    const TableColors c = TableColorsFromDoc(m_doc);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, c.background);
    pal.setColor(QPalette::Text, c.value);
    setPalette(pal);
}

bool CDataListView::SetViewFont(const LogFont& font)
{
    const QFont f = FontFromLogFont(font, QWidget::font());
    // Compared before setFont, because afterwards the two fonts would be equal and the columns
    // would keep their old widths.
    const bool changed = f != QWidget::font();
    setFont(f);
    horizontalHeader()->setFont(f);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 4);
    // Columns sized for another font would cut their texts or waste room.
    if (changed)
        AutoSizeColumns();
    viewport()->update();
    return true;
}

void CDataListView::AutoSizeColumns()
{
    // Each column as wide as the wider of its heading and its values.
    if (model() == nullptr)
        return;
    const QFontMetrics fm(font());
    const int pad = 2 * fm.horizontalAdvance(QLatin1Char(' ')) + 4;
    for (int c = 0; c < horizontalHeader()->count(); ++c) {
        int width = fm.horizontalAdvance(model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        const int rows = std::min(model()->rowCount(), 128);
        // The values are printed to a fixed number of places, padded with
        // blanks: counted as digits they fit any value the column will show,
        // not only the ones it holds now.
        for (int r = 0; r < rows; ++r) {
            // A value such as "  1.25" is measured as "001.25", giving a width that also holds
            // "123.45".
            QString text = model()->index(r, c).data(Qt::DisplayRole).toString();
            text.replace(QLatin1Char(' '), QLatin1Char('0'));
            width = std::max(width, fm.horizontalAdvance(text));
        }
        // With a heading of 50 pixels, a widest value of 62 and a blank of 4, the padding is 2 * 4
        // + 4 = 12 and the column becomes 74 wide.
        setColumnWidth(c, width + pad);
    }
}

int CDataListView::ContentWidth() const
{
    // Room for the vertical scroll bar is counted whether or not it is showing, so its appearance
    // does not hide part of the last column.
    int width = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    for (int c = 0; c < horizontalHeader()->count(); ++c)
        width += columnWidth(c);
    return width;
}

void CDataListView::OnUpdate(long)
{
    viewport()->update();
}

void CDataListView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* format = menu.addAction(QStringLiteral("Format..."));
    if (menu.exec(event->globalPos()) == format && m_doc != nullptr) {
        m_doc->OnFormat();
        AutoSizeColumns();
    }
}

void CDataListView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (m_doc == nullptr)
        return;
    SetViewFont(m_doc->m_settings.tabFont);
    // Passing the cell count rather than -1 lets the profile list rebuild columns and rows, so a
    // plan changed in the meantime is picked up when the list gains the focus.
    OnUpdate(m_doc->m_config.NumberOfCells);
}

void CDataListView::timerEvent(QTimerEvent* event)
{
    // The timer keeps running while nothing is being collected; this test makes those ticks do
    // nothing.
    if (event->timerId() == m_nTimerId && m_doc != nullptr && Online(*m_doc))
        OnUpdate(-1);
    QTableView::timerEvent(event);
}

// The model is a child of the view, so Qt deletes it along with the view.
CProfileListView::CProfileListView(CDeployDoc* doc, QWidget* parent)
    : CDataListView(doc, parent), m_model(new ProfileListModel(doc, this))
{
    setObjectName(QStringLiteral("profileList"));
    setModel(m_model);
    m_nTimerId = startTimer(1000);
}

// Gives freshly built columns their nominal widths; when the model reports no change, widths the
// user has dragged are kept.
void CProfileListView::SetupColumns()
{
    if (m_model->SetupColumns()) {
        const auto cols = dataview::ProfileColumns(m_model->m_nBeams, m_model->m_nCoordSystem);
        for (int c = 0; c < static_cast<int>(cols.size()); ++c)
            setColumnWidth(c, cols[static_cast<std::size_t>(c)].width);
    }
}

void CProfileListView::SetDocument(CDeployDoc* doc)
{
    // The model changes document first, because the base call may resize the columns and so read
    // texts through the model.
    m_model->SetDocument(doc);
    CDataListView::SetDocument(doc);
}

void CProfileListView::OnUpdate(long hint)
{
    if (hint >= 1) {
        // The old values are noted before SetupColumns replaces them. The rows are then set before
        // the columns are measured, since the measuring reads the values of the new rows. A hint
        // of 20 gives 20 rows; a hint below 1 keeps the rows and has their texts read again.
        const int columns = m_model->columnCount();
        const int beams = m_model->m_nBeams;
        const int coords = m_model->m_nCoordSystem;
        SetupColumns();
        m_model->SetRows(static_cast<int>(hint));
        // New columns are widened to what their headings and values need.
        if (columns != m_model->columnCount() || beams != m_model->m_nBeams || coords != m_model->m_nCoordSystem)
            AutoSizeColumns();
    } else {
        m_model->Refresh();
    }
    CDataListView::OnUpdate(hint);
}

// ---- CDataTabbedView ----------------------------------------------------------

CDataTabbedView::CDataTabbedView(CDeployDoc* doc, bool waveProcessing, QWidget* parent)
    : QTabWidget(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("dataTabs"));
    // Without wave processing the tab is not created and m_pWaveView stays null, so code that
    // walks the views must test for it.
    if (waveProcessing) {
        m_pWaveView = new CWaveView(doc, this);
        addTab(m_pWaveView, QStringLiteral("Wave"));
    }
    m_pProfileView = new CProfileListView(doc, this);
    addTab(m_pProfileView, QStringLiteral("Current"));
    m_pWaveHeadView = new CWaveHeadView(doc, this);
    addTab(m_pWaveHeadView, QStringLiteral("Wave Header"));
    m_pSensorView = new CSensorView(doc, this);
    addTab(m_pSensorView, QStringLiteral("Sensors"));
    m_pStatusView = new CStatusView(doc, this);
    addTab(m_pStatusView, QStringLiteral("Status"));
    m_pSystemView = new CSystemView(doc, this);
    addTab(m_pSystemView, QStringLiteral("System"));
    setTabPosition(QTabWidget::North);
    // Since tabs can be dragged into another order, the methods below recognise a page by its
    // widget and not by its index.
    setMovable(true);
    setUsesScrollButtons(true);
    tabBar()->setAutoHide(true);
    // The active tab's label in bold.
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));
    if (doc != nullptr)
        m_pProfileView->OnUpdate(doc->m_config.NumberOfCells);
    UpdateActiveView();
    setCurrentIndex(0);
}

void CDataTabbedView::AttachDocument(CDeployDoc* doc)
{
    m_doc = doc;
    for (CDataScrollView* v : std::initializer_list<CDataScrollView*>{m_pWaveView, m_pWaveHeadView, m_pSensorView,
                                                                    m_pStatusView, m_pSystemView})
        if (v != nullptr)
            v->SetDocument(doc);
    // The list needs the document before OnUpdate, which reads the plan through the model to build
    // columns and rows.
    m_pProfileView->SetDocument(doc);
    if (doc != nullptr)
        m_pProfileView->OnUpdate(doc->m_config.NumberOfCells);
    UpdateActiveView();
}

// The list keeps its colours in a palette and must be given new ones. The painted tables look up
// the scheme at each paint, so a repaint is enough for them.
void CDataTabbedView::ApplyColors()
{
    m_pProfileView->ApplyColors();
    for (int i = 0; i < count(); ++i)
        widget(i)->update();
    if (auto* table = qobject_cast<CDataScrollView*>(currentWidget()))
        table->viewport()->update();
}

// Hidden tabs are left alone; they read the document when they are next painted. The list needs
// its own branch because it is not a CDataScrollView.
void CDataTabbedView::UpdateActiveView()
{
    QWidget* w = currentWidget();
    if (w == m_pProfileView)
        m_pProfileView->OnUpdate(-1);
    else if (auto* table = qobject_cast<CDataScrollView*>(w))
        table->UpdateValues();
}

bool CDataTabbedView::SetViewFont(const LogFont& font)
{
    // Every table takes the font at once, not only when it next gains the
    // focus: switching tabs does not move the focus into a table, so the
    // others would keep the old font. The answer is the visible tab's.
    bool shown = false;
    for (int i = 0; i < count(); ++i) {
        QWidget* w = widget(i);
        bool done = false;
        if (w == m_pProfileView)
            done = m_pProfileView->SetViewFont(font);
        else if (auto* table = qobject_cast<CDataScrollView*>(w))
            done = table->SetViewFont(font);
        if (w == currentWidget())
            shown = done;
    }
    return shown;
}

// Measures every tab, not just the visible one, so a pane of this width also fits the others after
// a switch.
int CDataTabbedView::ContentWidth() const
{
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        QWidget* w = widget(i);
        if (w == m_pProfileView)
            widest = std::max(widest, m_pProfileView->ContentWidth());
        else if (auto* table = qobject_cast<CDataScrollView*>(w))
            widest = std::max(widest, table->ContentSize().width() + 2 * table->frameWidth());
    }
    // The tab widget's own frame around its pages.
    return widest + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 4;
}

void CDataTabbedView::OnUpdate(long hint)
{
    // The rows are rebuilt even when the list is hidden, so that it matches the plan once its tab
    // is chosen.
    if (hint >= 1)
        m_pProfileView->OnUpdate(hint);
    UpdateActiveView();
}

// Empty lines are kept: "A\r\n\r\nB" gives "A" and "", and the unfinished "B" is dropped.
std::vector<std::string> SummaryPrintLines(const std::string& summary)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = summary.find("\r\n"); end != std::string::npos; end = summary.find("\r\n", start)) {
        lines.push_back(summary.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool CDataTabbedView::PrintSummary(QPagedPaintDevice& device, int pages) const
{
    // The text is fetched once, so all pages show the same state. With no function set there are
    // no lines, and the pages come out blank.
    const std::vector<std::string> lines = SummaryPrintLines(summaryText ? summaryText() : std::string());
    QPainter p;
    if (!p.begin(&device))
        return false;
    // The summary lines up its values behind labels padded with blanks: a
    // fixed-pitch font keeps the colons and values in their columns.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    p.setFont(font);
    // The painter's own font is measured, not the local one, because the painter ties its font to
    // the print device's resolution.
    const QFontMetrics fm(p.font());
    const int step = fm.height() + fm.descent();
    // The same text on every page, from the top; 300 and 400 are 1/1200 inch
    // margins of the original device units, here in the device's own.
    const double scale = device.logicalDpiY() / 1200.0;
    for (int page = 0; page < pages; ++page) {
        // The device already stands on its first page after begin, so a new page is needed only
        // between pages.
        if (page > 0)
            device.newPage();
        int y = static_cast<int>(300 * scale);
        for (const std::string& line : lines) {
            p.drawText(QPoint(static_cast<int>(400 * scale), y + fm.ascent()), QString::fromStdString(line));
            y += step;
        }
    }
    p.end();
    return true;
}

int CDataTabbedView::MaxPrintPage() const
{
    // The focus may sit on a child of the table view, hence the climb through the parents. The
    // isAncestorOf test leaves out scroll views that belong to another part of the window.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
        if (qobject_cast<CDataScrollView*>(w) != nullptr && isAncestorOf(w))
            return 1;
    return 2;
}

// Since every page carries the same text, only the number of pages in the range matters. lastPage
// must be at least 1, as std::clamp needs its lower bound not to exceed the upper one.
bool CDataTabbedView::Print(QPrinter& printer, int lastPage) const
{
    int from = printer.fromPage();
    int to = printer.toPage();
    if (from <= 0 || to <= 0) {
        from = 1;
        to = lastPage;
    }
    // A range of 2..5 with lastPage 2 becomes 2..2 and prints one page. Using from as the lower
    // bound for to keeps the count at 1 or more even for a reversed range.
    from = std::clamp(from, 1, lastPage);
    to = std::clamp(to, from, lastPage);
    return PrintSummary(printer, to - from + 1);
}
