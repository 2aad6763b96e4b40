/*
 * Lets a person edit the scale of a graph's axes through a working copy. The constructor fills one
 * row per axis from the model, and the data exchange moves the rows to and from the controls and
 * checks them. Only after OK does Customize have Apply write the rows back, so a cancelled dialog
 * leaves the scales as they were. Rows not shown are skipped throughout.
 */
#include "dialogs/chart_customize_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/string_table.h"

namespace chart {

namespace {
// The minimum and maximum edits are reached as mode id + 1 and + 2, so 1011 implies 1012 and 1013;
// ids must keep that spacing. The order matches kAxes and m_rows.
constexpr int kModeIds[3] = {ChartCustomizeDlg::IDC_X_MODE, ChartCustomizeDlg::IDC_Y_MODE,
                             ChartCustomizeDlg::IDC_R_MODE};
constexpr Axis kAxes[3] = {Axis::X, Axis::Y, Axis::RightY};
}  // namespace

ChartCustomizeDlg::ChartCustomizeDlg(const ChartModel& model, QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Customization"));
    const bool polar = model.Kind() == GraphKind::Polar;
    m_rows[0].shown = !polar;
    m_rows[1].shown = true;
    m_rows[2].shown = model.Kind() == GraphKind::Line && model.rightAxisSubsets > 0;
    const char* names[3] = {"&X axis:", polar ? "&Radius:" : "&Y axis:", "&Right axis:"};
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Scale"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Minimum"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Maximum"), this), 0, 3);
    // Counts apart from i so that hidden axes leave no gap: in a polar graph the radius, i = 1,
    // takes grid row 1.
    int row = 1;
    for (int i = 0; i < 3; ++i) {
        if (!m_rows[i].shown)
            continue;
        const AxisScale& s = model.Scale(kAxes[i]);
        m_rows[i].mode = static_cast<int>(s.mode);
        // What the axis shows now is where a change starts from.
        model.Range(kAxes[i], m_rows[i].minimum, m_rows[i].maximum);
        auto* mode = WithId(new QComboBox(this), kModeIds[i]);
        // The order must follow ScaleMode's values, since the index is cast to and from it.
        mode->addItems({QStringLiteral("Automatic"), QStringLiteral("Fixed maximum"), QStringLiteral("Fixed")});
        auto* label = new QLabel(QString::fromLatin1(names[i]), this);
        label->setBuddy(mode);
        grid->addWidget(label, row, 0);
        grid->addWidget(mode, row, 1);
        grid->addWidget(WithId(new QLineEdit(this), kModeIds[i] + 1), row, 2);
        grid->addWidget(WithId(new QLineEdit(this), kModeIds[i] + 2), row, 3);
        ++row;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    WithId(buttons->button(QDialogButtonBox::Ok), IDOK);
    WithId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChartCustomizeDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &ChartCustomizeDlg::OnCancel);
    grid->addWidget(buttons, row, 0, 1, 4);
}

void ChartCustomizeDlg::DoDataExchange(DataExchange& dx)
{
    for (int i = 0; i < 3; ++i) {
        Row& r = m_rows[i];
        if (!r.shown)
            continue;
        dx.CBIndex(kModeIds[i], r.mode);
        dx.Text(kModeIds[i] + 1, r.minimum);
        dx.Text(kModeIds[i] + 2, r.maximum);
        // Equal limits such as 5 and 5 are refused too; Automatic (0) accepts any order.
        if (dx.m_bSaveAndValidate && !dx.Failed() && r.mode != 0 && !(r.minimum < r.maximum))
            dx.Fail(kModeIds[i] + 2, IDS_CHART_SCALE_ORDER);
    }
}

void ChartCustomizeDlg::Apply(ChartModel& model) const
{
    for (int i = 0; i < 3; ++i) {
        if (!m_rows[i].shown)
            continue;
        AxisScale& s = model.Scale(kAxes[i]);
        // An index outside the list is held to 0..2, so -1 becomes 0, Automatic.
        s.mode = static_cast<ScaleMode>(std::clamp(m_rows[i].mode, 0, 2));
        s.minimum = m_rows[i].minimum;
        s.maximum = m_rows[i].maximum;
    }
}

bool Customize(ChartWidget& graph)
{
    ChartCustomizeDlg dlg(graph.Model(), &graph);
    if (dlg.exec() != IDOK)
        return false;
    dlg.Apply(graph.Model());
    graph.UndoZoom();
    return true;
}

}  // namespace chart
