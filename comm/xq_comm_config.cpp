// Configuration transfer between the instrument and the link's holder:
// "GA" (all three records), "GP", "GH", "GT" (one record each), "CC" with its
// read-back "GC", and the station record of the data logger ("WS", "GS").
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "comm/xq_comm.h"
#include "config/record_helpers.h"
#include "platform/string_table.h"

namespace
{

// Moves configuration records between the instrument and m_conf, and in station mode through
// m_station. A reader checks the link state, sends its command and tests the reply's header before
// it uses the contents. ReadAllConfig tries the station record first and falls back on "GA";
// ReadConfig only compares, as WriteConfig's proof that the record arrived. TransferFailed is the
// common way out on failure: it builds m_errorText, shows it and returns FALSE. Hardware goes in
// before the head, because InstallHead classifies the instrument from the records in m_conf.
constexpr std::size_t kAllConfigBytes = CXqConf::kHardwareSize + CXqConf::kHeadSize + CXqConf::kUserSize;
constexpr std::size_t kHeadAt = CXqConf::kHardwareSize;
constexpr std::size_t kUserAt = CXqConf::kHardwareSize + CXqConf::kHeadSize;
constexpr WORD kHeadWords = CXqConf::kHeadSize / 2;
constexpr WORD kUserWords = CXqConf::kUserSize / 2;
constexpr WORD kExtHeadWords = CXqConf::kExtHeadSize / 2;
constexpr WORD kHardwareWords = CXqConf::kHardwareSize / 2;
// Bit of the head's sensor flags that announces an extended head record.
constexpr WORD kExtHeadFlag = 1u << 10;
// The head's beam-count word.
constexpr int kHeadBeamsWord = 110;

// Bytes 0 and 1 are the sync and the record id, and the word at byte 2 is the record's length in
// 16-bit words, not bytes.
bool Framed(ByteView record, BYTE id, WORD words)
{
    return record.U8(0) == kStructureSync && record.U8(1) == id && record.U16(2) == words;
}

// The last word of a record holds the checksum of the words before it. The test for words > 0
// keeps words - 1 from going negative, and Has makes sure the view reaches the last word before it
// is read.
bool ChecksumMatches(ByteView record, WORD words)
{
    return words > 0 && record.Has(0, 2u * words) && CalcChecksum(record, words - 1) == record.Word(words - 1u);
}

const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

std::string CXqComm::InstrumentReason(DWORD reasonId)
{
    const WORD code = GetConfErr();
    return GetErrorText(static_cast<std::int16_t>(code), reasonId);
}

// Always returns FALSE, so that a caller can report and leave in one statement. withReason costs a
// further exchange with the instrument, and withHint puts the battery hint after the reason.
BOOL CXqComm::TransferFailed(const char* name, DWORD reasonId, bool withReason, bool withHint)
{
    // The reason query is a command of its own and clears the error first.
    std::string reason = withReason ? InstrumentReason(reasonId) : std::string();
    SetOperationFailure(name, reasonId);
    m_errorText += reason;
    if (withHint)
        m_errorText += GetRtcBatteryHint();
    ShowError(m_errorText);
    return FALSE;
}

// Leaves the head in m_conf untouched if the framing or an enforced checksum fails. The view must
// cover a full head record, since kHeadSize bytes are copied.
bool CXqComm::InstallHead(ByteView head)
{
    if (!Framed(head, CXqConf::kHeadId, kHeadWords))
        return false;
    if (m_conf.ChecksumsEnforced() && !ChecksumMatches(head, kHeadWords))
        return false;
    std::memcpy(m_conf.Head().data(), head.data(), CXqConf::kHeadSize);
    // Classification needs the hardware record too, so it waits until one with the right sync and
    // id is in place.
    if (m_conf.Hardware()[0] == kStructureSync && m_conf.Hardware()[1] == CXqConf::kHardwareId)
        m_conf.ClassifyInstrument();
    return true;
}

bool CXqComm::InstallUser(ByteView user)
{
    if (!Framed(user, CXqConf::kUserId, kUserWords))
        return false;
    if (m_conf.ChecksumsEnforced() && !ChecksumMatches(user, kUserWords))
        return false;
    std::memcpy(m_conf.User().data(), user.data(), CXqConf::kUserSize);
    return true;
}

// ---------------------------------------------------------------------------
// Readers

BOOL CXqComm::ReadAllConfig()
{
    static const char* const name = " (ReadAllConfig)";
    m_errorText.clear();
    // A successful station read has already filled m_conf and set m_configValid; a failed one is
    // silent, and its text is cleared before "GA" is tried.
    if (m_stationMode && ReadCtrlConfig())
        return TRUE;
    m_errorText.clear();
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateDataRetrieval)
        return TransferFailed(name, IDS_NOT_IN_COMMAND_MODE);

    std::vector<BYTE> reply(kAllConfigBytes);
    if (!SendCommand(TRUE, m_cmdTimeout + 1000, BuildCommand("GA"), reply.data(), kAllConfigBytes, TRUE))
        return TransferFailed(name, IDS_ACK_NOT_RECEIVED, true);
    const ByteView all(reply);

    const ByteView hardware = all.Sub(0, CXqConf::kHardwareSize);
    if (!Framed(hardware, CXqConf::kHardwareId, kHardwareWords))
        return TransferFailed(name, IDS_INVALID_DATA_HEADER);
    // From here on the records are installed one by one, so a failure further down leaves the
    // earlier ones already replaced.
    if (!m_conf.SetHardwareConfig(hardware))
        return TransferFailed(name, IDS_CHECKSUM_ERROR, true);

    bool takeHead = true;
    // The type is needed before the head is installed, because a Pointelo without a probe must
    // keep the reply's head out of m_conf.
    if (m_conf.ClassifyInstrument() == kInstrumentPointelo) {
        m_instrumentType = kInstrumentPointelo;
        // Sensor word 3: no probe attached; the head record means nothing.
        if (m_conf.GetHardwareWord(16) == 3) {
            // Only this 12-byte field at byte 10 changes; the rest of the head stays as it was,
            // and UpdateHeadChecksum below covers the edit.
            CopyToField(MutableByteView(m_conf.Head()).Sub(10, 12), "NO PROBE");
            takeHead = false;
        }
    }
    if (takeHead && !InstallHead(all.Sub(kHeadAt, CXqConf::kHeadSize)))
        return TransferFailed(name, IDS_CHECKSUM_ERROR);

    m_instrumentType = m_conf.ClassifyInstrument();
    // A head that reports no beams is taken as having three; the edit makes its checksum stale,
    // which is why it is renewed below.
    if (m_conf.GetHeadWord(kHeadBeamsWord) == 0)
        m_conf.SetHeadWord(kHeadBeamsWord, 3);

    if (!InstallUser(all.Sub(kUserAt, CXqConf::kUserSize)))
        return TransferFailed(name, IDS_CHECKSUM_ERROR);

    // The beam count or the serial may have changed.
    m_conf.UpdateHeadChecksum();
    LoadCompassCalibration();

    if (m_stationMode) {
        m_conf.UpdateHardwareChecksum();
        m_station.SetHardwareConfig(ByteView(m_conf.Hardware()));
        // The station object keeps only records that pass their own checks.
        m_station.SetHeadConfig(ByteView(m_conf.Head()));
        m_station.SetUserConfig(ByteView(m_conf.User()));
    }
    // The extended record is optional here: if its read fails, the configuration still counts as
    // valid, whereas ReadHeadConfig gives up.
    if ((m_conf.GetHeadWord(2) & kExtHeadFlag) != 0)
        ReadExtHeadConfig();
    m_configValid = 1;
    return TRUE;
}

// Takes either hardware id, where "GA" takes only the first. It neither classifies the instrument
// nor sets m_configValid, so that is left to the caller; Connect classifies after it.
BOOL CXqComm::ReadProdConfig()
{
    static const char* const name = " (ReadProdConfig)";
    m_errorText.clear();
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateFirmwareUpgrade)
        return TransferFailed(name, IDS_NOT_IN_COMMAND_OR_UPGRADE_MODE, false, true);
    std::array<BYTE, CXqConf::kHardwareSize> reply{};
    if (!SendCommand(TRUE, m_cmdTimeout + 1000, BuildCommand("GP"), reply.data(), reply.size(), TRUE))
        return TransferFailed(name, IDS_ACK_NOT_RECEIVED, true, true);
    const ByteView hardware(reply);
    if (!Framed(hardware, CXqConf::kHardwareId, kHardwareWords) &&
        !Framed(hardware, CXqConf::kHardwareId2, kHardwareWords))
        return TransferFailed(name, IDS_INVALID_DATA_HEADER, false, true);
    if (!m_conf.SetHardwareConfig(hardware))
        return TransferFailed(name, IDS_CHECKSUM_ERROR, false, true);
    return TRUE;
}

// With compareOnly the reply is held against the head in m_conf, which keeps its contents apart
// from a renewed checksum; otherwise the reply replaces the head. Both ways go on to the extended
// record if the head announces one.
BOOL CXqComm::ReadHeadConfig(BOOL compareOnly)
{
    static const char* const name = " (ReadHeadConfig)";
    m_errorText.clear();
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateFirmwareUpgrade)
        return TransferFailed(name, IDS_NOT_IN_COMMAND_MODE);
    std::array<BYTE, CXqConf::kHeadSize> reply{};
    if (!SendCommand(TRUE, m_cmdTimeout + 1000, BuildCommand("GH"), reply.data(), reply.size(), TRUE))
        return TransferFailed(name, IDS_ACK_NOT_RECEIVED, true);
    const ByteView head(reply);
    if (!Framed(head, CXqConf::kHeadId, kHeadWords))
        return TransferFailed(name, IDS_INVALID_DATA_HEADER);
    if (!compareOnly) {
        if (!InstallHead(head))
            return TransferFailed(name, IDS_CHECKSUM_ERROR);
        if (m_conf.GetHeadWord(kHeadBeamsWord) == 0)
            m_conf.SetHeadWord(kHeadBeamsWord, 3);
    } else {
        m_conf.UpdateHeadChecksum();
        if (std::memcmp(reply.data(), m_conf.Head().data(), CXqConf::kHeadSize - 2) != 0)
            return TransferFailed(name, IDS_READ_BACK_DIFFERS);
    }
    if ((m_conf.GetHeadWord(2) & kExtHeadFlag) != 0 && !ReadExtHeadConfig()) {
        // Already shown once by the extended read.
        ShowError(m_errorText);
        return FALSE;
    }
    m_configValid = 1;
    return TRUE;
}

BOOL CXqComm::ReadExtHeadConfig()
{
    static const char* const name = " (ReadExtHeadConfig)";
    m_errorText.clear();
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateFirmwareUpgrade)
        return TransferFailed(name, IDS_NOT_IN_COMMAND_MODE);
    std::array<BYTE, CXqConf::kExtHeadSize> reply{};
    if (!SendCommand(TRUE, m_cmdTimeout + 1000, BuildCommand("GT"), reply.data(), reply.size(), TRUE))
        return TransferFailed(name, IDS_ACK_NOT_RECEIVED, true);
    const ByteView ext(reply);
    if (!Framed(ext, CXqConf::kExtHeadId, kExtHeadWords))
        return TransferFailed(name, IDS_INVALID_DATA_HEADER);
    if (!m_conf.SetExtHeadConfig(ext))
        return TransferFailed(name, IDS_CHECKSUM_ERROR);
    return TRUE;
}

// Asks for the instrument's user record and compares it with the one in m_conf, which is the
// reference and is not replaced. WriteConfig calls it to learn whether what it sent has arrived
// unchanged.
BOOL CXqComm::ReadConfig()
{
    static const char* const name = " (ReadConfig)";
    m_errorText.clear();
    if (m_state != protocol::kStateCommand)
        return TransferFailed(name, IDS_NOT_IN_COMMAND_MODE);
    std::array<BYTE, CXqConf::kUserSize> reply{};
    if (!SendCommand(TRUE, m_cmdTimeout + 1000, BuildCommand("GC"), reply.data(), reply.size(), TRUE))
        return TransferFailed(name, IDS_ACK_NOT_RECEIVED, true);
    if (!Framed(ByteView(reply), CXqConf::kUserId, kUserWords))
        return TransferFailed(name, IDS_INVALID_DATA_HEADER);
    // The checksum word is not compared.
    m_conf.UpdateUserChecksum();
    if (std::memcmp(reply.data(), m_conf.User().data(), CXqConf::kUserSize - 2) != 0)
        return TransferFailed(name, IDS_READ_BACK_DIFFERS);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Writer

BOOL CXqComm::WriteConfig()
{
    static const char* const name = " (WriteConfig)";
    // In station mode the whole station record goes out instead, without the adjustments or the
    // read-back below.
    if (m_stationMode)
        return WriteCtrlConfig();
    m_errorText.clear();

    // Adjustments of the user record by instrument type.
    if (m_instrumentType == kInstrumentStilon) {
        const double w8 = m_conf.GetUserWord(8);
        const double w9 = m_conf.GetUserWord(9);
        const double w5 = m_conf.GetUserWord(5);
        // A zero beam count or sampling word cannot give a ping ratio: the
        // configuration is invalid, and nothing is written.
        if (w9 * w5 == 0.0)
            return TransferFailed(name, IDS_CONFIG_MAY_BE_INVALID, false, true);
        // Doubles keep the fractions. With word 8 = 512, word 9 = 4 and word 5 = 64 this is 1 /
        // (512 / 32768) = 64, and a non-zero word 225 halves it to 32.
        double x = (w8 / 512.0) / (w9 * (2.0 * w5) / 32768.0);
        if (m_conf.GetUserWord(225) != 0)
            x /= 2.0;
        x = std::clamp(std::round(x), 0.0, 65535.0); // std::round: halves away from zero
        m_conf.SetUserWord(227, static_cast<WORD>(x));
    } else if (m_instrumentType == kInstrumentCorvaneProfiler) {
        // A Z-cell head is told by the third character of the field at byte 10 of the head record,
        // a plan for one by bit 0x8000 of user word 34.
        const bool zCellHead = m_conf.GetInstrumentType() == kInstrumentCorvaneProfiler && m_conf.Head()[12] == 'Z';
        const bool zCellPlan = (m_conf.GetUserWord(34) & 0x8000) != 0;
        if (zCellPlan && !zCellHead) {
            m_errorId = IDS_NOT_IN_COMMAND_MODE;
            m_errorText = Text(IDS_NO_ZCELL_HEAD) + GetRtcBatteryHint();
            ShowError(m_errorText);
            return FALSE;
        }
        // The reverse mismatch is left to the user; any answer but Yes returns FALSE with
        // m_errorText empty.
        if (!zCellPlan && zCellHead &&
            plat::GetPrompt().MessageBox(Text(IDS_ZCELL_HEAD_PLAN_NOT), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
    } else if (m_instrumentType == kInstrumentRavik) {
        // Stored in words 243 to 254 as two's complement: -246 becomes 65290.
        static constexpr std::int16_t fixed[] = {0, 0, 0, 0, -246, -51, 139, 229, 238, 11, -124, -195};
        for (int i = 0; i < 12; ++i)
            m_conf.SetUserWord(243 + i, static_cast<WORD>(fixed[i]));
    }

    if (m_state != protocol::kStateCommand)
        return TransferFailed(name, IDS_NOT_IN_COMMAND_MODE, false, true);

    // Has to follow the adjustments, which change words the checksum covers. ReadConfig later
    // compares with this same record.
    m_conf.UpdateUserChecksum();
    std::vector<BYTE> out(2 + CXqConf::kUserSize);
    out[0] = 'C';
    out[1] = 'C';
    std::memcpy(out.data() + 2, m_conf.User().data(), CXqConf::kUserSize);
    plat::Clock& clock = plat::GetClock();
    clock.Sleep(10);

    BOOL acked;
    if (m_oviPresent) {
        // The recorder module passes at most 256 bytes at a time.
        PauseResult how = PauseResult::NotNeeded;
        if (!PauseForOperation(how, name))
            return TransferFailed(name, IDS_COMMAND_FAILED, false, true);
        clock.Sleep(1000);
        // Drops input left over from before, so that it cannot be mistaken for the acknowledge.
        PurgeInput();
        DWORD written = 0;
        // A short write counts as a failure; the rest of the record is then not sent and no
        // acknowledge is awaited, yet ResumeWorker still runs.
        bool ok = Write(out.data(), 256, written) && written == 256;
        clock.Sleep(50);
        ok =
            ok && Write(out.data() + 256, static_cast<DWORD>(out.size() - 256), written) && written == out.size() - 256;
        // Only the acknowledge is collected now.
        acked = ok && SendCommand(TRUE, m_cmdTimeout, nullptr, 0, nullptr, 0, TRUE);
        ResumeWorker(how);
        if (!acked) {
            SetOperationFailure(name, IDS_ACK_NOT_RECEIVED);
            m_errorId = IDS_CONFIG_MAY_BE_INVALID;
            m_errorText += Text(IDS_CONFIG_MAY_BE_INVALID) + GetRtcBatteryHint();
            ShowError(m_errorText);
            return FALSE;
        }
    } else {
        acked = SendCommand(TRUE, m_cmdTimeout, out.data(), static_cast<DWORD>(out.size()), nullptr, 0, TRUE);
        if (!acked) {
            // Noted before InstrumentReason runs, since that sends a command of its own and may
            // change m_errorId. Firmware below 2.0 is not asked for a reason.
            const bool unanswered = m_errorId == IDS_ACK_NOT_RECEIVED;
            if (unanswered && m_conf.GetFirmwareVersion() >= 2.0) {
                std::string reason = InstrumentReason(IDS_CONFIG_MAY_BE_INVALID);
                m_errorText = Text(IDS_COMMAND_FAILED) + name + reason;
            } else {
                m_errorText =
                    Text(IDS_COMMAND_FAILED) + name + Text(IDS_ACK_NOT_RECEIVED) + Text(IDS_CONFIG_MAY_BE_INVALID);
            }
            m_errorId = IDS_CONFIG_MAY_BE_INVALID;
            m_errorText += GetRtcBatteryHint();
            ShowError(m_errorText);
            return FALSE;
        }
    }
    // An acknowledge alone is not enough: the write succeeds only if the record reads back the
    // same.
    if (ReadConfig())
        return TRUE;
    m_errorText += GetRtcBatteryHint();
    ShowError(m_errorText);
    return FALSE;
}

// ---------------------------------------------------------------------------
// Station record

BOOL CXqComm::WriteCtrlConfig()
{
    static const char* const name = " (WriteCtrlConfig)";
    if (!m_stationMode)
        return FALSE;
    m_errorText.clear();
    if (m_state != protocol::kStateCommand)
        return TransferFailed(name, IDS_NOT_IN_COMMAND_MODE);
    // The record sent is the one in m_station, so changes made only in m_conf do not travel with
    // it. Two command bytes go in front.
    const int n = m_station.GetStationSize();
    std::vector<BYTE> out(2 + static_cast<std::size_t>(n));
    out[0] = 'W';
    out[1] = 'S';
    std::memcpy(out.data() + 2, m_station.GetStation().data(), static_cast<std::size_t>(n));
    if (SendCommand(TRUE, m_cmdTimeout, out.data(), static_cast<DWORD>(out.size()), nullptr, 0, TRUE))
        return TRUE;
    const bool unanswered = m_errorId == IDS_ACK_NOT_RECEIVED;
    if (unanswered && m_conf.GetFirmwareVersion() >= 2.0) {
        std::string reason = InstrumentReason(IDS_CONFIG_MAY_BE_INVALID);
        m_errorText = Text(IDS_COMMAND_FAILED) + name + reason;
    } else {
        m_errorText = Text(IDS_COMMAND_FAILED) + name + Text(IDS_ACK_NOT_RECEIVED) + Text(IDS_CONFIG_MAY_BE_INVALID);
    }
    m_errorId = IDS_CONFIG_MAY_BE_INVALID;
    ShowError(m_errorText);
    return FALSE;
}

BOOL CXqComm::ReadCtrlConfig()
{
    static const char* const name = " (ReadCtrlConfig)";
    // Never shows a message: the caller goes on with "GA".
    const BOOL showErrors = m_showErrors;
    m_showErrors = 0;
    // Every exit after m_showErrors is cleared has to restore it: failures do so here, success at
    // the end.
    auto fail = [&](DWORD id, bool withReason) {
        TransferFailed(name, id, withReason);
        m_showErrors = showErrors;
        return FALSE;
    };
    m_errorText.clear();
    if (m_state != protocol::kStateCommand)
        return fail(IDS_NOT_IN_COMMAND_MODE, false);
    std::vector<BYTE> reply(CXqCtrl::kStationBytes);
    if (!SendCommand(TRUE, m_cmdTimeout + 1000, BuildCommand("GS"), reply.data(), static_cast<DWORD>(reply.size()),
                     TRUE))
        return fail(IDS_ACK_NOT_RECEIVED, true);
    if (reply[2] != '@' || reply[3] != 'S')
        return fail(IDS_INVALID_DATA_HEADER, false);
    if (!m_station.SetStation(ByteView(reply)))
        return fail(IDS_CHECKSUM_ERROR, false);
    // The chain stops at the first refusal and keeps the order hardware, head, user, so
    // InstallHead classifies with the new hardware record.
    if (!m_conf.SetHardwareConfig(ByteView(m_station.GetHardwareConfig())) ||
        !InstallHead(ByteView(m_station.GetHeadConfig())) || !InstallUser(ByteView(m_station.GetUserConfig())))
        return fail(IDS_CHECKSUM_ERROR, false);
    // ReadAllConfig returns as soon as this method succeeds, so the type, beam count, checksum and
    // calibration steps are done here as well.
    m_instrumentType = m_conf.ClassifyInstrument();
    if (m_conf.GetHeadWord(kHeadBeamsWord) == 0)
        m_conf.SetHeadWord(kHeadBeamsWord, 3);
    m_conf.UpdateHeadChecksum();
    LoadCompassCalibration();
    m_configValid = 1;
    m_showErrors = showErrors;
    return TRUE;
}
