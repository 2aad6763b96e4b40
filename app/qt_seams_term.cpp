// The terminal and the serial CT sensor set-up as the document's modal dialogs.
#include "app/qt_seams.h"
#include "comm/serial_port.h"
#include "dialogs/ct_sensor_dlg.h"
#include "dialogs/term_dlg.h"

DialogResult QtDialogHost::RunTerminal(TerminalModel& model)
{
    CTermDlg dlg(parent_);
    // Parented to the terminal, so its file dialogs belong to that window. It serves only when the
    // model brings no file dialogs of its own.
    QtFileDialogs files(&dlg);
    dlg.m_pPort = model.link;
    dlg.m_pFrame = model.frame;
    dlg.m_pFiles = model.files != nullptr ? model.files : &files;
    // Nothing is copied back: the terminal works directly on the link, frame and files it was
    // given.
    return dlg.exec() == IDOK ? DialogResult::OK : DialogResult::Cancel;
}

// Ports are listed before exec; the four settings return only after IDOK.
DialogResult QtDialogHost::RunCtSensor(CtSensorModel& model)
{
    CCTSensorConfigDlg dlg(parent_);
    CSerialPort lister;
    lister.EnumeratePorts(dlg.m_ports);
    dlg.m_strPort = model.port;
    dlg.m_nBaudRate = model.baudRate;
    dlg.m_nSensor = model.sensorModel;
    dlg.m_nAverage = model.average;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.port = dlg.m_strPort;
    model.baudRate = dlg.m_nBaudRate;
    model.sensorModel = dlg.m_nSensor;
    model.average = dlg.m_nAverage;
    return DialogResult::OK;
}
