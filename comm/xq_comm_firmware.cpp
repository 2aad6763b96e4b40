// Firmware upgrades: the instrument's own firmware through its boot loader
// ("BL", "UG", raw blocks, "CR" or "FW", "BU"), and the data logger's
// firmware through the instrument's transparent mode ("TS", "RR", "IN",
// numbered blocks, "BU").
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "comm/xq_comm.h"
#include "platform/string_table.h"

namespace {

const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

// Transfers, read-back and progress steps all count in kBlock units. kPiece serves only the size
// check of an image: what is left over after division by it tells whether a check word follows.
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kPiece = 1024;

std::string Upper(std::string s)
{
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char above 127 can be.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The parts of a firmware file name: the keyword before the first digit and
// the version from it on.
struct FirmwareName {
    std::string name;      // without its folder
    std::string keyword;
    std::string version;
    // Stays 0 when the version is empty, and a caller then skips the least-version check.
    int n = 0;             // the leading digits of the version's first three characters
    bool newGeneration = false;
};

// Splits a path such as "fw/Stilon111.bin" into name "Stilon111.bin", keyword "Stilon", version
// "111.bin" and n = 111. A name without a digit becomes keyword as a whole, extension included,
// with an empty version and n = 0. Letter case is kept, so callers pass the parts through Upper
// before comparing.
FirmwareName ParseFirmwareName(const std::string& path)
{
    FirmwareName f;
    // Backslash, colon and slash all end a folder part, so paths in either style give the bare
    // name.
    const std::size_t cut = path.find_last_of("\\:/");
    f.name = cut == std::string::npos ? path : path.substr(cut + 1);
    const std::size_t digit =
        std::find_if(f.name.begin(), f.name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) -
        f.name.begin();
    f.keyword = f.name.substr(0, digit);
    f.version = digit < f.name.size() ? f.name.substr(digit) : std::string();
    // Stops at the first character that is not a digit: "9.12" gives 9, "1045" gives 104.
    for (std::size_t i = 0; i < 3 && i < f.version.size() && std::isdigit(static_cast<unsigned char>(f.version[i])); ++i)
        f.n = f.n * 10 + (f.version[i] - '0');
    f.newGeneration = !f.version.empty() && f.version[0] >= '2';
    return f;
}

// Looks for the word anywhere in the name, unlike LeastVersion, which wants the keyword to match
// exactly. The name must already be in upper case. An unlisted instrument type accepts no file.
bool CompatibleName(const std::string& upperName, int instrumentType)
{
    auto has = [&](const char* word) { return upperName.find(word) != std::string::npos; };
    switch (instrumentType) {
    case 0: return has("CORVANE");
    case 1: return has("STILON");
    case 2: return has("PELAROX") || has("SILTWATCH");
    case 3: return has("FLUXORA");
    case 4: return has("RAVIK") || has("WBX");
    case 5: return has("MERIDANE") || has("KIRVO");
    case 6: return has("POINTELO");
    default: return false;
    }
}

// The least version of a keyword for an instrument woken by a soft break;
// -1 when the keyword is not known.
int LeastVersion(const std::string& upperKeyword)
{
    static const std::pair<const char*, int> table[] = {
        {"STILON", 111}, {"POINTELO", 10}, {"CORVANE", 111}, {"PELAROX", 106}, {"FLUXORA", 104},
        {"RAVIK", 102},  {"KIRVO", 0},     {"MERIDANE", 0},  {"WBX", 0},       {"SILTWATCH", 0},
    };
    // The whole keyword must be equal, so "STILON-" is not known here although CompatibleName
    // would accept a name holding it. An entry of 0 lets every version number pass.
    for (const auto& [word, least] : table)
        if (upperKeyword == word)
            return least;
    return -1;
}

// Reads two bytes with the low one first: 34 12 gives 0x1234. The caller must make sure both bytes
// exist.
WORD WordAt(const BYTE* bytes)
{
    return static_cast<WORD>(bytes[0] | (bytes[1] << 8));
}

// A temporary file in the system's temporary folder, removed with the object.
class TempFile {
public:
    // Reserves a unique name by creating an empty file. The path is kept only after that succeeds,
    // so the destructor has nothing to remove when Create failed.
    bool Create()
    {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "qumofwXXXXXX").string();
        if (ec)
            return false;
        // mkstemp writes the final name over the X characters in the string itself, which is why
        // it gets the writable buffer. The descriptor is closed straight away because the file is
        // opened again by its path.
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            return false;
        ::close(fd);
        path_ = pattern;
        return true;
    }
    ~TempFile()
    {
        // The file is closed before it is removed, since the member's own destructor would run
        // only after this body.
        file.Close();
        if (!path_.empty())
            std::remove(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    plat::BinaryFile file;

private:
    std::string path_;
};

}  // namespace

// ---------------------------------------------------------------------------
// File checks

WORD CXqComm::FirmwareVariantKey(const std::string& fileName, int instrumentType)
{
    if (instrumentType != 3)
        return protocol::kFirmwareKeyStandard;
    const std::string upper = Upper(fileName);
    if (upper.find("ICE") != std::string::npos)
        return protocol::kFirmwareKeyIce;
    if (upper.find("ZEZOZURC") != std::string::npos)
        return protocol::kFirmwareKeyWaves;
    return protocol::kFirmwareKeyStandard;
}

// Checks sizes first and sums second, so that the reads of the check words stay inside the buffer.
// The file is split at kFirmwareSectionBytes: the instrument image lies before it, logger firmware
// behind it. An image without a check word can still give Ok, as there is no stored sum to
// compare.
CXqComm::FirmwareFileCheck CXqComm::CheckFirmwareFile(const BYTE* bytes, std::size_t length, WORD variantKey)
{
    const std::size_t s = std::min(length, kFirmwareSectionBytes);
    // The image is a whole number of 1024-byte pieces, with or without its
    // check word behind it.
    const std::size_t rest = s % kPiece;
    if (s < kPiece || (rest != 0 && rest != 2))
        return FirmwareFileCheck::Malformed;
    // Logger firmware behind the image: at least one whole block and its check word.
    if (length > kFirmwareSectionBytes && length - kFirmwareSectionBytes < kBlock + 2)
        return FirmwareFileCheck::Malformed;
    if (rest == 2) {
        const WORD stored = WordAt(bytes + s - 2);
        // The stored word is the CRC of the image XORed with the variant key, so the key is
        // applied to the computed CRC before comparing. The two bytes of the word itself are left
        // out of the sum.
        if (static_cast<WORD>(Crc16(0, bytes, s - 2) ^ variantKey) != stored)
            return FirmwareFileCheck::InstrumentCrc;
    }
    if (length > kFirmwareSectionBytes) {
        const WORD stored = WordAt(bytes + length - 2);
        // The logger part carries its plain CRC, without a variant key, in the last two bytes of
        // the file.
        if (Crc16(0, bytes + kFirmwareSectionBytes, length - kFirmwareSectionBytes - 2) != stored)
            return FirmwareFileCheck::LoggerCrc;
    }
    return FirmwareFileCheck::Ok;
}

// ---------------------------------------------------------------------------
// Common pieces

bool CXqComm::ReadExact(BYTE* bytes, DWORD count, DWORD& got)
{
    // The instrument may still be taking a large transfer in: the wait for
    // the first byte lasts up to the command time-out, then the read stops
    // at the first read that brings nothing.
    got = 0;
    plat::Clock& clock = plat::GetClock();
    const std::uint64_t start = clock.TickCount();
    while (got < count) {
        DWORD n = 0;
        if (!Read(bytes + got, count - got, n))
            return false;
        // An empty read ends the loop at once when something has already come; before the first
        // byte it does so only after m_cmdTimeout has passed.
        if (n == 0 && (got > 0 || clock.TickCount() - start > m_cmdTimeout))
            break;
        got += n;
    }
    return true;
}

bool CXqComm::UpgradeCancelled()
{
    // Without a progress window there is nowhere to cancel, so the answer is always false.
    if (!ProgressCreated() || !m_progress->CheckCancel())
        return false;
    // FirmwareFailed and LoggerFailed look at this flag, not at the error text, to choose their
    // message. Each transfer therefore clears it at its start.
    m_userCancelled = 1;
    m_errorId = IDS_UPGRADE_CANCELLED;
    m_errorText = Text(IDS_UPGRADE_CANCELLED);
    return true;
}

// Uses the window's cancel query as the OK press once the button has been relabelled, so it
// belongs after the last UpgradeCancelled. With wait false, or without a window, it goes straight
// to closing.
void CXqComm::WaitForOk(bool wait)
{
    if (ProgressCreated()) {
        m_progress->SetButtonText(Text(IDS_OK_BUTTON));
        // The look for the person's OK comes often enough for the window
        // to repaint and answer the press at once.
        if (wait)
            while (!m_progress->CheckCancel())
                plat::GetClock().Sleep(100);
    }
    CloseProgress();
}

// Common way out once the exchange with the instrument has begun: it closes the window, shows the
// message, sends a break and returns FALSE for the caller to pass on. The cause must already be in
// m_errorText, unless the person cancelled.
BOOL CXqComm::FirmwareFailed(bool fileFault)
{
    CloseProgress();
    std::string text = m_errorText;
    if (m_userCancelled) {
        // A cancel may have stopped any exchange; the message says it was
        // the person's cancel, and what it left in the instrument once its
        // boot loader had taken over.
        text = Text(IDS_UPGRADE_CANCELLED);
        // m_state changes to this value only once the boot loader has answered, so an earlier
        // cancel does not report an incomplete firmware.
        if (m_state == protocol::kStateFirmwareUpgrade)
            text += Text(IDS_FIRMWARE_LEFT_INCOMPLETE);
    } else {
        if (fileFault)
            text += Text(IDS_INVALID_FILE);
        else
            text += Text(IDS_CHECK_SERIAL_CONNECTION) + GetRtcBatteryHint();
    }
    plat::GetPrompt().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    SendBreak();
    plat::GetClock().Sleep(1000);
    return FALSE;
}

// The logger's counterpart of FirmwareFailed. It shows m_errorText without a hint about the
// connection, and waits a second before the break instead of after it.
BOOL CXqComm::LoggerFailed()
{
    CloseProgress();
    std::string text = m_errorText;
    if (m_userCancelled)
        text = Text(IDS_UPGRADE_CANCELLED) + Text(IDS_LOGGER_LEFT_INCOMPLETE);
    plat::GetPrompt().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    plat::GetClock().Sleep(1000);
    SendBreak();
    return FALSE;
}

// ---------------------------------------------------------------------------
// Instrument firmware

BOOL CXqComm::UpgradeFirmware(const std::string& path, DWORD baudRate)
{
    plat::Prompt& prompt = plat::GetPrompt();
    plat::Clock& clock = plat::GetClock();
    // For refusals that concern the file: the message starts with its path, and the instrument
    // gets no break.
    auto refuse = [&](const std::string& text) {
        prompt.MessageBox(path + text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    };

    // 1. The file name.
    const FirmwareName fw = ParseFirmwareName(path);
    const std::string upperName = Upper(fw.name);
    const std::string upperKeyword = Upper(fw.keyword);
    // Types 1 and 6 need the exact keyword even when m_upgradeOverride is set; the override lifts
    // only the CompatibleName test below.
    if (m_instrumentType == 1 && upperKeyword != "STILON")
        return refuse(Text(IDS_NOT_STILON_FILE));
    if (m_instrumentType == 6 && upperKeyword != "POINTELO")
        return refuse(Text(IDS_NOT_POINTELO_FILE));
    if (!m_upgradeOverride && !CompatibleName(upperName, m_instrumentType))
        return refuse(Text(IDS_NOT_COMPATIBLE_HARDWARE));
    // A name without version digits skips this check. Otherwise "STILON110" is refused, as 110 is
    // below 111, and so is any keyword missing from the table.
    if (m_breakMode == 1 && fw.n > 0 && m_conf.GetHardwareWord(15) != 0x6767) {
        const int least = LeastVersion(upperKeyword);
        if (least < 0 || fw.n < least)
            return refuse(Text(IDS_NOT_COMPATIBLE_HARDWARE));
    }

    // 2. The mode.
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateFirmwareUpgrade) {
        prompt.MessageBox(Text(IDS_NOT_IN_COMMAND_OR_UPGRADE_MODE), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    PurgeOutput();

    // 3. The hardware generation.
    const bool midlife = m_state == protocol::kStateFirmwareUpgrade ? fw.n > 150
                                                                     : m_conf.GetFirmwareVersion() >= 2.0;
    if (midlife != fw.newGeneration) {
        return refuse(Text(midlife ? IDS_NOT_COMPATIBLE_MIDLIFE : IDS_NOT_COMPATIBLE_HARDWARE) +
                      Text(IDS_UPGRADE_WITH_VERSION) + Text(midlife ? IDS_STARTS_WITH_3 : IDS_STARTS_WITH_0_1));
    }

    // 4. The file, checked whole before anything is sent.
    std::vector<std::uint8_t> content;
    if (!plat::BinaryFile::ReadAll(path, content))
        return refuse(Text(IDS_FILE_NOT_FOUND));
    const WORD key = FirmwareVariantKey(fw.name, m_instrumentType);
    const FirmwareFileCheck check = CheckFirmwareFile(content.data(), content.size(), key);
    // Only a malformed file is refused here. A wrong check word is reported in step 5, after the
    // progress window has shown that the check is being made.
    if (check == FirmwareFileCheck::Malformed)
        return refuse(Text(IDS_INVALID_FILE));
    // Example: a file of 10242 bytes, if the section holds that many, gives blocks = 2,
    // hasCheckWord = true and imageBytes = 10240. Logger firmware behind the section is not
    // counted in s.
    const std::size_t s = std::min(content.size(), kFirmwareSectionBytes);
    const std::size_t blocks = s / kBlock;
    const bool hasCheckWord = s % kPiece != 0;
    const std::size_t imageBytes = hasCheckWord ? s - 2 : s;
    // XORing the stored word with the key a second time takes the key out again and leaves the
    // plain CRC of the image. This value is sent to the instrument and later compared with GetCRC.
    // Without a stored word it is computed over the image.
    const WORD plainCrc = hasCheckWord ? static_cast<WORD>(WordAt(content.data() + s - 2) ^ key)
                                       : Crc16(0, content.data(), s);

    if (m_progress != nullptr) {
        CreateProgress(Text(IDS_CHECKING_COMMUNICATION));
        // An image under 4096 bytes has no whole block, and the lower limit of 1 keeps the range
        // from being empty.
        m_progress->SetRange(0, std::max<int>(1, static_cast<int>(blocks)));
        m_progress->SetStep(1);
        m_progress->SetPos(0);
    }
    // Clears a cancel left from an earlier run, which would otherwise turn any failure into a
    // cancel message.
    m_userCancelled = 0;

    // 5. The file's check words.
    if (hasCheckWord)
        ProgressMessage(Text(IDS_FILE_CRC_CHECK));
    if (check != FirmwareFileCheck::Ok) {
        m_errorId = IDS_CRC_DIFFERS;
        m_errorText = Text(IDS_CRC_DIFFERS);
        CloseProgress();
        prompt.MessageBox(m_errorText + Text(IDS_INVALID_FILE), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }

    // 6. The boot loader.
    if (m_state == protocol::kStateCommand) {
        if (!SendCommand(TRUE, 4000,
                         BuildCommand("BL", {protocol::kBootLowerGuard1, protocol::kBootLowerGuard2}), nullptr, 0,
                         FALSE)) {
            SetOperationFailure(" (BootLower)", IDS_COMMAND_FAILED);
            return FirmwareFailed(false);
        }
        const DWORD timeout = m_cmdTimeout;
        // The break after "BL" gets a longer time-out. The old value is put back on both the
        // failing and the normal path, because later commands and ReadExact use m_cmdTimeout too.
        m_cmdTimeout = 10000;
        BOOL broke = SendBreak();
        if (!broke) {
            // Second try: the port is set to 300 baud and the break is sent once more before
            // giving up.
            if (!ConfigureAt(300)) {
                m_cmdTimeout = timeout;
                SetOperationFailure(" (SendBreak)", IDS_COULD_NOT_CONFIGURE_PORT);
                return FirmwareFailed(false);
            }
            broke = SendBreak();
        }
        m_cmdTimeout = timeout;
        if (!broke) {
            SetOperationFailure(" (SendBreak)", IDS_ACK_NOT_RECEIVED);
            return FirmwareFailed(false);
        }
        // Set only after an answered break. From here a cancel adds the text about incomplete
        // firmware.
        m_state = protocol::kStateFirmwareUpgrade;
    }

    // 7. How the result is verified.
    WORD crc = 0;
    // This first call only finds out whether the instrument can report a CRC; its value is
    // overwritten after the transfer. If it cannot, the image is read back instead.
    const bool byCrc = GetCRC(crc) != FALSE;
    if (!byCrc && ProgressCreated())
        m_progress->SetRange(0, std::max<int>(1, static_cast<int>(2 * blocks)));

    // 8. The transfer rate.
    const DWORD linkRate = m_linkBaud;
    if (baudRate != m_linkBaud && !SetInstrumentBaudRate(baudRate, FALSE)) {
        SetOperationFailure(" (SetBaudRate)", IDS_COMMAND_FAILED);
        return FirmwareFailed(false);
    }

    // 9. The transfer.
    PurgeInput();
    ProgressMessage(Text(IDS_TRANSMITTING_FILE));
    // A partly written block counts as a failure, since the raw stream has no block numbers by
    // which to resume.
    auto writeRaw = [&](const BYTE* bytes, DWORD n) {
        DWORD written = 0;
        return Write(bytes, n, written) && written == n;
    };
    auto cancelled = [&]() { return UpgradeCancelled(); };
    static const char* const upgrade = " (UpgradeFirmware)";
    for (std::size_t b = 0; b < blocks; ++b) {
        // "UG" is sent once, ahead of the first raw bytes; the blocks then follow without an
        // answer in between. An image with no whole block sends it in the remainder branch
        // instead.
        if (b == 0 && !SendCommand(FALSE, m_cmdTimeout, BuildCommand("UG"), nullptr, 0, FALSE)) {
            SetOperationFailure(upgrade, IDS_COMMAND_FAILED);
            return FirmwareFailed(false);
        }
        if (!writeRaw(content.data() + b * kBlock, kBlock)) {
            SetOperationFailure(upgrade, IDS_COMMAND_FAILED);
            return FirmwareFailed(false);
        }
        if (cancelled())
            return FirmwareFailed(false);
        ProgressStep();
    }
    clock.Sleep(250);
    // Continuing the example, 10242 % 4096 = 2050: 2048 image bytes and the 2 bytes of the check
    // word. With 8194 bytes the remainder is just the check word and imagePart is 0.
    const std::size_t remainder = s % kBlock;
    if (remainder != 0) {
        if (blocks == 0 && !SendCommand(FALSE, m_cmdTimeout, BuildCommand("UG"), nullptr, 0, FALSE)) {
            SetOperationFailure(upgrade, IDS_COMMAND_FAILED);
            return FirmwareFailed(false);
        }
        const DWORD imagePart = static_cast<DWORD>(imageBytes - blocks * kBlock);
        if (imagePart > 0 && !writeRaw(content.data() + blocks * kBlock, imagePart)) {
            SetOperationFailure(upgrade, IDS_COMMAND_FAILED);
            return FirmwareFailed(false);
        }
        if (cancelled())
            return FirmwareFailed(false);
        if (hasCheckWord) {
            // The plain CRC goes out with its low byte first, in place of the word stored in the
            // file, which still has the variant key in it.
            const BYTE word[2] = {static_cast<BYTE>(plainCrc & 0xFF), static_cast<BYTE>(plainCrc >> 8)};
            if (!writeRaw(word, 2)) {
                SetOperationFailure(upgrade, IDS_COMMAND_FAILED);
                return FirmwareFailed(false);
            }
        }
    }
    BYTE ack[2] = {};
    DWORD got = 0;
    // One pair of acknowledge bytes answers the whole transfer. The test of got catches a
    // time-out, for which ReadExact returns true.
    if (!ReadExact(ack, 2, got) || got != 2 || ack[0] != protocol::kAck || ack[1] != protocol::kAck) {
        SetOperationFailure(upgrade, IDS_ACK_NOT_RECEIVED);
        return FirmwareFailed(false);
    }

    // 10./11. The verification.
    if (byCrc) {
        ProgressMessage(Text(IDS_INSTRUMENT_CRC_CHECK));
        if (!GetCRC(crc)) {
            SetOperationFailure(upgrade, IDS_COMMAND_FAILED);
            return FirmwareFailed(false);
        }
        if (crc != plainCrc) {
            SetOperationFailure(upgrade, IDS_CRC_DIFFERS);
            return FirmwareFailed(false);
        }
    } else {
        // The read-back is compared without the check word, so only the image bytes are copied.
        const std::vector<BYTE> image(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(imageBytes));
        if (!FirmwareReadBack(image, blocks))
            return FirmwareFailed(false);
    }

    // 12. Boot and reconnect.
    ProgressMessage(Text(IDS_BOOTING_FIRMWARE));
    if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("BU", {protocol::kBootUpperGuard1, protocol::kBootUpperGuard2}),
                     nullptr, 0, FALSE)) {
        SetOperationFailure(" (BootUpper)", IDS_COMMAND_FAILED);
        return FirmwareFailed(false);
    }
    SendBreak();
    // The link is set back to the rate it had before the transfer, as the exchanges with the
    // booted firmware start from there.
    m_linkBaud = linkRate;
    if (!ConfigureAt(linkRate)) {
        SetOperationFailure(upgrade, IDS_COULD_NOT_CONFIGURE_PORT);
        return FirmwareFailed(false);
    }
    // The state query of the reconnect steps the bar; the finished transfer
    // keeps it full, rather than wrapping it round to the start.
    const int barAt = ProgressCreated() ? m_progress->GetPos() : 0;
    const WORD bootedState = QueryState();
    if (ProgressCreated())
        m_progress->SetPos(barAt);
    // No answer at the old rate is final unless automatic connection is on; then AutoBaud searches
    // for the instrument, and the upgrade goes on only if it is found in command mode.
    if (bootedState == protocol::kStateNone) {
        if (!m_autoConnect) {
            SetOperationFailure(upgrade, IDS_COMMAND_FAILED);
            return FirmwareFailed(false);
        }
        if (!AutoBaud(linkRate)) {
            SetOperationFailure(upgrade, IDS_AUTO_CONNECTION_FAILED);
            return FirmwareFailed(false);
        }
        clock.Sleep(1000);
        if (GetState() != protocol::kStateCommand) {
            SetOperationFailure(upgrade, IDS_COMMAND_FAILED);
            return FirmwareFailed(false);
        }
    }

    // 13. Finish: the data logger's firmware, or the recorder erased.
    if (content.size() > kFirmwareSectionBytes) {
        // Opens the same file again and starts at the end of the instrument section.
        // TransferLoggerFirmware shows its own messages and closes the progress window itself.
        auto upgradeLogger = [&]() {
            plat::BinaryFile file;
            if (file.Open(path, plat::BinaryFile::ModeRead))
                TransferLoggerFirmware(file, static_cast<DWORD>(kFirmwareSectionBytes), baudRate);
        };
        if (m_conf.HasTallor()) {
            upgradeLogger();
        } else {
            ProgressMessage(Text(IDS_FORMATTING_RECORDER));
            Format(0);
            clock.Sleep(1000);
            ReadProdConfig();
            // Asked a second time because the configuration has just been read from the instrument
            // running its new firmware.
            if (m_conf.HasTallor())
                upgradeLogger();
        }
    } else {
        // Type 6 skips the erasing of the recorder; the configuration is read again in either
        // case.
        if (m_instrumentType != 6) {
            ProgressMessage(Text(IDS_FORMATTING_RECORDER));
            Format(0);
        }
        clock.Sleep(1000);
        ReadProdConfig();
        ProgressMessage(Text(IDS_UPGRADE_SUCCESSFUL));
        clock.Sleep(1000);
    }
    if (ProgressCreated())
        m_progress->SetPos(std::max<int>(1, static_cast<int>(byCrc ? blocks : 2 * blocks)));
    // With the override set, the window closes without waiting for the person.
    WaitForOk(!m_upgradeOverride);
    return TRUE;
}

// Verifies an instrument that cannot report a CRC: "FW" makes it send its image, which is
// collected in a temporary file and compared byte for byte. The caller passes the image without
// its check word and the count of whole blocks. On false the caller still has to call
// FirmwareFailed; the temporary file goes away on every return.
bool CXqComm::FirmwareReadBack(const std::vector<BYTE>& image, std::size_t blocks)
{
    static const char* const readName = " (ReadFirmware)";
    ProgressMessage(Text(IDS_READING_FILE));
    plat::GetClock().Sleep(1000);
    PurgeInput();
    TempFile temp;
    if (!temp.Create()) {
        SetOperationFailure(" (UpgradeFirmware)", IDS_NO_TEMP_NAME);
        return false;
    }
    if (!temp.file.Open(temp.Path(), plat::BinaryFile::ModeCreate)) {
        SetOperationFailure(" (UpgradeFirmware)", IDS_NO_TEMP_FILE);
        return false;
    }
    if (!SendCommand(FALSE, m_cmdTimeout, BuildCommand("FW"), nullptr, 0, FALSE)) {
        SetOperationFailure(readName, IDS_COMMAND_FAILED);
        return false;
    }
    // The instrument sends the image it keeps in 4096-byte pieces, the last
    // one as long as what is left of the image, then 06 06.
    std::vector<BYTE> piece(kBlock);
    // For 10240 image bytes and 2 blocks this is 2048. It is 0 when the image ends on a block
    // boundary, and the loop then stops before the extra round.
    const std::size_t rest = image.size() - blocks * kBlock;
    for (std::size_t b = 0; b <= blocks; ++b) {
        const DWORD want = static_cast<DWORD>(b < blocks ? kBlock : rest);
        if (want == 0)
            break;
        DWORD got = 0;
        if (!ReadExact(piece.data(), want, got)) {
            SetOperationFailure(readName, IDS_COMMAND_FAILED);
            return false;
        }
        // A short piece is reported but does not end the loop. What came is still written, and the
        // acknowledge and the comparison decide the result.
        if (got < want)
            plat::GetPrompt().MessageBox(Text(IDS_READ_FIRMWARE_TIMED_OUT), MB_OK | MB_ICONEXCLAMATION);
        if (got > 0 && !temp.file.Write(piece.data(), got)) {
            SetOperationFailure(" (UpgradeFirmware)", IDS_NO_TEMP_FILE);
            return false;
        }
        if (UpgradeCancelled())
            return false;
        if (b < blocks)
            ProgressStep();
    }
    BYTE ack[2] = {};
    DWORD got = 0;
    if (!ReadExact(ack, 2, got) || got != 2 || ack[0] != protocol::kAck || ack[1] != protocol::kAck) {
        SetOperationFailure(readName, IDS_ACK_NOT_RECEIVED);
        return false;
    }
    ProgressMessage(Text(IDS_COMPARING_FILES));
    // Closed first so that everything written is in the file when it is read again by its path.
    temp.file.Close();
    std::vector<std::uint8_t> back;
    if (!plat::BinaryFile::ReadAll(temp.Path(), back) || back != image) {
        SetOperationFailure(" (UpgradeFirmware)", IDS_FILE_READ_BACK_DIFFERS);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Data-logger firmware

BOOL CXqComm::UpgradeLoggerFirmware(const std::string& path, DWORD baudRate)
{
    if (m_state != protocol::kStateCommand || !m_identified || !m_conf.HasTallor())
        return FALSE;
    plat::BinaryFile file;
    if (!file.Open(path, plat::BinaryFile::ModeRead)) {
        m_errorId = IDS_FILE_NOT_FOUND;
        m_errorText = path + Text(IDS_FILE_NOT_FOUND);
        return FALSE;
    }
    return TransferLoggerFirmware(file, 0, baudRate);
}

// Sends the part of the file from offset up to the last two bytes, which are the check word. It
// first brings the logger into upgrade mode, then sends numbered blocks and boots the result. The
// caller owns the open file, and its position is moved here.
BOOL CXqComm::TransferLoggerFirmware(plat::BinaryFile& file, DWORD offset, DWORD baudRate)
{
    if (m_state != protocol::kStateCommand || !m_identified)
        return FALSE;
    plat::Clock& clock = plat::GetClock();
    const std::int64_t length = file.Length();
    BYTE word[2] = {};
    // Without a whole block and the check word there is nothing to send.
    if (length < 0 || static_cast<std::uint64_t>(length) < static_cast<std::uint64_t>(offset) + kBlock + 2 ||
        !file.Seek(length - 2) || !file.ReadExact(word, 2)) {
        m_errorId = IDS_COMMAND_FAILED;
        m_errorText = file.Path() + Text(IDS_INVALID_FILE);
        plat::GetPrompt().MessageBox(m_errorText, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    const std::size_t blocks = static_cast<std::size_t>(length - offset - 2) / kBlock;
    const WORD checkWord = WordAt(word);
    // Restored after every logger restart and after booting, when the link is configured afresh.
    const DWORD rate = m_linkBaud;
    // When called out of UpgradeFirmware the window usually exists already and is kept; a direct
    // call creates it here.
    if (m_progress != nullptr && !ProgressCreated()) {
        CreateProgress(Text(IDS_STARTING_LOGGER_UPGRADE));
        m_progress->SetRange(0, static_cast<int>(blocks));
        m_progress->SetStep(1);
        m_progress->SetPos(0);
    }
    m_userCancelled = 0;

    // The logger's upgrade mode, with a bounded number of restarts.
    for (int restarts = 0;; ++restarts) {
        // Has to be inside the loop: a restart sets the link back to the old rate, so the transfer
        // rate must be agreed again.
        if (baudRate != m_linkBaud && !SetInstrumentBaudRate(baudRate, FALSE)) {
            SetOperationFailure(" (SetBaudRate)", IDS_COMMAND_FAILED);
            return LoggerFailed();
        }
        ProgressMessage(Text(IDS_STARTING_LOGGER_UPGRADE));
        // This failure has its own message and leaves without LoggerFailed, so no break is sent.
        if (!SendCommand(TRUE, m_cmdTimeout + 500, BuildCommand("TS", {3}), nullptr, 0, TRUE)) {
            CloseProgress();
            m_errorText = Text(IDS_NO_TRANSPARENT_MODE);
            plat::GetPrompt().MessageBox(m_errorText, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        clock.Sleep(1000);
        BYTE reply[2] = {};
        if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("RR", {0}), reply, 2, TRUE)) {
            SetOperationFailure(" (RR 0)", IDS_COMMAND_FAILED);
            return LoggerFailed();
        }
        clock.Sleep(1000);
        const WORD mode = WordAt(reply);
        if (mode == protocol::kLoggerModeUpgrade)
            break;
        // An unknown mode fails at once; only the normal mode is worth a restart.
        if (mode != protocol::kLoggerModeNormal || restarts >= kLoggerRestartLimit) {
            SetOperationFailure(" (Unable to enter Tallor firmware upgrade mode.)", IDS_COMMAND_FAILED);
            return LoggerFailed();
        }
        if (!SendCommand(TRUE, m_cmdTimeout,
                         BuildCommand("IN", {protocol::kLoggerRestartGuard1, protocol::kLoggerRestartGuard2}),
                         nullptr, 0, TRUE)) {
            SetOperationFailure(" (Tallor Firmware upgrade)", IDS_COMMAND_FAILED);
            return LoggerFailed();
        }
        clock.Sleep(1000);
        SendBreak();
        clock.Sleep(1000);
        // The link must be back at the first rate before the next pass, which compares m_linkBaud
        // with the wanted rate.
        m_linkBaud = rate;
        if (!ConfigureAt(rate)) {
            SetOperationFailure(" (Tallor Firmware upgrade)", IDS_COULD_NOT_CONFIGURE_PORT);
            return LoggerFailed();
        }
    }

    // The blocks, each answered.
    PurgeInput();
    ProgressMessage(Text(IDS_TRANSMITTING_LOGGER_FILE));
    if (!file.Seek(offset)) {
        SetOperationFailure(" (UpgradeFirmware)", IDS_COMMAND_FAILED);
        return LoggerFailed();
    }
    std::vector<BYTE> block(kBlock);
    for (std::size_t k = 0; k < blocks; ++k) {
        // The block is read before its "UG" goes out, so a failing file never leaves the
        // instrument waiting for data that was announced.
        if (!file.ReadExact(block.data(), kBlock)) {
            SetOperationFailure(" (UpgradeFirmware)", IDS_COMMAND_FAILED);
            return LoggerFailed();
        }
        // Unlike the instrument's own transfer, each block has its own "UG" with its number,
        // starting at 0, and its own pair of acknowledge bytes.
        if (!SendCommand(FALSE, m_cmdTimeout, BuildCommand("UG", {static_cast<WORD>(k)}), nullptr, 0, FALSE)) {
            SetOperationFailure(" (Upgrade Tallor Firmware)", IDS_COMMAND_FAILED);
            return LoggerFailed();
        }
        DWORD written = 0;
        if (!Write(block.data(), kBlock, written) || written != kBlock) {
            SetOperationFailure(" (UpgradeFirmware)", IDS_COMMAND_FAILED);
            return LoggerFailed();
        }
        BYTE ack[2] = {};
        DWORD got = 0;
        if (!ReadExact(ack, 2, got) || got != 2 || ack[0] != protocol::kAck || ack[1] != protocol::kAck) {
            SetOperationFailure(" (UpgradeFirmware)", IDS_ACK_NOT_RECEIVED);
            return LoggerFailed();
        }
        // Looked at only after the acknowledge, so a cancel falls between two blocks and not into
        // the middle of one.
        if (UpgradeCancelled())
            return LoggerFailed();
        ProgressStep();
    }

    // Boot with the byte count and the check word, reconnect, erase the recorder.
    clock.Sleep(500);
    ProgressMessage(Text(IDS_BOOTING_LOGGER));
    // The count goes out as two words, the low one first. For 20 blocks it is 81920 = 0x14000,
    // sent as 0x4000 and 0x0001, followed by the check word as it stands in the file.
    const DWORD count = static_cast<DWORD>(blocks * kBlock);
    if (!SendCommand(TRUE, m_cmdTimeout + 3000,
                     BuildCommand("BU", {static_cast<WORD>(count & 0xFFFF), static_cast<WORD>(count >> 16), checkWord}),
                     nullptr, 0, TRUE)) {
        SetOperationFailure(" (BootUpper)", IDS_COMMAND_FAILED);
        return LoggerFailed();
    }
    clock.Sleep(1000);
    SendBreak();
    // The booted logger is reached through the link at its first rate, so this comes before Format
    // and ReadProdConfig.
    m_linkBaud = rate;
    if (!ConfigureAt(rate)) {
        SetOperationFailure(" (BootUpper)", IDS_COULD_NOT_CONFIGURE_PORT);
        return LoggerFailed();
    }
    ProgressMessage(Text(IDS_FORMATTING_RECORDER));
    clock.Sleep(1000);
    if (!Format(0))
        return LoggerFailed();
    clock.Sleep(1000);
    ReadProdConfig();
    ProgressMessage(Text(IDS_UPGRADE_SUCCESSFUL));
    clock.Sleep(1000);
    if (ProgressCreated())
        m_progress->SetPos(static_cast<int>(blocks));
    WaitForOk(true);
    return TRUE;
}
