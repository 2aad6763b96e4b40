// The window's first size and the left pane's width, taken from what the
// data tables need: the pane shows the widest table whole (its columns and
// units) and the graphs keep a useful width beside it.
#include "app/main_frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

#include "views/data_views.h"

namespace {

// The graphs' pane at a first start, and the least it keeps when the tables
// ask for more than the screen has.
constexpr int kGraphsWidth = 640;
constexpr int kGraphsMinimum = 420;

}  // namespace

int CMainFrame::FitToContent(QRect area)
{
    const int tables = dataTabs_->ContentWidth();
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (area.isEmpty())
        area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const int handle = splitter_->handleWidth();
    // What surrounds the splitter: the toolbar on the left and the frame's
    // margins.
    const int chrome = (toolBar_->isVisibleTo(this) ? toolBar_->sizeHint().width() : 0) + 8;
    const int maxWidth = area.width() * 95 / 100;
    const int width = std::clamp(chrome + tables + handle + kGraphsWidth, 1000, std::max(maxWidth, 1000));
    const int height = std::clamp(area.height() * 80 / 100, 680, std::max(area.height() * 95 / 100, 680));
    resize(width, height);
    // A rare wide table (the data logger's columns of the System tab)
    // scrolls rather than take the graphs' room: the pane keeps to a little
    // over half the window.
    const int left = std::max(std::min({tables, width - chrome - handle - kGraphsMinimum, width * 55 / 100}), 260);
    SetSplitterColumn(left, splitterMin_);
    return left;
}

void CMainFrame::FitDataPaneToTables()
{
    const QList<int> sizes = splitter_->sizes();
    if (sizes.size() < 2 || !splitter_->isVisible())
        return;
    const int total = sizes[0] + sizes[1];
    const int wanted = std::min(dataTabs_->ContentWidth(), total - kGraphsMinimum);
    if (sizes[0] >= wanted)
        return;
    splitter_->setSizes({wanted, total - wanted});
}
