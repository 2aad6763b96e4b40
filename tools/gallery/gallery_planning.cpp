// The deployment-planning sheet, one picture per page, over a Qumo plan with
// the advanced and hardware settings and onboard wave processing on, so the
// pages show their controls enabled.
#include "config/record_helpers.h"
#include "dialogs/setup_psh.h"
#include "gallery.h"

namespace {

// Builds the planning sheet on one configuration and turns it to the page asked for; the seven
// planning entries differ only in the page number. The configuration and station data go in first,
// then the pages are added and initialised, and only then can one be made active. The clock,
// recorder and SDI-12 dialogs further down are simpler: members set, InitDialog run, dialog
// returned.
std::unique_ptr<QWidget> SheetOnPage(int page)
{
    auto sheet = std::make_unique<CSetupPsh>();
    sheet->m_config.SetInstrument(3, CConfig::kQumo, 0, 1000000.0);
    // The single settings follow SetInstrument, so they stand whatever values that call writes.
    sheet->m_config.KeepExtraRegisters = 1;
    sheet->m_config.FollowRegisters = 1;
    sheet->m_config.WpEnabled = 1;
    sheet->m_config.AnalogInput1 = 1;
    CDeviceDefinition def;
    def.m_nPid = 3;
    def.m_strManufacturer = "Maker";
    def.m_strProduct = "Turbidity sensor";
    // The station page keeps a pointer to this list, so the list has to outlive the sheet. It is
    // shared by every sheet built here, and the count check keeps later calls from adding the same
    // sensor again.
    static CDeviceDefinitions defs;
    if (defs.GetCount() == 0)
        defs.Add(def);
    sheet->m_model.m_stationPage.m_pDeviceDefs = &defs;
    sheet->m_model.m_stationPage.m_strHeadSerial = "QHD 2207";
    // The page numbers 0 to 6 in the entries count on the pages these switches bring in; check
    // them when a switch changes.
    PlanSwitches all;
    all.station = true;
    all.advancedWaves = true;
    all.expert = true;
    all.ovi = true;
    all.diagnostics = true;
    sheet->AddPages(all);
    sheet->InitDialog();
    sheet->SetActivePage(page);
    sheet->resize(sheet->sizeHint());
    return sheet;
}

}  // namespace

GALLERY_ENTRY(planning_1_standard, "Deployment Planning: Standard") { return SheetOnPage(0); }
GALLERY_ENTRY(planning_2_advanced, "Deployment Planning: Advanced") { return SheetOnPage(1); }
GALLERY_ENTRY(planning_3_wave_processing, "Deployment Planning: Wave processing") { return SheetOnPage(2); }
GALLERY_ENTRY(planning_4_station, "Deployment Planning: Station") { return SheetOnPage(3); }
GALLERY_ENTRY(planning_5_advanced_wave_processing, "Deployment Planning: Advanced - Wave processing")
{
    return SheetOnPage(4);
}
GALLERY_ENTRY(planning_6_hardware, "Deployment Planning: Hardware") { return SheetOnPage(5); }
GALLERY_ENTRY(planning_7_hardware_wave_spectra, "Deployment Planning: Hardware - Wave spectra") { return SheetOnPage(6); }

#include "dialogs/set_clock_dlg.h"
#include "platform/calendar.h"

namespace {

// A fixed moment instead of the current time, so the clock pictures come out the same on each run.
double GalleryTime() { return plat::OleDateTime(2026, 12, 17, 9, 41, 5).GetDate(); }

}  // namespace

GALLERY_ENTRY(set_clock, "Set Clock (PC time unchecked)")
{
    auto dlg = std::make_unique<CSetClockDlg>();
    // Both fields take the full value, date and time of day together.
    dlg->m_date = dlg->m_time = GalleryTime();
    dlg->m_bUsePcTime = 0;
    dlg->InitDialog();
    return dlg;
}

GALLERY_ENTRY(set_clock_deployment, "Set Clock before a deployment")
{
    auto dlg = std::make_unique<CSetClockDlg>();
    dlg->m_date = dlg->m_time = GalleryTime();
    // The PC time flag is not set here, so the dialog's own default decides how that box looks.
    dlg->m_bDeployment = 1;
    dlg->InitDialog();
    return dlg;
}

GALLERY_ENTRY(set_clock_text, "Set Clock (text entry)")
{
    auto dlg = std::make_unique<CSetClock2Dlg>();
    dlg->m_dateTime = GalleryTime();
    dlg->m_bUsePcTime = 0;
    dlg->InitDialog();
    return dlg;
}

GALLERY_ENTRY(start_with_recorder, "Start With Recorder")
{
    auto dlg = std::make_unique<CStartRecDlg>();
    dlg->m_strName = "PIER01";
    dlg->m_strComment = "North pier, 12 m";
    dlg->InitDialog();
    return dlg;
}

GALLERY_ENTRY(start_sdi12, "Start SDI-12 mode")
{
    auto dlg = std::make_unique<CStartSDI12Dlg>();
    dlg->m_strAddress = "0";
    dlg->InitDialog();
    return dlg;
}
