// The connection steps every instrument command shares: open the link, find
// the instrument's state, bring it into command mode, read its configuration
// and check that this program may drive it; and the configuration write that
// the starts and the planning send.
#include "document/deploy_doc.h"
#include "config/plan_math.h"
#include "brinemarapi.h"
#include "config/error_message.h"
#include "comm/protocol_values.h"
#include "platform/format.h"
#include "platform/string_table.h"

bool IsRunningState(WORD state)
{
    return state == protocol::kStateMeasuring || state == protocol::kStateDataRetrieval ||
           state == protocol::kStateConfirmation;
}

namespace {

const char* TypeName(int type)
{
    switch (type) {
    case 0: return "the Corvane.";
    case 1: return "the Stilon.";
    case 2: return "the Pelarox.";
    case 3: return "the QUMO.";
    case 4: return "the WBX/Ravik.";
    case 5: return "the Meridane.";
    case 6: return "the Pointelo.";
    default: return "this instrument.";
    }
}

}  // namespace

void CDeployDoc::ShowLinkText(int baudRate)
{
    Frame().SetStatusPaneText(3, GetLinkText(baudRate));
}

bool CDeployDoc::OpenPort(const std::string& afterFailure)
{
    const LinkSettings& link = m_settings.link;
    const std::string address = PortFromSetting(FormatLinkAddress(link));
    if (!m_comm.Open(address)) {
        // The companion service may hold the port: offer to stop its link.
        if (m_app.brinemarService && BrinemarServiceStatus() == 4) {
            const std::string question =
                plat::Format(plat::LoadString(IDS_CONN_SERVICE_LINK_CONNECTED).c_str(), address.c_str());
            if (plat::GetPrompt().MessageBox(question, MB_YESNO) != IDYES)
                return false;
            if (!Stop(FormatServiceLinkName(link).c_str()) || !m_comm.Open(address)) {
                ShowMessage(IDS_CONN_SERVICE_LINK_NOT_STOPPED);
                return false;
            }
        } else {
            plat::GetPrompt().MessageBox(PortOpenFailureText(address, m_comm.m_lastErrno) + afterFailure, MB_OK);
            return false;
        }
    }
    if (link.linkType == 0)
        m_openedPort = link.serialPort;
    if (!m_comm.Configure(static_cast<DWORD>(link.baudRate), link.dataBits, link.parity, link.stopBits,
                          link.flowControl, m_comm.m_readConstant, m_comm.m_writeConstant))
        ShowMessage(IDS_UNABLE_TO_CONFIGURE_PORT);
    m_comm.m_cmdTimeout = static_cast<DWORD>(std::max(link.commTimeout, 1)) * 1000u;
    m_comm.SetReadTimeouts(m_comm.m_readInterval, m_comm.m_readMultiplier, m_comm.m_cmdTimeout);
    m_comm.SetFtdiLatency(static_cast<DWORD>(link.latencyTimer));
    return true;
}

void CDeployDoc::CopyInstrumentValues(bool atLinkOpen)
{
    const CXqConf& conf = m_comm.m_conf;
    const int type = m_comm.m_instrumentType;
    const WORD headBeams = conf.GetHeadWord(110);
    if (type == kInstrumentRavik)
        m_config.NumberOfCells = conf.GetUserWord(17);
    // A head record that names no beam count an instrument can have (an
    // unread or damaged head) leaves the plan's beams as they are: taken, it
    // would cut the plan, and with it every table and graph, to one beam for
    // good.
    if (headBeams >= 1 && headBeams <= 4) {
        if (type == kInstrumentPointelo)
            m_config.NumberOfBeams = headBeams;
        else if (type != kInstrumentCorvaneProfiler && type != kInstrumentRavik)
            m_config.NumberOfBeams = std::min<std::uint16_t>(m_config.NumberOfBeams, headBeams);
        m_config.HeadBeams = headBeams;
    }
    if (atLinkOpen && type == kInstrumentCorvaneProfiler) {
        CXqConf classified(conf);
        const int family = classified.ClassifyInstrument();
        const auto& head = conf.Head();
        const std::string letters(reinterpret_cast<const char*>(&head[10]), 2);
        if ((family == kInstrumentCorvane && head[12] == 'L') ||
            (family == kInstrumentCorvaneProfiler && (letters == "A3" || letters == "A6" || letters == "H6") &&
             head[12] == 'P'))
            m_config.AltHeadType = 1;
    }
}

void CDeployDoc::WidenForPlanType()
{
    if (m_config.InstrumentType == 0 || m_config.InstrumentType == 1)
        Frame().EnsureMinimumWidth(m_comm.m_conf.HasTallor());
}

bool CDeployDoc::OpenLink(bool strict, bool takeOver, LinkWait* connectWait)
{
    const LinkSettings& link = m_settings.link;
    if (!m_comm.IsOpen() && !OpenPort())
        return false;
    m_comm.m_oviFitted = Switches().m_bOvi;
    m_comm.m_switchExpert = Switches().m_bExpert ? 1 : 0;
    m_comm.m_autoConnect = BaudSearchOn() ? 1 : 0;
    Frame().RedrawAll();
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_ONLINE_CONNECTING));

    // Wakes the instrument, finds its rate (the baud-rate search) and state,
    // and reads what it is; a running instrument may hand over the
    // configuration of its newest recorder file. Seconds over a slow line:
    // the window shows it (the caller's, when it has one open).
    m_comm.m_configFromRecorder = 0;
    {
        LinkWait wait(m_comm, IDS_CONNECT_TITLE, IDS_CONNECTING_INSTRUMENT);
        if (!m_comm.Connect(takeOver ? TRUE : FALSE))
            return false;
    }

    const WORD state = m_comm.m_state;
    const int type = m_comm.m_instrumentType;
    if (!IsRunningState(state)) {
        // A message about the type stands alone on the screen.
        if (connectWait != nullptr && (type == kInstrumentStilon || type == kInstrumentPointelo ||
                                       (strict && type != kInstrumentQumo)))
            connectWait->End();
        const std::string& title = m_app.title;
        if (type == kInstrumentStilon || type == kInstrumentPointelo) {
            WidenForPlanType();
            plat::GetPrompt().MessageBox(plat::Format(plat::LoadString(IDS_ONLINE_CAN_NOT_BE_USED).c_str(),
                                                      title.c_str(), TypeName(type)),
                                         MB_OK);
            if (strict)
                return false;
        } else if (strict && type != kInstrumentQumo) {
            plat::GetPrompt().MessageBox(plat::Format(plat::LoadString(IDS_ONLINE_SHOULD_NOT_BE_USED).c_str(),
                                                      title.c_str(), TypeName(type)),
                                         MB_OK);
        }
    }
    if (takeOver && IsRunningState(state) && m_comm.m_configFromRecorder) {
        CXqConf holder(m_comm.m_conf);
        m_config.LoadFromConf(holder, Switches().m_bExpert);
    }
    ShowLinkText(link.baudRate);
    CopyInstrumentValues(true);
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAN_CONNECTED));
    WidenForPlanType();
    return true;
}

bool CDeployDoc::Connect(bool strict, bool takeOver, bool askAlways)
{
    // The port's own messages come before the window.
    if (!m_comm.IsOpen() && !OpenPort()) {
        Disconnect();
        ShowMessage(IDS_PLAN_UNABLE_TO_CONNECT);
        return false;
    }
    LinkWait wait(m_comm, IDS_CONNECT_TITLE, IDS_CONNECTING_INSTRUMENT);
    // Every message and question below stands alone on the screen.
    auto fail = [&](unsigned id) {
        wait.End();
        Disconnect();
        ShowMessage(id);
        return false;
    };
    if (!OpenLink(strict, takeOver, &wait))
        return fail(IDS_PLAN_UNABLE_TO_CONNECT);
    WORD state = m_comm.m_state;
    if (state != protocol::kStateCommand) {
        state = m_comm.QueryState();
        if (state == protocol::kStateFirmwareUpgrade)
            return fail(IDS_ONLINE_FIRMWARE_UPGRADE);
        if (IsRunningState(state) && !m_bAutoStarted) {
            wait.End();
            // With the companion program installed a running instrument is
            // left to it without a question.
            const bool leave = (m_app.brinemarInstalled && !askAlways) ||
                               plat::GetPrompt().MessageBox(plat::LoadString(IDS_ONLINE_ASK_STOP_RUNNING),
                                                            MB_YESNO) != IDYES;
            if (leave) {
                // Left running: the instrument goes on measuring, the link stays open.
                if (state == protocol::kStateConfirmation)
                    m_comm.SetDataRetMode();
                if (state == protocol::kStateConfirmation || state == protocol::kStateDataRetrieval) {
                    const CXqComm::Command co = CXqComm::BuildCommand("CO");
                    if (!m_comm.SendCommand(TRUE, m_comm.m_cmdTimeout, co, nullptr, 0, FALSE) &&
                        m_comm.m_showErrors && !m_comm.m_errorText.empty())
                        plat::GetPrompt().MessageBox(m_comm.m_errorText, MB_OK);
                }
                Frame().SetStatusPaneText(2, plat::LoadString(IDS_ONLINE_MEASURING));
                return false;
            }
        }
        if (!m_comm.StopMeasuring())
            return fail(IDS_ONLINE_NO_COMMAND_MODE);
    }
    if (!m_comm.ReadAllConfig())
        return fail(IDS_ONLINE_NO_CONFIG);
    CopyInstrumentValues(false);
    const WORD option = m_comm.m_conf.GetHardwareWord(15);
    if (m_config.WpEnabled != 0 && option != kFirmwareOptionWaveProcessing)
        return fail(IDS_ONLINE_NO_WAVE_PROCESSING);
    if (m_config.WaveIceMode != 0 && option != kFirmwareOptionIce && !m_comm.SupportsIce())
        return fail(IDS_ONLINE_NO_ICE);
    if (!m_comm.SupportsZLR())
        return fail(IDS_ONLINE_NO_ZLR);
    return true;
}

void CDeployDoc::Disconnect()
{
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_STATE_DISCONNECTING));
    m_comm.Disconnect();
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_STATE_DISCONNECTED));
}

bool CDeployDoc::SetBaudRate(int baudRate)
{
    // A fixed rate, the recorder module in between or a modem link kept open
    // leave the instrument's rate alone.
    if (Switches().m_bFixedBaud || m_comm.m_oviPresent || m_comm.m_keepPortOpen)
        return true;
    ShowLinkText(baudRate);
    return m_comm.SetInstrumentBaudRate(static_cast<DWORD>(baudRate), baudRate <= 115200) != 0;
}

bool CDeployDoc::CheckBaudRate()
{
    LinkSettings& link = m_settings.link;
    unsigned question = 0;
    if (m_comm.m_conf.HasTallor() && link.baudRate < 9600)
        question = IDS_ONLINE_TALLOR_BAUD;
    else if ((m_settings.tellTale != 0 || m_settings.acousticModem != 0) && link.baudRate != 9600)
        question = IDS_ONLINE_TELLTALE_BAUD;
    if (question == 0)
        return true;
    if (plat::GetPrompt().MessageBox(plat::Format(plat::LoadString(question).c_str(), 9600), MB_OKCANCEL) != IDOK)
        return false;
    // The instrument is searched at the next connection whatever its rate;
    // the port starts afresh at the rate the instrument has now.
    m_comm.m_autoConnect = 1;
    m_comm.Close();
    if (!OpenPort())
        return false;
    link.baudRate = 9600;
    if (!SetBaudRate(9600)) {
        ShowMessage(IDS_UNABLE_TO_CONFIGURE_PORT);
        return false;
    }
    return true;
}

void CDeployDoc::LoadConfigFromInstrument(bool checkVersion)
{
    const WORD version = m_comm.m_conf.GetUserWord(36);
    if (checkVersion && version != m_app.softwareVersion) {
        if (!Switches().m_bExpert && version != 100) {
            ShowMessage(IDS_ONLINE_VERSION_REFUSED);
            return;
        }
        ShowMessage(IDS_ONLINE_VERSION_WARNING);
    }
    CXqConf holder(m_comm.m_conf);
    m_config.LoadFromConf(holder, Switches().m_bExpert);
    if (Switches().m_bSwitchZ)
        m_station = m_comm.m_station;
}

bool CDeployDoc::WriteConfiguration()
{
    // Station mode (the configuration goes as the data logger's station
    // record) only for starts that do not stream to this program.
    const WORD start = m_comm.m_conf.GetStartCommand();
    if (start == kStartSerialOutput || start == kStartSerialOutputWithRecorder || start == kStartTest ||
        start == kStartSingleWaveBurst) {
        m_comm.m_stationMode = 0;
    } else {
        m_comm.m_stationMode = Switches().m_bSwitchZ ? 1 : 0;
        if (m_comm.m_stationMode) {
            m_config.WpOutputNmea = 0;
            m_config.WpSerialOutput = 1;
        }
    }

    // The modem part of the link.
    m_comm.m_phoneNumber = m_settings.number;
    m_comm.SetInitString(m_settings.modemConfig);
    m_comm.m_maxRedials = m_settings.redial;
    m_comm.m_redialWait = m_settings.redialDelay;
    m_comm.m_dialTimeout = m_settings.modemTimeout;
    m_comm.m_binaryExtension = ".qmr";

    const std::int32_t recalculated = m_config.Recalculate();
    if (m_config.AltHeadType != 0 && recalculated != 0) {
        const std::string notice = TakeErrorMessage();
        if (!notice.empty())
            plat::GetPrompt().MessageBox(notice, MB_OK);
    }

    CXqConf plan(m_comm.m_conf);
    m_config.StoreToConf(plan);
    if (!m_comm.CheckConfiguration(plan, planmath::ToInt32(m_config.Frequency / 1000.0)))
        return false;

    // The coordinate system as the instrument will use it.
    const std::int32_t coordinates = m_comm.m_conf.GetUserWord(16);
    const bool coordinatesChanged = coordinates != m_config.CoordinateSystem;
    if (coordinatesChanged)
        m_config.CoordinateSystem = coordinates;
    m_config.Word34Bit2 = Switches().m_bSwitchDo ? 0 : 1;
    m_comm.m_conf.SetUserWord(36, m_app.softwareVersion);
    if (coordinatesChanged) {
        UpdateAllViews(m_config.NumberOfCells);
        Views().ApplyGraphSettings(0);
    }

    if (m_comm.m_stationMode) {
        m_station.m_bAnalog1Present = m_config.AnalogInput1 != 0;
        m_station.m_bAnalog2Present = m_config.AnalogInput2 != 0;
        m_comm.m_station = m_station;
        m_comm.m_conf.SetUserWord(29, static_cast<WORD>(m_comm.m_conf.GetUserWord(29) | 0x2000));
        m_comm.m_conf.UpdateUserChecksum();
        if (!m_comm.m_station.BuildStation(ByteView(m_comm.m_conf.User())))
            return false;
    }
    m_comm.m_conf.SetUserWord(29, static_cast<WORD>(m_comm.m_conf.GetUserWord(29) | 0x0020));
    return true;
}

bool CDeployDoc::SendConfiguration()
{
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAN_CONFIGURING));
    const bool ok = m_comm.WriteConfig() != 0;
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAN_CONNECTED));
    return ok;
}
