// "Start Deployment": a text (the deployment summary) shown read-only in a
// fixed-pitch font, so that its " : " columns line up, in a resizable window;
// the deployment goes on only with the confirming button.
#pragma once

#include <string>

#include "dialogs/resize_dialog.h"

class CConfirmDlg : public CResizeDialog {
    Q_OBJECT
public:
    enum : int { kText = 1157 };
    explicit CConfirmDlg(QWidget* parent = nullptr);

    std::string m_strText;
    // The caption of the confirming button.
    std::string m_strConfirmCaption = "Confirm";

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
};
