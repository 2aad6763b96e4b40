/*
 * Builds the conversion options from tables that tie a choice to its control id and label, and
 * carries the values between the controls and m_model. The same tables feed the constructor, the
 * id lookup and the data exchange, so the three stay in step. On opening, the layout is worked out
 * from the model and applied to it before the controls are filled, and then decides what is
 * enabled, visible and relabelled.
 */
#include "dialogs/custom_convert_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialogs/set_clock_dlg.h"
#include "platform/string_table.h"

namespace {

using C = ConvertControl;

// The position in a table is the position on the screen, from the top down, and the & in a text
// marks its Alt key. A new entry gets its check box, exchange and id lookup from the table, but
// ConvertChoice must know the choice too, because its result is dereferenced.
struct Box {
    C control;
    int id;
    const char* text;
};

// The check boxes in their groups' order: the data files' left and right
// columns, then the options.
const Box kLeftFiles[] = {
    {C::Header, CCustomConvertDlg::kHeader, "&Header"},
    {C::Velocity, CCustomConvertDlg::kVelocity, "&Velocity"},
    {C::Amplitude, CCustomConvertDlg::kAmplitude, "&Amplitude"},
    {C::Sensors, CCustomConvertDlg::kSensors, "S&ensors"},
    {C::Profile, CCustomConvertDlg::kProfile, "Pr&ofile"},
    {C::ProfileCsv, CCustomConvertDlg::kProfileCsv, "Profile &CSV"},
};
const Box kRightFiles[] = {
    {C::Diagnostics, CCustomConvertDlg::kDiagnostics, "&Diagnostics"},
    {C::Range, CCustomConvertDlg::kRange, "&Range"},
    {C::Wave, CCustomConvertDlg::kWave, "&Wave"},
    {C::Klrv, CCustomConvertDlg::kKlrv, "&KLRV"},
    {C::Nmea, CCustomConvertDlg::kNmea, "&NMEA"},
};
const Box kOptions[] = {
    {C::IncludeVelocityTime, CCustomConvertDlg::kIncludeVelocityTime, "I&nclude velocity time"},
    {C::Interpolate, CCustomConvertDlg::kInterpolate, "&Profile interpolation"},
    {C::WaveSpectrum, CCustomConvertDlg::kWaveSpectrum, "Wave &spectrum"},
    {C::AnalogScaling, CCustomConvertDlg::kAnalogScaling, "Ana&log input scaling"},
    {C::IgnoreDiscrepancies, CCustomConvertDlg::kIgnoreDiscrepancies, "I&gnore time discrepancies"},
};

// Visits the three tables in screen order; the lookup and the exchange both rely on it to reach a
// box added to any of them.
template <class F>
void ForEachBox(F f)
{
    for (const Box& b : kLeftFiles)
        f(b);
    for (const Box& b : kRightFiles)
        f(b);
    for (const Box& b : kOptions)
        f(b);
}

// A date value as the edit shows it, and back; false for a text that is
// no date and time.
void ExchangeTime(DataExchange& dx, QWidget* dlg, int id, double& date)
{
    // The zero date (no time span) shows no time.
    std::string text = IsZeroDate(date) ? std::string() : CSetClock2Dlg::DateTimeText(date);
    // When showing, this fills the edit and the next test ends the function; when saving, it
    // replaces the text with what the edit holds.
    dx.Text(id, text);
    // A disabled edit holds no time span; its text is not read back.
    if (!dx.m_bSaveAndValidate || dx.Failed() || !FindControl(dlg, id)->isEnabled())
        return;
    // Read into a local first, so a text that is no date leaves the model's date as it was and
    // fails the exchange at this edit.
    double value = 0.0;
    if (CSetClock2Dlg::ReadDateTimeText(text, value))
        date = value;
    else
        dx.Fail(id, IDS_PLAN_ENTER_DATE_TIME);
}

}  // namespace

// The two time edits are not in the tables and are answered first; other choices are searched for,
// so Wave gives kWave, 1205. A choice without a control gives 0, which OnInitDialog does not
// expect: it uses the control found for each choice below Count without a test.
int CCustomConvertDlg::ControlId(ConvertControl control)
{
    switch (control) {
    case C::FromTime: return kFromTime;
    case C::ToTime: return kToTime;
    default: break;
    }
    int id = 0;
    ForEachBox([&](const Box& b) {
        if (b.control == control)
            id = b.id;
    });
    return id;
}

CCustomConvertDlg::CCustomConvertDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Data Conversion"));
    auto* from = WithId(new QLineEdit(this), kFromTime);
    auto* to = WithId(new QLineEdit(this), kToTime);
    auto* allData = WithId(new QLineEdit(this), kAllData);
    for (QLineEdit* e : {from, to, allData})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16);
    auto* times = new QGridLayout;
    times->addWidget(WithId(BuddyLabel("&From time:", from, this), kFromLabel), 0, 0);
    times->addWidget(from, 0, 1);
    times->addWidget(WithId(BuddyLabel("&To time:", to, this), kToLabel), 1, 0);
    times->addWidget(to, 1, 1);
    // Shares the grid cell of the To edit; OnInitDialog shows it when the layout asks for "all
    // data".
    times->addWidget(allData, 1, 1);
    times->setColumnStretch(2, 1);

    auto* files = new QGroupBox(QStringLiteral("Data files"), this);
    auto* filesGrid = new QGridLayout(files);
    int row = 0;
    for (const Box& b : kLeftFiles)
        filesGrid->addWidget(WithId(new QCheckBox(QString::fromUtf8(b.text), files), b.id), row++, 0);
    row = 0;
    for (const Box& b : kRightFiles)
        filesGrid->addWidget(WithId(new QCheckBox(QString::fromUtf8(b.text), files), b.id), row++, 1);
    // The row below the longer column takes the spare height, which keeps the boxes together at
    // the top. With six boxes on the left and five on the right that is row 6; a right column
    // longer than the left would need its own count here.
    filesGrid->setRowStretch(static_cast<int>(std::size(kLeftFiles)), 1);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionsBox = new QVBoxLayout(options);
    for (const Box& b : kOptions)
        optionsBox->addWidget(WithId(new QCheckBox(QString::fromUtf8(b.text), options), b.id));
    auto* delimiter = WithId(new QLineEdit(options), kDelimiter);
    delimiter->setMaximumWidth(delimiter->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    auto* delimiterRow = new QHBoxLayout;
    delimiterRow->addWidget(BuddyLabel("Deli&miter:", delimiter, options));
    delimiterRow->addWidget(delimiter);
    delimiterRow->addStretch();
    optionsBox->addLayout(delimiterRow);
    optionsBox->addStretch();

    auto* groups = new QHBoxLayout;
    groups->addWidget(files, 1);
    groups->addWidget(options, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(times);
    layout->addLayout(groups);
    layout->addLayout(OkCancelRow(this));

    // Setting a check state from code does not send clicked, so showing the model's values does
    // not open the scaling.
    connect(static_cast<QCheckBox*>(FindControl(this, kAnalogScaling)), &QCheckBox::clicked, this,
            &CCustomConvertDlg::OnAnalogInputScaling);
}

void CCustomConvertDlg::DoDataExchange(DataExchange& dx)
{
    ExchangeTime(dx, this, kFromTime, m_model.from);
    ExchangeTime(dx, this, kToTime, m_model.to);
    // The box is tied to the model's own field for the choice. Disabled boxes are not skipped
    // here, unlike the disabled time edits.
    ForEachBox([&](const Box& b) { dx.Check(b.id, *ConvertChoice(m_model, b.control)); });
    dx.Text(kDelimiter, m_model.delimiter);
}

bool CCustomConvertDlg::OnInitDialog()
{
    const CustomConvertLayout layout =
        CustomConvertLayoutFor(m_model.fileType, m_model.waveProcessing, m_model.from, m_model.to);
    // Comes before the base call so that the controls are filled from the adjusted model and not
    // from the opener's preset.
    ApplyCustomConvertLayout(layout, m_model);
    DialogBase::OnInitDialog();
    // A choice's number is also its index in the rules, so the two must keep the same order.
    for (int c = 0; c < static_cast<int>(C::Count); ++c) {
        const ConvertControlRule& rule = layout.rules[static_cast<std::size_t>(c)];
        QWidget* w = FindControl(this, ControlId(static_cast<C>(c)));
        w->setEnabled(!rule.disabled);
        w->setVisible(!rule.hidden);
    }
    // The labels have ids of their own and are not choices, so the loop above does not reach them.
    FindControl(this, kFromLabel)->setEnabled(!layout[C::FromTime].disabled);
    FindControl(this, kToLabel)->setEnabled(!layout[C::ToTime].disabled);
    auto* allData = static_cast<QLineEdit*>(FindControl(this, kAllData));
    allData->setText(QStringLiteral("N/A (all data)"));
    allData->setEnabled(false);
    allData->setVisible(layout.allData);
    // The layout words these two boxes; its texts replace the ones from the tables.
    static_cast<QCheckBox*>(FindControl(this, kKlrv))->setText(QString::fromStdString(layout.klrvLabel));
    static_cast<QCheckBox*>(FindControl(this, kWaveSpectrum))
        ->setText(QString::fromStdString(layout.waveSpectrumLabel));
    return true;
}

// The callback in the model may be unset; the box then changes its state and nothing more happens.
void CCustomConvertDlg::OnAnalogInputScaling()
{
    // Checking the box opens the scaling on the document's settings;
    // clearing it opens nothing.
    if (static_cast<QCheckBox*>(FindControl(this, kAnalogScaling))->isChecked() && m_model.editAnalogInputs)
        m_model.editAnalogInputs();
}
