// The data tabs of the main window's left pane: the table views that paint
// labelled value boxes (sensor, status, system, wave header, wave), the
// current-profile list on a model of the document's current record, and the
// tab widget that holds them and refreshes only the visible one. The texts
// come from data_view_text.h; these classes only lay them out.
#pragma once

#include <QAbstractScrollArea>
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QTabWidget>
#include <QTableView>

#include <functional>
#include <string>

#include "views/data_view_text.h"

class CDeployDoc;
class QPainter;
class QPagedPaintDevice;
class QPrinter;
struct LogFont;

// What the data views need of the document, gathered afresh at each drawing.
dataview::Sources SourcesFromDoc(const CDeployDoc& doc);

// The colours of one table, from the document's colour scheme.
struct TableColors {
    QColor label, labelBack, value, cell, frameTopLeft, frameBottomRight, background;
};
TableColors TableColorsFromDoc(const CDeployDoc* doc);

// A drawing context for the tables: a label with its framed value box, and a
// value written into a box, clipped to it.
class CExtDC {
public:
    explicit CExtDC(QPainter& p) : m_p(p) {}
    bool DrawCell(int x, int y, const std::string& label);
    bool DrawCellText(int x, int y, const std::string& text);

    QColor m_clrLabelText, m_clrLabelBack, m_clrValueText, m_clrCell, m_clrFrameTopLeft, m_clrFrameBottomRight;
    int m_nLabelWidth = 0;
    int m_nCellWidth = 0;
    int m_nCellHeight = 0;
    int m_nLabelAlign = 0;   // 0 left, 2 right, else centred
    int m_nValueAlign = 2;

private:
    void Write(const QRect& r, int align, const std::string& text);
    QPainter& m_p;
};

// A scroll view that paints a table of labelled value boxes.
class CDataScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CDataScrollView(CDeployDoc* doc, QWidget* parent = nullptr);

    // Takes the table font; false when it cannot be made (the view keeps its
    // former sizes).
    bool SetViewFont(const LogFont& font);
    // The table's size in pixels at the view font (what the scroll range
    // covers).
    QSize ContentSize() const;
    virtual void UpdateScrollSizes();
    // Redraws the values (between paints: the whole table repaints from the
    // document's latest records).
    virtual void UpdateValues();
    // The table as it is drawn now.
    virtual dataview::Table BuildTable() const;
    // Paints the table into any device (screen, picture, benchmark).
    void PaintTable(QPainter& p, const QRect& clip, QPoint scroll) const;

    CDeployDoc* Document() const { return m_doc; }
    void SetDocument(CDeployDoc* doc);
    int m_nCharWidth = 0;
    int m_nLineHeight = 0;

protected:
    virtual dataview::ScrollChars ScrollSize() const { return {0, 0}; }
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    CDeployDoc* m_doc;
    QFont m_font;
};

class CSensorView : public CDataScrollView {
    Q_OBJECT
public:
    using CDataScrollView::CDataScrollView;
    dataview::Table BuildTable() const override;
    bool m_bShowRaw = false;

protected:
    dataview::ScrollChars ScrollSize() const override { return dataview::SensorScroll(); }
};

// A table view whose table and scroll size are plain functions.
template <dataview::Table (*Build)(const dataview::Sources&), dataview::ScrollChars (*Size)()>
class TableViewOf : public CDataScrollView {
public:
    using CDataScrollView::CDataScrollView;
    dataview::Table BuildTable() const override
    {
        return m_doc == nullptr ? Build({}) : Build(SourcesFromDoc(*m_doc));
    }

protected:
    dataview::ScrollChars ScrollSize() const override { return Size(); }
};

#define QUMO_TABLE_VIEW(View, Build, Size)                     \
    class View : public TableViewOf<&Build, &Size> {           \
    public:                                                     \
        using TableViewOf::TableViewOf;                         \
    };
QUMO_TABLE_VIEW(CStatusView, dataview::StatusTable, dataview::StatusScroll)
QUMO_TABLE_VIEW(CSystemView, dataview::SystemTable, dataview::StatusScroll)
QUMO_TABLE_VIEW(CWaveHeadView, dataview::WaveHeaderTable, dataview::WaveScroll)
QUMO_TABLE_VIEW(CWaveView, dataview::WaveTable, dataview::WaveScroll)
#undef QUMO_TABLE_VIEW

// The rows of the current-profile list: one per cell of the plan, the texts
// read from the document's current record when asked for.
class ProfileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ProfileListModel(CDeployDoc* doc, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Takes the plan's layout: true when the columns changed (beams or
    // coordinate system).
    bool SetupColumns();
    // Rebuilds the rows for a number of cells (clamped to 0..128).
    void SetRows(int cells);
    void SetDocument(CDeployDoc* doc) { m_doc = doc; }
    // Every visible text asked for again.
    void Refresh();

    int m_nBeams = 0;
    int m_nCells = 0;
    int m_nCoordSystem = -1;

private:
    CDeployDoc* m_doc;
    dataview::ProfileLayout m_layout;
    std::vector<dataview::ProfileColumn> m_columns;
};

// A report list of the document's records with the table font and colours.
class CDataListView : public QTableView {
    Q_OBJECT
public:
    explicit CDataListView(CDeployDoc* doc, QWidget* parent = nullptr);
    ~CDataListView() override;
    bool SetViewFont(const LogFont& font);
    // Columns as wide as their headings and values need at the view font.
    void AutoSizeColumns();
    // The width that shows every column without scrolling.
    int ContentWidth() const;
    virtual void SetupColumns() {}
    // hint: the plan's number of cells (rows rebuilt), -1 after new data, 0
    // only repaints.
    virtual void OnUpdate(long hint);
    void ApplyColors();
    virtual void SetDocument(CDeployDoc* doc);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    CDeployDoc* m_doc;
    int m_nTimerId = 0;
};

class CProfileListView : public CDataListView {
    Q_OBJECT
public:
    explicit CProfileListView(CDeployDoc* doc, QWidget* parent = nullptr);
    void SetupColumns() override;
    void OnUpdate(long hint) override;
    void SetDocument(CDeployDoc* doc) override;
    ProfileListModel* Model() const { return m_model; }

private:
    ProfileListModel* m_model;
};

// The left pane's tabs.
class CDataTabbedView : public QTabWidget {
    Q_OBJECT
public:
    CDataTabbedView(CDeployDoc* doc, bool waveProcessing, QWidget* parent = nullptr);
    // Takes the document once it exists (the frame is built first).
    void AttachDocument(CDeployDoc* doc);
    // The tabs take the document's colour scheme.
    void ApplyColors();
    // Refreshes the visible tab from the document's latest records.
    void UpdateActiveView();
    // Every tab takes the new table font; the visible tab's answer.
    bool SetViewFont(const LogFont& font);
    // The width that shows the widest table whole.
    int ContentWidth() const;
    // The document changed its plan: the list rebuilds its rows.
    void OnUpdate(long hint);
    // Prints the deployment summary on `pages` pages.
    bool PrintSummary(QPagedPaintDevice& device, int pages = 2) const;
    // Pages of a printout: one from a table view that has the focus, two
    // from the data tabs.
    int MaxPrintPage() const;
    // File > Print: the summary on the pages of 1..lastPage that the
    // printer's range asks for (all of them when it asks for none).
    bool Print(QPrinter& printer, int lastPage) const;
    // The deployment summary to print, asked for at every printout (the main
    // frame hands in the document's, rebuilt with the computer's clock).
    std::function<std::string()> summaryText;

    CWaveView* m_pWaveView = nullptr;
    CWaveHeadView* m_pWaveHeadView = nullptr;
    CProfileListView* m_pProfileView = nullptr;
    CSensorView* m_pSensorView = nullptr;
    CStatusView* m_pStatusView = nullptr;
    CSystemView* m_pSystemView = nullptr;

private:
    CDeployDoc* m_doc;
};

// The lines of a summary that are printed: every line ended by CR LF; text
// after the last CR LF is not printed.
std::vector<std::string> SummaryPrintLines(const std::string& summary);
