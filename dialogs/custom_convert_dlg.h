// "Data Conversion" options: which outputs a conversion writes, its time
// span and its output options. The file type decides which controls are
// offered (CustomConvertLayoutFor); the opener presets m_model and reads it
// back after OK.
#pragma once

#include "dialogs/dialog_base.h"
#include "document/custom_convert.h"

class CCustomConvertDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int {
        kWave = 1205,
        kToTime = 1214,
        kHeader = 1166,
        kVelocity = 1303,
        kFromTime = 1304,
        kAmplitude = 1306,
        kRange = 1307,
        kSensors = 1309,
        kDiagnostics = 1311,
        kKlrv = 1314,
        kIncludeVelocityTime = 1328,
        kInterpolate = 1336,
        kWaveSpectrum = 1462,
        kFromLabel = 1493,
        kToLabel = 1494,
        kAnalogScaling = 1517,
        kProfile = 1562,
        kProfileCsv = 1574,
        kDelimiter = 1575,
        kAllData = 1602,
        kIgnoreDiscrepancies = 1603,
        kNmea = 1619,
    };
    explicit CCustomConvertDlg(QWidget* parent = nullptr);

    CustomConvertModel m_model;

    // The control id of a choice.
    static int ControlId(ConvertControl control);

public slots:
    void OnAnalogInputScaling();

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
};
