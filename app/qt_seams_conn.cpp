// The disk-recording file settings and the serial-port settings as the
// document's modal dialogs.
#include "app/qt_seams.h"
#include "comm/serial_port.h"
#include "dialogs/comm_dlg.h"
#include "dialogs/disk_files_dlg.h"

// Nothing reaches the model until the dialog has ended with IDOK, so Cancel leaves every setting
// as the caller passed it. A new setting needs a line in both copy blocks, or the user's edit is
// lost.
DialogResult QtDialogHost::RunDiskFiles(DiskFilesModel& model)
{
    CDiskFilesDlg dlg(parent_);
    dlg.m_strBaseName = model.baseName;
    dlg.m_bBinary = model.binary;
    dlg.m_bAscii = model.ascii;
    dlg.m_bWaveSpectrum = model.waveSpectrum;
    dlg.m_bMarker = model.marker;
    dlg.m_bAutoName = model.autoName;
    dlg.m_bMaxSize = model.maxSize;
    dlg.m_nMaxLength = model.maxLength;
    dlg.m_nUnit = model.unit;
    dlg.m_nOnMaxSize = model.onMaxSize;
    dlg.m_bAppend = model.append;
    dlg.m_bWaveProcessing = model.waveProcessing;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.baseName = dlg.m_strBaseName;
    model.binary = dlg.m_bBinary;
    model.ascii = dlg.m_bAscii;
    model.waveSpectrum = dlg.m_bWaveSpectrum;
    model.marker = dlg.m_bMarker;
    model.autoName = dlg.m_bAutoName;
    model.maxSize = dlg.m_bMaxSize;
    model.maxLength = dlg.m_nMaxLength;
    model.unit = dlg.m_nUnit;
    model.onMaxSize = dlg.m_nOnMaxSize;
    model.append = dlg.m_bAppend;
    // Start and OK both mean the settings were accepted. The model is already updated here, so a
    // caller that gets Start can use the new values at once.
    return dlg.m_bStart ? DialogResult::Start : DialogResult::OK;
}

// The values locked, fastDriver, expert and ovi only go in: they are not copied back, so the model
// keeps its own after OK.
DialogResult QtDialogHost::RunComm(CommModel& model)
{
    CCommDlg dlg(parent_);
    CSerialPort lister;
    // The port list is filled before exec, so it holds the ports found at this moment. The lister
    // is used for nothing else here.
    lister.EnumeratePorts(dlg.m_ports);
    dlg.m_strPort = model.port;
    dlg.m_nBaudRate = model.baudRate;
    dlg.m_nHighBaudRate = model.highBaudRate;
    dlg.m_bLocked = model.locked;
    dlg.m_bHardBreak = model.hardBreak;
    dlg.m_nLatency = model.latency;
    dlg.m_nTimeout = model.timeout;
    dlg.m_bSearch = model.search;
    dlg.m_bSdCard = model.sdCard;
    dlg.m_bRts = model.rts;
    dlg.m_bFastDriver = model.fastDriver;
    dlg.m_bExpert = model.expert;
    dlg.m_bOvi = model.ovi;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.port = dlg.m_strPort;
    model.baudRate = dlg.m_nBaudRate;
    model.highBaudRate = dlg.m_nHighBaudRate;
    model.hardBreak = dlg.m_bHardBreak;
    model.latency = dlg.m_nLatency;
    model.timeout = dlg.m_nTimeout;
    model.search = dlg.m_bSearch;
    model.sdCard = dlg.m_bSdCard;
    model.rts = dlg.m_bRts;
    return DialogResult::OK;
}
