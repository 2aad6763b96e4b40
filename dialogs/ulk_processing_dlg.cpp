/*
 * Builds the settings window in code and moves its values between the controls and the public
 * members. The constructor gives the input controls numeric ids through WithId, and DoDataExchange
 * and OnInitDialog address them by the same ids, so an id used there must belong to a control made
 * here. The opener fills the members, m_nCells among them, before the window initialises;
 * OnInitDialog then fixes the spin box ranges and hands on to the base class.
 */
#include "dialogs/ulk_processing_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

CUlkProcessingDlg::CUlkProcessingDlg(QWidget* parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlg227"));
    setWindowTitle(QStringLiteral("Processing"));
    // Nine digits in the dialog's font, shared by the edits and the spin boxes so that the fields
    // line up.
    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("000000000"));
    // The field starts as a child of the dialog; Qt moves it to a group box once it is added to
    // that box's layout, as happens to gain and offset.
    auto edit = [this, numberWidth](int id) {
        auto* e = WithId(new QLineEdit(this), id);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(numberWidth);
        return e;
    };
    auto* average = edit(kAverageInterval);
    auto* norm = edit(kNormSpeed);
    auto* warning = WithId(new QSpinBox(this), kWarningLevel);
    warning->setFixedWidth(numberWidth);
    auto* cell = WithId(new QSpinBox(this), kCellNumber);
    cell->setFixedWidth(numberWidth);

    auto* grid = new QGridLayout;
    grid->addWidget(BuddyLabel("&Average interval (s):", average, this), 0, 0);
    grid->addWidget(average, 0, 1);
    grid->addWidget(BuddyLabel("&Norm. waterspeed (knots):", norm, this), 1, 0);
    grid->addWidget(norm, 1, 1);
    grid->addWidget(BuddyLabel("Velocity &warning level (%):", warning, this), 2, 0);
    grid->addWidget(warning, 2, 1);
    grid->setColumnStretch(2, 1);

    // Both radio buttons have this box as parent, which is what makes Qt treat them as one
    // exclusive pair.
    auto* water = new QGroupBox(QStringLiteral("Water speed"), this);
    auto* waterLayout = new QGridLayout(water);
    waterLayout->addWidget(WithId(new QRadioButton(QStringLiteral("Use &Deflector sensor"), water), kDeflector), 0, 0,
                           1, 3);
    waterLayout->addWidget(WithId(new QRadioButton(QStringLiteral("Use &SW sensor"), water), kSwSensor), 1, 0, 1, 3);
    waterLayout->addWidget(BuddyLabel("&Cell no:", cell, water), 2, 0);
    waterLayout->addWidget(cell, 2, 1);
    waterLayout->setColumnStretch(2, 1);

    auto* calibration = new QGroupBox(QStringLiteral("Load Cell calibration"), this);
    auto* calLayout = new QHBoxLayout(calibration);
    auto* gain = edit(kGain);
    auto* offset = edit(kOffset);
    calLayout->addWidget(BuddyLabel("&Y  = ", gain, calibration));
    calLayout->addWidget(gain);
    calLayout->addWidget(new QLabel(QStringLiteral("*"), calibration));
    calLayout->addWidget(BuddyLabel("&X  + ", offset, calibration));
    calLayout->addWidget(offset);
    calLayout->addStretch();

    auto* method = new QGroupBox(QStringLiteral("Method"), this);
    auto* methodLayout = new QVBoxLayout(method);
    methodLayout->addWidget(WithId(new QCheckBox(QStringLiteral("Use &2 beams"), method), kTwoBeams));
    methodLayout->addWidget(WithId(new QCheckBox(QStringLiteral("&Tilt compensate"), method), kTiltCompensate));

    auto* groups = new QHBoxLayout;
    groups->addWidget(water, 1);
    groups->addWidget(method, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(groups);
    layout->addWidget(calibration);
    layout->addLayout(OkCancelRow(this));
}

void CUlkProcessingDlg::DoDataExchange(DataExchange& dx)
{
    // Each range check follows the transfer of the same control, so it tests the value just read.
    dx.Text(kCellNumber, m_nCellNumber);
    dx.MinMaxInt(kCellNumber, m_nCellNumber, 0, 128);
    dx.Text(kNormSpeed, m_dNormSpeed);
    dx.Text(kAverageInterval, m_nAverageInterval);
    dx.MinMaxInt(kAverageInterval, m_nAverageInterval, 0, 32767);
    dx.Text(kWarningLevel, m_nWarningLevel);
    dx.MinMaxInt(kWarningLevel, m_nWarningLevel, 0, 100);
    // The calibration line is Y = gain * X + offset; the defaults 1.0 and 0.0 leave a reading
    // unchanged. Neither number has a range check.
    dx.Text(kGain, m_dGain);
    dx.Text(kOffset, m_dOffset);
    // The position in this list is the stored value, 0 for kDeflector and 1 for kSwSensor, so the
    // order must stay although the ids run the other way.
    dx.Radio({kDeflector, kSwSensor}, m_nSpeedSource);
    dx.Check(kTiltCompensate, m_bTiltCompensate);
    dx.Check(kTwoBeams, m_bTwoBeams);
}

bool CUlkProcessingDlg::OnInitDialog()
{
    // The up-down ranges before the values go in, so that they are not cut.
    auto* cell = static_cast<QSpinBox*>(FindControl(this, kCellNumber));
    // A QSpinBox starts with the range 0 to 99, which would turn cell 120 into 99. A plan with 0
    // cells still gets the valid range 1 to 1.
    cell->setRange(1, std::max(m_nCells, 1));
    // The default upper limit of 99 would cut a level of 100.
    auto* warning = static_cast<QSpinBox*>(FindControl(this, kWarningLevel));
    warning->setRange(0, 100);
    DialogBase::OnInitDialog();
    return true;
}
