/*
 * Holds the main window: menus, toolbar, status panes, the two tabbed views and the route by which
 * commands and messages reach the document. BuildActions makes one action per command, which
 * menus, toolbar and shortcuts share; a triggered action goes through RunCommand, which runs one
 * command at a time and puts later ones off. Worker threads use Post or Send, which bring a
 * message to the GUI thread and into HandleMessage. The window does not own the document, and doc_
 * is null until AttachDocument. Two timers serve automatic start or download and clock setting.
 */
#include "app/main_frame.h"

#include "app/accel_first.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>

#include "document/app_timing.h"
#include "document/clock_sync.h"
#include "document/commands.h"
#include "document/deploy_doc.h"
#include "app/frame_text.h"
#include "app/qt_platform.h"
#include "app/qt_seams.h"
#include "app/qt_seams_progress.h"
#include "dialogs/qt_text.h"
#include "document/recent_files.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/string_table.h"
#include "views/data_views.h"
#include "views/graph_tabs.h"
#include "views/sweep_view.h"

namespace {

QColor FromColorRef(COLORREF c)
{
    // A COLORREF keeps red in its lowest byte: 0x0000FF becomes red (255, 0, 0), not blue.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

UINT ActionId(const QAction* a)
{
    return a->data().toUInt();
}

QString MenuText(const char* text)
{
    QString s = QString::fromUtf8(text);
    // The part from the tab on is cut off; BuildActions sets the shortcut separately from c.accel.
    int tab = s.indexOf(QLatin1Char('\t'));
    return tab < 0 ? s : s.left(tab);
}

std::int64_t NowSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

CMainFrame::CMainFrame(FrameInfo info, QWidget* parent) : QMainWindow(parent), info_(std::move(info))
{
    // The build steps below dereference switches, so a null pointer is replaced by the frame's own
    // set.
    if (info_.switches == nullptr)
        info_.switches = &noSwitches_;
    setObjectName(QStringLiteral("MainFrame"));
    // The ids 1 and 2 are also the array index. Both timers are single-shot, so OnTimer has to
    // start timer 1 again for a repeating tick.
    for (int id = 1; id <= 2; ++id) {
        timers_[id] = new QTimer(this);
        timers_[id]->setSingleShot(true);
        connect(timers_[id], &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    // Must come before the menus and the toolbar, which fetch their actions with at() and would
    // throw on a missing id.
    BuildActions();
    new AccelFirst(this);
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    BuildPanes();
    setAcceptDrops(true);
    setWindowIcon(CommandIcon(cmd::kUseExisting, 32));
    m_nSyncIntervalMinutes = 120;
    m_tLastSync = NowSeconds();
    resize(1000, 680);

    // The toolbar follows the document's state on a short timer; menus are
    // brought up to date when they open.
    uiTimer_ = new QTimer(this);
    connect(uiTimer_, &QTimer::timeout, this, &CMainFrame::UpdateCommandUi);
    uiTimer_->start(250);
    RefreshTitle();
}

CMainFrame::~CMainFrame()
{
    // The cursor set by LinkBusy is still on the application's cursor stack, and the idle watch
    // that would take it off ends with this window.
    if (linkBusy_)
        QApplication::restoreOverrideCursor();
    // Cleared only if this window is still the registered one, so that another window's
    // registration is kept.
    if (plat::MainWindow() == this)
        plat::SetMainWindow(nullptr);
}

void CMainFrame::AttachDocument(CDeployDoc* doc)
{
    doc_ = doc;
    // Workers and the playback reach the GUI through the main window.
    plat::SetMainWindow(this);
    if (doc_ != nullptr) {
        doc_->m_comm.m_ownerWnd = this;
        docTitle_ = doc_->GetTitle();
        // The tabs were built with a null document in BuildPanes and get the real one here.
        dataTabs_->AttachDocument(doc_);
        graphTabs_->AttachDocument(doc_);
        // Printing shows the deployment summary as of the computer's clock.
        dataTabs_->summaryText = [doc] { return doc->BuildSummaryForPrinting(); };
        RefreshTitle();
        ApplySchemeToPanes();
    }
    UpdateCommandUi();
}

// ---- Commands ----------------------------------------------------------------

void CMainFrame::BuildActions()
{
    for (const cmd::Command& c : cmd::Commands()) {
        auto* a = new QAction(MenuText(c.text), this);
        a->setData(c.id);
        a->setObjectName(QStringLiteral("cmd%1").arg(c.id));
        // An ApplicationShortcut also works while another window of the program is active. The
        // action is added to the frame below, and AccelFirst searches the frame's actions for it.
        if (c.accel[0] != '\0') {
            a->setShortcut(QKeySequence(QString::fromUtf8(c.accel)));
            a->setShortcutContext(Qt::ApplicationShortcut);
        }
        // Qt ignores setChecked on an action that is not checkable, so the checks set in
        // UpdateCommandUi depend on this.
        if (c.check != nullptr || c.id == cmd::kViewToolbar || c.id == cmd::kViewStatusBar)
            a->setCheckable(true);
        // The command's id is also the id of its prompt, which holds status text, newline,
        // tooltip: "Opens a file\nOpen" gives the tip "Open". A prompt without a newline serves as
        // both.
        std::string prompt = plat::LoadString(c.id);
        if (!prompt.empty()) {
            QString p = QString::fromStdString(prompt);
            int nl = p.indexOf(QLatin1Char('\n'));
            a->setStatusTip(nl < 0 ? p : p.left(nl));
            a->setToolTip(nl < 0 ? p : p.mid(nl + 1));
        } else {
            a->setToolTip(QString::fromStdString(cmd::PlainText(c.text)));
        }
        connect(a, &QAction::triggered, this, [this, id = c.id] { RunCommand(id); });
        actions_[c.id] = a;
        addAction(a);  // shortcuts work even where the item is hidden
    }
    // The recent-file actions start hidden and without text; FillRecentFiles fills them when the
    // File menu opens. RunCommandNow handles their ids before it looks up a command.
    for (UINT id = cmd::kFileMru1; id <= cmd::kFileMru8; ++id) {
        auto* a = new QAction(this);
        a->setData(id);
        a->setObjectName(QStringLiteral("cmd%1").arg(id));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        actions_[id] = a;
    }
}

// Adds one level of the menu tree and calls itself for each submenu. nodesPtr must point to a
// vector of cmd::MenuNode, since the cast cannot check it. An id without an action makes at()
// throw.
void CMainFrame::FillMenu(QMenu* menu, const void* nodesPtr)
{
    const auto& nodes = *static_cast<const std::vector<cmd::MenuNode>*>(nodesPtr);
    for (const cmd::MenuNode& n : nodes) {
        switch (n.kind) {
        case cmd::MenuNode::Item:
            menu->addAction(actions_.at(n.id));
            break;
        case cmd::MenuNode::Separator:
            menu->addSeparator();
            break;
        case cmd::MenuNode::Popup: {
            QMenu* sub = menu->addMenu(QString::fromUtf8(n.text));
            sub->setObjectName(QStringLiteral("menu") + QString::fromUtf8(n.text).remove(QLatin1Char('&')));
            FillMenu(sub, &n.children);
            break;
        }
        case cmd::MenuNode::RecentFiles:
            for (UINT id = cmd::kFileMru1; id <= cmd::kFileMru8; ++id)
                menu->addAction(actions_.at(id));
            break;
        }
    }
    // Each menu, submenus included, is brought up to date on its own just before it opens.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
}

void CMainFrame::BuildMenus()
{
    for (const cmd::MenuNode& top : cmd::MainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(top.text));
        menu->setObjectName(QStringLiteral("menu") + QString::fromUtf8(top.text).remove(QLatin1Char('&')));
        FillMenu(menu, &top.children);
        // Keyed by the full text with its ampersand, so TopMenu must be asked for "&File", not
        // "File".
        topMenus_[QString::fromUtf8(top.text)] = menu;
        // A menu that does not apply is hidden, not left out, so TopMenu still finds it.
        if (!cmd::IsTopMenuShown(top.text, *info_.switches, info_.brinemarInstalled))
            menu->menuAction()->setVisible(false);
    }
}

void CMainFrame::BuildToolBar()
{
    toolBar_ = new QToolBar(QStringLiteral("Standard"), this);
    // saveState and restoreState identify a toolbar by its object name; with another name a stored
    // place is no longer found.
    toolBar_->setObjectName(QStringLiteral("Standard"));
    toolBar_->setIconSize(QSize(24, 24));
    for (UINT id : cmd::ToolbarButtons()) {
        if (id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        // The companion program's button is there only with the program.
        if (id == cmd::kStartBrinemarDeployment && !info_.brinemarInstalled)
            continue;
        QAction* a = actions_.at(id);
        a->setIcon(CommandIcon(id, 24));
        toolBar_->addAction(a);
    }
    addToolBar(Qt::LeftToolBarArea, toolBar_);
}

void CMainFrame::BuildStatusBar()
{
    for (int i = 0; i < 4; ++i) {
        panes_[i] = new QLabel(this);
        panes_[i]->setObjectName(QStringLiteral("pane%1").arg(i));
        panes_[i]->setContentsMargins(4, 0, 4, 0);
    }
    // Pane 0 stretches over the width the others leave. The permanent widgets sit at the right,
    // where temporary messages do not cover them.
    statusBar()->addWidget(panes_[0], 1);
    for (int i = 1; i < 4; ++i)
        statusBar()->addPermanentWidget(panes_[i]);
    panes_[0]->setText(QString::fromStdString(plat::LoadString(IDS_READY)));
    panes_[1]->setFixedWidth(300);
    panes_[2]->setFixedWidth(300);
    panes_[3]->setFixedWidth(320);
    SetStatusPaneText(2, plat::LoadString(IDS_STATE_DISCONNECTED));
    SetStatusPaneText(3, "COM1 - 9600");
}

void CMainFrame::BuildPanes()
{
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("splitter"));
    const bool waves = info_.switches->m_bZezoZurcessing != 0;
    dataTabs_ = new CDataTabbedView(nullptr, waves, splitter_);
    graphTabs_ = new CGraphTabbedView(nullptr, waves, splitter_);
    splitter_->setCollapsible(0, false);
    splitter_->setStretchFactor(1, 1);
    setCentralWidget(splitter_);
    SetSplitterColumn(260, 10);
}

QAction* CMainFrame::Action(UINT id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* CMainFrame::TopMenu(const QString& text) const
{
    auto it = topMenus_.find(text);
    return it == topMenus_.end() ? nullptr : it->second;
}

void CMainFrame::UpdateMenu(QMenu* menu)
{
    // Enabled and checked states come first, then the recent files, then which items are shown.
    // The separator pass must be last, since it depends on the final visibility of the items.
    UpdateCommandUi();
    if (menu == TopMenu(QStringLiteral("&File")))
        FillRecentFiles(menu);
    const CCmdLineInfo& sw = *info_.switches;
    // Submenus and recent-file entries are passed over: IsItemShown is asked only about plain
    // commands, and the recent files got their visibility from FillRecentFiles.
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->menu() == nullptr && ActionId(a) != 0 &&
            !(ActionId(a) >= cmd::kFileMru1 && ActionId(a) <= cmd::kFileMru8))
            a->setVisible(cmd::IsItemShown(ActionId(a), sw));
    // No separator at either end and none twice in a row.
    QAction* pending = nullptr;
    bool anyBefore = false;
    // A separator is shown only when a visible item came before it and another follows. For
    // separator, A, separator, separator, B, separator, only the third separator appears, between
    // A and B.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            a->setVisible(false);
            if (anyBefore)
                pending = a;
            continue;
        }
        if (!a->isVisible())
            continue;
        if (pending != nullptr)
            pending->setVisible(true);
        pending = nullptr;
        anyBefore = true;
    }
}

void CMainFrame::FillRecentFiles(QMenu*)
{
    const std::vector<std::string> none;
    const auto& files = info_.recent != nullptr ? info_.recent->Files() : none;
    // Opening another file from the list is barred while data are collected, a data record is open
    // or automatic download is on.
    bool enabled = doc_ != nullptr && doc_->m_bCollecting == 0 && !doc_->m_bDataRecordOpen &&
                   doc_->m_settings.autoDownload == 0;
    for (UINT id = cmd::kFileMru1; id <= cmd::kFileMru8; ++id) {
        QAction* a = actions_.at(id);
        std::size_t i = id - cmd::kFileMru1;
        if (i < files.size()) {
            // The number becomes the mnemonic: the first file reads "&1" and then its path.
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(files[i])));
            a->setVisible(true);
            a->setEnabled(enabled);
        } else if (i == 0) {
            // An empty list shows its place, disabled.
            a->setText(QStringLiteral("Recent File"));
            a->setVisible(true);
            a->setEnabled(false);
        } else {
            a->setVisible(false);
        }
    }
}

void CMainFrame::UpdateCommandUi()
{
    for (const cmd::Command& c : cmd::Commands()) {
        QAction* a = actions_.at(c.id);
        // Commands handled by the frame need no document and stay enabled; the others need one and
        // ask it.
        if (c.route == cmd::Route::Frame) {
            a->setEnabled(true);
            // The toolbar's check follows toolbarVisible_. Before the window is shown its status
            // bar reports itself invisible, so it is then counted as shown.
            if (c.id == cmd::kViewToolbar)
                a->setChecked(toolbarVisible_);
            else if (c.id == cmd::kViewStatusBar)
                a->setChecked(statusBar()->isVisible() || !isVisible());
            continue;
        }
        bool enabled = doc_ != nullptr && cmd::IsEnabled(c, *doc_);
        // This runs four times a second from uiTimer_, so the state is set only when it differs.
        if (a->isEnabled() != enabled)
            a->setEnabled(enabled);
        if (c.check != nullptr && doc_ != nullptr)
            a->setChecked(cmd::IsChecked(c, *doc_));
    }
}

void CMainFrame::RunCommand(UINT id)
{
    // A command that arrives while another one runs (posted, or from the
    // automatic start, and delivered by the event loop of that command's
    // progress window or dialog) waits until the running one has ended.
    if (commandDepth_ > 0) {
        deferredCommands_.push_back(id);
        return;
    }
    // The depth is above zero just while RunCommandNow runs; OnTimer also reads it to keep the
    // clock synchronization off the link.
    ++commandDepth_;
    RunCommandNow(id);
    --commandDepth_;
    // No link operation keeps its progress window, which holds the main
    // window disabled, past the command that opened it.
    if (doc_ != nullptr)
        doc_->m_comm.CloseProgress();
    std::vector<UINT> waiting;
    // The list is emptied before posting, and the commands are posted, not called: each comes back
    // through RunCommand from the event loop in order of arrival, and is put off again if another
    // command is running then.
    waiting.swap(deferredCommands_);
    for (UINT next : waiting)
        PostCommand(next);
}

void CMainFrame::RunCommandNow(UINT id)
{
    if (id >= cmd::kFileMru1 && id <= cmd::kFileMru8) {
        std::size_t i = id - cmd::kFileMru1;
        if (doc_ != nullptr && info_.recent != nullptr && i < info_.recent->Files().size()) {
            // A copy, so the path does not depend on the list staying unchanged while the document
            // opens the file.
            std::string path = info_.recent->Files()[i];
            doc_->OpenDocumentFile(path);
        }
        UpdateCommandUi();
        return;
    }
    const cmd::Command* c = cmd::FindCommand(id);
    if (c == nullptr)
        return;
    // For a document command the enabled state is tested again, since a posted command can arrive
    // after the document's state has changed.
    if (c->route == cmd::Route::Frame) {
        OnFrameCommand(id);
    } else if (doc_ != nullptr && cmd::IsEnabled(*c, *doc_)) {
        c->handler(*doc_, id);
    }
    // Settings a command changed are on disk at once, not only at exit.
    if (doc_ != nullptr)
        doc_->SaveSettingsIfChanged();
    UpdateCommandUi();
}

void CMainFrame::OnFrameCommand(UINT id)
{
    switch (id) {
    case cmd::kAppExit:
        close();
        break;
    case cmd::kViewToolbar:
        // The flag, not the widget's visibility, decides the next state and the menu's check, so
        // it must change together with the toolbar.
        toolbarVisible_ = !toolbarVisible_;
        toolBar_->setVisible(toolbarVisible_);
        update();
        break;
    case cmd::kViewStatusBar:
        statusBar()->setVisible(!statusBar()->isVisible());
        break;
    case cmd::kFilePrint: {
        // The page count follows the view that had the focus, before the
        // dialog takes it.
        const int pages = dataTabs_->MaxPrintPage();
        QPrintDialog dialog(&Printer(), this);
        dialog.setMinMax(1, pages);
        if (dialog.exec() == QDialog::Accepted)
            dataTabs_->Print(Printer(), pages);
        break;
    }
    case cmd::kFilePrintPreview: {
        const int pages = dataTabs_->MaxPrintPage();
        QPrintPreviewDialog preview(&Printer(), this);
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [this, pages](QPrinter* printer) { dataTabs_->Print(*printer, pages); });
        preview.exec();
        break;
    }
    case cmd::kFilePrintSetup: {
        QPageSetupDialog setup(&Printer(), this);
        setup.exec();
        break;
    }
    default:
        // The remaining frame commands, such as the about box, belong to the application object,
        // which receives them through this callback.
        if (info_.appCommand)
            info_.appCommand(id);
        break;
    }
}

void CMainFrame::PostCommand(UINT id)
{
    // Queued even on the GUI thread, so the command runs from the event loop and never inside this
    // call.
    QMetaObject::invokeMethod(this, [this, id] { RunCommand(id); }, Qt::QueuedConnection);
}

void CMainFrame::RemoveTopMenu(const QString& text)
{
    QList<QAction*> items = menuBar()->actions();
    // The last item (Help) is never looked at.
    for (int i = 0; i + 1 < items.size(); ++i) {
        // The text must match with its ampersand, as in "&Brinemar". The item is hidden and not
        // deleted, so the pointers in topMenus_ stay valid.
        if (items[i]->text().contains(text)) {
            items[i]->setVisible(false);
            return;
        }
    }
}

// ---- Title --------------------------------------------------------------------

void CMainFrame::SetDocumentTitle(const std::string& title)
{
    docTitle_ = title;
    RefreshTitle();
}

void CMainFrame::RefreshTitle()
{
    std::string base = docTitle_.empty() ? info_.templateTitle : docTitle_ + " - " + info_.templateTitle;
    std::string title = ComposeFrameTitle(base, info_.versionText);
    // The suffix goes on last, because TitleWithSuffix cuts off whatever follows it.
    if (!titleSuffix_.empty())
        title = TitleWithSuffix(title, titleSuffix_);
    setWindowTitle(QString::fromStdString(title));
}

void CMainFrame::SetTitleSuffix(const std::string& suffix)
{
    titleSuffix_ = suffix;
    RefreshTitle();
}

void CMainFrame::EnsureMinimumWidth(bool flag)
{
    if (!flag || isMaximized() || isMinimized() || isFullScreen())
        return;
    if (width() < 950)
        resize(950, height());
}

// ---- Status bar -----------------------------------------------------------

void CMainFrame::SetStatusPaneText(int pane, const std::string& text)
{
    if (pane < 0 || pane > 3)
        return;
    QString t = DisplayText(text);
    QLabel* label = panes_[pane];
    if (pane > 0) {
        QMargins m = label->contentsMargins();
        // The width follows the text: 100 pixels of text, 3 spare and margins of 4 on each side
        // give 111. Pane 0 is left to stretch.
        label->setFixedWidth(label->fontMetrics().horizontalAdvance(t) + 3 + m.left() + m.right());
    }
    label->setText(t);
    // Painted at once, because a caller may go on to wait for the instrument without returning to
    // the event loop.
    label->repaint();
}

void CMainFrame::SetStatusPaneTextColor(const std::string& text, COLORREF textColor, COLORREF background)
{
    SetStatusPaneText(1, text);
    // QColor::name() gives the form a style sheet takes, so 0x0000FF is written as #ff0000.
    panes_[1]->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; }")
                                 .arg(FromColorRef(textColor).name(), FromColorRef(background).name()));
}

void CMainFrame::ResetStatusPaneColor()
{
    panes_[1]->setStyleSheet(QString());
    SetStatusPaneText(1, "  ");
}

QString CMainFrame::StatusPaneText(int pane) const
{
    return pane >= 0 && pane <= 3 ? panes_[pane]->text() : QString();
}

// ---- Timers -------------------------------------------------------------------

void CMainFrame::SetTimer(int id, unsigned ms)
{
    if (id < 1 || id > 2)
        return;
    if (id == 1) {
        // Timer 1 set by the document is the automatic download's tick: it
        // repeats, and its first tick starts the refresh interval.
        m_bAutoTimerFirst = true;
        ArmAutoStartTimer(ms);
        return;
    }
    timers_[id]->start(static_cast<int>(ms));
}

void CMainFrame::ArmAutoStartTimer(unsigned periodMs)
{
    // OnTimer restarts the timer with this period as long as autoTimer_ is set. The application
    // calls this directly for the automatic start, which leaves m_bAutoTimerFirst as it is, while
    // SetTimer sets it.
    autoPeriodMs_ = periodMs;
    timers_[1]->start(static_cast<int>(periodMs));
    autoTimer_ = true;
}

void CMainFrame::KillTimer(int id)
{
    if (id < 1 || id > 2)
        return;
    // autoTimer_ tells OnTimer to start timer 1 again, so it is cleared together with the stop.
    timers_[id]->stop();
    if (id == 1)
        autoTimer_ = false;
}

bool CMainFrame::TimerArmed(int id) const
{
    return id >= 1 && id <= 2 && timers_[id]->isActive();
}

void CMainFrame::OnTimer(int id)
{
    // The clock synchronisation talks to the instrument: while a command
    // holds the link it tries again a second later.
    if (id == 2 && commandDepth_ > 0) {
        SetTimer(2, 1000);
        return;
    }
    if (id == 2) {
        KillTimer(2);
        // The time is noted before the attempt, so a failed synchronization also counts as the
        // last one.
        m_tLastSync = NowSeconds();
        if (doc_ == nullptr)
            return;
        XqClockLink link(doc_->m_comm, FormatLinkAddress(doc_->m_settings.link));
        ClockSyncResult result = SynchronizeClock(link, plat::GetClock());
        SetStatusPaneTextColor(result.text, result.textColor, result.background);
        return;
    }
    const std::int64_t now = NowSeconds();
    const bool automatic = autoTimer_;
    // Started again before the work below, so the early returns leave the tick running.
    if (automatic && autoPeriodMs_ > 0)
        timers_[1]->start(static_cast<int>(autoPeriodMs_));
    if (doc_ == nullptr)
        return;
    // Until the document's m_bAutoStarted is set, each tick posts the start command and does
    // nothing else. Posting keeps the command out of the timer's handler.
    if (info_.switches->AutoStart() && doc_->m_bAutoStarted == 0) {
        PostCommand(info_.switches->m_bStartWithRecorder ? cmd::kStartWithRecorder : cmd::kStartDataCollection);
        return;
    }
    // The first tick refreshes at once and starts the interval. Later ticks compare seconds: an
    // interval of 10 minutes lets the next refresh happen when 600 seconds have passed.
    if (m_bAutoTimerFirst) {
        doc_->RefreshLatestFileByTimer();
        m_bAutoTimerFirst = false;
        m_tLastRefresh = now;
    } else if (now - m_tLastRefresh >= static_cast<std::int64_t>(doc_->m_settings.interval) * 60) {
        doc_->m_bRefreshDue = 1;
        doc_->RefreshLatestFileByTimer();
        m_tLastRefresh = now;
    }
}

// ---- Wait cursor, toolbar size, redraw ---------------------------------------

void CMainFrame::BeginWaitCursor()
{
    // Calls nest: only the first sets the cursor and only the last EndWaitCursor takes it back,
    // since Qt stacks override cursors.
    if (waitCursor_++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CMainFrame::EndWaitCursor()
{
    if (waitCursor_ > 0 && --waitCursor_ == 0)
        QApplication::restoreOverrideCursor();
}

void CMainFrame::LinkBusy()
{
    // The cursor may be changed only in the GUI thread, so a call from a worker does nothing;
    // neither does a second call while the flag is set.
    if (linkBusy_ || QThread::currentThread() != thread())
        return;
    linkBusy_ = true;
    // Shown at once (the GUI thread is about to wait for the instrument),
    // taken back when the event loop has nothing left to do and waits: after
    // the operation, or in a dialog that waits for the person. Events sent
    // on the way (a pane repainted) do not count as idle.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Connected once and kept for later operations; linkBusy_ decides whether there is a cursor to
    // take back when the loop goes idle.
    if (!idleWatch_) {
        if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
            idleWatch_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (!linkBusy_)
                    return;
                linkBusy_ = false;
                QApplication::restoreOverrideCursor();
            });
        }
    }
}

int CMainFrame::ToolbarIconSize() const
{
    return toolBar_->iconSize().width();
}

void CMainFrame::SetLargeButtons(bool large)
{
    largeButtons_ = large;
    int size = large ? 36 : 24;
    toolBar_->setIconSize(QSize(size, size));
    for (QAction* a : toolBar_->actions())
        if (!a->isSeparator())
            a->setIcon(CommandIcon(ActionId(a), size));
}

void CMainFrame::RedrawAll()
{
    ApplySchemeToPanes();
    update();
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
    // Painted now: the commands call this before they wait for the
    // instrument, where the event loop does not run (the place of a dialog
    // just closed would stay empty until the link work ends).
    if (isVisible())
        repaint();
}

void CMainFrame::ApplySchemeToPanes()
{
    if (doc_ == nullptr)
        return;
    // Entry 2 of the scheme is the background and entry 1 the text; OnCommLog takes its line
    // colours from entries 0 and 1.
    QColor back = FromColorRef(doc_->m_clrScheme[2]);
    QColor text = FromColorRef(doc_->m_clrScheme[1]);
    dataTabs_->ApplyColors();
    for (QTabWidget* tabs : {static_cast<QTabWidget*>(dataTabs_), static_cast<QTabWidget*>(graphTabs_)}) {
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* page = tabs->widget(i);
            QPalette pal = page->palette();
            pal.setColor(QPalette::Window, back);
            pal.setColor(QPalette::WindowText, text);
            page->setPalette(pal);
        }
    }
}

// ---- Views ------------------------------------------------------------------

void CMainFrame::UpdateAllViews(long hint)
{
    dataTabs_->OnUpdate(hint);
    // A new plan (its number of cells as hint) rescales the profile charts
    // and restarts the sweeps.
    if (hint != 0 && doc_ != nullptr)
        graphTabs_->SetTimeSpan(doc_->m_settings.timeSpan);
    graphTabs_->OnUpdate(0);
}

void CMainFrame::ApplyGraphSettings(int flag)
{
    ApplySchemeToPanes();
    graphTabs_->ApplySettings(flag);
    // After a configuration write, planning or a playback file the profile
    // charts take the plan's cells and the sweeps the time span.
    if (flag == 0 && doc_ != nullptr)
        graphTabs_->SetTimeSpan(doc_->m_settings.timeSpan);
}

void CMainFrame::ApplyProbeColorScheme()
{
    ApplySchemeToPanes();
    RecolorProbeView();
}

void CMainFrame::SetDataViewFont(const LogFont& font)
{
    dataTabs_->SetViewFont(font);
    // A larger font makes wider tables: the pane follows them.
    FitDataPaneToTables();
}

QTabWidget* CMainFrame::GraphTabs() const
{
    return graphTabs_;
}

void CMainFrame::UpdateCurrentGraphs()
{
    graphTabs_->UpdateCurrentGraphs();
}

void CMainFrame::UpdateSensorGraphs()
{
    graphTabs_->UpdateSensorGraphs();
}

void CMainFrame::UpdateWaveGraphs()
{
    graphTabs_->UpdateWaveGraphs();
}

void CMainFrame::SetGraphTimeSpan(int seconds)
{
    graphTabs_->SetTimeSpan(seconds);
}

void CMainFrame::RedrawAllGraphs()
{
    graphTabs_->RedrawAll();
}

void CMainFrame::ClearAllGraphs()
{
    graphTabs_->ClearAll();
}

QTabWidget* CMainFrame::DataTabs() const
{
    return dataTabs_;
}

void CMainFrame::UpdateActiveDataView()
{
    dataTabs_->UpdateActiveView();
}

void CMainFrame::RefreshAnalogInputs()
{
    // The pointer can be null, and then there are no labels to set up; the data view is updated in
    // either case.
    if (CSingleSweepView* sweep = graphTabs_->m_sweeps[CGraphTabbedView::kAnalog]) {
        sweep->SetupAnalogLabels();
        sweep->SetupQuantity(false);
    }
    dataTabs_->UpdateActiveView();
}

QPrinter& CMainFrame::Printer()
{
    // Made on first use and kept, so page setup carries over to later prints and the file name
    // stays the one formed then. "plan.v2.dpl" gives "plan.v2.pdf" in the home folder.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setOutputFormat(QPrinter::PdfFormat);
        QString name = QFileInfo(QString::fromStdString(docTitle_)).completeBaseName();
        if (name.isEmpty())
            name = QStringLiteral("Untitled");
        printer_->setOutputFileName(QDir::home().filePath(name + QStringLiteral(".pdf")));
    }
    return *printer_;
}

// ---- Splitter -----------------------------------------------------------------

void CMainFrame::SetSplitterColumn(int ideal, int minimum)
{
    splitterMin_ = minimum;
    splitterIdeal_ = ideal;
    dataTabs_->setMinimumWidth(std::max(minimum, 0));
    // Before layout the splitter can be narrower than the left pane asked for, so at least 100
    // pixels are kept for the right one: width 1000 and ideal 260 give 260 and 740, width 200
    // gives 260 and 100.
    int total = std::max(splitter_->width(), ideal + 100);
    splitter_->setSizes({ideal, std::max(total - ideal, 1)});
}

int CMainFrame::SplitterWidth() const
{
    QList<int> sizes = splitter_->sizes();
    // A splitter that is not on screen may have no real sizes yet, so the width last asked for is
    // given.
    if (!splitter_->isVisible() || sizes.isEmpty())
        return splitterIdeal_;
    return sizes.front();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The first column gets its width once the splitter knows its own.
    SetSplitterColumn(splitterIdeal_, splitterMin_);
}

// ---- Messages from worker threads -------------------------------------------

bool CMainFrame::Post(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Returns at once; true means only that the message was queued. The arguments travel as plain
    // values, so what lParam points to must live until the message is handled.
    QPointer<CMainFrame> self(this);
    return QMetaObject::invokeMethod(
        this,
        [self, msg, wParam, lParam] {
            if (self)
                self->HandleMessage(msg, wParam, lParam);
        },
        Qt::QueuedConnection);
}

bool CMainFrame::Send(UINT msg, WPARAM wParam, LPARAM lParam, unsigned timeoutMs, LRESULT* result)
{
    // On the GUI thread the message is handled directly: waiting here for a queued call would
    // block the loop that has to deliver it.
    if (QThread::currentThread() == thread()) {
        LRESULT r = HandleMessage(msg, wParam, lParam);
        if (result != nullptr)
            *result = r;
        return true;
    }
    struct Reply {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        // The sender gave up waiting: the message is not handled any more,
        // since the sender has acted on the failure and its lParam may be gone.
        bool abandoned = false;
        LRESULT value = 0;
    };
    // Shared by both threads, because after a timeout the sender has returned while the queued
    // call may still run.
    auto reply = std::make_shared<Reply>();
    QPointer<CMainFrame> self(this);
    bool posted = QMetaObject::invokeMethod(
        this,
        [self, reply, msg, wParam, lParam] {
            {
                // The lock is let go before the message is handled, since a sender whose time is
                // up needs it to return.
                std::lock_guard<std::mutex> lock(reply->mutex);
                if (reply->abandoned)
                    return;
            }
            LRESULT r = self ? self->HandleMessage(msg, wParam, lParam) : 0;
            std::lock_guard<std::mutex> lock(reply->mutex);
            reply->value = r;
            reply->finished = true;
            reply->done.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted)
        return false;
    std::unique_lock<std::mutex> lock(reply->mutex);
    // The predicate covers a reply that arrives before the wait begins and wake-ups without a
    // reply. On a timeout the lock is held again, so abandoned is set under the mutex the queued
    // call checks it with.
    if (!reply->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return reply->finished; })) {
        reply->abandoned = true;
        return false;
    }
    if (result != nullptr)
        *result = reply->value;
    return true;
}

LRESULT CMainFrame::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Runs on the GUI thread. Send passes the result back and Post drops it; 0 is also the answer
    // to an unknown message.
    switch (msg) {
    case WM_COMM_ERROR: return OnCommError(wParam, lParam);
    case WM_NEW_RECORD: return OnNewRecord(wParam, lParam);
    case WM_AUX_DATA: return OnAuxData(wParam, lParam);
    case WM_COMM_LOG: return OnCommLog(wParam, lParam);
    case WM_RESULTS_UPDATED: return OnResultsUpdated(wParam, lParam);
    case WM_RESUME_COLLECTION:
        if (doc_ != nullptr)
            doc_->OnResumeCollection();
        return 1;
    case WM_RECORDING_FAILED:
        if (doc_ != nullptr)
            doc_->OnRecordingFailed();
        return 0;
    case WM_LINK_LOST:
        if (doc_ != nullptr)
            doc_->OnLinkLost(static_cast<int>(wParam));
        return 0;
    case WM_PLAYBACK_END:
        if (doc_ != nullptr)
            doc_->OnPlaybackEnd();
        return 0;
    default: return 0;
    }
}

LRESULT CMainFrame::OnCommError(WPARAM wParam, LPARAM lParam)
{
    // lParam 1 is a checksum error, 2 an overflow, any other value unknown, and 0 leaves the pane
    // as it is. A nonzero wParam adds the date and time to the text.
    if (lParam == 0)
        return 0;
    unsigned id = lParam == 1 ? IDS_COMM_ERROR_CHECKSUM : lParam == 2 ? IDS_COMM_ERROR_OVERFLOW : IDS_COMM_ERROR_UNKNOWN;
    std::string text = plat::LoadString(id);
    if (wParam != 0) {
        SYSTEMTIME now = plat::GetClock().LocalNow();
        text += " [" + plat::GetDateFormatter().ShortDate(now) +
                plat::Format(" %02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond) + "]";
    }
    SetStatusPaneTextColor(text, 0xFFFFFF, 0x0000FF);
    return 1;
}

LRESULT CMainFrame::OnNewRecord(WPARAM wParam, LPARAM)
{
    // Records count only while collecting or playing back; a queued one that arrives after the
    // stop is dropped.
    if (doc_ == nullptr || (doc_->m_bCollecting == 0 && doc_->m_bPlayback == 0))
        return 0;
    // Clock setting is considered only while collecting with m_bBrinemarRunning set, and is left
    // to timer 2, so that this record is not held up by it.
    if (doc_->m_bCollecting != 0 && doc_->m_bBrinemarRunning != 0) {
        ClockSyncPlan plan = PlanClockSync(doc_->m_comm.m_conf.User(), static_cast<unsigned>(wParam), NowSeconds(),
                                           m_tLastSync, m_nSyncIntervalMinutes);
        if (plan.arm)
            SetTimer(2, plan.delayMs);
    }
    // Only the low byte is passed on: 0x0102 gives 2. PlanClockSync above receives the whole
    // value.
    doc_->OnNewData(static_cast<int>(wParam & 0xFF));
    return 1;
}

LRESULT CMainFrame::OnAuxData(WPARAM, LPARAM lParam)
{
    // lParam: low word the kind of record, high word the device's slot.
    if (doc_ == nullptr || doc_->m_bCollecting == 0)
        return 0;
    // For example 0x00030002 is slot 3 and kind 2, passed in that order.
    doc_->OnAuxData(static_cast<int>((lParam >> 16) & 0xFFFF), static_cast<int>(lParam & 0xFFFF));
    return 1;
}

LRESULT CMainFrame::OnCommLog(WPARAM wParam, LPARAM lParam)
{
    // lParam: a NUL-ended text that the sender keeps until the message is handled.
    if (doc_ == nullptr || lParam == 0)
        return 0;
    const SchemeColors& colors = doc_->m_clrScheme;
    doc_->AppendCommLog(reinterpret_cast<const char*>(lParam), wParam == 1 ? colors[0] : colors[1],
                        wParam == 1 ? 1 : 0);
    return 1;
}

LRESULT CMainFrame::OnResultsUpdated(WPARAM wParam, LPARAM lParam)
{
    if (doc_ == nullptr)
        return 0;
    // The last refresh is set one interval before the given time, so that OnTimer's comparison
    // comes true then: for 10000 and 10 minutes it becomes 9400, and 9400 + 600 is 10000.
    if (wParam == 1) {
        // The next automatic-download refresh falls due at the time given.
        m_tLastRefresh = static_cast<std::int64_t>(lParam) - static_cast<std::int64_t>(doc_->m_settings.interval) * 60;
        return 1;
    }
    if (wParam == 0) {
        doc_->OnResultsUpdatedNotice();
        return 1;
    }
    return 0;
}

// ---- Closing and dropped files --------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Asked first: on false the window stays open, with its timers running and the document not
    // closed.
    if (doc_ != nullptr && !doc_->SaveModified()) {
        event->ignore();
        return;
    }
    // Called before the document is closed and while the window still stands, so its placement can
    // be read.
    if (onClosing)
        onClosing();
    if (doc_ != nullptr)
        doc_->OnCloseDocument();
    KillTimer(2);
    KillTimer(1);
    m_bAutoTimerFirst = false;
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // Only the first local file is opened; addresses of anything else are passed over.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        if (doc_ != nullptr)
            doc_->OpenDocumentFile(url.toLocalFile().toStdString());
        break;
    }
    event->acceptProposedAction();
}

// ---- Toolbar pictures ---------------------------------------------------------

QIcon CommandIcon(UINT id, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are given on a 24 by 24 grid and scaled: at size 36 the factor is 1.5, so a
    // box 20 wide takes 30 pixels.
    p.scale(size / 24.0, size / 24.0);
    const QColor green(0, 150, 60), red(200, 30, 30), blue(30, 80, 170), dark(50, 50, 50), paper(250, 250, 245);
    auto triangle = [&p](QColor c, QRectF r) {
        QPainterPath path;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        p.fillPath(path, c);
    };
    auto disk = [&p, dark](QRectF r) {
        p.setPen(QPen(dark, 1));
        p.setBrush(QColor(90, 110, 150));
        p.drawRect(r);
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(QRectF(r.left() + r.width() * 0.25, r.top(), r.width() * 0.5, r.height() * 0.35));
    };
    auto page = [&p, dark, paper](QRectF r) {
        p.setPen(QPen(dark, 1));
        p.setBrush(paper);
        p.drawRect(r);
    };
    auto letter = [&p](const QString& text, QColor c, QRectF r) {
        QFont f = p.font();
        f.setBold(true);
        // The font is sized from the box, 0.8 of its height: 20 gives 16 grid units, which the
        // painter then scales.
        f.setPixelSize(static_cast<int>(r.height() * 0.8));
        p.setFont(f);
        p.setPen(c);
        p.drawText(r, Qt::AlignCenter, text);
    };
    switch (id) {
    case cmd::kFileNew: page({5, 2, 14, 20}); break;
    case cmd::kFileOpen:
        p.setPen(QPen(dark, 1));
        p.setBrush(QColor(230, 190, 80));
        p.drawRect(QRectF(2, 7, 20, 14));
        p.drawRect(QRectF(2, 4, 8, 3));
        break;
    case cmd::kFileSave: disk({3, 3, 18, 18}); break;
    case cmd::kFilePrint:
        page({6, 2, 12, 8});
        // Drawn in order, each over the last: the second sheet covers the lower edge of the grey
        // body.
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(2, 10, 20, 9));
        page({6, 16, 12, 6});
        break;
    case cmd::kConnect:
        p.setPen(QPen(dark, 2));
        p.drawLine(QPointF(3, 12), QPointF(9, 12));
        p.drawLine(QPointF(15, 12), QPointF(21, 12));
        p.setBrush(blue);
        p.drawRect(QRectF(8, 7, 4, 10));
        p.drawRect(QRectF(13, 7, 4, 10));
        break;
    case cmd::kTerminal:
        p.setPen(QPen(dark, 1));
        p.setBrush(Qt::black);
        p.drawRect(QRectF(2, 3, 20, 17));
        letter(QStringLiteral(">_"), QColor(80, 230, 80), {3, 5, 18, 13});
        break;
    case cmd::kUseExisting:
        page({4, 2, 16, 20});
        p.setPen(QPen(blue, 1.5));
        for (int y = 7; y <= 17; y += 5)
            p.drawLine(QPointF(7, y), QPointF(17, y));
        break;
    case cmd::kStartBrinemarDeployment: letter(QStringLiteral("B"), blue, {2, 2, 20, 20}); break;
    case cmd::kStartRecorderDeployment:
        disk({10, 10, 12, 12});
        triangle(green, {2, 2, 11, 12});
        break;
    case cmd::kStopRecorderDeployment:
        disk({10, 10, 12, 12});
        p.fillRect(QRectF(2, 3, 9, 9), red);
        break;
    case cmd::kRecorderDataRetrieval:
        disk({2, 2, 12, 12});
        p.setPen(QPen(green, 3));
        p.drawLine(QPointF(17, 8), QPointF(17, 20));
        p.drawLine(QPointF(13, 16), QPointF(17, 21));
        p.drawLine(QPointF(21, 16), QPointF(17, 21));
        break;
    case cmd::kDataConversion:
        page({2, 2, 12, 16});
        letter(QStringLiteral("01"), dark, {2, 4, 12, 10});
        page({11, 7, 11, 15});
        letter(QStringLiteral("A"), blue, {11, 10, 11, 10});
        break;
    case cmd::kStartDataCollection: triangle(green, {5, 3, 15, 18}); break;
    case cmd::kStartWithRecorder:
        triangle(green, {3, 3, 13, 16});
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QRectF(14, 14, 8, 8));
        break;
    case cmd::kStopDataCollection: p.fillRect(QRectF(5, 5, 14, 14), red); break;
    case cmd::kDiskRecording: disk({3, 3, 18, 18}); break;
    case cmd::kStartDiskRecording:
        disk({2, 2, 14, 14});
        triangle(green, {13, 11, 9, 11});
        break;
    case cmd::kStopDiskRecording:
        disk({2, 2, 14, 14});
        p.fillRect(QRectF(13, 13, 9, 9), red);
        break;
    case cmd::kAppAbout:
        p.setPen(QPen(blue, 1.5));
        p.setBrush(QColor(235, 240, 255));
        p.drawEllipse(QRectF(2, 2, 20, 20));
        letter(QStringLiteral("?"), blue, {2, 2, 20, 20});
        break;
    // An id without a picture of its own gets a question mark, so a new toolbar command still
    // shows something.
    default: letter(QStringLiteral("?"), dark, {2, 2, 20, 20}); break;
    }
    // The painter must let go of the pixmap before the icon takes it over.
    p.end();
    return QIcon(pm);
}
