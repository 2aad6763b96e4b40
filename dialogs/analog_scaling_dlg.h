// "Analog Inputs": the scaling of the instrument's two analog inputs from
// volts to engineering units, their conversion, offset, label and units.
#pragma once

#include <string>

#include "dialogs/dialog_base.h"

class CAnalogScalingDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int {
        kConversion2 = 1516, kConversion1 = 1515,
        kLabel1 = 1134, kLabel2 = 1136, kUnits1 = 1138, kUnits2 = 1139,
        kSensorMin1 = 1511, kSensorMax1 = 1513, kSensorMin2 = 1512, kSensorMax2 = 1514,
        kUnitMin1 = 1505, kUnitMax1 = 1130, kUnitMin2 = 1228, kUnitMax2 = 1132,
        kOffset1 = 1224, kOffset2 = 1227,
    };
    explicit CAnalogScalingDlg(QWidget* parent = nullptr);

    std::string m_strLabel1, m_strLabel2, m_strUnits1, m_strUnits2;
    double m_dSensorMin1 = 0.0, m_dSensorMax1 = 0.0, m_dSensorMin2 = 0.0, m_dSensorMax2 = 0.0;
    double m_dUnitMin1 = 0.0, m_dUnitMax1 = 0.0, m_dUnitMin2 = 0.0, m_dUnitMax2 = 0.0;
    double m_dOffset1 = 0.0, m_dOffset2 = 0.0;
    int m_nConversion1 = 0, m_nConversion2 = 0;

public slots:
    void OnOK() override;

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
};
