// The time-series graph tabs ("sweeps"): one line graph in which the values
// of a quantity run from left to right over a fixed time span, like an
// oscilloscope; at the right edge the sweep starts again at the left and
// overwrites the oldest points.
//
// CDataSweepView owns the graph, the sweep position, the ranges, the context
// menu and its commands; CSingleSweepView decides what a quantity shows and
// where its values come from (the document's current-profile, sensor and
// inertial records). The graph tabs view that holds the sweeps is their
// owner; it reaches them through the virtual operations below and they
// reach it through CSweepOwner.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

class CDeployDoc;
class QMenu;

namespace chart {
class ChartWidget;
}

// What a sweep asks of the view that holds it (the graph tabs).
class CSweepOwner {
public:
    virtual ~CSweepOwner() = default;
    // Clears every sweep and the profile charts.
    virtual void ClearAll() = 0;
    // Inverts the freeze-all flag of every sweep.
    virtual void ToggleFreezeAll() = 0;
    // Gives every sweep (and the profile charts) the time span.
    virtual void SetTimeSpan(int span) = 0;
    virtual void RedrawAll() = 0;
    // The tab shown now.
    virtual QWidget* ActiveView() const = 0;
};

// What the scaling dialog of a sweep shows and gives back.
struct SweepScaling {
    int timeSpan = 60;
    double yMinimum = -5.0, yMaximum = 5.0;
    int applyToAll = 0;
    int lag2 = 0;
    int bin = 1;
    // Limits and what is shown.
    int cells = 1;
    int subType = 0;
    bool showBin = false;
    bool showLag2 = false;
};
// Runs the dialog; true on OK with the values changed in place.
using SweepScalingDialog = std::function<bool(QWidget* parent, SweepScaling& values)>;

class CDataSweepView : public QWidget {
    Q_OBJECT
public:
    // Context-menu command ids.
    enum Command {
        kCmdClear = 32817,
        kCmdCustomization = 32821,
        kCmdExport = 32822,
        kCmdScaling = 32825,
        kCmdUndoZoom = 32836,
        kCmdFreeze = 32839,
        kCmdFreezeAll = 32845,
        kCmdPreserve = 32846,
    };
    static constexpr int kSeries = 6;
    static constexpr int kGraphId = 100;
    // Sweeps never hold more points per series than this (a damaged time-span
    // setting must not make the graph allocate without bound).
    static constexpr int kMaxPoints = 262144;

    CDataSweepView(CDeployDoc* doc, QWidget* parent = nullptr);
    ~CDataSweepView() override;

    // The operations a quantity fills in; they do nothing here.
    virtual void UpdateTitle() {}
    virtual void ApplyColorScheme() {}
    virtual void ApplyScaling() {}
    virtual void UpdateRange() {}
    virtual void SetTimeSpan(int /*span*/) {}
    virtual void SetQuantity(int /*quantity*/, QWidget* /*owner*/) {}
    virtual void AddData(QWidget* /*active*/) {}

    // Every series empty but its first point at (0, 0).
    void ResetCells();
    // Empties the graph and starts the sweep at the left edge again.
    void Clear();
    // Takes over the model and repaints when this is the owner's active tab.
    void RedrawIfActive();
    // This is the owner's active tab (a sweep without an owner always is).
    bool IsActiveTab() const;
    // The y axis under the last right-click: 0 left, 1 right.
    int AxisUnderCursor() const;

    // Freeze-all as the owner toggles it: clearing it also clears the own flag.
    void ToggleFreezeAllFlag();
    bool IsFrozen() const { return m_bFreeze || m_bFreezeAll; }

    // The context menu as shown on a right click (the caller owns it); the
    // actions carry their command ids as data.
    QMenu* BuildContextMenu(QWidget* parent);
    // Carries out a context-menu command.
    void OnCommand(int id);
    void OnClear();
    void OnUndoZoom();
    void OnFreeze();
    void OnFreezeAll();
    void OnScaling();
    void OnCustomization();
    void OnExport();

    // The scaling dialog (tests put a scripted one here).
    void SetScalingDialog(SweepScalingDialog dialog) { m_scalingDialog = std::move(dialog); }

    chart::ChartWidget* Graph() const { return m_graph; }
    CDeployDoc* Document() const { return m_doc; }
    QWidget* Owner() const { return m_owner; }
    int Quantity() const { return m_nQuantity; }
    int SweepPosition() const { return m_nSweepPos; }
    int Points() const { return m_nPoints; }
    int TimeSpan() const { return m_nTimeSpan; }
    double SamplingRate() const { return m_dSamplingRate; }
    int SeriesCount() const { return m_nSeries; }
    int AxisCount() const { return m_nAxes; }
    bool Freeze() const { return m_bFreeze; }
    bool FreezeAll() const { return m_bFreezeAll; }
    double YMinimum(int series) const { return m_yMin.at(static_cast<std::size_t>(series)); }
    double YMaximum(int series) const { return m_yMax.at(static_cast<std::size_t>(series)); }
    double Y2Minimum() const { return m_y2Min; }
    double Y2Maximum() const { return m_y2Max; }
    int BinIndex() const { return m_nBin; }
    int Lag2() const { return m_bLag2; }
    void SetBinIndex(int bin) { m_nBin = bin; }
    void SetLag2(int on) { m_bLag2 = on; }

protected:
    void InitGraphWindow();
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    CSweepOwner* OwnerInterface() const;
    // The bin number the person sees: the bin index plus 1 unless the
    // configuration counts cells from zero.
    int BinNumber() const;

    CDeployDoc* m_doc = nullptr;
    chart::ChartWidget* m_graph = nullptr;
    QWidget* m_owner = nullptr;
    int m_nQuantity = 0;
    int m_nSweepPos = 0;
    int m_nPoints = 4;
    int m_nTimeSpan = 60;
    double m_dSamplingRate = 1.0;
    double m_xMin = 0.0, m_xMax = 60.0;
    bool m_bFreeze = false;
    bool m_bFreezeAll = false;
    int m_nSeries = 1;
    int m_nAxes = 1;
    std::array<double, kSeries> m_yMin{-5, -5, -5, -5, -5, -5};
    std::array<double, kSeries> m_yMax{5, 5, 5, 5, 5, 5};
    double m_y2Min = -5.0, m_y2Max = 5.0;
    int m_bApplyAll = 0;
    int m_nBin = 0;
    int m_bLag2 = 0;
    SweepScalingDialog m_scalingDialog;
};

// The sweep of one quantity: 0 Velocity, 1 Amplitude, 4 Battery, 5 Sound
// speed, 6 Temperature, 7 Pressure, 15 Analog inputs, 16 Attitude.
class CSingleSweepView : public CDataSweepView {
    Q_OBJECT
public:
    enum Quantity {
        kVelocity = 0,
        kAmplitude = 1,
        kBattery = 4,
        kSoundSpeed = 5,
        kTemperature = 6,
        kPressure = 7,
        kAnalogInputs = 15,
        kAttitude = 16,
    };

    CSingleSweepView(CDeployDoc* doc, QWidget* parent = nullptr);

    void UpdateTitle() override;
    void ApplyColorScheme() override;
    void ApplyScaling() override;
    void UpdateRange() override;
    void SetTimeSpan(int span) override;
    void SetQuantity(int quantity, QWidget* owner) override;
    void AddData(QWidget* active) override;

    // Titles, labels, series and colours of the quantity (colours: the
    // colour scheme is applied first).
    void SetupQuantity(bool colors);
    // The analog-input axes from the settings (quantity 15): an input with a
    // conversion shows the converted range of its counts, one without runs
    // from 0 to the analog chart's scale x 65536 + offset.
    void SetupAnalogLabels();

    int Beams() const { return m_nBeams; }
    int Cells() const { return m_nCells; }

private:
    // Velocity shows the inertial unit's three velocity values as well.
    bool ImuVelocity() const;

    int m_nCells = 1;
    int m_nBeams = 3;
};

// The collection kind of the document: the start mode of its instrument's
// configuration (0 sensors only, 1 online, 2 online with recorder ...).
int SweepCollectionKind(const CDeployDoc& doc);
