// The probe view: takes the place of the graph tabs in the right pane while
// an instrument check runs and draws the latest check record the document
// received: the echo amplitudes of a probe check (id 0x07) over range, the
// amplitudes of a range check (0x41) per cell with the cell markers and the
// weak-signal limit, the amplitude and echo quality of a stage check (0x42)
// over distance with pressure and stage, or the sine/cosine cloud of the
// test (0x03). One graph fills the view; its context menu offers Clear,
// Undo Zoom, Freeze, Preserve, Scaling, Customization and Export.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "chart/chart_widget.h"

class CDeployDoc;
class QMenu;

namespace probe {

// The range-check cell step (m) by the plan's frequency (Hz).
double RangeCellStep(double frequencyHz);
// The stage-check sample spacing (m per sample) from its spacing factor.
double StageSpacing(unsigned factor);
// The echo quality of stage sample i of m amplitudes: -1 where it has none
// (the first three and the last eight samples), else 0..255.
int StageQuality(const std::uint8_t* amplitudes, int m, int i);
// The weak-signal margin (counts) of a range check: transmit length in m,
// cell step in m, frequency in MHz.
double RangeMargin(double transmitMetres, double cellStep, double frequencyMhz);

}  // namespace probe

// What the probe view's scaling dialog edits: the y range (and the x range
// of the test).
using ProbeScalingDialog = std::function<bool(QWidget* parent, double& minimum, double& maximum)>;
// The probe view's own: the sweeps' "Scaling" dialog with the data range
// only (a check has no time span).
bool RunProbeScalingDialog(QWidget* parent, double& minimum, double& maximum);

class CProbeView : public QWidget {
    Q_OBJECT
public:
    enum Mode { kProbeCheck = 0, kRangeCheck = 1, kStageCheck = 2, kTest = 3 };
    enum Command {
        kCmdClear = 32817,
        kCmdCustomization = 32821,
        kCmdExport = 32822,
        kCmdScaling = 32825,
        kCmdUndoZoom = 32836,
        kCmdFreeze = 32839,
        kCmdFreezeAll = 32845,
        kCmdPreserve = 32943,
    };
    static constexpr int kGraphId = 100;
    // The test's points accumulate until Clear. The cloud keeps one sample
    // per spot of a 1024 x 1024 grid over the counts' range (64 counts a
    // side): later samples on a drawn spot add nothing to the picture, so a
    // steady test signal stops growing the cloud. Past kMaxTestPoints spots
    // the oldest make room: a redraw of that many takes about a tenth of a
    // second, the period of test records at 115200 baud.
    static constexpr int kTestRecordSamples = 1024;
    static constexpr int kTestCellShift = 6;
    static constexpr int kTestGrid = 65536 >> kTestCellShift;
    static constexpr int kMaxTestPoints = 64 * kTestRecordSamples;

    explicit CProbeView(CDeployDoc* doc, QWidget* parent = nullptr);
    ~CProbeView() override;

    // Sets the graph up for a check index.
    void SetMode(int mode);
    int Mode() const { return m_nMode; }
    // Draws the latest record of the id from the document's check buffers.
    void AddData(int id);
    void ApplyColorScheme();

    chart::ChartWidget* Graph() const { return m_graph; }
    int PointCount() const { return m_nPoints; }
    bool Frozen() const { return m_bFreeze; }
    bool Preserved() const { return m_bPreserve; }
    // Axis ranges: x, y and the right axis.
    std::array<double, 6> Ranges() const { return {m_xMin, m_xMax, m_yMin, m_yMax, m_rMin, m_rMax}; }

    // Context menu and its commands.
    QMenu* BuildContextMenu(QWidget* parent);
    void OnCommand(int id);
    void OnClear();
    void OnUndoZoom();
    void OnFreeze();
    void OnPreserve();
    void OnScaling();
    void OnCustomization();
    void OnExport();
    // The scaling dialog (tests put a scripted one here).
    void SetScalingDialog(ProbeScalingDialog dialog) { m_scalingDialog = std::move(dialog); }

private:
    void SetupGraph();
    void ApplyAxisRanges();
    void Redraw();
    void ProbeRecord();
    void RangeRecord();
    void StageRecord();
    void TestRecord();
    // The grid spot of a test sample.
    static int TestCell(double sine, double cosine);

    CDeployDoc* m_doc;
    chart::ChartWidget* m_graph = nullptr;
    int m_nPoints = 0;
    int m_nMode = kProbeCheck;
    bool m_bFreeze = false;
    bool m_bPreserve = false;
    std::int16_t m_nStartCount = 0;
    double m_dFirstDistance = 0.0;
    double m_xMin = 0.0, m_xMax = 20.0, m_yMin = 0.0, m_yMax = 256.0, m_rMin = 0.0, m_rMax = 1.0;
    ProbeScalingDialog m_scalingDialog;
    // The grid spots the test cloud covers.
    std::vector<bool> m_testCells;
};
