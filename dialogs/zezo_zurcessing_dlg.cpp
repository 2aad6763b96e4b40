/*
 * Lets the operator edit a WaveProcessingModel held in m_data and hands it out through callbacks.
 * DoDataExchange moves the entries by control id, while the two smoothing sliders stay outside it
 * and are converted by OnInitDialog and Apply. OK and Apply both go through Apply, which either
 * passes a checked model to onApply or puts m_data back. Closing by OK or Cancel ends in OnCancel,
 * which reports to onClosed once. m_data, including its maxFrequency limit, has to be filled
 * before the window is initialised.
 */
#include "dialogs/zezo_zurcessing_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "dialogs/plan_pages.h"
#include "dialogs/playback_dlgs.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

namespace {

// Upper limit for the hidden width edits; what Apply finally stores comes from the sliders.
constexpr int kMaxWidthEntry = 100000;

// Sized for a sign, four digits and five decimals, plus 12 pixels for the frame and margins.
QLineEdit* NumberEdit(QWidget* parent, int id)
{
    auto* edit = WithId(new QLineEdit(parent), id);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000.00000")) + 12);
    return edit;
}

// "Smoothing:" with a four-step slider between "Low" and "High", and the
// hidden edit that carries the width.
QSlider* SmoothingRow(QWidget* parent, QGridLayout* grid, int row, const char* label, int sliderId, int widthId)
{
    // The slider holds a position from 1 to 4, not a width; planmap converts between the two.
    auto* slider = WithId(new QSlider(Qt::Horizontal, parent), sliderId);
    slider->setRange(1, 4);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    // Hidden and disabled, yet it must exist: DoDataExchange reads and writes the smoothing width
    // through this id.
    auto* width = WithId(new QLineEdit(parent), widthId);
    width->setEnabled(false);
    width->hide();
    grid->addWidget(BuddyLabel(label, slider, parent), row, 0);
    grid->addWidget(new QLabel(QStringLiteral("Low"), parent), row, 1);
    grid->addWidget(slider, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("High"), parent), row, 3);
    // Returned because the exchange carries only the width, so the dialog has to set and read the
    // slider itself.
    return slider;
}

}  // namespace

CZezoZurcessingDlg::CZezoZurcessingDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Wave processing"));

    auto* spectrum = new QGroupBox(QStringLiteral("Spectrum"), this);
    auto* spectrumGrid = new QGridLayout(spectrum);
    // The radio buttons share the Spectrum box as parent and so exclude one another.
    auto* sources = new QHBoxLayout;
    sources->addWidget(WithId(new QRadioButton(QStringLiteral("&Pressure"), spectrum), kPressure));
    sources->addWidget(WithId(new QRadioButton(QStringLiteral("&Velocity"), spectrum), kVelocity));
    sources->addWidget(WithId(new QRadioButton(QStringLiteral("ZLR"), spectrum), kZlr));
    sources->addWidget(WithId(new QRadioButton(QStringLiteral("Optimized"), spectrum), kOptimized));
    sources->addStretch();
    spectrumGrid->addLayout(sources, 0, 0, 1, 4);
    spectrumSlider_ = SmoothingRow(spectrum, spectrumGrid, 1, "&Smoothing:", kSpectrumSlider, kSpectrumWidth);

    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* directionGrid = new QGridLayout(direction);
    auto* beams = new QHBoxLayout;
    beams->addWidget(WithId(new QCheckBox(QStringLiteral("Beam&1"), direction), kBeam1));
    beams->addWidget(WithId(new QCheckBox(QStringLiteral("Beam&2"), direction), kBeam2));
    beams->addWidget(WithId(new QCheckBox(QStringLiteral("Beam&3"), direction), kBeam3));
    beams->addWidget(WithId(new QCheckBox(QStringLiteral("Beam&4"), direction), kBeam4));
    beams->addStretch();
    // Spans four columns to match the label, Low, slider and High cells that SmoothingRow puts in
    // the same grid.
    directionGrid->addLayout(beams, 0, 0, 1, 4);
    directionGrid->addWidget(WithId(new QCheckBox(QStringLiteral("&Direction from"), direction), kDirectionFrom), 1,
                             0, 1, 4);
    directionSlider_ = SmoothingRow(direction, directionGrid, 2, "Sm&oothing:", kDirectionSlider, kDirectionWidth);

    auto* range = new QGroupBox(QStringLiteral("Frequency range"), this);
    auto* rangeGrid = new QGridLayout(range);
    const struct {
        const char* label;
        int id;
    } rangeRows[] = {{"&Lowest frequency (Hz):", kLowestFrequency},
                     {"&Frequency step (Hz):", kFrequencyStep},
                     {"&End ferquency (Hz):", kEndFrequency}};
    for (int i = 0; i < 3; ++i) {
        auto* edit = NumberEdit(range, rangeRows[i].id);
        rangeGrid->addWidget(BuddyLabel(rangeRows[i].label, edit, range), i, 0);
        rangeGrid->addWidget(edit, i, 1);
    }

    auto* offsets = new QGroupBox(QStringLiteral("Offsets"), this);
    auto* offsetGrid = new QGridLayout(offsets);
    auto* pressureOffset = NumberEdit(offsets, kPressureOffset);
    auto* compassOffset = NumberEdit(offsets, kCompassOffset);
    offsetGrid->addWidget(BuddyLabel("P&ressure offset (m):", pressureOffset, offsets), 0, 0);
    offsetGrid->addWidget(pressureOffset, 0, 1);
    offsetGrid->addWidget(BuddyLabel("&Compass offset:", compassOffset, offsets), 1, 0);
    offsetGrid->addWidget(compassOffset, 1, 1);

    auto* ok = WithId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    // Enter presses OK, which applies and closes, rather than Apply.
    ok->setDefault(true);
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    auto* apply = WithId(new QPushButton(QStringLiteral("Apply"), this), kApply);
    auto* mounting = WithId(new QPushButton(QStringLiteral("&Mounting..."), this), kMounting);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {ok, cancel, apply, mounting})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(spectrum, 0, 0);
    layout->addWidget(direction, 1, 0);
    layout->addWidget(range, 0, 1);
    layout->addWidget(offsets, 1, 1);
    layout->addLayout(buttons, 0, 2, 2, 1);

    connect(ok, &QPushButton::clicked, this, &CZezoZurcessingDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CZezoZurcessingDlg::OnCancel);
    // Connected to OnApply and not to Apply itself, whose bool parameter would receive the
    // button's checked state from clicked(bool).
    connect(apply, &QPushButton::clicked, this, &CZezoZurcessingDlg::OnApply);
    connect(mounting, &QPushButton::clicked, this, &CZezoZurcessingDlg::OnMounting);

    // The default can be replaced after construction. It writes height only when the Mounting
    // dialog ends with OK, so a cancelled one leaves the caller's number alone.
    runMounting = [this](double& height) {
        CMountingDlg dlg(this);
        dlg.m_dHeight = height;
        if (dlg.exec() != IDOK)
            return false;
        height = dlg.m_dHeight;
        return true;
    };
}

void CZezoZurcessingDlg::Create()
{
    ShowModeless();
}

bool CZezoZurcessingDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // The exchange does not cover the sliders, so their positions are derived here from the stored
    // widths.
    spectrumSlider_->setValue(planmap::SmoothingPosition(m_data.spectrumSmoothing));
    directionSlider_->setValue(planmap::SmoothingPosition(m_data.directionSmoothing));
    return true;
}

void CZezoZurcessingDlg::DoDataExchange(DataExchange& dx)
{
    WaveProcessingModel& d = m_data;
    // The list order defines the stored number: kPressure is 0, kVelocity 1, kZlr 2 and kOptimized
    // 3.
    dx.Radio({kPressure, kVelocity, kZlr, kOptimized}, d.spectrumSource);
    dx.Text(kSpectrumWidth, d.spectrumSmoothing);
    dx.MinMaxInt(kSpectrumWidth, d.spectrumSmoothing, 0, kMaxWidthEntry);
    dx.Check(kBeam1, d.beams[0]);
    dx.Check(kBeam2, d.beams[1]);
    dx.Check(kBeam3, d.beams[2]);
    dx.Check(kBeam4, d.beams[3]);
    dx.Check(kDirectionFrom, d.directionFrom);
    dx.Text(kDirectionWidth, d.directionSmoothing);
    dx.MinMaxInt(kDirectionWidth, d.directionSmoothing, 0, kMaxWidthEntry);
    dx.Text(kLowestFrequency, d.lowestFrequency);
    // The upper limit is part of the model being edited, so it follows whatever the opener put
    // into m_data.
    dx.MinMaxFloat(kLowestFrequency, d.lowestFrequency, waveproc::kMinFrequency, d.maxFrequency);
    dx.Text(kFrequencyStep, d.frequencyStep);
    dx.MinMaxFloat(kFrequencyStep, d.frequencyStep, waveproc::kMinFrequencyStep, d.maxFrequency);
    dx.Text(kEndFrequency, d.endFrequency);
    dx.MinMaxFloat(kEndFrequency, d.endFrequency, waveproc::kMinFrequency, d.maxFrequency);
    dx.Text(kPressureOffset, d.pressureOffset);
    dx.Text(kCompassOffset, d.compassOffset);
}

bool CZezoZurcessingDlg::Apply(bool ok)
{
    // The entries are checked on a copy, so a refused Apply leaves the
    // values as they were and the entries as typed.
    const WaveProcessingModel before = m_data;
    // The exchange writes straight into m_data and may have changed some fields before a later
    // entry is refused; the whole model is therefore put back.
    if (!UpdateData(true)) {
        m_data = before;
        return false;
    }
    // This has to come after UpdateData(true), which has just loaded the old widths from the
    // hidden edits; done earlier, the slider choice would be overwritten.
    m_data.spectrumSmoothing = planmap::SmoothingBins(spectrumSlider_->value());
    m_data.directionSmoothing = planmap::SmoothingBins(directionSlider_->value());
    // Counted after the exchange, on the check boxes as they are now. With two beams checked the
    // model is restored before the message appears, so m_data holds the earlier values while the
    // message is open.
    if (waveproc::CheckedBeams(m_data) < waveproc::kMinDirectionBeams) {
        m_data = before;
        plat::GetPrompt().MessageBox(plat::LoadString(IDS_WAVEPROC_MIN_BEAMS), MB_OK);
        return false;
    }
    // Writes the accepted model back, which also brings the hidden width edits in line with the
    // sliders.
    UpdateData(false);
    if (onApply)
        onApply(m_data, ok);
    return true;
}

void CZezoZurcessingDlg::OnApply()
{
    // The result is not needed: the window stays open whether the entries pass or not.
    Apply(false);
}

// Rounds to six decimals before showing: a stored 0.1f widens to about 0.1000000015, times 1e6
// rounds to 100000, and the division gives 0.1 again. A confirmed height goes into m_data at once
// but reaches onApply only with the next successful Apply, and a refused Apply keeps it because
// its copy is taken later.
void CZezoZurcessingDlg::OnMounting()
{
    // The stored single-precision height shown as the number that was typed.
    double height = std::round(static_cast<double>(m_data.mountingHeight) * 1e6) / 1e6;
    if (runMounting && runMounting(height))
        m_data.mountingHeight = static_cast<float>(height);
}

void CZezoZurcessingDlg::OnOK()
{
    if (!Apply(true))
        return;
    // Closing goes through OnCancel so that onClosed also hears about an OK; the values have been
    // handed out by then.
    OnCancel();
}

void CZezoZurcessingDlg::OnCancel()
{
    if (closed_)
        return;
    // Set before the callback, so an OnCancel called from inside onClosed returns at once and the
    // owner is told a single time. The callback runs before the base class closes the window.
    closed_ = true;
    if (onClosed)
        onClosed();
    DialogBase::OnCancel();
}
