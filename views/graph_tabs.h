// The graph tabs of the main window's right pane: the chart tabs (current
// profile, raw wave burst, wave results) and the time-series sweep tabs. The
// tab widget owns no data: it creates the tabs once and hands the document's
// refresh, settings, time-span, clear, freeze and redraw requests to them.
//
// A graph costs a graph window, so the program starts faster with only the
// visible tab made: the others stand as empty pages until they are first
// shown. The sweeps, which draw a history, are all made when the first
// record arrives; a chart shows only the document's latest records and is
// filled from them when it is made. Until a tab is made its pointer is null
// and every request passes it by.
#pragma once

#include <QTabWidget>

#include <array>
#include <utility>
#include <vector>

#include "views/sweep_view.h"

class CDeployDoc;
class CChartView;

class CGraphTabbedView : public QTabWidget, public CSweepOwner {
    Q_OBJECT
public:
    // The wave-results tabs (Polar, Spectrum, Contour) exist only with wave
    // processing on the computer.
    CGraphTabbedView(CDeployDoc* doc, bool waveProcessing, QWidget* parent = nullptr);

    // Takes the document once it exists (the frame is built first): the
    // tabs are made again on it, set up and filled.
    void AttachDocument(CDeployDoc* doc);
    CDeployDoc* Document() const { return m_doc; }

    // Adds the eight sweep tabs once; a second call adds nothing.
    void AddSweepTabs();
    // Makes the view of a tab that is still an empty page (the current tab
    // is made as it is shown); every tab at once.
    void BuildTab(int index);
    void BuildAllTabs();
    void BuildSweeps();
    bool TabBuilt(int index) const;

    // Refresh routes of the document's new records.
    void UpdateCurrentGraphs();
    void UpdateWaveGraphs();
    void UpdateSensorGraphs();
    // The plan or the colour scheme changed (flag 1: colours too).
    void ApplySettings(int flag);
    // The sweeps' time span in seconds; the profile charts are rescaled.
    void SetTimeSpan(int span) override;
    // Empties every sweep and the Profile and Vel/Dir charts.
    void ClearAll() override;
    // Inverts the freeze-all state of every sweep.
    void ToggleFreezeAll() override;
    // Redraws the visible sweep and the profile charts.
    void RedrawAll() override;
    // hint 0 repaints the visible tab; other hints are ignored.
    void OnUpdate(long hint);

    QWidget* ActiveView() const override { return currentWidget(); }

    // Chart tabs (nullptr when absent).
    CChartView* m_pPolar = nullptr;
    CChartView* m_pSpectrum = nullptr;
    CChartView* m_pContour = nullptr;
    CChartView* m_pProfile = nullptr;
    CChartView* m_pVelDir = nullptr;
    CChartView* m_pWaveVel = nullptr;
    CChartView* m_pWaveAmp = nullptr;
    CChartView* m_pWavePos = nullptr;
    // Sweep tabs in tab order: Velocity, Amplitude, Sound speed, Temperature,
    // Pressure, Battery, Attitude, Analog inputs.
    enum Sweep { kVelocity, kAmplitude, kSoundSpeed, kTemperature, kPressure, kBattery, kAttitude, kAnalog, kSweeps };
    std::array<CSingleSweepView*, kSweeps> m_sweeps{};

    // The charts in the order they are filled.
    std::array<CChartView*, 8> Charts() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What a tab shows: a chart of a graph type, or a sweep.
    struct TabKind {
        int graphType = -1;
        int sweep = -1;
    };
    // Makes every tab afresh on the document (empty pages but the current).
    void Build();
    void AddPending(const char* label, TabKind kind);
    CChartView* MakeChart(int type);
    CSingleSweepView* MakeSweep(int sweep);

    CDeployDoc* m_doc;
    bool m_bWaves;
    bool m_bSweepTabsPending = true;
    // The empty pages still waiting for their view, with what each will show.
    std::vector<std::pair<QWidget*, TabKind>> m_pending;
    // Freeze-all toggles that reached no made sweep: the sweeps made later
    // take them.
    bool m_bFreezeAllPending = false;
    // Records drawn by the made charts since the tabs were made: the profile
    // charts (until cleared or rescaled), the burst charts, the wave results.
    bool m_bCurrentFed = false;
    bool m_bBurstFed = false;
    bool m_bResultsFed = false;
};
