// "Disk Data Recording": the base name and folder of the recording files,
// which files are written, the size limit and what happens at it, and
// whether an existing file is continued. The opener fills the members from
// the recording settings and copies them back after OK or Start.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/dialog_base.h"

class QComboBox;

class CDiskFilesDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int {
        kBaseName = 1201,
        kBrowse = 1196,
        kBinary = 1039,
        kAscii = 1310,
        kWaveSpectrum = 1462,
        kMarker = 1524,
        kAutoName = 1198,
        kFormatText = 1530,
        kMaxSize = 1455,
        kMaxLength = 1165,
        kUnit = 1528,
        kOnMaxSizeLabel = 1167,
        kCreateNew = 1526,
        kStopRecording = 1527,
        kAppend = 1525,
        kStart = 109,
    };
    explicit CDiskFilesDlg(QWidget* parent = nullptr);

    std::string m_strBaseName;
    int m_bBinary = 0;
    int m_bAscii = 0;
    int m_bWaveSpectrum = 0;
    int m_bMarker = 0;
    int m_bAutoName = 0;
    int m_bMaxSize = 0;
    unsigned m_nMaxLength = 0;
    QComboBox* m_cbUnit = nullptr;
    int m_nUnit = 0;        // 0 samples, 1 hours, 2 minutes, 3 seconds
    int m_nOnMaxSize = 0;   // 0 create a new file, 1 stop recording
    int m_bAppend = 0;
    int m_bStart = 0;
    // The wave-processing switch: the wave spectrum box is shown.
    bool m_bWaveProcessing = false;

public slots:
    void OnBrowse();
    void OnStart();
    void OnChange();

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
    // The Save As dialog of the browse button; false when cancelled.
    virtual bool ChooseFile(std::string& path);

private:
    void UpdateControls();
};
