// The program's main window: menu bar, the "Standard" toolbar, a four-pane
// status bar and a splitter with the data tabs on the left and the graph
// tabs on the right. It makes QActions of the command table, enables them by
// the document's state, owns timers 1 and 2, composes the title and turns
// the messages of worker threads into calls on the GUI thread.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "document/cmd_line_info.h"
#include "document/doc_seams.h"
#include "platform/message_target.h"

class CDeployDoc;
class QtLinkProgress;
class CDataTabbedView;
class CGraphTabbedView;
class CProbeView;
class QAction;
class QMenu;
class QPrinter;
class RecentFileList;

// What the frame takes from the application.
struct FrameInfo {
    const CCmdLineInfo* switches = nullptr;
    std::string templateTitle = "QUMO";     // the document template's window title
    std::string versionText = "Version 2.00.02";
    bool brinemarInstalled = false;
    RecentFileList* recent = nullptr;
    // Frame commands that the application carries out (About, View Reset).
    std::function<void(UINT)> appCommand;
};

class CMainFrame : public QMainWindow, public DocFrame, public DocViews, public plat::MessageTarget {
    Q_OBJECT
public:
    explicit CMainFrame(FrameInfo info = {}, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The document is attached once it exists; commands need it.
    void AttachDocument(CDeployDoc* doc);
    CDeployDoc* Document() const { return doc_; }

    // DocFrame.
    void SetStatusPaneText(int pane, const std::string& text) override;
    void SetStatusPaneTextColor(const std::string& text, COLORREF textColor, COLORREF background) override;
    void ResetStatusPaneColor() override;
    void SetDocumentTitle(const std::string& title) override;
    void SetTimer(int id, unsigned ms) override;
    void KillTimer(int id) override;
    bool TimerArmed(int id) const override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void LinkBusy() override;
    // The link's wait cursor is showing (until the event loop waits again).
    bool LinkBusyShown() const { return linkBusy_; }
    void SetLargeButtons(bool large) override;
    void RedrawAll() override;
    void PostCommand(UINT id) override;
    // The progress window of the link's long operations (qt_seams_progress.cpp).
    plat::Progress* LinkProgress() override;

    // DocViews (the panes forward to the tab views).
    void UpdateAllViews(long hint) override;
    void ApplyGraphSettings(int flag) override;
    void ApplyProbeColorScheme() override;
    void SetDataViewFont(const LogFont& font) override;
    void UpdateActiveDataView() override;
    // The analog-input sweep takes the new scaling; the data tabs redraw.
    void RefreshAnalogInputs() override;
    void UpdateCurrentGraphs() override;
    void UpdateSensorGraphs() override;
    void UpdateWaveGraphs() override;
    void SetGraphTimeSpan(int seconds) override;
    void RedrawAllGraphs() override;
    void ClearAllGraphs() override;

    // Instrument checks (main_frame_probe.cpp): the right pane switches
    // between the graph tabs and the probe view. The graph tabs stay alive
    // (hidden) while the probe view is shown.
    void ShowProbeView(int kind, int mode) override;
    void AddProbeData(int id) override;
    bool ProbeViewShown() const override { return probeView_ != nullptr; }
    void ShowWaveBurstTabs() override;
    CProbeView* ProbeView() const { return probeView_; }
    int RightPane() const { return probeView_ != nullptr ? kRightPaneProbe : kRightPaneGraphs; }
    void RecolorProbeView();

    // MessageTarget.
    bool Post(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool Send(UINT msg, WPARAM wParam, LPARAM lParam, unsigned timeoutMs, LRESULT* result = nullptr) override;
    // The handler of a worker's message, on the GUI thread.
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    // Runs a command as if chosen from the menu.
    void RunCommand(UINT id);
    // The command itself, without the wait for a running one.
    void RunCommandNow(UINT id);
    // Re-evaluates enable rules, check marks and shown items.
    void UpdateCommandUi();
    QAction* Action(UINT id) const;
    QMenu* TopMenu(const QString& text) const;

    // Hides the first top-level menu whose caption contains the text.
    void RemoveTopMenu(const QString& text);
    // Appends a suffix to the window title (once).
    void SetTitleSuffix(const std::string& suffix) override;
    // Widens a normal window to at least 950 pixels.
    void EnsureMinimumWidth(bool flag) override;

    // Splitter column 0: ideal and minimum width.
    void SetSplitterColumn(int ideal, int minimum);
    // First start (main_frame_layout.cpp): the window and the left pane
    // sized so the widest data table shows whole beside the graphs, within
    // the screen's area (the window's screen when none is given); returns
    // the pane's width.
    int FitToContent(QRect area = QRect());
    // Widens the left pane (never narrows it) to show the widest table,
    // leaving the graphs a useful width.
    void FitDataPaneToTables();
    int SplitterWidth() const;
    int SplitterMinimum() const { return splitterMin_; }

    // Automatic-start timer: the period computed at start; a period of 0
    // fires once.
    void ArmAutoStartTimer(unsigned periodMs);
    bool ToolbarVisible() const { return toolbarVisible_; }
    void SetToolbarVisibleFlag(bool visible) { toolbarVisible_ = visible; }

    QString StatusPaneText(int pane) const;
    QTabWidget* DataTabs() const;
    CDataTabbedView* DataTabView() const { return dataTabs_; }
    QTabWidget* GraphTabs() const;
    CGraphTabbedView* GraphTabView() const { return graphTabs_; }
    QToolBar* ToolBar() const { return toolBar_; }
    int ToolbarIconSize() const;

    // Timer 1 and 2 work.
    void OnTimer(int id);
    // The printer of File > Print, Print Preview and Print Setup: a PDF
    // file by default, its settings kept while the program runs.
    QPrinter& Printer();

    // Called before the window closes: the window's placement and the
    // splitter's widths for the application to save.
    std::function<void()> onClosing;
    // Last time (seconds) of the clock synchronisation and of the automatic
    // download refresh.
    std::int64_t m_tLastSync = 0;
    std::int64_t m_tLastRefresh = 0;
    int m_nSyncIntervalMinutes = 120;
    bool m_bAutoTimerFirst = true;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildPanes();
    void FillMenu(QMenu* menu, const void* nodes);
    void FillRecentFiles(QMenu* menu);
    void UpdateMenu(QMenu* menu);
    void RefreshTitle();
    void ApplySchemeToPanes();
    void OnFrameCommand(UINT id);
    LRESULT OnCommError(WPARAM wParam, LPARAM lParam);
    LRESULT OnNewRecord(WPARAM wParam, LPARAM lParam);
    LRESULT OnCommLog(WPARAM wParam, LPARAM lParam);
    LRESULT OnAuxData(WPARAM wParam, LPARAM lParam);
    LRESULT OnResultsUpdated(WPARAM wParam, LPARAM lParam);

    FrameInfo info_;
    CCmdLineInfo noSwitches_;
    CDeployDoc* doc_ = nullptr;
    std::map<UINT, QAction*> actions_;
    std::map<QString, QMenu*> topMenus_;
    QToolBar* toolBar_ = nullptr;
    QSplitter* splitter_ = nullptr;
    CDataTabbedView* dataTabs_ = nullptr;
    CGraphTabbedView* graphTabs_ = nullptr;
    CProbeView* probeView_ = nullptr;
    QLabel* panes_[4] = {};
    QTimer* timers_[3] = {};
    QTimer* uiTimer_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    unsigned autoPeriodMs_ = 0;
    bool autoTimer_ = false;
    bool toolbarVisible_ = true;
    bool largeButtons_ = false;
    int splitterMin_ = 10;
    // Column 0's width until the splitter has been laid out on screen.
    int splitterIdeal_ = 260;
    int waitCursor_ = 0;
    bool linkBusy_ = false;
    QMetaObject::Connection idleWatch_;
    std::string docTitle_;
    std::string titleSuffix_;
    // Long link operations: the progress window, and the commands that
    // arrived while another one ran (its progress window or a dialog runs
    // the event loop); they run in order once it has ended.
    std::unique_ptr<QtLinkProgress> linkProgress_;
    int commandDepth_ = 0;
    std::vector<UINT> deferredCommands_;
};

// The toolbar's picture of a command, drawn at the given size.
QIcon CommandIcon(UINT id, int size);
