// The recorder deployment: the instrument is handed over to a deployment on
// its own recorder (or to a data logger polling it over SDI-12) after the
// clock, power, coupler and recorder checks and the person's confirmation of
// the summary; and the stop of a running deployment. Every refusal or cancel
// after the link was opened closes the link again.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/clock_time.h"
#include "document/deploy_doc.h"
#include "document/plan_fields.h"
#include "document/deploy_name.h"
#include "config/record_helpers.h"
#include "comm/protocol_values.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

bool AskYes(unsigned id)
{
    return plat::GetPrompt().MessageBox(plat::LoadString(id), MB_YESNO) == IDYES;
}

void Say(const std::string& text)
{
    plat::GetPrompt().MessageBox(text, MB_OK);
}



// The planned start as the instrument will see it: the days, hours and
// minutes still to go, or that recording starts at once.
std::string StartSentence(double plannedStart, double instrumentTime)
{
    const long long seconds = std::llround((plannedStart - instrumentTime) * 86400.0);
    if (seconds <= 0)
        return plat::LoadString(IDS_DEPLOY_STARTS_NOW);
    return plat::Format(plat::LoadString(IDS_DEPLOY_STARTS_IN).c_str(), static_cast<int>(seconds / 86400),
                        static_cast<int>(seconds % 86400 / 3600), static_cast<int>(seconds % 3600 / 60));
}

// The question when the recorder cannot hold the whole deployment: the days
// it can hold, or the hours when that is less than a day.
std::string RecorderSpaceQuestion(const CConfig& plan, std::uint64_t free, std::uint64_t required)
{
    const double days = static_cast<double>(free) * plan.AssumedDuration / static_cast<double>(required);
    const std::string wrap = plat::LoadString(plan.FileWrapping == 1 ? IDS_DEPLOY_WRAP_ON : IDS_DEPLOY_WRAP_OFF);
    const int planned = static_cast<int>(plan.AssumedDuration);
    const auto bytes = static_cast<unsigned long long>(free);
    if (days >= 1.0)
        return plat::Format(plat::LoadString(IDS_DEPLOY_SPACE_DAYS).c_str(), planned, static_cast<int>(days), bytes,
                            wrap.c_str());
    const long seconds = static_cast<long>(days * 24.0 * 3600.0);
    const std::string time = plat::Format("%02ld:%02ld:%02ld", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return plat::Format(plat::LoadString(IDS_DEPLOY_SPACE_HOURS).c_str(), planned, time.c_str(), bytes,
                        wrap.c_str());
}

}  // namespace

std::string CDeployDoc::DeploymentFailedText(std::uint64_t recorderFree, int files)
{
    std::string text = plat::LoadString(IDS_DEPLOY_FAILED);
    if (recorderFree == 0)
        text += plat::LoadString(IDS_DEPLOY_RECORDER_FULL);
    else if (files >= 31)
        text += plat::LoadString(IDS_DEPLOY_FAT_FULL);
    return text;
}

bool CDeployDoc::WriteRecorderDeployment()
{
    if (!WriteConfiguration()) {
        Disconnect();
        return false;
    }
    WORD mode = m_comm.m_conf.GetUserWord(29);
    mode = static_cast<WORD>(m_settings.serialOutput != 0 ? (mode | 0x20) : (mode & ~0x20));
    m_comm.m_conf.SetUserWord(29, mode);
    m_comm.m_conf.SetUserWord(232, kStartRecorderDeployment);
    if (!SendConfiguration()) {
        Disconnect();
        ShowMessage(IDS_PLAN_UNABLE_TO_WRITE_CONFIGURATION);
        return false;
    }
    return true;
}

bool CDeployDoc::AskSaveDeployment(const std::string& proposedName)
{
    if (!AskYes(IDS_DEPLOY_ASK_SAVE))
        return true;
    // The proposed name goes beside the document's own file when it has one.
    std::string proposed = proposedName + ".dep";
    const std::size_t slash = m_strPathName.find_last_of('/');
    if (slash != std::string::npos)
        proposed = m_strPathName.substr(0, slash + 1) + proposed;
    std::string path;
    if (!Files().SaveFile(plat::LoadString(IDS_DEP_SAVE_TITLE), plat::LoadString(IDS_DEP_FILTER), ".dep", proposed,
                          path))
        return true;
    plat::FileError error;
    if (!StoreDeploymentFile(path, &error)) {
        Say(plat::LoadString(IDS_FAILED_TO_SAVE_DOC) + "\r\r" + error.Text());
        return false;
    }
    m_bModified = false;
    SetPathName(path);
    return true;
}

void CDeployDoc::OnStartRecorderDeployment()
{
    const CCmdLineInfo& sw = Switches();
    // A summary never shows the coupler values of an earlier start.
    m_nCouplerCancel = -1;
    m_nCouplerZ = -1;
    m_nCouplerZ1 = -1;

    // The deployment dialog: start, name, comment and the outputs the plan allows.
    DeploymentModel model;
    const double now = OleNow();
    model.startMode = 0;
    model.startDate = now;
    SYSTEMTIME st{};
    plat::OleDateToSystemTimeSeconds(now, st);
    model.startTime = now + (60 - st.wSecond) / 86400.0;
    model.name = FieldText(m_config.DeploymentName);
    model.comment = FieldText(m_config.Comment);
    DeploymentOutputs& out = model.outputs;
    out.tellTale = m_settings.tellTale != 0;
    out.modem = m_settings.acousticModem != 0;
    out.serial = m_settings.serialOutput != 0;
    if (m_config.SerialCtSensor == 1 || m_config.ImmEnabled != 0) {
        out.tellTale = out.modem = out.serial = false;
        out.tellTaleAllowed = out.modemAllowed = out.serialAllowed = false;
    }
    if (m_config.WpEnabled != 0 && m_config.WpSerialOutput != 0) {
        out.serial = true;
        out.serialAllowed = false;
        if (m_config.WpOutputNmea == 1) {
            out.tellTale = false;
            out.tellTaleAllowed = false;
        }
    }
    if (sw.m_bSwitchZ) {
        out.serial = true;
        out.tellTale = false;
        out.serialAllowed = out.tellTaleAllowed = false;
    }
    DialogResult result = Dialogs().RunDeployment(model);
    if (result != DialogResult::OK && model.notCreated) {
        // The variant with the start as text, starting now.
        model.notCreated = false;
        model.textEntry = true;
        model.startDate = OleNow();
        result = Dialogs().RunDeployment(model);
    }
    if (result != DialogResult::OK)
        return;

    // The person's choices stay in the document whatever happens next.
    const bool startNow = model.startMode == 1;
    if (startNow)
        m_config.DeploymentStart = OleNow();
    else if (model.textEntry)
        m_config.DeploymentStart = model.startDate;
    else
        m_config.DeploymentStart = ClockTimeToSet(false, model.startDate, model.startTime, 0.0);
    m_settings.tellTale = out.tellTale ? 1 : 0;
    m_settings.acousticModem = out.modem ? 1 : 0;
    m_settings.serialOutput = out.serial ? 1 : 0;
    SetField(m_config.DeploymentName, model.name);
    SetField(m_config.Comment, model.comment);

    // The command asks itself whether the plan goes to a file.
    if (!AskSaveDeployment(FieldText(m_config.DeploymentName)))
        return;
    Frame().RedrawAll();
    if (!SetClock(1)) {
        ShowMessage(IDS_DEPLOY_CLOCK_NOT_SET);
        return;
    }
    const CXqConf& conf = m_comm.m_conf;
    const bool logger = conf.HasTallor();
    if (logger && conf.GetHardwareWord(15) == kFirmwareOptionWaveProcessing && m_config.WpEnabled == 0 &&
        !AskYes(IDS_ONLINE_ONBOARD_WAVES_OFF))
        return;

    if (!Connect(true, false, false))
        return;
    // From here every way out closes the link.
    auto refuse = [this] { Disconnect(); };
    if (!CheckBaudRate())
        return refuse();
    if (conf.GetFirmwareVersion() < 2.0)
        ShowMessage(IDS_DEPLOY_RTC_SHORT);

    // Power: an external supply, or a used alkaline pack.
    m_sensor.m_battery = m_comm.GetBattery() * 0.001;
    const double volts = m_sensor.m_battery;
    if (volts > 14.3 && volts < 16.7 && !AskYes(IDS_DEPLOY_EXTERNAL_POWER))
        return refuse();
    if (!TestInductiveCoupler())
        return refuse();
    if (m_config.Flag2420 < 2 && volts < 12.5 && !AskYes(IDS_DEPLOY_USED_ALKALINE))
        return refuse();
    if (logger && m_config.FileWrapping == 1) {
        ShowMessage(IDS_ONLINE_WRAP_DISABLED);
        m_config.FileWrapping = 0;
        m_comm.m_conf.SetUserWord(23, 0);
    }

    // Recorder space.
    WORD files = 0;
    if (m_comm.m_oviPresent) {
        std::uint64_t free = 0;
        if (m_comm.OviFileInfo())
            ByteView(m_comm.m_oviFileInfo).ReadU64(0, free);
        // The module keeps no file table of the instrument's kind.
        m_nRecorderFree = free;
    } else {
        m_nRecorderFree = m_comm.GetFreeRecorderSpace(files);
    }
    const auto required = static_cast<std::uint64_t>(m_config.MemoryRequired * 1048576.0);
    if (m_nRecorderFree < required &&
        plat::GetPrompt().MessageBox(RecorderSpaceQuestion(m_config, m_nRecorderFree, required), MB_YESNO) != IDYES)
        return refuse();
    if (logger && conf.GetRecorderSize() > (std::uint64_t{1} << 30) && files >= 15 &&
        !AskYes(IDS_DEPLOY_ERASE_ADVISED))
        return refuse();

    if (!WriteRecorderDeployment())
        return;

    const double instrumentTime = m_comm.GetClock();
    m_comm.m_immReply.clear();
    BuildDeploymentSummary(instrumentTime);
    ConfirmModel confirm;
    confirm.text = m_strSummary;
    if (Dialogs().RunConfirm(confirm) != DialogResult::OK)
        return refuse();

    if (m_comm.m_oviPresent) {
        m_comm.m_oviTWord = static_cast<WORD>(m_config.LoggerSeconds);
        m_comm.m_oviMWord = m_config.LoggerStream == 0 ? 1 : 0;
    }
    bool started = false;
    if (!startNow) {
        started = m_comm.StartDeployment() != 0;
    } else {
        m_comm.m_conf.SetDeploymentTime(m_comm.GetClock());
        if (!m_comm.WriteConfig()) {
            m_comm.m_errorText = plat::LoadString(IDS_PLAN_UNABLE_TO_WRITE_CONFIGURATION);
            if (m_comm.m_showErrors)
                Say(m_comm.m_errorText);
        } else if (m_comm.StartMeasurement(kStartRecorderDeployment)) {
            started = true;
        } else if (m_comm.m_showErrors) {
            const std::string text =
                m_comm.m_errorText + GetErrorText(static_cast<std::int16_t>(m_comm.GetConfErr()));
            if (!text.empty())
                Say(text);
        }
    }
    if (!started) {
        Say(DeploymentFailedText(m_nRecorderFree, files));
        return refuse();
    }

    // The modem configuration read during the start joins the summary.
    if (m_comm.m_conf.HasImm() && m_config.ImmEnabled != 0)
        BuildDeploymentSummary(instrumentTime);
    WriteDeploymentLog();
    Say(plat::LoadString(IDS_DEPLOY_SUCCESS) + StartSentence(m_config.DeploymentStart, instrumentTime) +
        plat::LoadString(IDS_DEPLOY_LOG_FILE) + m_strDeploymentLog);
    Disconnect();
}

void CDeployDoc::OnStartSDI12Mode()
{
    Sdi12Model model;
    model.address = std::string(1, m_cSdi12Address);
    model.rs485 = m_bSdi12Rs485;
    if (Dialogs().RunStartSdi12(model) != DialogResult::OK)
        return;
    if (!model.address.empty())
        m_cSdi12Address = model.address[0];
    m_bSdi12Rs485 = model.rs485 != 0 ? 1 : 0;

    if (FieldText(m_config.DeploymentName).empty())
        SetField(m_config.DeploymentName, "SDI-12");
    // The name names the log and the proposed file: one that came with the
    // plan from the instrument or a file must be a plain file name.
    if (!IsFileSafeName(FieldText(m_config.DeploymentName))) {
        ShowMessage(IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME);
        return;
    }
    if (!AskSaveDeployment(FieldText(m_config.DeploymentName)))
        return;
    Frame().RedrawAll();
    if (!Connect(true, false, false))
        return;
    if (!WriteConfiguration()) {
        Disconnect();
        return;
    }
    m_comm.m_conf.SetUserWord(232, kStartSdi12);
    if (!SendConfiguration()) {
        Disconnect();
        ShowMessage(IDS_PLAN_UNABLE_TO_WRITE_CONFIGURATION);
        return;
    }
    BuildDeploymentSummary(m_comm.GetClock());
    ConfirmModel confirm;
    confirm.text = m_strSummary;
    if (Dialogs().RunConfirm(confirm) != DialogResult::OK) {
        Disconnect();
        return;
    }
    m_comm.m_distanceValue = static_cast<WORD>(static_cast<unsigned char>(m_cSdi12Address));
    m_comm.m_distanceFlag = m_bSdi12Rs485 ? 1u : 0u;
    if (!m_comm.StartMeasurement(kStartSdi12)) {
        if (m_comm.m_showErrors && !m_comm.m_errorText.empty())
            Say(m_comm.m_errorText);
        ShowMessage(IDS_DEPLOY_FAILED);
        Disconnect();
        return;
    }
    WriteDeploymentLog();
    Say(plat::LoadString(IDS_DEPLOY_SDI12_SUCCESS) + m_strDeploymentLog);
    Disconnect();
}

void CDeployDoc::OnStopRecorderDeployment()
{
    if (!OpenLink(true, false)) {
        Disconnect();
        ShowMessage(IDS_PLAN_UNABLE_TO_CONNECT);
        return;
    }
    WORD state = m_comm.m_state;
    if (state != protocol::kStateCommand)
        state = m_comm.QueryState();
    if (IsRunningState(state) &&
        plat::GetPrompt().MessageBox(plat::LoadString(IDS_ONLINE_ASK_STOP), MB_YESNO) == IDYES) {
        Frame().SetStatusPaneText(2, plat::LoadString(IDS_ONLINE_STOPPING));
        if (m_comm.StopMeasuring()) {
            ReportDeploymentStopped();
            if (static_cast<DWORD>(m_settings.link.baudRate) != m_comm.m_baudRate)
                SetBaudRate(m_settings.link.baudRate);
        }
    }
    Disconnect();
}
