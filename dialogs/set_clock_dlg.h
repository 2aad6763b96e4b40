// The small dialogs of the instrument commands: the time to set on the
// instrument clock (with pickers, and the text-entry variant), the name and
// comment of a start with the recorder, and the SDI-12 address and bus.
#pragma once

#include <string>

#include "document/clock_time.h"
#include "document/deploy_name.h"
#include "dialogs/dialog_base.h"


// "Set Clock" with a date and a time picker.
class CSetClockDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kDate = 1028, kTime = 1031, kUsePcTime = 1137 };
    explicit CSetClockDlg(QWidget* parent = nullptr);

    int m_bDeployment = 0;   // asks before a deployment: the buttons read "Yes" and "No"
    double m_date;           // date value
    double m_time;           // time of day, as a date value
    int m_bUsePcTime = 1;

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnUsePcTime();
};

// "Set Clock" with the date and time as text, for when the pickers are not available.
class CSetClock2Dlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kDateTime = 1119, kUsePcTime = 1137 };
    explicit CSetClock2Dlg(QWidget* parent = nullptr);

    int m_bDeployment = 0;
    double m_dateTime = 0.0;  // the opener presets it with now
    int m_bUsePcTime = 0;     // the opener presets 1

    // The text form of a date value in the user's format, and its reading
    // (false when the text is no date and time).
    static std::string DateTimeText(double oleDate);
    static bool ReadDateTimeText(const std::string& text, double& oleDate);

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnUsePcTime();
};

// The OK step of the dialogs that name a deployment: a name that is refused
// shows why and keeps the dialog open (false); else the dialog ends with IDOK.
bool EndWithDeploymentName(DialogBase* dlg, int nameId, const std::string& name);

// "Start With Recorder": deployment name (6 characters) and comment (80).
class CStartRecDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kName = 1130, kComment = 1128 };
    explicit CStartRecDlg(QWidget* parent = nullptr);

    std::string m_strComment;
    std::string m_strName;

public slots:
    void OnOK() override;

protected:
    void DoDataExchange(DataExchange& dx) override;
};

// "Start SDI-12 mode": the one-character address and the RS-485 bus.
class CStartSDI12Dlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kAddress = 1168, kRs485 = 1470 };
    explicit CStartSDI12Dlg(QWidget* parent = nullptr);

    std::string m_strAddress;
    int m_bRs485 = 0;

protected:
    void DoDataExchange(DataExchange& dx) override;
};
