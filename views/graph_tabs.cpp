#include "views/graph_tabs.h"

#include <QTabBar>

#include "app/deploy_doc.h"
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

// The view of one sweep tab.
QWidget* MakeSweepView(CGraphTabbedView* owner, int quantity)
{
    (void)quantity;
    auto* page = new QWidget(owner);
    page->setAutoFillBackground(true);
    return page;
}

// What the graph tabs ask of a sweep.
void SweepAddData(QWidget*, QWidget*) {}
void SweepSetup(QWidget*, int, bool) {}
void SweepSetTimeSpan(QWidget*, int) {}
void SweepClear(QWidget*) {}
void SweepToggleFreezeAll(QWidget*) {}
void SweepRedraw(QWidget* sweep)
{
    sweep->update();
}

}  // namespace

CGraphTabbedView::CGraphTabbedView(CDeployDoc* doc, bool waveProcessing, QWidget* parent)
    : QTabWidget(parent), m_doc(doc), m_bWaves(waveProcessing)
{
    setObjectName(QStringLiteral("graphTabs"));
    setUsesScrollButtons(true);
    setDocumentMode(false);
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
        QWidget* view = MakeSweepView(this, kSweepTabs[i].quantity);
        m_sweeps[static_cast<std::size_t>(i)] = view;
        addTab(view, QString::fromUtf8(kSweepTabs[i].label));
    }
}

void CGraphTabbedView::AttachDocument(CDeployDoc* doc)
{
    m_doc = doc;
    for (int i = 0; i < count(); ++i)
        if (auto* chart = qobject_cast<CChartView*>(widget(i)); chart != nullptr && chart->Document() != doc) {
            // The charts were made before the document: made again with it.
            const int type = chart->GraphType();
            const QString label = tabText(i);
            auto* fresh = new CChartView(doc, this);
            const bool current = currentIndex() == i;
            removeTab(i);
            insertTab(i, fresh, label);
            fresh->SetGraphType(type, this);
            for (CChartView** slot : {&m_pPolar, &m_pSpectrum, &m_pContour, &m_pProfile, &m_pVelDir, &m_pWaveVel,
                                      &m_pWaveAmp, &m_pWavePos})
                if (*slot == chart)
                    *slot = fresh;
            chart->deleteLater();
            if (current)
                setCurrentIndex(i);
        }
    if (m_doc != nullptr)
        FillAll();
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
        if (QWidget* sweep = m_sweeps[s])
            SweepAddData(sweep, active);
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
        if (QWidget* sweep = m_sweeps[s])
            SweepAddData(sweep, active);
    // A sensor-only collection carries its pressure in the sensor record;
    // otherwise the sensor record brings the sound speed and analog inputs.
    const bool sensorsOnly = m_doc != nullptr && m_doc->m_comm.m_conf.GetStartCommand() == 0;
    const std::initializer_list<Sweep> more = sensorsOnly ? std::initializer_list<Sweep>{kPressure}
                                                          : std::initializer_list<Sweep>{kSoundSpeed, kAnalog};
    for (Sweep s : more)
        if (QWidget* sweep = m_sweeps[s])
            SweepAddData(sweep, active);
}

void CGraphTabbedView::ApplySettings(int flag)
{
    for (int i = 0; i < count(); ++i) {
        QWidget* view = widget(i);
        if (auto* chart = qobject_cast<CChartView*>(view)) {
            chart->SetupGraph(flag != 0);
            chart->Redraw();
        } else {
            SweepSetup(view, flag, view == currentWidget());
        }
    }
}

void CGraphTabbedView::SetTimeSpan(int span)
{
    for (QWidget* sweep : m_sweeps)
        if (sweep != nullptr)
            SweepSetTimeSpan(sweep, span);
    for (CChartView* chart : {m_pProfile, m_pVelDir})
        if (chart != nullptr)
            chart->SetProfileScale();
}

void CGraphTabbedView::ClearAll()
{
    for (QWidget* sweep : m_sweeps)
        if (sweep != nullptr)
            SweepClear(sweep);
    for (CChartView* chart : {m_pProfile, m_pVelDir})
        if (chart != nullptr)
            chart->Clear();
}

void CGraphTabbedView::ToggleFreezeAll()
{
    for (QWidget* sweep : m_sweeps)
        if (sweep != nullptr)
            SweepToggleFreezeAll(sweep);
}

void CGraphTabbedView::RedrawAll()
{
    for (QWidget* sweep : m_sweeps)
        if (sweep != nullptr && sweep == currentWidget())
            SweepRedraw(sweep);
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
