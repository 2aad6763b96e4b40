// The deployment dialogs of a recorder deployment: name, comment, start
// ("Start At:" a date and time, or "Start Now!") and the serial outputs.
// CDeploymentDlg takes the start with date and time pickers, CDeployment2Dlg
// as text. The opener sets every member (the allowed flags too) and reads
// them back after OK; the output rules are DeploymentOutputRules.
#pragma once

#include <string>

#include "dialogs/deployment_outputs.h"
#include "dialogs/dialog_base.h"

class CDeploymentDlgBase : public DialogBase {
    Q_OBJECT
public:
    enum : int {
        kComment = 1128,
        kName = 1130,
        kStartAt = 1059,
        kStartNow = 1063,
        kTellTale = 1576,
        kModem = 1577,
        kSerial = 1464,
    };

    std::string m_strComment;
    std::string m_strName;
    int m_nStartMode = 0;   // 0 "Start At:", 1 "Start Now!"
    DeploymentOutputs m_outputs;

public slots:
    // A name is required and must be a plain file name; else the dialog stays open.
    void OnOK() override;

protected:
    CDeploymentDlgBase(QWidget* parent, bool textVariant);
    // Builds the controls around the start widget(s) of the variant.
    void BuildLayout(QWidget* startAt, QWidget* startAtTime);
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnTellTale();
    void OnAcousticModem();
    void ReadOutputBoxes();
    // Shows the enabled states; the serial box's value only where it is forced on.
    void ShowOutputs(const DeploymentOutputsEnabled& enabled, bool writeSerial);

    DeploymentOutputRules m_rules;
};

// "Deployment" with a date and a time picker.
class CDeploymentDlg : public CDeploymentDlgBase {
    Q_OBJECT
public:
    enum : int { kDate = 1028, kTime = 1031 };
    explicit CDeploymentDlg(QWidget* parent = nullptr);

    double m_startDate = 0.0;   // date value: the day
    double m_startTime = 0.0;   // date value: the time of day

protected:
    void DoDataExchange(DataExchange& dx) override;
};

// "Deployment" with the start as a date and time text.
class CDeployment2Dlg : public CDeploymentDlgBase {
    Q_OBJECT
public:
    enum : int { kStartText = 1119 };
    explicit CDeployment2Dlg(QWidget* parent = nullptr);

    double m_start = 0.0;   // date value

protected:
    void DoDataExchange(DataExchange& dx) override;
};
