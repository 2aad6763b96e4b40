// The recorder deployment's dialogs: the deployment dialog in both forms and
// the summary to confirm.
#include "dialogs/confirm_dlg.h"
#include "dialogs/deployment_dlg.h"
#include "gallery.h"
#include "platform/calendar.h"

namespace {

// Shows the deployment dialog in two forms and the confirmation dialog, from fixed values alone.
// Each entry sets the dialog's members first, then runs InitDialog and hands the dialog over to
// the caller. The summary is a plain literal and is not made from the deployment dialogs.
const char* const kSummary =
    "============================================================\r\n"
    "Deployment   : NORTH1\r\n"
    "Current time : 05/06/2024 07:08:09\r\n"
    "Start at     : 05/07/2024 09:11:00\r\n"
    "Comment:\r\n"
    "North mooring, 42 m, frame A\r\n"
    "------------------------------------------------------------\r\n"
    "Profile interval      (s) : 600\r\n"
    "Number of cells           : 20\r\n"
    "Cell size             (m) : 1.00\r\n"
    "Average interval      (s) : 60\r\n"
    "Blanking distance     (m) : 0.40\r\n"
    "Measurement load      (%) : 25\r\n"
    "Power level               : HIGH-\r\n"
    "Wave data collection      : DISABLED\r\n"
    "Compass upd. rate     (s) : 600\r\n"
    "Coordinate System         : ENU\r\n"
    "------------------------------------------------------------\r\n"
    "Assumed duration   (days) : 90.0\r\n"
    "Battery level         (V) : 13.5\r\n"
    "Recorder free space  (MB) : 3968.000\r\n"
    "============================================================\r\n";

}  // namespace

// The name, comment and start agree with kSummary only because both are typed in; a change here
// needs the same change there.
GALLERY_ENTRY(deployment_dialog, "Deployment (start at a date and time, TellTale output)")
{
    auto dlg = std::make_unique<CDeploymentDlg>();
    dlg->m_strName = "NORTH1";
    dlg->m_strComment = "North mooring, 42 m, frame A";
    // The date and the time field take the same full value, day and fraction together: 7 May 2024
    // 09:11 is 45419.3826, as 551 of 1440 minutes have passed.
    dlg->m_startDate = dlg->m_startTime = plat::OleDateTime(2024, 5, 7, 9, 11, 0).GetDate();
    dlg->m_outputs.tellTale = true;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(deployment2_dialog, "Deployment (start as text, outputs not allowed with the inductive modem)")
{
    auto dlg = std::make_unique<CDeployment2Dlg>();
    dlg->m_strName = "SITE2";
    // This form keeps its start in one member, where the first one has a date and a time.
    dlg->m_start = plat::OleDateTime(2024, 5, 7, 9, 11, 0).GetDate();
    dlg->m_nStartMode = 1;
    // The six values are written out so that no output flag depends on its default.
    dlg->m_outputs = {false, false, false, false, false, false};
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(confirm_dialog, "Start Deployment (the summary to confirm)")
{
    auto dlg = std::make_unique<CConfirmDlg>();
    dlg->m_strText = kSummary;
    dlg->InitDialog();
    return dlg;
}
