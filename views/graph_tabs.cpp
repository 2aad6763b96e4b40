/*
 * Puts a bare placeholder page in the tab bar for each graph and swaps it for a real chart or
 * sweep view on demand. m_pending links a placeholder to what it will become; BuildTab removes
 * that entry, makes the view, puts it at the same index and gives it its quantity or graph type.
 * The update methods then reach finished views through the member pointers and m_sweeps, skipping
 * null ones. State that arrives before a view exists is kept in the fed flags and the freeze flag,
 * which BuildTab reads. Build starts all of this again whenever the document changes.
 */
#include "views/graph_tabs.h"

#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

#include "document/deploy_doc.h"
#include "views/chart_view.h"

namespace {

// A row's position is also the Sweep enum value and the index into m_sweeps, so the table and the
// enum must be reordered together. Row 2, for example, is kSoundSpeed and shows quantity 5.
struct SweepTab {
    const char* label;
    int quantity;
};
// Tab order of the sweeps with the quantity each shows.
constexpr SweepTab kSweepTabs[CGraphTabbedView::kSweeps] = {
    {"Velocity", 0}, {"Amplitude", 1}, {"Sound speed", 5}, {"Temperature", 6},
    {"Pressure", 7}, {"Battery", 4},   {"Attitude", 16},   {"Analog inputs", 15},
};

}  // namespace

CGraphTabbedView::CGraphTabbedView(CDeployDoc* doc, bool waveProcessing, QWidget* parent)
    : QTabWidget(parent), m_doc(doc), m_bWaves(waveProcessing)
{
    setObjectName(QStringLiteral("graphTabs"));
    setUsesScrollButtons(true);
    setDocumentMode(false);
    // A tab gets its view the first time it is shown.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { BuildTab(index); });
    Build();
}

void CGraphTabbedView::Build()
{
    {
        // Removing and adding tabs changes the current index. With signals on, currentChanged
        // would call BuildTab in the middle of the teardown and make views that are about to be
        // deleted.
        const QSignalBlocker quiet(this);
        while (count() > 0) {
            QWidget* view = widget(0);
            // removeTab only detaches the page and does not delete it, hence the explicit delete.
            // This frees placeholders and finished views alike.
            removeTab(0);
            delete view;
        }
        // The entries and the view pointers below refer to widgets just deleted, so they are reset
        // before new tabs are added.
        m_pending.clear();
        m_pPolar = m_pSpectrum = m_pContour = nullptr;
        m_pProfile = m_pVelDir = m_pWaveVel = m_pWaveAmp = m_pWavePos = nullptr;
        m_sweeps.fill(nullptr);
        m_bSweepTabsPending = true;
        m_bFreezeAllPending = false;
        m_bCurrentFed = m_bResultsFed = m_bBurstFed = false;
        if (m_bWaves) {
            // The three wave tabs come first, so Profile has index 3 with them and 0 without.
            // Pending pages are therefore looked up by widget pointer and not by a fixed index.
            AddPending("Polar", {kGraphPolar, -1});
            AddPending("Spectrum", {kGraphSpectrum, -1});
            AddPending("Contour", {kGraphContour, -1});
        }
        AddPending("Profile", {kGraphProfile, -1});
        AddPending("Vel/Dir", {kGraphVelDir, -1});
        AddPending("Wave Vel", {kGraphWaveVel, -1});
        AddPending("Wave Amp", {kGraphWaveAmp, -1});
        AddPending("Wave Pos", {kGraphWavePos, -1});
        AddSweepTabs();
        setCurrentIndex(0);
    }
    // Without a document nothing is shown yet: the frame attaches it before
    // the window appears, and the view is made then (or when shown).
    if (m_doc != nullptr || isVisible())
        BuildTab(currentIndex());
}

void CGraphTabbedView::AddPending(const char* label, TabKind kind)
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pendingTab"));
    addTab(page, QString::fromUtf8(label));
    m_pending.emplace_back(page, kind);
}

void CGraphTabbedView::AddSweepTabs()
{
    if (!m_bSweepTabsPending)
        return;
    m_bSweepTabsPending = false;
    // A graphType of -1 with a sweep of 0 or more marks a sweep page; BuildTab tests the sweep
    // number to tell the two kinds apart.
    for (int i = 0; i < kSweeps; ++i)
        AddPending(kSweepTabs[i].label, {-1, i});
}

CChartView* CGraphTabbedView::MakeChart(int type)
{
    // The new view is also recorded in the member for its type, because the update methods find
    // charts only through those members. An unknown type still returns a view, but no member
    // refers to it.
    auto* view = new CChartView(m_doc, this);
    switch (type) {
    case kGraphPolar: m_pPolar = view; break;
    case kGraphSpectrum: m_pSpectrum = view; break;
    case kGraphContour: m_pContour = view; break;
    case kGraphProfile: m_pProfile = view; break;
    case kGraphVelDir: m_pVelDir = view; break;
    case kGraphWaveVel: m_pWaveVel = view; break;
    case kGraphWaveAmp: m_pWaveAmp = view; break;
    case kGraphWavePos: m_pWavePos = view; break;
    default: break;
    }
    return view;
}

CSingleSweepView* CGraphTabbedView::MakeSweep(int sweep)
{
    auto* view = new CSingleSweepView(m_doc, this);
    m_sweeps[static_cast<std::size_t>(sweep)] = view;
    return view;
}

bool CGraphTabbedView::TabBuilt(int index) const
{
    // widget() gives null for an index outside the tabs, which counts as not built.
    QWidget* page = widget(index);
    if (page == nullptr)
        return false;
    return std::none_of(m_pending.begin(), m_pending.end(), [page](const auto& p) { return p.first == page; });
}

void CGraphTabbedView::BuildTab(int index)
{
    QWidget* page = widget(index);
    const auto it =
        std::find_if(m_pending.begin(), m_pending.end(), [page](const auto& p) { return p.first == page; });
    if (page == nullptr || it == m_pending.end())
        return;
    // The kind is copied before the erase, which invalidates the iterator.
    const TabKind kind = it->second;
    m_pending.erase(it);
    QWidget* view = kind.sweep >= 0 ? static_cast<QWidget*>(MakeSweep(kind.sweep)) : MakeChart(kind.graphType);
    // The view takes the page's place, label and colours.
    if (page->testAttribute(Qt::WA_SetPalette))
        view->setPalette(page->palette());
    {
        // Removing the current tab makes a neighbour current. Unblocked, that change would build
        // the neighbour's view too, so the swap is done silently and the selection is restored
        // afterwards.
        const QSignalBlocker quiet(this);
        const bool shown = currentIndex() == index;
        const QString label = tabText(index);
        removeTab(index);
        insertTab(index, view, label);
        if (shown)
            setCurrentIndex(index);
    }
    delete page;
    if (kind.sweep >= 0) {
        CSingleSweepView* sweep = m_sweeps[static_cast<std::size_t>(kind.sweep)];
        // The flag is applied but not reset, since other sweeps may still be waiting for it. Two
        // freeze-all requests before a sweep is made cancel each other out.
        sweep->SetQuantity(kSweepTabs[kind.sweep].quantity, this);
        if (m_bFreezeAllPending)
            sweep->ToggleFreezeAllFlag();
        return;
    }
    auto* chart = static_cast<CChartView*>(view);
    chart->SetGraphType(kind.graphType, this);
    // It shows what the made charts of its kind show: the latest records
    // once they have been drawn (and not cleared since).
    const int type = kind.graphType;
    // Each chart kind has its own flag. After a wave burst alone, a Wave Vel tab opened later is
    // filled at once, while a new Profile tab stays empty until a current record arrives.
    const bool fed = type == kGraphProfile || type == kGraphVelDir ? m_bCurrentFed
                     : type == kGraphWaveVel || type == kGraphWaveAmp || type == kGraphWavePos ? m_bBurstFed
                                                                                                : m_bResultsFed;
    if (m_doc != nullptr && fed)
        chart->FillGraphs(ActiveView());
}

void CGraphTabbedView::BuildAllTabs()
{
    // BuildTab removes the front entry, which is what ends the loop. This relies on a pending page
    // still being a tab of this widget.
    while (!m_pending.empty())
        BuildTab(indexOf(m_pending.front().first));
}

void CGraphTabbedView::showEvent(QShowEvent* event)
{
    // The first tab was selected with signals blocked, so no currentChanged came for it; showing
    // the widget is the other chance to make its view.
    QTabWidget::showEvent(event);
    BuildTab(currentIndex());
}

void CGraphTabbedView::AttachDocument(CDeployDoc* doc)
{
    if (doc == m_doc)
        return;
    // Must be set before Build, because new views are constructed with m_doc.
    m_doc = doc;
    Build();
}

std::array<CChartView*, 8> CGraphTabbedView::Charts() const
{
    return {m_pProfile, m_pVelDir, m_pWaveVel, m_pWaveAmp, m_pWavePos, m_pPolar, m_pSpectrum, m_pContour};
}

void CGraphTabbedView::BuildSweeps()
{
    // The index moves on only past charts. Building a sweep erases its entry, so the next one
    // slides into the same position.
    for (std::size_t i = 0; i < m_pending.size();) {
        if (m_pending[i].second.sweep >= 0)
            BuildTab(indexOf(m_pending[i].first));
        else
            ++i;
    }
}

void CGraphTabbedView::UpdateCurrentGraphs()
{
    // The sweeps draw a history: they exist from the first record on. A chart
    // shows only the latest records and is filled when it is made.
    BuildSweeps();
    m_bCurrentFed = m_bResultsFed = m_bBurstFed = true;
    // Read after BuildSweeps, which may have replaced and deleted the page that was current.
    QWidget* active = ActiveView();
    for (CChartView* chart : Charts())
        if (chart != nullptr)
            chart->FillGraphs(active);
    // The remaining sweeps get their data from UpdateSensorGraphs.
    for (Sweep s : {kVelocity, kAmplitude, kPressure})
        if (CSingleSweepView* sweep = m_sweeps[s])
            sweep->AddData(active);
}

void CGraphTabbedView::UpdateWaveGraphs()
{
    m_bBurstFed = true;
    QWidget* active = ActiveView();
    for (CChartView* chart : {m_pWaveVel, m_pWaveAmp, m_pWavePos})
        if (chart != nullptr)
            chart->FillGraphs(active);
}

void CGraphTabbedView::UpdateSensorGraphs()
{
    // A sensor record may come before any current record, so the sweeps are made here as well to
    // keep their history whole.
    BuildSweeps();
    QWidget* active = ActiveView();
    for (Sweep s : {kTemperature, kBattery, kAttitude})
        if (CSingleSweepView* sweep = m_sweeps[s])
            sweep->AddData(active);
    // A sensor-only collection carries its pressure in the sensor record;
    // otherwise the sensor record brings the sound speed and analog inputs.
    const bool sensorsOnly = m_doc != nullptr && SweepCollectionKind(*m_doc) == 0;
    // kSweeps fills the unused second slot and is skipped by the range test in the loop below.
    const std::array<Sweep, 2> more = sensorsOnly ? std::array<Sweep, 2>{kPressure, kSweeps}
                                                   : std::array<Sweep, 2>{kSoundSpeed, kAnalog};
    for (Sweep s : more)
        if (CSingleSweepView* sweep = s < kSweeps ? m_sweeps[s] : nullptr)
            sweep->AddData(active);
}

void CGraphTabbedView::ApplySettings(int flag)
{
    // Walks the tabs and not the members; a placeholder matches neither cast and is passed over.
    for (int i = 0; i < count(); ++i) {
        QWidget* view = widget(i);
        if (auto* chart = qobject_cast<CChartView*>(view)) {
            chart->SetupGraph(flag != 0);
            chart->Redraw();
        } else if (auto* sweep = qobject_cast<CSingleSweepView*>(view)) {
            sweep->SetupQuantity(flag != 0);
            sweep->RedrawIfActive();
        }
    }
}

void CGraphTabbedView::SetTimeSpan(int span)
{
    // Sweeps made later start with the span the made ones take.
    if (m_doc != nullptr)
        m_doc->m_settings.timeSpan = span;
    // A Profile or Vel/Dir chart made after this stays empty until the next current record.
    m_bCurrentFed = false;
    for (CSingleSweepView* sweep : m_sweeps)
        if (sweep != nullptr)
            sweep->SetTimeSpan(span);
    for (CChartView* chart : {m_pProfile, m_pVelDir})
        if (chart != nullptr)
            chart->SetProfileScale();
}

void CGraphTabbedView::ClearAll()
{
    m_bCurrentFed = false;
    for (CSingleSweepView* sweep : m_sweeps)
        if (sweep != nullptr)
            sweep->Clear();
    for (CChartView* chart : {m_pProfile, m_pVelDir})
        if (chart != nullptr)
            chart->Clear();
}

void CGraphTabbedView::ToggleFreezeAll()
{
    // Made sweeps are toggled now, and the request is remembered once for those still missing. If
    // all exist, the stored flag is left alone.
    bool pending = false;
    for (CSingleSweepView* sweep : m_sweeps) {
        if (sweep != nullptr)
            sweep->ToggleFreezeAllFlag();
        else
            pending = true;
    }
    if (pending)
        m_bFreezeAllPending = !m_bFreezeAllPending;
}

void CGraphTabbedView::RedrawAll()
{
    for (CSingleSweepView* sweep : m_sweeps)
        if (sweep != nullptr)
            sweep->RedrawIfActive();
    for (CChartView* chart : {m_pProfile, m_pVelDir})
        if (chart != nullptr)
            chart->Redraw();
}

void CGraphTabbedView::OnUpdate(long hint)
{
    if (hint != 0)
        return;
    // Only schedules a repaint; no data is read again from the document.
    if (QWidget* w = currentWidget())
        w->update();
}
