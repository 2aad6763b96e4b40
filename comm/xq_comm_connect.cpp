// Connecting to the instrument (port, state, baud rate, identification and
// configuration) and disconnecting.
#include <cstring>

#include "comm/xq_comm.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/string_table.h"

namespace
{

// Brings the link up in stages: open the port, ask for the instrument's state, search the baud
// rate if nothing answers, then load a configuration in the way that state allows. Each stage runs
// only while failed is unset, so success and failure both pass the common end, which closes the
// progress display. Once m_identified is set, a later Connect skips identification until
// Disconnect clears it. Disconnect stops the worker before it closes the port, and may leave the
// port open for the next Connect to reuse.
const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

} // namespace

BOOL CXqComm::Connect(BOOL readDeployment)
{
    m_errorText.clear();
    m_userCancelled = 0;
    m_linkBaud = m_baudRate;
    bool failed = false;
    // An id of 0 marks a failure but leaves m_errorId and m_errorText as they are; it serves a
    // cancellation, which shows no message.
    auto fail = [&](DWORD id) {
        if (id != 0) {
            m_errorId = id;
            m_errorText = Text(id);
        }
        failed = true;
    };

    if (!IsOpen() && !Open(m_portName))
        fail(IDS_UNABLE_TO_OPEN_PORT);
    if (!failed) {
        if (m_conf.GetStartCommand() == kStartProbeCheck)
            SendBreak();
        m_state = QueryState();
        if (m_userCancelled)
            failed = true;
        else if (ProgressCreated())
            m_progress->SetPos(4);
    }
    if (!failed && m_state == protocol::kStateNone) {
        if (ProgressCreated() && AskCancel()) {
            m_userCancelled = 1;
            fail(0);
        } else if (!m_autoConnect) {
            fail(IDS_CONNECTION_FAILED);
        } else if (!AutoBaud(m_baudRate)) {
            // A cancelled search still leaves its text in m_errorText, though the common end does
            // not show it.
            fail(m_userCancelled ? IDS_CONNECTION_CANCELLED : IDS_AUTO_CONNECTION_FAILED);
        }
    }
    if (!failed) {
        if (m_state == protocol::kStateCommand && !m_identified) {
            plat::GetClock().Sleep(500);
            if (GetID().empty()) {
                fail(IDS_NO_IDENTIFICATION);
            } else {
                ProgressMessage(
                    plat::Format(Text(IDS_READING_SYSTEM_CONFIGURATION).c_str(), static_cast<int>(m_baudRate)));
                // The result is not tested here. What counts is whether m_conf then holds a user
                // record with the right sync and id; if not, defaults are set for the type.
                ReadAllConfig();
                const std::string serial = m_conf.GetHeadSerialNumber();
                // rfind from position 0 can match only at the start, so it is a prefix test, and
                // the size test guards serial[2].
                const bool deepWater =
                    (m_conf.GetInstrumentType() == kInstrumentCorvane && serial.size() >= 3 && serial[2] == 'L') ||
                    (m_conf.GetInstrumentType() == kInstrumentCorvaneProfiler &&
                     (serial.rfind("R3O", 0) == 0 || serial.rfind("R6E", 0) == 0 || serial.rfind("R6U", 0) == 0));
                if (m_instrumentType == kInstrumentCorvane && !m_deepWaterEnabled && deepWater) {
                    fail(IDS_NO_DEEP_WATER);
                } else if (m_conf.User()[0] != kStructureSync || m_conf.User()[1] != CXqConf::kUserId) {
                    if (ProgressCreated()) {
                        ProgressMessage(Text(IDS_SETTING_DEFAULTS));
                        plat::GetClock().Sleep(1000);
                    }
                    m_conf.SetDefaults(m_instrumentType);
                }
            }
        } else if (m_state == protocol::kStateFirmwareUpgrade && !m_identified) {
            const std::string id = GetID();
            // ReadAllConfig does not accept the firmware-upgrade state, so the records are fetched
            // singly with "GP" and "GH".
            ReadProdConfig();
            if (id != "XXX XXXX")
                ReadHeadConfig(FALSE);
            m_instrumentType = m_conf.ClassifyInstrument();
        } else if ((m_state == protocol::kStateMeasuring || m_state == protocol::kStateDataRetrieval ||
                    m_state == protocol::kStateConfirmation) &&
                   readDeployment) {
            if (SetDataRetMode()) {
                // 0xFFFF and 0 both mean that there is no file to use. Files are numbered from 0:
                // with a count of 3 the last one is 2.
                const WORD count = ReadFAT();
                bool fromFile = false;
                if (count != 0xFFFF && count > 0) {
                    const BOOL show = m_showErrors;
                    m_showErrors = 0;
                    const BOOL ok = ReadFileConfig(static_cast<short>(count - 1));
                    // Restored before the result is looked at, so what follows may show messages
                    // again; a failed file read goes to the owner's log instead.
                    m_showErrors = show;
                    if (!ok) {
                        static const char kLine[] = "Unable to read file configuration!";
                        if (m_ownerWnd != nullptr)
                            m_ownerWnd->Send(WM_COMM_LOG, 1, reinterpret_cast<LPARAM>(kLine), 1000, nullptr);
                    } else {
                        const FileInfo& info = m_fileInfo[count - 1u];
                        m_conf.Hardware() = info.hardware;
                        m_conf.Head() = info.head;
                        m_conf.User() = info.user;
                        m_instrumentType = m_conf.ClassifyInstrument();
                        m_configFromRecorder = 1;
                        m_configValid = 1;
                        fromFile = true;
                        // A failure of this command is shown but does not fail the connection, as
                        // the configuration is already in place.
                        if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("CO"), nullptr, 0, TRUE))
                            ShowError(m_errorText);
                    }
                }
                // No file to take it from: the configuration the instrument
                // measures with, still in the data-retrieval mode, so that a
                // recording of the stream taken over describes what it holds.
                if (!fromFile) {
                    const BOOL show = m_showErrors;
                    m_showErrors = 0;
                    if (ReadAllConfig())
                        m_configValid = 1;
                    m_showErrors = show;
                }
            }
        }
    }
    if (failed) {
        CloseProgress();
        if (!m_userCancelled)
            ShowError(m_errorText);
        return FALSE;
    }
    CloseProgress();
    m_identified = 1;
    return TRUE;
}

BOOL CXqComm::Disconnect()
{
    // The worker is always stopped and joined, never left behind.
    StopWorker();
    m_identified = 0;
    m_state = protocol::kStateNone;
    if (!m_keepPortOpen)
        Close();
    return TRUE;
}
