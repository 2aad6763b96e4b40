// The companion-service deployment's dialogs: "Brinemar Deployment" (data
// folder, start time in local time with its UTC form, comment) and "Start
// Brinemar Deployment" (the short summary, the full one behind "Details").
#pragma once

#include <string>

#include "dialogs/dialog_base.h"

class QTextEdit;

class CBrinemarDeploymentDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kFolder = 1577, kBrowse = 1196, kDate = 1028, kTime = 1031, kComment = 1128, kUtc = 1590 };
    explicit CBrinemarDeploymentDlg(QWidget* parent = nullptr);

    std::string m_strDataFolder;
    double m_startDate = 0.0;   // date value: the day (local time)
    double m_startTime = 0.0;   // date value: its time of day
    std::string m_strComment;
    std::string m_strUtc;       // shown only

    // The UTC text of a local start (the user's date and time format).
    static std::string UtcText(double localDate, double localTime);

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void UpdateUtcText();
    void OnBrowseFolder();
};

class CConfirmKwDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kSummary = 1583, kDetails = 1582 };
    explicit CConfirmKwDlg(QWidget* parent = nullptr);

    std::string m_strSummary;
    std::string m_strDetails;
    // Opens the full summary (with "Ok" to close it); the dialog stays open.
    // Tests replace how the details dialog runs.
    void OnDetailsClick();
    int (*m_runDetails)(QWidget* dlg) = nullptr;
    int m_detailsShown = 0;

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
};
