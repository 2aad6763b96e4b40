// The auxiliary-device and analog-input dialogs for the document.
#include <QApplication>

#include "app/qt_seams.h"
#include "dialogs/analog_scaling_dlg.h"
#include "dialogs/aux_devices_dlg.h"

// The count and the device slots belong together, so both are handed over before exec and both are
// replaced after IDOK. Cancel changes neither.
DialogResult QtDialogHost::RunAuxDevices(AuxDevicesModel& model)
{
    CAuxDevicesDlg dlg(parent_);
    dlg.m_nCount = model.count;
    dlg.m_slots = model.devices;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.count = dlg.m_nCount;
    model.devices = dlg.m_slots;
    return DialogResult::OK;
}

// Carries two parallel sets of values, with suffix 1 for the first input and 2 for the second.
// Each field must keep its suffix in both copy blocks, or the inputs would mix their scaling.
DialogResult QtDialogHost::RunAnalogInputs(AnalogInputsModel& model)
{
    // Opened from the conversion options too: it belongs to the dialog on top.
    QWidget* owner = QApplication::activeModalWidget();
    // Without an active modal dialog, activeModalWidget gives null and the main parent is used.
    // With one open, parenting to it keeps this dialog above it.
    CAnalogScalingDlg dlg(owner != nullptr ? owner : parent_);
    dlg.m_nConversion1 = model.conversion1;
    dlg.m_nConversion2 = model.conversion2;
    dlg.m_strLabel1 = model.label1;
    dlg.m_strLabel2 = model.label2;
    dlg.m_strUnits1 = model.unit1;
    dlg.m_strUnits2 = model.unit2;
    dlg.m_dSensorMin1 = model.sensorMin1;
    dlg.m_dSensorMax1 = model.sensorMax1;
    dlg.m_dSensorMin2 = model.sensorMin2;
    dlg.m_dSensorMax2 = model.sensorMax2;
    dlg.m_dUnitMin1 = model.unitMin1;
    dlg.m_dUnitMax1 = model.unitMax1;
    dlg.m_dUnitMin2 = model.unitMin2;
    dlg.m_dUnitMax2 = model.unitMax2;
    dlg.m_dOffset1 = model.offset1;
    dlg.m_dOffset2 = model.offset2;
    // Leaving here keeps the whole old scaling. No field is written before this point, so the
    // ranges, units and offsets cannot end up half changed.
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.conversion1 = dlg.m_nConversion1;
    model.conversion2 = dlg.m_nConversion2;
    model.label1 = dlg.m_strLabel1;
    model.label2 = dlg.m_strLabel2;
    model.unit1 = dlg.m_strUnits1;
    model.unit2 = dlg.m_strUnits2;
    model.sensorMin1 = dlg.m_dSensorMin1;
    model.sensorMax1 = dlg.m_dSensorMax1;
    model.sensorMin2 = dlg.m_dSensorMin2;
    model.sensorMax2 = dlg.m_dSensorMax2;
    model.unitMin1 = dlg.m_dUnitMin1;
    model.unitMax1 = dlg.m_dUnitMax1;
    model.unitMin2 = dlg.m_dUnitMin2;
    model.unitMax2 = dlg.m_dUnitMax2;
    model.offset1 = dlg.m_dOffset1;
    model.offset2 = dlg.m_dOffset2;
    return DialogResult::OK;
}
