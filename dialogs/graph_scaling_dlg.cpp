/*
 * Builds the two scaling dialogs and checks what is typed in them. In both, the caller sets the
 * members first, OnInitDialog fills the controls and hides the rows that are not wanted, and
 * DoDataExchange moves the values and validates them. The range and order checks sit in small
 * functions without widgets, and the bin limits serve both the spinner and the validation, so the
 * two agree.
 */
#include "dialogs/graph_scaling_dlg.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

#include "platform/string_table.h"

namespace scaling {

// Both ranges hold the same number of bins and differ in their first number: 128 cells give 0 to
// 127 with the flag and 1 to 128 without it.
std::pair<int, int> BinRange(int subType, int cells)
{
    return subType ? std::make_pair(0, cells - 1) : std::make_pair(1, cells);
}

// Equal limits are refused, since they would leave a range of no width. A NaN on either side is
// refused too, because the comparison is then false.
bool RangeOrdered(double minimum, double maximum)
{
    return minimum < maximum;
}

}  // namespace scaling

namespace {

// The data range: taken only with its minimum below its maximum; otherwise
// the minimum is pointed out and the dialog stays open.
void CheckOrder(DataExchange& dx, int minimumId, double minimum, double maximum)
{
    // Does nothing while the controls are being filled, and stays silent after an earlier failure
    // so that the first finding is the one reported.
    if (dx.m_bSaveAndValidate && !dx.Failed() && !scaling::RangeOrdered(minimum, maximum))
        dx.Fail(minimumId, IDS_CHART_SCALE_ORDER);
}

// An id without a widget is skipped.
void Show(QWidget* dlg, std::initializer_list<int> ids, bool shown)
{
    for (int id : ids)
        if (QWidget* w = FindControl(dlg, id))
            w->setVisible(shown);
}

}  // namespace

// ---------------------------------------------------------------------------

CPolarDlg::CPolarDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Scaling"));
    auto* layout = new QGridLayout(this);
    auto* minimum = WithId(new QLineEdit(this), kMinimum);
    auto* maximum = WithId(new QLineEdit(this), kMaximum);
    auto* automatic = WithId(new QCheckBox(QStringLiteral("&Auto"), this), kAuto);
    // Has an id so that OnInitDialog can hide it together with the time span row.
    auto* line = WithId(new QFrame(this), kSeparator);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* span = WithId(new QLineEdit(this), kTimeSpan);
    auto* spanLabel = WithId(BuddyLabel("&Time span (days):", span, this), kTimeSpanLabel);
    layout->addWidget(BuddyLabel("M&in:", minimum, this), 0, 0);
    layout->addWidget(minimum, 0, 1);
    layout->addWidget(BuddyLabel("&Max:", maximum, this), 1, 0);
    layout->addWidget(maximum, 1, 1);
    layout->addWidget(automatic, 2, 1);
    layout->addWidget(line, 3, 0, 1, 2);
    layout->addWidget(spanLabel, 4, 0);
    layout->addWidget(span, 4, 1);
    layout->addLayout(OkCancelRow(this), 5, 0, 1, 2);
    connect(automatic, &QCheckBox::clicked, this, &CPolarDlg::OnAuto);
}

// The order check needs both limits, so it comes after they have been transferred, and after
// m_bAuto, which decides whether it is made.
void CPolarDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kMaximum, m_dMaximum);
    dx.Text(kMinimum, m_dMinimum);
    dx.Check(kAuto, m_bAuto);
    dx.Text(kTimeSpan, m_nTimeSpan);
    dx.MinMaxInt(kTimeSpan, m_nTimeSpan, scaling::kMinDays, scaling::kMaxDays);
    // An automatic scale takes no range from the edits.
    if (!m_bAuto)
        CheckOrder(dx, kMinimum, m_dMinimum, m_dMaximum);
}

bool CPolarDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    UpdateReadOnly();
    Show(this, {kSeparator, kTimeSpanLabel, kTimeSpan}, m_bShowTimeSpan != 0);
    // Shrinks the window to the rows that are still visible.
    adjustSize();
    return true;
}

// Takes over only the check box. The edits are left unread, so clicking in the middle of typing a
// range raises no complaint about it.
void CPolarDlg::OnAuto()
{
    // The check box's new state and whatever the edits hold now.
    auto* box = qobject_cast<QCheckBox*>(FindControl(this, kAuto));
    m_bAuto = box != nullptr && box->isChecked() ? 1 : 0;
    UpdateReadOnly();
}

// Read-only rather than disabled: the limits can still be selected and copied while the scale is
// automatic.
void CPolarDlg::UpdateReadOnly()
{
    for (int id : {kMinimum, kMaximum})
        if (auto* edit = qobject_cast<QLineEdit*>(FindControl(this, id)))
            edit->setReadOnly(m_bAuto != 0);
}

// ---------------------------------------------------------------------------

CGraphDlg::CGraphDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Scaling"));
    auto* layout = new QGridLayout(this);
    auto* span = WithId(new QLineEdit(this), kTimeSpan);
    auto* spanLabel = WithId(BuddyLabel("&Time span (s):", span, this), kTimeSpanLabel);
    auto* group = new QGroupBox(QStringLiteral("Data range"), this);
    auto* range = new QGridLayout(group);
    auto* minimum = WithId(new QLineEdit(group), kMinimum);
    auto* maximum = WithId(new QLineEdit(group), kMaximum);
    range->addWidget(BuddyLabel("&Min:", minimum, group), 0, 0);
    range->addWidget(minimum, 0, 1);
    range->addWidget(BuddyLabel("Ma&x:", maximum, group), 1, 0);
    range->addWidget(maximum, 1, 1);
    auto* bin = WithId(new QSpinBox(this), kBin);
    // kSpin has no widget of its own here; its number is only stored as a property of the spin
    // box.
    bin->setProperty("upDown", kSpin);
    auto* binLabel = WithId(BuddyLabel("&Bin number:", bin, this), kBinLabel);
    auto* all = WithId(new QCheckBox(QStringLiteral("&Apply to all"), this), kApplyToAll);
    // OnInitDialog does not show this box either, yet DoDataExchange still carries m_bApplyToAll
    // through it.
    all->hide();
    auto* lag2 = WithId(new QCheckBox(QStringLiteral("Lag2"), this), kLag2);
    layout->addWidget(spanLabel, 0, 0);
    layout->addWidget(span, 0, 1);
    layout->addWidget(group, 1, 0, 1, 2);
    layout->addWidget(binLabel, 2, 0);
    layout->addWidget(bin, 2, 1);
    layout->addWidget(all, 3, 0, 1, 2);
    layout->addWidget(lag2, 4, 0, 1, 2);
    layout->addLayout(OkCancelRow(this), 5, 0, 1, 2);
}

void CGraphDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kTimeSpan, m_nTimeSpan);
    dx.Text(kMaximum, m_dMaximum);
    dx.Text(kMinimum, m_dMinimum);
    // With the bin row hidden, its number is neither read nor checked, and m_nBin keeps the
    // caller's value.
    if (m_bShowBin) {
        dx.Text(kBin, m_nBin);
        const auto [low, high] = scaling::BinRange(m_bSubType, m_nCells);
        dx.MinMaxInt(kBin, m_nBin, low, high);
    }
    dx.Check(kApplyToAll, m_bApplyToAll);
    dx.Check(kLag2, m_bLag2);
    // Comes last, so a failure in an earlier field is reported instead of this one.
    CheckOrder(dx, kMinimum, m_dMinimum, m_dMaximum);
}

bool CGraphDlg::OnInitDialog()
{
    // The spinner's range before the exchange puts the bin number in it.
    if (auto* spin = qobject_cast<QSpinBox*>(FindControl(this, kBin))) {
        // A new QSpinBox covers 0 to 99, so without this range it could not hold bin 120 of 128.
        const auto [low, high] = scaling::BinRange(m_bSubType, m_nCells);
        // With no cells and no sub-type flag BinRange gives 1 and 0; the larger value is used,
        // which makes the range 1 to 1.
        spin->setRange(low, std::max(low, high));
        spin->setDisplayIntegerBase(10);
    }
    DialogBase::OnInitDialog();
    Show(this, {kTimeSpanLabel, kTimeSpan}, m_bShowTimeSpan != 0);
    Show(this, {kBinLabel, kBin}, m_bShowBin != 0);
    Show(this, {kLag2}, m_bShowLag2 != 0);
    adjustSize();
    return true;
}
