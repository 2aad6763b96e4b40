// The companion-service deployment's dialogs.
#include "dialogs/brinemar_dlg.h"
#include "gallery.h"
#include "platform/calendar.h"

GALLERY_ENTRY(brinemar_deployment_dialog, "Brinemar Deployment (data folder, start on a ten-minute mark)")
{
    auto dlg = std::make_unique<CBrinemarDeploymentDlg>();
    dlg->m_strDataFolder = "/home/user/.local/share/Velmar/QUMO ZLR/Data/Brinemar";
    // Date and time fields both get the same full OLE date: whole days, with the time of day as
    // the fraction. Here 10:10 is 610 of 1440 minutes, about 0.4236.
    dlg->m_startDate = dlg->m_startTime = plat::OleDateTime(2024, 5, 7, 10, 10, 0).GetDate();
    dlg->m_strComment = "Harbour entrance, online";
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(brinemar_confirm_dialog, "Start Brinemar Deployment (the short summary, Details behind the link)")
{
    auto dlg = std::make_unique<CConfirmKwDlg>();
    // The text is fixed, so the picture does not depend on the clock or time zone of the machine
    // that draws it. The two start times are two hours apart and name the same moment; the local
    // one equals the start in the deployment picture above.
    dlg->m_strSummary = "Start time (local):\t\t05/07/2024 10:10:00\r\n"
                        "Start time (UTC):\t\t05/07/2024 08:10:00\r\n"
                        "Data folder:\t\t/home/user/Data/Brinemar\r\n"
                        "Measurement interval (s):\t600\r\n"
                        "Profile range (m):\t\t20.40\r\n"
                        "Wave data collection:\tENABLED\r\n"
                        "Comment:\t\tHarbour entrance, online\r\n";
    dlg->m_strDetails = "Deployment   : Online\r\n";
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}
