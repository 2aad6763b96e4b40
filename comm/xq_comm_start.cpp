// The instrument clock ("RC", "SC"), the firmware CRC ("CR"), the start of
// a measurement in one of the start modes with the online reader, and the
// stop that ends the reader and brings the instrument back to command mode.
#include <cmath>

#include "comm/xq_comm.h"
#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "platform/string_table.h"

namespace
{

const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

// Hardware status word 9: data logger present, SD card bits.
constexpr WORD kLoggerPresent = 1u << 4;
// Write protection and an unknown card type lead to a question the user may answer with yes. A
// missing kSdInserted bit refuses the start outright.
constexpr WORD kSdWriteProtected = 1u << 9;
constexpr WORD kSdInserted = 1u << 10;
constexpr WORD kSdTypeKnown = 1u << 13;
// Compared with hardware word 18 as a whole, not as a bit mask. A match changes one thing here:
// whether a Pointelo start in sensors-only mode waits for an acknowledge.
constexpr WORD kPointeloPlusFirmware = 0xABCD;

} // namespace

// ---------------------------------------------------------------------------
// Clock

double CXqComm::GetClock()
{
    static const char* const name = " (GetClock)";
    BYTE reply[BcdClock::kSize] = {};
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateDataRetrieval) {
        SetOperationFailure(name, IDS_NOT_IN_COMMAND_MODE);
    } else if (!SendCommand(TRUE, m_cmdTimeout + 1500, BuildCommand("RC"), reply, sizeof reply, TRUE)) {
        const WORD code = GetConfErr();
        m_errorId = IDS_COMMAND_FAILED;
        m_errorText =
            Text(IDS_COMMAND_FAILED) + name + GetErrorText(static_cast<std::int16_t>(code), IDS_COMMAND_FAILED);
    } else {
        // The PC time is read once, right after the reply, so the stored PC time, the clock
        // difference and the second fraction all describe the same moment.
        const SYSTEMTIME local = plat::GetClock().LocalNow();
        BcdClock clock;
        clock.Read(ByteView(reply, sizeof reply));
        // The reply left the instrument one transfer time before it arrived.
        const double transferSeconds = 80.0 / m_baudRate + 0.000412;
        // OLE dates count days, so the transfer time is divided by 86400 before it is subtracted.
        // At 9600 baud it is 80 / 9600 + 0.000412, about 0.00875 s.
        double localDate = 0.0;
        if (plat::SystemTimeToOleDate(local, localDate)) {
            m_pcTimeAtClock = plat::OleDateTime(localDate - transferSeconds / 86400.0);
        } else {
            m_pcTimeAtClock = plat::OleDateTime(0.0);
            m_pcTimeAtClock.SetStatus(plat::OleDateTime::invalid);
        }
        SYSTEMTIME read{};
        BcdClockToSystemTime(0, read, clock);
        // PC minus instrument in seconds, positive when the PC is ahead: 12:00:05.250 against
        // 12:00:03 gives 2.25. A reading that is no valid date gives 0.0, so zero does not prove
        // that the clocks agree.
        m_clockDifference = plat::IsValidSystemTime(read)
                                ? (plat::SystemTimeToUnixMs(local) - plat::SystemTimeToUnixMs(read)) / 1000.0
                                : 0.0;
        // Kept for SetClock, which uses it to decide which whole second to send.
        m_pcFraction = local.wMilliseconds * 0.001;
        return BcdClockToDate(clock);
    }
    // Reached from both failure branches; the successful one has returned already.
    m_errorText += GetRtcBatteryHint();
    ShowError(m_errorText);
    // Zero is the failure value. StartMeasurement tests for it before it lets a recording begin.
    return 0.0;
}

// Sends the given time, moved on by a second where the PC's phase asks for it, as three words of
// BCD bytes. It depends on the m_pcFraction left by the last successful GetClock. A failure has
// already been shown to the user when FALSE comes back.
BOOL CXqComm::SetClock(const SYSTEMTIME& time)
{
    static const char* const name = " (SetClock)";
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateDataRetrieval) {
        SetOperationFailure(name, IDS_NOT_IN_COMMAND_MODE);
    } else {
        SYSTEMTIME set = time;
        // Only the milliseconds of this reading are used; the date and time sent come from the
        // argument.
        const SYSTEMTIME now = m_utcTimeStamps ? plat::GetClock().UtcNow() : plat::GetClock().LocalNow();
        // The instrument's second turns with the PC's when the last reading
        // came: a PC half a second or more behind that moment sends the next second.
        const double lag = m_pcFraction - now.wMilliseconds * 0.001;
        // With a stored fraction of 0.9, a PC at .200 gives a lag of 0.7 and sends the next
        // second. With 0.2 stored and the PC at .700 the lag is -0.5, which also sends the next
        // second. With 0.6 and .400 the lag is 0.2 and the time goes out unchanged.
        if (lag > 0.5 || lag < 0.0)
            set = plat::UnixMsToSystemTime(plat::SystemTimeToUnixMs(set) + 1000);
        BcdClock clock;
        SystemTimeToBcdClock(clock, set);
        const auto bytes = clock.Bytes();
        // Byte pairs are packed low byte first: 0x12 followed by 0x34 becomes the word 0x3412.
        const Command sc = BuildCommand("SC", {static_cast<WORD>(bytes[0] | (bytes[1] << 8)),
                                               static_cast<WORD>(bytes[2] | (bytes[3] << 8)),
                                               static_cast<WORD>(bytes[4] | (bytes[5] << 8))});
        if (SendCommand(TRUE, m_cmdTimeout + 2000, sc, nullptr, 0, TRUE)) {
            m_lastError = 0;
            return TRUE;
        }
        SetOperationFailure(name, IDS_ACK_NOT_RECEIVED);
        // Set only when the command itself failed; a refusal because of the wrong state leaves
        // m_lastError as it was.
        m_lastError = 1;
    }
    m_errorText += GetRtcBatteryHint();
    ShowError(m_errorText);
    return FALSE;
}

// A date that cannot be converted is reported under SetClock's name and nothing is sent to the
// instrument.
BOOL CXqComm::SetClockFromDate(double oleDate)
{
    SYSTEMTIME st{};
    if (!plat::OleDateToSystemTime(oleDate, st)) {
        SetOperationFailure(" (SetClock)", IDS_COMMAND_FAILED);
        ShowError(m_errorText);
        return FALSE;
    }
    return SetClock(st);
}

// Works in the firmware upgrade state alone. On failure crc keeps the caller's value, and the
// error is recorded but not shown, unlike in the clock methods.
BOOL CXqComm::GetCRC(WORD& crc)
{
    static const char* const name = " (GetCRC)";
    if (m_state != protocol::kStateFirmwareUpgrade) {
        SetOperationFailure(name, IDS_NOT_IN_COMMAND_OR_UPGRADE_MODE);
        return FALSE;
    }
    BYTE reply[2] = {};
    if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("CR"), reply, 2, TRUE)) {
        SetOperationFailure(name, IDS_ACK_NOT_RECEIVED);
        return FALSE;
    }
    // Low byte first: 0x34, 0x12 gives 0x1234.
    crc = static_cast<WORD>(reply[0] | (reply[1] << 8));
    return TRUE;
}

// ---------------------------------------------------------------------------
// Start

bool CXqComm::LoggerFitted() const
{
    const int type = m_conf.GetInstrumentType();
    // The type test is a range, so it relies on the numeric order of the instrument constants.
    // Firmware 3.1 itself does not qualify.
    return type >= kInstrumentCorvane && type <= kInstrumentQumo && m_conf.GetFirmwareVersion() > 3.1 &&
           (m_conf.GetHardwareWord(9) & kLoggerPresent) != 0;
}

// Runs in a fixed order: card and clock checks, the start command, removal of old input, then the
// reader. Card questions come before any command is sent, so a user who declines leaves the
// instrument untouched.
BOOL CXqComm::StartMeasurement(int mode)
{
    if (m_running)
        return TRUE;
    plat::Prompt& prompt = plat::GetPrompt();
    // Only these two modes get the card checks and are stopped by a failed clock reading.
    const bool recording = mode == kStartSerialOutputWithRecorder || mode == kStartRecorderDeployment;
    const WORD status = m_conf.GetHardwareWord(9);
    const double firmware = m_conf.GetFirmwareVersion();
    const bool loggerFitted = LoggerFitted();
    const bool pointelo = m_instrumentType == kInstrumentPointelo;
    const bool plusFirmware = m_conf.GetHardwareWord(18) == kPointeloPlusFirmware;

    if (mode != kStartNone) {
        if (loggerFitted && recording) {
            if ((status & kSdInserted) == 0) {
                prompt.MessageBox(Text(IDS_SD_NOT_INSERTED) + Text(IDS_PLEASE_INSERT_SD), MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
            if ((status & kSdTypeKnown) == 0 &&
                prompt.MessageBox(Text(IDS_SD_TYPE_CHANGED) + Text(IDS_SD_PERFORMANCE) + Text(IDS_SD_SUPPORTED_ONLY) +
                                      Text(IDS_SURE_TO_CONTINUE),
                                  MB_YESNO | MB_ICONQUESTION) != IDYES)
                return FALSE;
            if ((status & kSdWriteProtected) != 0 &&
                prompt.MessageBox(Text(IDS_SD_WRITE_PROTECTED) + Text(IDS_SURE_TO_RECORD),
                                  MB_YESNO | MB_ICONQUESTION) != IDYES)
                return FALSE;
        }
        if (firmware >= 2.0) {
            const double clock = GetClock();
            // GetClock returns 0.0 on failure, and day 0 of an OLE date lies in 1899, so a working
            // clock is far above 0.5. Modes that do not record carry on in spite of a bad reading.
            if (std::fabs(clock) <= 0.5 && recording) {
                m_errorText = Text(IDS_RTC_PROBLEM) + Text(IDS_RTC_AFFECTS_DEPLOYMENT) + Text(IDS_RTC_CHECK_WEB_SITE) +
                              Text(IDS_MAKER_WEB_ADDRESS) + Text(IDS_RTC_CONTACT);
                ShowError(m_errorText);
                return FALSE;
            }
        }
    }

    // An instrument already in the measuring state gets no start command; the reader is simply
    // attached to it.
    if (m_state != protocol::kStateMeasuring) {
        if (m_state != protocol::kStateCommand) {
            m_errorId = IDS_NOT_IN_COMMAND_OR_MEASUREMENT_MODE;
            m_errorText = Text(IDS_NOT_IN_COMMAND_OR_MEASUREMENT_MODE);
            return FALSE;
        }
        // Records the error and yields FALSE, so a failing branch can leave with a single return
        // statement.
        auto unable = [this](DWORD id, const std::string& more = {}) {
            m_errorId = id;
            m_errorText = Text(id) + more;
            return FALSE;
        };
        if (mode == kStartNone) {
            // The instrument measures already: only the reader starts.
        } else if (mode == kStartSdi12) {
            const Command di = BuildCommand("DI", {m_distanceValue, static_cast<WORD>(m_distanceFlag != 0 ? 1 : 0)});
            if (!SendCommand(TRUE, m_cmdTimeout + 2000, di, nullptr, 0, TRUE))
                return unable(IDS_UNABLE_TO_ENTER_ACQUISITION);
        } else if ((m_instrumentType == kInstrumentQumo || m_instrumentType == kInstrumentCorvaneProfiler) &&
                   mode == kStartRecorderDeployment && m_oviPresent) {
            // The recorder module records; the instrument gets no command.
            if (!OviFileInfo())
                return unable(IDS_UNABLE_TO_ENTER_ACQUISITION, Text(IDS_SD_CARD_NOT_FOUND));
            if (!OviSetup())
                return unable(IDS_UNABLE_TO_ENTER_ACQUISITION);
        } else {
            DWORD timeout = m_cmdTimeout + 2000;
            // With a logger the acknowledge may take two minutes longer: a command timeout of 3000
            // ms becomes 125000 ms in total.
            if (loggerFitted)
                timeout += 120000;
            if ((m_instrumentType == kInstrumentCorvane || m_instrumentType == kInstrumentCorvaneProfiler) &&
                m_conf.HasImm() && (m_conf.GetUserWord(34) & (1u << 9)) != 0 && mode == kStartRecorderDeployment) {
                // The modem information comes in the reply to the start command itself, so it can
                // be checked only after the instrument has accepted the start.
                bool ok = SendCommand(TRUE, m_cmdTimeout + 10000, BuildCommand("SD"), nullptr, 0, TRUE) != FALSE;
                if (ok) {
                    m_immReply = GetReplyText();
                    if (!ParseModemPrompt()) {
                        prompt.MessageBox(Text(IDS_INVALID_IMM_CONFIGURATION), MB_OK | MB_ICONEXCLAMATION);
                        ok = false;
                    }
                }
                // The start may have been accepted before the modem reply proved invalid, so the
                // instrument is stopped again. The error is set after StopMeasuring so that the
                // start failure is the one left for the caller.
                if (!ok) {
                    StopMeasuring();
                    return unable(IDS_UNABLE_TO_ENTER_ACQUISITION);
                }
            } else {
                const char* letters;
                switch (mode) {
                case kStartSensorsOnly:
                    letters = "SS";
                    break;
                case kStartSerialOutputWithRecorder:
                    letters = "SR";
                    break;
                case kStartRecorderDeployment:
                    letters = "SD";
                    break;
                case kStartAppend:
                    letters = "SA";
                    break;
                case kStartTest:
                    letters = "DD";
                    break;
                case kStartProbeCheck:
                case kStartRangeCheck:
                    letters = "AA";
                    break;
                case kStartStageCheck:
                    letters = "CS";
                    break;
                case kStartSingleWaveBurst:
                    letters = "AD";
                    break;
                // Plain serial output (kStartSerialOutput) has no case of its own and starts
                // through this default.
                default:
                    letters = "ST";
                    break;
                }
                BOOL waitAck = TRUE;
                if (mode == kStartSensorsOnly) {
                    // In this mode only a Pointelo without the plus firmware waits for an
                    // acknowledge. A Pointelo also drops the extra start time and uses the plain
                    // command timeout.
                    waitAck = pointelo && !plusFirmware;
                    if (pointelo)
                        timeout = m_cmdTimeout;
                }
                if (!SendCommand(waitAck, timeout, BuildCommand(letters), nullptr, 0, TRUE))
                    return unable(pointelo ? IDS_UNABLE_TO_ENTER_DISTANCE_MODE : IDS_UNABLE_TO_ENTER_ACQUISITION);
            }
        }
    }

    // The wait comes before the purge, so input that arrives during these four seconds is
    // discarded too.
    if (mode == kStartSensorsOnly && !pointelo && m_calibrationMode)
        Pause(4000);
    // What came before is dropped here, before the reader runs: a record
    // that arrives once the start has returned is never lost to a reader
    // thread that is slow to begin.
    if (!m_running && IsOpen())
        PurgeInput();
    if (!StartAcquisition())
        return FALSE;
    m_fileMarkCount = 0;
    return TRUE;
}

// The right side of the || runs only when the start failed, and it yields FALSE, so the result is
// that of the start.
BOOL CXqComm::StartOnline()
{
    return StartMeasurement(kStartSerialOutput) || ReportStartFailure();
}

BOOL CXqComm::StartOnlineRecording()
{
    return StartMeasurement(kStartSerialOutputWithRecorder) || ReportStartFailure();
}

BOOL CXqComm::StartDeployment()
{
    return StartMeasurement(kStartRecorderDeployment) || ReportStartFailure();
}

// With m_showErrors off, neither the instrument's error code is fetched nor a message shown; the
// caller just gets FALSE.
BOOL CXqComm::ReportStartFailure()
{
    if (m_showErrors) {
        std::string text = m_errorText;
        const WORD code = GetConfErr();
        text += GetErrorText(static_cast<std::int16_t>(code));
        if (!text.empty())
            plat::GetPrompt().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    return FALSE;
}

// For an instrument that measures already. The state is forced to command mode because
// StartMeasurement refuses other states except measuring, and kStartNone keeps it from sending a
// start command or running the card and clock checks.
BOOL CXqComm::StartReaderOnly()
{
    m_identified = 1;
    m_state = protocol::kStateCommand;
    if (StartMeasurement(kStartNone))
        return TRUE;
    ShowError(m_errorText);
    return FALSE;
}

// ---------------------------------------------------------------------------
// Stop

BOOL CXqComm::StopMeasuring()
{
    m_fileMarkWritten = 0;
    // The reader is always stopped and joined before the port is used again.
    if (WorkerRunning() || m_running)
        StopWorker();
    // The recorder module must accept the end command and then report its status before the stop
    // goes on; if either fails, the method returns here.
    if ((m_instrumentType == kInstrumentQumo || m_instrumentType == kInstrumentCorvaneProfiler) && m_oviPresent) {
        if (!SendCommand(TRUE, m_cmdTimeout + 10000, BuildCommand("OVIE"), nullptr, 0, TRUE) || !OviStatus())
            return FALSE;
        plat::GetClock().Sleep(500);
    }
    // Closed only after the reader has been joined, so the thread is no longer running when the
    // files go away.
    if (m_filesOpen)
        CloseDataFiles();
    // Calibration mode is cleared only once the instrument is back in command mode.
    if (!SetCommandMode())
        return FALSE;
    m_calibrationMode = 0;
    return TRUE;
}
