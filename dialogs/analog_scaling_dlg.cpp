/*
 * Lets the user edit how two analog inputs are scaled, with the public members carrying the values
 * in and out. The constructor builds the controls and gives them ids, by which the other methods
 * find them again. Text fields pass through DoDataExchange, which also checks the sensor ranges
 * when saving. The two conversion lists go another way: OnInitDialog fills and sets them, and OnOK
 * reads them back. The scaling formula is shown as text and is not calculated here.
 */
#include "dialogs/analog_scaling_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/qt_text.h"
#include "platform/string_table.h"

CAnalogScalingDlg::CAnalogScalingDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Analog Inputs"));
    auto* grid = new QGridLayout(this);
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    auto edit = [this](int id, int chars) {
        auto* e = WithId(new QLineEdit(this), id);
        // The width follows the font: 6 characters at 8 pixels a digit give 60 pixels with the
        // margin.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12);
        return e;
    };
    grid->addWidget(label("Sensor Units"), 0, 1, 1, 3, Qt::AlignHCenter);
    grid->addWidget(label("Engineering Units"), 0, 4, 1, 3, Qt::AlignHCenter);
    grid->addWidget(label("Conversion"), 0, 7, 1, 2, Qt::AlignHCenter);
    grid->addWidget(label("Label"), 0, 9, Qt::AlignHCenter);
    const char* heads[] = {"min", "max", "", "min", "max", "units", "", "offset", ""};
    // Empty headings keep their place in the count, so heads[3] lands in grid column 4. Column 0
    // is left to the row names.
    for (int c = 0; c < 9; ++c)
        if (*heads[c] != '\0')
            grid->addWidget(label(heads[c]), 1, 1 + c, Qt::AlignHCenter);
    struct Row {
        const char* name;
        int sensorMin, sensorMax, unitMin, unitMax, units, conversion, offset, text;
    };
    // Values are matched to the fields of Row by position. The ids are plain ints, so a swapped
    // pair would compile and tie a field to the wrong member.
    const Row rows[] = {{"Input 1:", kSensorMin1, kSensorMax1, kUnitMin1, kUnitMax1, kUnits1, kConversion1, kOffset1, kLabel1},
                        {"Input 2:", kSensorMin2, kSensorMax2, kUnitMin2, kUnitMax2, kUnits2, kConversion2, kOffset2, kLabel2}};
    // Grid rows 0 and 1 hold the headings. After the loop r is 4, the row of the formula text, and
    // the buttons go into row 5.
    int r = 2;
    for (const Row& row : rows) {
        grid->addWidget(label(row.name), r, 0);
        grid->addWidget(edit(row.sensorMin, 6), r, 1);
        grid->addWidget(edit(row.sensorMax, 6), r, 2);
        grid->addWidget(label("Volts"), r, 3);
        grid->addWidget(edit(row.unitMin, 8), r, 4);
        grid->addWidget(edit(row.unitMax, 8), r, 5);
        grid->addWidget(edit(row.units, 6), r, 6);
        auto* box = WithId(new QComboBox(this), row.conversion);
        grid->addWidget(box, r, 7);
        grid->addWidget(edit(row.offset, 6), r, 8);
        grid->addWidget(edit(row.text, 10), r, 9);
        ++r;
    }
    // For example, 0 to 5 volts mapped to 0 to 20 units turns 2.5 volts into 10, before any
    // offset.
    grid->addWidget(new QLabel(DisplayText("Scaling and conversion to Engineering Units:\r"
                                           "    valueE = ( ( ( maxE - minE )  /  ( maxS - minS ) )  *  ( valueS - minS ) ) "
                                           "+ minE + offsetE\r    valueC = conversion ( valueE ) + offset"),
                               this),
                    r, 0, 1, 10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = WithId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    ok->setDefault(true);
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, r + 1, 0, 1, 10);
    connect(ok, &QPushButton::clicked, this, &CAnalogScalingDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &DialogBase::OnCancel);
}

bool CAnalogScalingDlg::OnInitDialog()
{
    // The entries must be in place before an index is set below. Their position is the value kept
    // in m_nConversion1 and m_nConversion2, so reordering them would change the meaning of stored
    // settings.
    for (int id : {kConversion1, kConversion2}) {
        auto* box = qobject_cast<QComboBox*>(FindControl(this, id));
        box->insertItem(0, QStringLiteral("NONE"));
        box->insertItem(1, QStringLiteral("DO% sat -> mg/l (ppm)"));
    }
    qobject_cast<QComboBox*>(FindControl(this, kConversion1))->setCurrentIndex(m_nConversion1);
    qobject_cast<QComboBox*>(FindControl(this, kConversion2))->setCurrentIndex(m_nConversion2);
    DialogBase::OnInitDialog();
    return true;
}

void CAnalogScalingDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kLabel1, m_strLabel1);
    dx.Text(kLabel2, m_strLabel2);
    dx.Text(kUnits1, m_strUnits1);
    dx.Text(kUnits2, m_strUnits2);
    dx.Text(kSensorMin1, m_dSensorMin1);
    dx.Text(kSensorMax1, m_dSensorMax1);
    dx.Text(kSensorMin2, m_dSensorMin2);
    dx.Text(kSensorMax2, m_dSensorMax2);
    dx.Text(kUnitMin1, m_dUnitMin1);
    dx.Text(kUnitMax1, m_dUnitMax1);
    dx.Text(kUnitMin2, m_dUnitMin2);
    dx.Text(kUnitMax2, m_dUnitMax2);
    dx.Text(kOffset1, m_dOffset1);
    dx.Text(kOffset2, m_dOffset2);
    // The scaling divides by the sensor range: an empty range is refused.
    if (dx.m_bSaveAndValidate && !dx.Failed()) {
        // Only equal limits are refused. A reversed range such as 5 to 0 passes and gives a
        // falling scale. Input 2 is checked once input 1 has passed, so at most one failure is
        // raised here.
        if (m_dSensorMin1 == m_dSensorMax1)
            dx.Fail(kSensorMax1, IDS_ANALOG_SENSOR_RANGE);
        else if (m_dSensorMin2 == m_dSensorMax2)
            dx.Fail(kSensorMax2, IDS_ANALOG_SENSOR_RANGE);
    }
}

void CAnalogScalingDlg::OnOK()
{
    // DoDataExchange does not cover the lists, so their choices are stored here, before the base
    // handler takes over.
    m_nConversion1 = qobject_cast<QComboBox*>(FindControl(this, kConversion1))->currentIndex();
    m_nConversion2 = qobject_cast<QComboBox*>(FindControl(this, kConversion2))->currentIndex();
    DialogBase::OnOK();
}
