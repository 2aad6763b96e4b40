// The two "Scaling" dialogs of the graphs: CPolarDlg for the chart views
// (minimum, maximum, automatic, and the history time span in days) and
// CGraphDlg for the sweeps and the probe view (time span in seconds, the data
// range, the cell of a cell quantity and Lag2). Both only carry values: the
// caller fills their members, runs them and takes the members back after OK.
#pragma once

#include <utility>

#include "dialogs/dialog_base.h"

// The checks both dialogs make, without widgets.
namespace scaling {

// The bin spinner's range: 0 .. cells - 1 with the sub-type flag, else 1 .. cells.
std::pair<int, int> BinRange(int subType, int cells);
// A data range is taken only with its minimum below its maximum.
bool RangeOrdered(double minimum, double maximum);
// The history time span of the chart views, in days.
constexpr int kMinDays = 1;
constexpr int kMaxDays = 65536;

}  // namespace scaling

class CPolarDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kAuto = 1069, kTimeSpan = 1111, kTimeSpanLabel = 1145, kMaximum = 1155, kMinimum = 1156, kSeparator = 1349 };
    explicit CPolarDlg(QWidget* parent = nullptr);

    int m_bShowTimeSpan = 0;
    double m_dMaximum = 0.0;
    double m_dMinimum = 0.0;
    int m_bAuto = 0;
    int m_nTimeSpan = 0;   // days

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnAuto();
    void UpdateReadOnly();
};

class CGraphDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int {
        kTimeSpan = 1111,
        kMaximum = 1115,
        kMinimum = 1118,
        kTimeSpanLabel = 1145,
        kSpin = 1180,
        kBin = 1182,
        kBinLabel = 1184,
        kApplyToAll = 1448,
        kLag2 = 1523,
    };
    explicit CGraphDlg(QWidget* parent = nullptr);

    int m_bShowTimeSpan = 1;
    int m_bShowBin = 0;
    int m_bShowLag2 = 0;
    int m_bSubType = 0;
    int m_nCells = 128;
    int m_nTimeSpan = 0;   // seconds
    double m_dMaximum = 0.0;
    double m_dMinimum = 0.0;
    int m_nBin = 0;
    int m_bApplyToAll = 0;
    int m_bLag2 = 0;

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
};
