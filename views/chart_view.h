// A chart tab of the graph pane: one or two graph windows that show one
// graph type - the current profile (Profile, Vel/Dir), the raw wave burst
// (Wave Vel, Wave Amp, Wave Pos) or the processed wave results (Polar,
// Spectrum, Contour). The view sets the graphs up from the deployment plan
// and fills them from the document's latest records; it keeps nothing of the
// data but what the graphs hold.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "chart/chart_widget.h"

class CDeployDoc;
class CWaveDataEx;
class CGraphTabbedView;
class QMenu;

// Graph types of the chart tabs.
enum ChartGraphType : int {
    kGraphProfile = 0,
    kGraphVelDir = 1,
    kGraphWaveVel = 2,
    kGraphWavePos = 3,
    kGraphPolar = 4,
    kGraphSpectrum = 5,
    kGraphContour = 6,
    kGraphWaveAmp = 8,
};

// What the scaling dialog of a chart shows and gives back: the range of the
// clicked graph's scaled axis (x for Profile and Vel/Dir, else y) and the
// document's history time span (days), whose row stays hidden.
struct ChartScaling {
    int automatic = 1;
    double minimum = 0.0, maximum = 5.0;
    int timeSpan = 7;
    bool showTimeSpan = false;
};
// Runs the dialog; true on OK with the values changed in place.
using ChartScalingDialog = std::function<bool(QWidget* parent, ChartScaling& values)>;
// The chart views' own: the "Scaling" dialog with minimum, maximum and Auto.
bool RunPolarScalingDialog(QWidget* parent, ChartScaling& values);

class CChartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstGraphId = 200;
    static constexpr int kSecondGraphId = 201;

    explicit CChartView(CDeployDoc* doc, QWidget* parent = nullptr);

    // Creates the type's graph windows and sets them up (nothing more without
    // a document).
    void SetGraphType(int type, CGraphTabbedView* owner);
    int GraphType() const { return m_nGraphType; }
    CGraphTabbedView* Owner() const { return m_owner; }
    CDeployDoc* Document() const { return m_doc; }

    // Titles, labels, subsets and series colours of the type; with colours
    // set the colour scheme is applied first.
    void SetupGraph(bool colors);
    // The stored scaling of axis slot 0 onto the graphs.
    void SetupDataPoints();
    // Profile and Vel/Dir: points and the distance axis from the plan.
    void SetProfileScale();
    // Empties the cells of every graph and redraws.
    void Clear();
    void Redraw();
    // Writes the document's latest data into the graphs (the active view is
    // not used: hidden tabs are filled too).
    void FillGraphs(QWidget* activeView);

    // The graph windows: 0 the first, 1 the second (nullptr when absent).
    chart::ChartWidget* Graph(int index) const { return index == 0 ? m_graph[0] : index == 1 ? m_graph[1] : nullptr; }

    // The colour scheme of the document onto one graph.
    void ApplyColors(chart::ChartModel& model) const;

    // Arrow styles of the polar graphs.
    enum class ArrowStyle { Current, Wave };
    // Five cells of a subset drawn as an arrow of magnitude m towards
    // direction d (degrees); a current arrow runs from the centre with its
    // head at the tip, a wave arrow from the rim with its head at the centre.
    static void DrawPolarArrow(chart::ChartModel& model, int subset, double magnitude, ArrowStyle style,
                               double direction);
    // A centred note in the graph, or none when hide is set.
    static void ShowDataNote(chart::ChartModel& model, const std::string& text, bool hide, chart::ChartColor color);
    // The note of a wave graph without results: waiting until the first
    // burst has ended, then that its data were not enough.
    std::string WaveNote() const;

    // The scaling of each graph's axis slots (only slot 0 is used).
    struct Scaling {
        int automatic = 1;
        double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 5.0;
    };
    std::array<std::array<Scaling, 4>, 2> m_scaling{};
    // Profile geometry, metres.
    double m_dCellSize = 1.0;
    double m_dBlanking = 0.0;
    int m_nPoints = 0;
    std::array<int, 2> m_nSubsets{};
    // The graph of the last right click (200 or 201) and the axis it addressed.
    int m_nClickedGraph = kFirstGraphId;
    int m_nSelectedAxis = 0;

    // Context menu: the entries and what they do.
    QMenu* BuildContextMenu(QWidget* parent);
    void OnUndoZoom();
    void OnScaling();
    void OnCustomization();
    void OnExport();
    // The scaling dialog (RunPolarScalingDialog unless a test sets another);
    // without one "&Scaling..." opens the graph's
    // customisation dialog.
    void SetScalingDialog(ChartScalingDialog dialog) { m_scalingDialog = std::move(dialog); }
    // Takes the axis scale of graph index (0, 1) back into the scaling
    // table, as after the customisation dialog.
    void ReadScalingBack(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LayoutGraphs(int width, int height);
    void OnRightClick(int controlId, QPoint globalPos);
    chart::ChartWidget* ClickedGraph() const;
    int ClickedIndex() const { return m_nClickedGraph == kSecondGraphId && m_graph[1] != nullptr ? 1 : 0; }
    chart::ChartColor SchemeColor(int position) const;
    // Series colours from series colour n on, count of them.
    std::vector<chart::ChartColor> SeriesColors(int first, int count) const;
    double ProfileDistance(int cell) const;

    void FillProfile();
    void FillVelDir();
    bool BurstShown();
    // The burst's samples: n of them, dt seconds apart.
    void FillWaveVel(const CWaveDataEx& wave, chart::ChartModel& m, int n, double dt);
    void FillWaveAmp(const CWaveDataEx& wave, chart::ChartModel& m, int n, double dt);
    void FillWavePos(const CWaveDataEx& wave, chart::ChartModel& m, int n, double dt);
    void FillPolar();
    // The legend text of a current layer of the polar graph: its distance.
    std::string PolarLayerLabel(int layer) const;
    void FillSpectrum();
    void FillContour();

    CDeployDoc* m_doc;
    CGraphTabbedView* m_owner = nullptr;
    int m_nGraphType = -1;
    std::array<chart::ChartWidget*, 2> m_graph{};
    ChartScalingDialog m_scalingDialog;
};
