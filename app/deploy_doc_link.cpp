// The connection steps the instrument commands share, in a first form: the
// link opens with the settings' port and line, the instrument must answer in
// command mode after a state query, and its configuration is read. The
// baud-rate search and rules, the instrument-type checks and taking over a
// running deployment are not part of this form.
#include "app/deploy_doc.h"
#include "comm/protocol_values.h"
#include "platform/string_table.h"

bool CDeployDoc::Connect(bool /*strict*/, bool /*takeOver*/, bool /*askAlways*/)
{
    const LinkSettings& link = m_settings.link;
    bool ok = m_comm.IsOpen() ||
              (m_comm.Open(PortFromSetting(link.serialPort)) &&
               m_comm.Configure(static_cast<DWORD>(link.baudRate), link.dataBits, link.parity, link.stopBits,
                                link.flowControl, m_comm.m_readConstant, m_comm.m_writeConstant));
    if (ok && m_comm.m_state != protocol::kStateCommand)
        ok = m_comm.QueryState() == protocol::kStateCommand;
    if (ok)
        ok = m_comm.ReadAllConfig() != 0;
    if (!ok) {
        Disconnect();
        ShowMessage(IDS_PLAN_UNABLE_TO_CONNECT);
        return false;
    }
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAN_CONNECTED));
    return true;
}

void CDeployDoc::Disconnect()
{
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_STATE_DISCONNECTING));
    m_comm.Close();
    m_comm.m_state = protocol::kStateNone;
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_STATE_DISCONNECTED));
}

void CDeployDoc::LoadConfigFromInstrument(bool /*checkVersion*/)
{
    CXqConf holder(m_comm.m_conf);
    m_config.LoadFromConf(holder, Switches().m_bExpert);
}

bool CDeployDoc::WriteConfiguration()
{
    m_config.Recalculate();
    CXqConf plan(m_comm.m_conf);
    m_config.StoreToConf(plan);
    return m_comm.CheckConfiguration(plan, static_cast<int>(m_config.Frequency / 1000.0)) != 0;
}

bool CDeployDoc::SendConfiguration()
{
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAN_CONFIGURING));
    const bool ok = m_comm.WriteConfig() != 0;
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAN_CONNECTED));
    return ok;
}

void CDeployDoc::Reset()
{
    UpdateAllViews(0);
}
