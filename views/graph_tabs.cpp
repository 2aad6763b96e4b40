#include "views/graph_tabs.h"

#include <QTabBar>

#include "document/deploy_doc.h"
#include "views/chart_view.h"

namespace {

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
    Build();
}

void CGraphTabbedView::Build()
{
    while (count() > 0) {
        QWidget* view = widget(0);
        removeTab(0);
        delete view;
    }
    m_pPolar = m_pSpectrum = m_pContour = nullptr;
    m_sweeps.fill(nullptr);
    m_bSweepTabsPending = true;
    if (m_bWaves) {
        m_pPolar = AddChart("Polar", kGraphPolar);
        m_pSpectrum = AddChart("Spectrum", kGraphSpectrum);
        m_pContour = AddChart("Contour", kGraphContour);
    }
    m_pProfile = AddChart("Profile", kGraphProfile);
    m_pVelDir = AddChart("Vel/Dir", kGraphVelDir);
    m_pWaveVel = AddChart("Wave Vel", kGraphWaveVel);
    m_pWaveAmp = AddChart("Wave Amp", kGraphWaveAmp);
    m_pWavePos = AddChart("Wave Pos", kGraphWavePos);
    AddSweepTabs();
    if (m_doc != nullptr)
        FillAll();
    setCurrentIndex(0);
}

CChartView* CGraphTabbedView::AddChart(const char* label, int type)
{
    auto* view = new CChartView(m_doc, this);
    addTab(view, QString::fromUtf8(label));
    view->SetGraphType(type, this);
    return view;
}

void CGraphTabbedView::AddSweepTabs()
{
    if (!m_bSweepTabsPending)
        return;
    m_bSweepTabsPending = false;
    for (int i = 0; i < kSweeps; ++i) {
        auto* view = new CSingleSweepView(m_doc, this);
        m_sweeps[static_cast<std::size_t>(i)] = view;
        addTab(view, QString::fromUtf8(kSweepTabs[i].label));
        view->SetQuantity(kSweepTabs[i].quantity, this);
    }
}

void CGraphTabbedView::AttachDocument(CDeployDoc* doc)
{
    if (doc == m_doc)
        return;
    m_doc = doc;
    Build();
}

std::array<CChartView*, 8> CGraphTabbedView::Charts() const
{
    return {m_pProfile, m_pVelDir, m_pWaveVel, m_pWaveAmp, m_pWavePos, m_pPolar, m_pSpectrum, m_pContour};
}

void CGraphTabbedView::FillAll()
{
    UpdateCurrentGraphs();
    UpdateSensorGraphs();
}

void CGraphTabbedView::UpdateCurrentGraphs()
{
    QWidget* active = ActiveView();
    for (CChartView* chart : Charts())
        if (chart != nullptr)
            chart->FillGraphs(active);
    for (Sweep s : {kVelocity, kAmplitude, kPressure})
        if (CSingleSweepView* sweep = m_sweeps[s])
            sweep->AddData(active);
}

void CGraphTabbedView::UpdateWaveGraphs()
{
    QWidget* active = ActiveView();
    for (CChartView* chart : {m_pWaveVel, m_pWaveAmp, m_pWavePos})
        if (chart != nullptr)
            chart->FillGraphs(active);
}

void CGraphTabbedView::UpdateSensorGraphs()
{
    QWidget* active = ActiveView();
    for (Sweep s : {kTemperature, kBattery, kAttitude})
        if (CSingleSweepView* sweep = m_sweeps[s])
            sweep->AddData(active);
    // A sensor-only collection carries its pressure in the sensor record;
    // otherwise the sensor record brings the sound speed and analog inputs.
    const bool sensorsOnly = m_doc != nullptr && SweepCollectionKind(*m_doc) == 0;
    const std::array<Sweep, 2> more = sensorsOnly ? std::array<Sweep, 2>{kPressure, kSweeps}
                                                   : std::array<Sweep, 2>{kSoundSpeed, kAnalog};
    for (Sweep s : more)
        if (CSingleSweepView* sweep = s < kSweeps ? m_sweeps[s] : nullptr)
            sweep->AddData(active);
}

void CGraphTabbedView::ApplySettings(int flag)
{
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
    for (CSingleSweepView* sweep : m_sweeps)
        if (sweep != nullptr)
            sweep->SetTimeSpan(span);
    for (CChartView* chart : {m_pProfile, m_pVelDir})
        if (chart != nullptr)
            chart->SetProfileScale();
}

void CGraphTabbedView::ClearAll()
{
    for (CSingleSweepView* sweep : m_sweeps)
        if (sweep != nullptr)
            sweep->Clear();
    for (CChartView* chart : {m_pProfile, m_pVelDir})
        if (chart != nullptr)
            chart->Clear();
}

void CGraphTabbedView::ToggleFreezeAll()
{
    for (CSingleSweepView* sweep : m_sweeps)
        if (sweep != nullptr)
            sweep->ToggleFreezeAllFlag();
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
    if (QWidget* w = currentWidget())
        w->update();
}
