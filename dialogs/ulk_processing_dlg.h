// "Processing": the Ulk load-processing settings (averaging interval,
// normalisation water speed, velocity warning level, which sensor gives the
// water speed, the cell, the load cell's calibration line and the method).
#pragma once

#include "dialogs/dialog_base.h"

class CUlkProcessingDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int {
        kAverageInterval = 1283,
        kNormSpeed = 1284,
        kWarningLevel = 1280,
        kDeflector = 1296,
        kSwSensor = 1295,
        kCellNumber = 1278,
        kGain = 1291,
        kOffset = 1290,
        kTwoBeams = 1334,
        kTiltCompensate = 1335,
    };
    explicit CUlkProcessingDlg(QWidget* parent = nullptr);

    int m_nAverageInterval = 20;   // s, 0-32767
    double m_dNormSpeed = 4.5;     // knots
    int m_nWarningLevel = 10;      // %, 0-100
    int m_nSpeedSource = 0;        // 0 deflector sensor, 1 SW sensor
    int m_nCellNumber = 1;         // 0-128, the cell control from 1 to the number of cells
    double m_dGain = 1.0;
    double m_dOffset = 0.0;
    int m_bTwoBeams = 0;
    int m_bTiltCompensate = 0;
    // Set by the opener: the plan's number of cells.
    int m_nCells = 1;

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
};
