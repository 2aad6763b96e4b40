// The right pane during an instrument check: the probe view in place of the
// graph tabs, and the tabs a single wave burst shows.
#include "app/main_frame.h"

#include "document/deploy_doc.h"
#include "views/data_views.h"
#include "views/graph_tabs.h"
#include "views/probe_view.h"

namespace {

void ShowTab(QTabWidget* tabs, const QString& text)
{
    if (tabs == nullptr)
        return;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == text) {
            tabs->setCurrentIndex(i);
            return;
        }
}

}  // namespace

void CMainFrame::ShowProbeView(int kind, int mode)
{
    if ((kind != kRightPaneProbe && kind != kRightPaneGraphs) || kind == RightPane()) {
        // Already the probe view: it only takes the new check's set-up.
        if (kind == kRightPaneProbe && probeView_ != nullptr)
            probeView_->SetMode(mode);
        return;
    }
    const QList<int> sizes = splitter_->sizes();
    if (kind == kRightPaneProbe) {
        probeView_ = new CProbeView(doc_, nullptr);
        graphTabs_->hide();
        splitter_->insertWidget(1, probeView_);
        probeView_->show();
        probeView_->SetMode(mode);
        probeView_->setFocus();
    } else {
        CProbeView* view = probeView_;
        probeView_ = nullptr;
        view->hide();
        view->setParent(nullptr);
        view->deleteLater();
        graphTabs_->show();
        graphTabs_->setFocus();
    }
    if (sizes.size() >= 2)
        splitter_->setSizes({sizes[0], sizes[1]});
}

void CMainFrame::AddProbeData(int id)
{
    if (probeView_ != nullptr)
        probeView_->AddData(id);
}

void CMainFrame::RecolorProbeView()
{
    if (probeView_ == nullptr)
        return;
    probeView_->ApplyColorScheme();
    probeView_->Graph()->Redraw();
}

void CMainFrame::ShowWaveBurstTabs()
{
    ShowTab(dataTabs_, QStringLiteral("Wave Header"));
    ShowTab(graphTabs_, QStringLiteral("Wave Vel"));
}
