// "Wave processing": the modeless window in which the operator changes how
// wave bursts are processed on this computer (energy spectrum, smoothing,
// beams of the direction estimate, frequency range and step, offsets,
// direction convention, mounting height). Apply hands the values out and
// keeps the window open; OK applies and closes; a refused Apply (an entry
// out of range, fewer than three beams) keeps every entry and hands nothing
// out, and OK then stays open too. The values and their rules are
// document/wave_processing.h's; the window only shows them.
#pragma once

#include <functional>

#include "dialogs/dialog_base.h"
#include "document/wave_processing.h"

class QSlider;

class CZezoZurcessingDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int {
        kPressure = 1153,
        kVelocity = 1154,
        kZlr = 1155,
        kOptimized = 1563,
        kSpectrumSlider = 1168,
        kSpectrumWidth = 1146,
        kBeam1 = 1131,
        kBeam2 = 1133,
        kBeam3 = 1135,
        kBeam4 = 1137,
        kDirectionFrom = 1350,
        kDirectionSlider = 1170,
        kDirectionWidth = 1148,
        kLowestFrequency = 1142,
        kFrequencyStep = 1143,
        kEndFrequency = 1141,
        kPressureOffset = 1287,
        kCompassOffset = 1158,
        kApply = 1152,
        kMounting = 1151,
    };

    explicit CZezoZurcessingDlg(QWidget* parent = nullptr);

    // Shows the window modeless; it deletes itself when closed.
    void Create();

    // Reads and checks the entries; when they pass, hands them to onApply
    // (ok: the OK button's apply). False when refused.
    bool Apply(bool ok = false);

    WaveProcessingModel m_data;
    // Where applied values go, and who hears that the window closed.
    std::function<void(const WaveProcessingModel&, bool ok)> onApply;
    std::function<void()> onClosed;
    // Runs the Mounting dialog on a height (m); false when cancelled. The
    // window's own Mounting dialog unless replaced (tests).
    std::function<bool(double&)> runMounting;

public slots:
    void OnApply();
    void OnMounting();
    void OnOK() override;
    void OnCancel() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;

private:
    QSlider* spectrumSlider_ = nullptr;
    QSlider* directionSlider_ = nullptr;
    bool closed_ = false;
};
