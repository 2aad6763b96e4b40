// The customisation dialog of a graph: the scale of each of its axes
// (automatic, fixed maximum, or fixed minimum and maximum).
#pragma once

#include "dialogs/dialog_base.h"
#include "chart/chart_widget.h"

namespace chart {

class ChartCustomizeDlg : public DialogBase {
    Q_OBJECT
public:
    // Control ids: per axis row a scale box, a minimum and a maximum edit.
    static constexpr int IDC_X_MODE = 1001, IDC_X_MIN = 1002, IDC_X_MAX = 1003;
    static constexpr int IDC_Y_MODE = 1011, IDC_Y_MIN = 1012, IDC_Y_MAX = 1013;
    static constexpr int IDC_R_MODE = 1021, IDC_R_MIN = 1022, IDC_R_MAX = 1023;

    ChartCustomizeDlg(const ChartModel& model, QWidget* parent = nullptr);

    // The chosen scales into a model.
    void Apply(ChartModel& model) const;

    struct Row {
        bool shown = false;
        int mode = 0;  // ScaleMode as its index
        double minimum = 0, maximum = 1;
    };
    Row m_rows[3];  // x, y, right y

protected:
    void DoDataExchange(DataExchange& dx) override;
};

// Runs the customisation dialog for a graph window; on OK the model's axis
// scales are the chosen ones and the graph is redrawn at them.
bool Customize(ChartWidget& graph);

}  // namespace chart
