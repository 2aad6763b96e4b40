// The graph tabs of the main window's right pane: the chart tabs (current
// profile, raw wave burst, wave results) and the time-series sweep tabs. The
// tab widget owns no data: it creates the tabs once and hands the document's
// refresh, settings, time-span, clear, freeze and redraw requests to them.
#pragma once

#include <QTabWidget>

#include <array>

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

private:
    // Makes every tab afresh on the document.
    void Build();
    CChartView* AddChart(const char* label, int type);
    void FillAll();

    CDeployDoc* m_doc;
    bool m_bWaves;
    bool m_bSweepTabsPending = true;
};
