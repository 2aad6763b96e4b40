// The instrument maintenance commands outside a deployment: the connection
// check and the firmware, sensor-head and gain-table uploads. Each opens the
// link, does its one job and closes the link again.
#include <algorithm>

#include "document/deploy_doc.h"
#include "platform/string_table.h"

namespace {

void Say(const std::string& text)
{
    plat::GetPrompt().MessageBox(text, MB_OK);
}

// A ".bin" file picked by the person; false when they cancelled.
bool PickBinaryFile(FileDialogs& files, unsigned titleId, std::string& path)
{
    return files.OpenFile(plat::LoadString(titleId), plat::LoadString(IDS_MAINT_BIN_FILTER), {}, path);
}

}  // namespace

void CDeployDoc::ReconfigurePort()
{
    // A port the disconnect closed opens at the settings' rate next time.
    if (!m_comm.IsOpen())
        return;
    const LinkSettings& link = m_settings.link;
    if (!m_comm.Configure(static_cast<DWORD>(link.baudRate), link.dataBits, link.parity, link.stopBits,
                          link.flowControl, m_comm.m_readConstant, m_comm.m_writeConstant))
        ShowMessage(IDS_UNABLE_TO_CONFIGURE_PORT);
}

bool CDeployDoc::OpenLinkForUpload(bool strict)
{
    if (OpenLink(strict, false))
        return true;
    Disconnect();
    ShowMessage(IDS_PLAN_UNABLE_TO_CONNECT);
    // An upload may have moved the port to another rate.
    ReconfigurePort();
    return false;
}

void CDeployDoc::OnConnect()
{
    if (!Connect(true, true, false)) {
        if (IsRunningState(m_comm.m_state))
            ShowMessage(IDS_MAINT_MEASURING);
        UpdateAllViews(0);
        return;
    }
    std::string text = plat::LoadString(IDS_MAINT_CONNECTED);
    if (m_comm.m_oviPresent)
        text += plat::LoadString(IDS_MAINT_SD_CARD_VERSION) + m_comm.GetOviVersionText() + "\r";
    // The instrument's answer to a break names it and its mode; the
    // acknowledge bytes around it are not text.
    if (m_comm.SendBreak()) {
        const int count = std::clamp(m_comm.m_replyCount, 0, static_cast<int>(m_comm.m_replyBuffer.size()));
        for (int i = 0; i < count; ++i) {
            const BYTE b = m_comm.m_replyBuffer[static_cast<std::size_t>(i)];
            if (b != 0x06 && b != 0x15 && b != 0x00)
                text += static_cast<char>(b);
        }
    }
    Say(text);
    UpdateAllViews(0);
    Disconnect();
}

void CDeployDoc::OnFirmwareUpgrade()
{
    std::string path;
    if (!PickBinaryFile(Files(), IDS_MAINT_FIRMWARE_TITLE, path))
        return;
    Frame().RedrawAll();
    if (plat::GetPrompt().MessageBox(plat::LoadString(IDS_MAINT_FIRMWARE_ERASES), MB_OKCANCEL) != IDOK)
        return;
    if (!OpenLinkForUpload(true))
        return;
    const LinkSettings& link = m_settings.link;
    // The boot loader runs at most at 115200 baud; a link that must stay as it
    // is (a modem, the recorder module in between) keeps its own rate.
    const int wanted = (!m_comm.m_keepPortOpen && !m_comm.m_oviPresent) ? link.highBaudRate : link.baudRate;
    const int rate = std::clamp(wanted, 1, 115200);
    ShowLinkText(rate);
    const bool upgraded = m_comm.UpgradeFirmware(path, static_cast<DWORD>(rate)) != 0;
    UpdateAllViews(0);
    if (!upgraded)
        ReconfigurePort();
    ShowLinkText(link.baudRate);
    Disconnect();
}

void CDeployDoc::OnSensorHeadCommand()
{
    OnSensorHead();
}

void CDeployDoc::OnSensorHead()
{
    std::string path;
    if (!PickBinaryFile(Files(), IDS_MAINT_HEAD_TITLE, path))
        return;
    Frame().RedrawAll();
    if (plat::GetPrompt().MessageBox(plat::LoadString(IDS_MAINT_HEAD_ERASES), MB_OKCANCEL) != IDOK)
        return;
    if (!OpenLinkForUpload(false))
        return;
    // The link reports its own failures.
    bool written = false;
    {
        LinkWait wait(m_comm, IDS_HEAD_UPLOAD_TITLE, IDS_LOADING_HEAD);
        written = m_comm.WriteHeadConfig(path, TRUE) != 0;
    }
    if (written) {
        ShowMessage(IDS_MAINT_HEAD_DONE);
        UpdateAllViews(0);
    }
    Disconnect();
}

void CDeployDoc::OnGainTable()
{
    std::string path;
    if (!PickBinaryFile(Files(), IDS_MAINT_HEAD_TITLE, path))
        return;
    Frame().RedrawAll();
    if (!OpenLinkForUpload(true))
        return;
    bool written = false;
    {
        LinkWait wait(m_comm, IDS_GAIN_UPLOAD_TITLE, IDS_LOADING_GAIN_TABLE);
        written = m_comm.WriteGainTable(path) != 0;
    }
    if (written) {
        ShowMessage(IDS_MAINT_GAIN_DONE);
        UpdateAllViews(0);
    }
    Disconnect();
}
