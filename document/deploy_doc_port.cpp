// The serial-port settings command: the port, its rates and time-outs are
// edited in a dialog, stored in the settings and the port is opened again
// with them.
#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <tuple>

#include "document/deploy_doc.h"
#include "platform/format.h"
#include "platform/serial_ports.h"
#include "platform/string_table.h"

std::string PortOpenFailureText(const std::string& port, int err)
{
    std::string text = plat::LoadString(IDS_UNABLE_TO_OPEN_PORT);
    if (port.empty())
        return text + plat::LoadString(IDS_CONN_NO_PORT_SET);
    if (err == 0)
        return text;
    text += "\r\r" + port + ": " + std::strerror(err);
    if (err == EACCES || err == EPERM) {
        // The group that may use the port: its owner group, usually "dialout".
        std::string group = "dialout";
        struct stat st {};
        if (stat(port.c_str(), &st) == 0 && st.st_gid != 0)
            if (const struct group* g = getgrgid(st.st_gid); g != nullptr && g->gr_name != nullptr)
                group = g->gr_name;
        text += "\r\rTo use serial ports, join the group \"" + group + "\":\r    sudo usermod -aG " + group +
                " $USER\rthen log out and in again.";
    }
    return text;
}

void CDeployDoc::OnSerialPort()
{
    LinkSettings& link = m_settings.link;
    CommModel model;
    model.port = link.serialPort;
    model.baudRate = link.baudRate;
    model.highBaudRate = link.highBaudRate;
    model.timeout = link.commTimeout;
    model.latency = link.latencyTimer;
    model.rts = link.rtsControl == 1 ? 1 : 0;
    model.hardBreak = m_comm.m_breakMode == 0 ? 1 : 0;
    model.search = m_settings.baudSearch;
    model.sdCard = m_settings.sdMemoryCard;
    model.fastDriver = plat::SerialPortOnFastAdapter(link.serialPort);
    model.expert = Switches().m_bExpert != 0;
    model.ovi = Switches().m_bOvi != 0;

    // A port in use by a collection or a modem link stays as it is.
    const bool busy = m_bCollecting != 0 || m_comm.m_keepPortOpen != 0;
    if (busy)
        model.locked = 1;
    else
        m_comm.Close();

    const std::string portBefore = link.serialPort;
    if (Dialogs().RunComm(model) == DialogResult::OK) {
        const LinkSettings before = link;
        const int searchBefore = m_settings.baudSearch;
        const int sdCardBefore = m_settings.sdMemoryCard;
        const int breakBefore = m_comm.m_breakMode;
        link.linkType = 0;
        link.serialPort = model.port;
        link.baudRate = model.baudRate;
        link.highBaudRate = model.highBaudRate;
        link.commTimeout = model.timeout;
        link.latencyTimer = model.latency;
        link.rtsControl = model.rts ? 1 : 0;
        m_settings.baudSearch = model.search;
        m_comm.m_autoConnect = BaudSearchOn() ? 1 : 0;
        m_settings.sdMemoryCard = model.sdCard;
        m_comm.m_breakMode = model.hardBreak ? 0 : 1;
        m_settings.breakMode = m_comm.m_breakMode;
        // OK without a change leaves the document as it was.
        auto fields = [](const LinkSettings& l) {
            return std::tie(l.linkType, l.serialPort, l.baudRate, l.highBaudRate, l.commTimeout, l.latencyTimer,
                            l.rtsControl);
        };
        if (fields(link) != fields(before) || m_settings.baudSearch != searchBefore || m_settings.sdMemoryCard != sdCardBefore ||
            m_comm.m_breakMode != breakBefore)
            SetModifiedFlag();
        ShowLinkText(link.baudRate);
    }
    // The port opens again with the new settings (read time-outs, command
    // time-out, the adapter's latency timer where it has one). A serial port
    // chosen here that does not open is not taken: the one that opened last
    // (or none) stays the setting, and the message says so.
    if (busy)
        return;
    const std::string chosen = link.serialPort;
    const bool newPort = link.linkType == 0 && chosen != portBefore && chosen != m_openedPort;
    std::string notTaken;
    if (newPort && !chosen.empty())
        notTaken = m_openedPort.empty()
                       ? plat::Format(plat::LoadString(IDS_CONN_PORT_NONE_KEPT).c_str(), chosen.c_str())
                       : plat::Format(plat::LoadString(IDS_CONN_PORT_KEPT).c_str(), chosen.c_str(),
                                      m_openedPort.c_str());
    if (OpenPort(notTaken) || !newPort)
        return;
    link.serialPort = m_openedPort;
    ShowLinkText(link.baudRate);
    if (!link.serialPort.empty())
        OpenPort();
}
