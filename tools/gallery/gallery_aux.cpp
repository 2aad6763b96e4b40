// The auxiliary-device dialogs and the analog-input scaling dialog.
#include <QTreeWidget>

#include "dialogs/analog_scaling_dlg.h"
#include "dialogs/aux_devices_dlg.h"
#include "gallery.h"

GALLERY_ENTRY(aux_devices_dialog, "Auxiliary Devices (a load cell and an NMEA output)")
{
    auto dlg = std::make_unique<CAuxDevicesDlg>();
    // Only two slots are given a type. The count has to agree with the number of slots filled
    // here.
    dlg->m_nCount = 2;
    dlg->m_slots[0].type = 2;
    dlg->m_slots[1].type = 1;
    dlg->InitDialog();
    // The selection needs a tree that already has its items, so it follows InitDialog().
    dlg->Tree()->setCurrentItem(dlg->Root()->child(0));
    // Fits the dialog to its size hint. This comes last so that the hint takes the finished
    // contents into account.
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(aux_device_properties, "LoadCell Properties (the device's serial line)")
{
    // Only the baud rate differs from a default LinkSettings. This dialog takes its title and
    // settings through the constructor, and no InitDialog() call is made here.
    LinkSettings link;
    link.baudRate = 19200;
    auto dlg = std::make_unique<CAuxDevicePropertiesDlg>("LoadCell Properties", link);
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(add_device_dialog, "Add Device")
{
    auto dlg = std::make_unique<CAddDeviceDlg>();
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(analog_inputs_dialog, "Analog Inputs (oxygen on input 1, a 4-20 mA turbidity sensor on input 2)")
{
    auto dlg = std::make_unique<CAnalogScalingDlg>();
    dlg->m_nConversion1 = 1;
    dlg->m_strLabel1 = "Oxygen";
    dlg->m_strUnits1 = "mg/l";
    dlg->m_dSensorMax1 = 5.0;
    dlg->m_dUnitMax1 = 100.0;
    // Input 2 starts at 1.0 and not at zero: a 4-20 mA signal has a live zero at a fifth of full
    // scale, just as 1.0 is a fifth of 5.0. The lower limits not set here, and the conversion of
    // input 2, keep the values the constructor gave them.
    dlg->m_strLabel2 = "Turbidity";
    dlg->m_strUnits2 = "NTU";
    dlg->m_dSensorMin2 = 1.0;
    dlg->m_dSensorMax2 = 5.0;
    dlg->m_dUnitMax2 = 1000.0;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}
