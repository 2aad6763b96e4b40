// The disk-recording file settings and the serial-port settings.
#include "dialogs/comm_dlg.h"
#include "dialogs/disk_files_dlg.h"
#include "gallery.h"

GALLERY_ENTRY(disk_files_dialog, "Disk Data Recording (new files every hour, wave processing on)")
{
    auto dlg = std::make_unique<CDiskFilesDlg>();
    dlg->m_strBaseName = "/home/user/data/site1";
    dlg->m_bBinary = 1;
    dlg->m_bAscii = 1;
    dlg->m_bWaveSpectrum = 1;
    dlg->m_bMaxSize = 1;
    // The length is counted in the unit chosen on the next line; together the two ones make the
    // hourly files named in the title.
    dlg->m_nMaxLength = 1;
    dlg->m_nUnit = 1;
    dlg->m_nOnMaxSize = 0;
    dlg->m_bWaveProcessing = true;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(disk_files_dialog_append, "Disk Data Recording (appending with a marker)")
{
    auto dlg = std::make_unique<CDiskFilesDlg>();
    dlg->m_strBaseName = "/home/user/data/site1";
    dlg->m_bBinary = 1;
    // The limit is 10000 here, and neither m_bMaxSize nor the unit is set, so both keep their
    // constructor values. m_nOnMaxSize is 1, where the picture above has 0.
    dlg->m_nMaxLength = 10000;
    dlg->m_nOnMaxSize = 1;
    dlg->m_bAppend = 1;
    dlg->m_bMarker = 1;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(comm_dialog, "Communication (USB-serial adapter, recorder module)")
{
    auto dlg = std::make_unique<CCommDlg>();
    // The list is fixed, so the picture does not depend on the ports of the machine that draws it.
    // The selected port is the third entry and has to match it exactly to count as a listed one.
    dlg->m_ports = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/serial/by-id/usb-Adapter_FT0001-if00-port0"};
    dlg->m_strPort = "/dev/serial/by-id/usb-Adapter_FT0001-if00-port0";
    dlg->m_nBaudRate = 9600;
    dlg->m_nHighBaudRate = 1200000;
    dlg->m_nLatency = 2;
    dlg->m_nTimeout = 5;
    dlg->m_bFastDriver = true;
    dlg->m_bOvi = true;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(comm_dialog_locked, "Communication (a typed pseudo-terminal, locked during a collection)")
{
    auto dlg = std::make_unique<CCommDlg>();
    dlg->m_ports = {"/dev/ttyS0", "/dev/ttyS1"};
    // This port is deliberately absent from m_ports, to show a name that was typed and not picked
    // from the list. Adding it there would lose that case.
    dlg->m_strPort = "/dev/pts/3";
    dlg->m_nBaudRate = 115200;
    dlg->m_nHighBaudRate = 115200;
    dlg->m_nTimeout = 1;
    // The lock is set before InitDialog(), together with the other fields.
    dlg->m_bLocked = 1;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}
