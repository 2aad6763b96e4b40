// Upload of the head configuration ("HC", "HP" on a Pointelo) from the
// link's record or a head file, with read-back, and of a Pointelo's gain
// table ("WG").
#include <cmath>
#include <cstring>

#include "comm/word_values.h"
#include "comm/xq_comm.h"
#include "platform/string_table.h"

namespace {

const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

// Serves as the shortest probe head file accepted and, when no file is given, as the number of
// head bytes sent for a probe.
constexpr std::size_t kProbeBytes = 166;
constexpr WORD kExtensionFlag = 1u << 10;

// The flag word sits low byte first at bytes 4 and 5, so a head with 0x04 in byte 5 gives 0x0400,
// which is kExtensionFlag.
WORD SensorFlags(const BYTE* head)
{
    return static_cast<WORD>(head[4] | (head[5] << 8));
}

// Low byte first, and only the low 16 bits are kept: -2 is stored as FE FF.
void PutWord(BYTE* at, std::int32_t v)
{
    at[0] = static_cast<BYTE>(v & 0xFF);
    at[1] = static_cast<BYTE>((v >> 8) & 0xFF);
}

// A value for a signed 16-bit word: truncated toward zero and held within
// the word's range (not a number: 0).
std::int16_t ToWord(double v)
{
    return RoundToWord(std::trunc(v));
}

}  // namespace

// Lays selected probe fields out as a full-size head. Bytes not set here stay zero, the flag word
// and checksum included, so the result announces no extension. The caller must supply at least 156
// bytes, as the last float read ends there.
CXqConf::HeadConfig CXqComm::BuildProbeHead(const BYTE* probe)
{
    CXqConf::HeadConfig head{};
    head[0] = 0xA5;
    head[1] = CXqConf::kHeadId;
    PutWord(&head[2], static_cast<std::int32_t>(CXqConf::kHeadSize / 2));
    PutWord(&head[6], 10000);
    std::memcpy(&head[10], "YPW", 3);
    std::memcpy(&head[13], probe + 10, 6);
    // The signed cast extends the sign over the whole word: 0xFF is stored as -1, not 255.
    PutWord(&head[200], static_cast<std::int8_t>(probe[16]));
    head[220] = probe[18];
    head[221] = probe[19];
    const auto raw = static_cast<std::int16_t>(probe[20] | (probe[21] << 8));
    // Scales by 0.8 and drops the fraction: 1001 becomes 800, and -7 becomes -5.
    PutWord(&head[198], ToWord(raw * 1000.0 / 1250.0));
    for (int i = 0; i < 9; ++i) {
        // Each float becomes a fixed-point word with 4096 for 1.0, so 0.5 is stored as 2048. 8.0
        // would give 32768 and is held at 32767.
        float f = 0.0f;
        std::memcpy(&f, probe + 120 + 4 * i, 4);
        PutWord(&head[30 + 2 * static_cast<std::size_t>(i)], ToWord(static_cast<double>(f) * 4096.0));
    }
    return head;
}

// With an empty path the head already in m_conf is sent; otherwise the file is installed there
// first. TRUE requires both an accepted command and a successful read-back.
BOOL CXqComm::WriteHeadConfig(const std::string& path, BOOL formatRecorder)
{
    static const char* const name = " (WriteHeadConfig)";
    m_errorText.clear();
    auto fail = [&]() {
        m_errorText += GetRtcBatteryHint();
        ShowError(m_errorText);
        return FALSE;
    };
    // The step number in the message tells which file check refused.
    auto fileFault = [&](int step) {
        const std::string stepName = " (WriteHeadConfig:" + std::to_string(step) + ")";
        SetOperationFailure(stepName.c_str(), IDS_INVALID_FILE);
        return fail();
    };
    if (m_state != protocol::kStateCommand) {
        SetOperationFailure(name, IDS_NOT_IN_COMMAND_MODE);
        return fail();
    }
    m_instrumentType = m_conf.ClassifyInstrument();
    const char* letters = "HC";
    std::size_t blockLength = CXqConf::kHeadSize;
    bool probe = false;
    if (m_instrumentType == kInstrumentPointelo) {
        letters = "HP";
        // This looks at the head held before the file is installed, so the current head decides
        // which file layout is expected.
        if (GetHeadID().find("YPW") != std::string::npos) {
            blockLength = kProbeBytes;
            probe = true;
        }
    }

    if (!path.empty()) {
        std::vector<std::uint8_t> content;
        if (!plat::BinaryFile::ReadAll(path, content)) {
            m_errorId = IDS_FILE_NOT_FOUND;
            m_errorText = Text(IDS_COMMAND_FAILED) + name + "\r\r" + path + Text(IDS_FILE_NOT_FOUND);
            return fail();
        }
        const std::size_t length = content.size();
        if (length != blockLength && length + 2 != blockLength && length != blockLength + CXqConf::kExtHeadSize)
            return fileFault(1);
        CXqConf::HeadConfig head{};
        std::vector<BYTE> extension;
        if (probe) {
            if (length < kProbeBytes)
                return fileFault(2);
            head = BuildProbeHead(content.data());
            head[CXqConf::kHeadSize - 2] = 0;
            head[CXqConf::kHeadSize - 1] = 0;
            // The record built from the file goes whole.
            blockLength = CXqConf::kHeadSize;
        } else {
            if (length < CXqConf::kHeadSize)
                return fileFault(3);
            std::memcpy(head.data(), content.data(), CXqConf::kHeadSize);
            // Extension bytes are used only if the head's own flag announces them; otherwise they
            // are dropped.
            if (length == CXqConf::kHeadSize + CXqConf::kExtHeadSize && (SensorFlags(head.data()) & kExtensionFlag) != 0)
                extension.assign(content.begin() + CXqConf::kHeadSize, content.end());
        }
        // A head file without a checksum word is taken whatever its checksum;
        // a built probe record gets its checksum computed.
        const bool relaxed = probe || (length == CXqConf::kHeadSize && head[CXqConf::kHeadSize - 2] == 0 &&
                                       head[CXqConf::kHeadSize - 1] == 0);
        if (relaxed)
            m_conf.SetChecksumsEnforced(false);
        const bool installed = InstallHead(ByteView(head.data(), head.size()));
        // A refused head counts as extensionOk, so the failure is reported as step 4 and not as
        // step 5.
        const bool extensionOk = !installed || (SensorFlags(head.data()) & kExtensionFlag) == 0 ||
                                 m_conf.SetExtHeadConfig(ByteView(extension.data(), extension.size()));
        // Enforcement is back on before either result is tested, so the early returns below cannot
        // leave it off.
        m_conf.SetChecksumsEnforced(true);
        if (!installed)
            return fileFault(4);
        if (!extensionOk)
            return fileFault(5);
    }

    // The checksum must be renewed before the head is copied into the command.
    m_conf.UpdateHeadChecksum();
    std::vector<BYTE> out(letters, letters + 2);
    out.insert(out.end(), m_conf.Head().begin(), m_conf.Head().begin() + static_cast<std::ptrdiff_t>(blockLength));
    if ((SensorFlags(m_conf.Head().data()) & kExtensionFlag) != 0) {
        m_conf.UpdateExtHeadChecksum();
        out.insert(out.end(), m_conf.ExtHead().begin(), m_conf.ExtHead().end());
    }
    if (!SendCommand(TRUE, m_cmdTimeout, out.data(), static_cast<DWORD>(out.size()), nullptr, 0, TRUE)) {
        // Taken before the error fields are rewritten. Only a missing acknowledgement with
        // firmware 2.0 or later gets the detailed reason; the error id ends up the same either
        // way.
        const bool unanswered = m_errorId == IDS_ACK_NOT_RECEIVED;
        if (unanswered && m_conf.GetFirmwareVersion() >= 2.0) {
            const std::string reason = InstrumentReason(IDS_ACK_NOT_RECEIVED);
            m_errorText = Text(IDS_COMMAND_FAILED) + name + reason;
        } else {
            m_errorText = Text(IDS_COMMAND_FAILED) + name + Text(IDS_ACK_NOT_RECEIVED);
        }
        m_errorId = IDS_ACK_NOT_RECEIVED;
        return fail();
    }
    if (!ReadHeadConfig(TRUE))
        return fail();
    // A Pointelo is not formatted here, even when the caller asks for it.
    if (formatRecorder && m_instrumentType != kInstrumentPointelo)
        Format(0);
    return TRUE;
}

// Relies on m_instrumentType from an earlier classification. Another instrument or an empty path
// returns FALSE without a message and leaves the error text alone.
BOOL CXqComm::WriteGainTable(const std::string& path)
{
    static const char* const name = " (WriteGainTable)";
    if (m_instrumentType != kInstrumentPointelo || path.empty())
        return FALSE;
    m_errorText.clear();
    auto fail = [&]() {
        ShowError(m_errorText);
        return FALSE;
    };
    if (m_state != protocol::kStateCommand) {
        SetOperationFailure(name, IDS_NOT_IN_COMMAND_MODE);
        return fail();
    }
    std::vector<std::uint8_t> content;
    if (!plat::BinaryFile::ReadAll(path, content)) {
        m_errorId = IDS_FILE_NOT_FOUND;
        m_errorText = Text(IDS_COMMAND_FAILED) + name + "\r\r" + path + Text(IDS_FILE_NOT_FOUND);
        return fail();
    }
    // Size is the only check on the table; exactly kGainTableMax bytes still pass.
    if (content.size() > kGainTableMax) {
        SetOperationFailure(name, IDS_INVALID_FILE);
        return fail();
    }
    std::vector<BYTE> out{'W', 'G'};
    out.insert(out.end(), content.begin(), content.end());
    // The file's bytes follow the letters unchanged. There is no read-back, so success rests on
    // this command alone.
    if (!SendCommand(TRUE, m_cmdTimeout, out.data(), static_cast<DWORD>(out.size()), nullptr, 0, TRUE)) {
        SetOperationFailure(name, IDS_ACK_NOT_RECEIVED);
        return fail();
    }
    return TRUE;
}
