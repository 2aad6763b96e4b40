/*
 * Talks to an instrument in short letter commands and gathers each reply byte by byte until an
 * acknowledge pair, a refusal or a time-out ends it. SendCommand is the engine under the queries
 * and mode changes, and SendBreak uses the same collector to get the instrument's attention. An
 * exchange that waits for a reply pauses the worker first and resumes it afterwards. m_state
 * decides which commands may be sent, m_replyBuffer and m_replyCount keep the last reply, and
 * m_errorId with m_errorText hold the reason for a failure. Waits also serve the progress window
 * and its Cancel.
 */
#include "comm/xq_comm.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/format.h"
#include "platform/serial_ports.h"
#include "platform/string_table.h"

namespace {

constexpr int kReplyBufferSize = 8192;

// Rolling window of the last bytes of an exchange.
struct Tail {
    BYTE bytes[8] = {};
    int count = 0;

    // The newest byte sits at index 7 and older ones move down. After 1, 2 and 3 the last three
    // places hold 1, 2, 3 and count is 3; the zeros before them are filler, which only count can
    // tell from received zeros.
    void Push(BYTE b)
    {
        std::memmove(bytes, bytes + 1, sizeof bytes - 1);
        bytes[sizeof bytes - 1] = b;
        if (count < static_cast<int>(sizeof bytes))
            ++count;
    }
    void Clear() { *this = Tail{}; }
    bool EndsWith(std::string_view s) const
    {
        // Filler must not take part in a match. As count stops at 8, a longer string does not
        // match either.
        if (static_cast<int>(s.size()) > count)
            return false;
        return std::memcmp(bytes + sizeof bytes - s.size(), s.data(), s.size()) == 0;
    }
    bool LastTwo(BYTE a, BYTE b) const
    {
        return count >= 2 && bytes[6] == a && bytes[7] == b;
    }
    // The last two bytes as a little-endian value (0 when fewer came).
    int LastWord() const
    {
        // The bytes 0x34 and 0x12, in that order, give 0x1234. A single byte is taken as the low
        // one, so 0x41 alone gives 0x0041.
        int lo = count >= 2 ? bytes[6] : 0;
        int hi = count >= 1 ? bytes[7] : 0;
        if (count == 1) {
            lo = bytes[7];
            hi = 0;
        }
        return lo | (hi << 8);
    }
};

// " (%4.4x)" of a 16-bit value taken as signed: 0x8000 and above print as
// eight digits.
std::string CodeText(int word16)
{
    // 0x4242 prints as " (4242)", while 0x8000 becomes -32768 and prints as " (ffff8000)".
    int value = static_cast<std::int16_t>(static_cast<std::uint16_t>(word16));
    return plat::Format(" (%4.4x)", static_cast<unsigned>(value));
}

bool Contains(const BYTE* data, int size, std::string_view what)
{
    if (size < static_cast<int>(what.size()))
        return false;
    return std::search(data, data + size, what.begin(), what.end()) != data + size;
}

const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CXqComm::CXqComm()
{
    // The watch thread wakes the online reader on each structure sync byte.
    SetBufferSize(8192, 2, 0xA5);
    m_deviceIndex = -1;
    m_linkBaud = m_baudRate;
}

CXqComm::~CXqComm()
{
    // The worker is stopped while the port is still open, so that Close does not take the device
    // away beneath it.
    StopWorker();
    // The progress object belongs to the owner, which may already have let it
    // go: it is not called from here.
    m_progress = nullptr;
    m_progressCreated = false;
    Close();
}

// Words go out low byte first: 0x1234 becomes 34 12. After 32 words the rest is dropped without an
// error.
CXqComm::Command CXqComm::BuildCommand(std::initializer_list<WORD> words)
{
    Command c;
    std::size_t i = 0;
    for (WORD w : words) {
        if (i >= 32)
            break;
        c.bytes[2 * i] = static_cast<BYTE>(w & 0xFF);
        c.bytes[2 * i + 1] = static_cast<BYTE>(w >> 8);
        ++i;
    }
    c.length = static_cast<DWORD>(2 * i);
    return c;
}

// The letters are followed directly by the arguments, low byte first: "OVIM" with 0x0102 gives the
// four letters, then 02 01, length 6. An argument that no longer fits whole is left out along with
// those after it.
CXqComm::Command CXqComm::BuildCommand(const char* letters, std::initializer_list<WORD> args)
{
    Command c;
    std::size_t n = std::min<std::size_t>(std::strlen(letters), 64);
    std::memcpy(c.bytes.data(), letters, n);
    std::size_t pos = n;
    for (WORD w : args) {
        if (pos + 2 > c.bytes.size())
            break;
        c.bytes[pos++] = static_cast<BYTE>(w & 0xFF);
        c.bytes[pos++] = static_cast<BYTE>(w >> 8);
    }
    c.length = static_cast<DWORD>(pos);
    return c;
}

// Opens the window once; later calls do nothing until CloseProgress has run. SearchBaudRate relies
// on this and calls it for every rate it tries.
void CXqComm::CreateProgress(const std::string& text, const std::string& title)
{
    if (m_progress == nullptr || m_progressCreated)
        return;
    m_progressCreated = true;
    m_progress->Open();
    if (!title.empty())
        m_progress->SetCaption(title);
    m_progress->SetMessage(text);
    m_progress->SetPos(0);
}

// While the progress is held, a close only puts the held text back, so nested operations that
// close their own progress do not take the window from the outer one.
void CXqComm::CloseProgress()
{
    if (m_progressHeld && ProgressCreated()) {
        ShowHeldProgress();
        return;
    }
    if (m_progress != nullptr && m_progressCreated)
        m_progress->Close();
    m_progressCreated = false;
}

// Has an effect only on a window that is already up. The hold lasts until ReleaseProgress, which
// itself closes nothing: the next CloseProgress does.
void CXqComm::HoldProgress(const std::string& text)
{
    if (!ProgressCreated())
        return;
    m_progressHeld = true;
    m_progressHeldText = text;
    m_progress->SetRange(0, 0);
    m_progress->SetCancelEnabled(false);
}

void CXqComm::ReleaseProgress()
{
    m_progressHeld = false;
}

void CXqComm::ShowHeldProgress()
{
    // An empty range: the bar moves without counting.
    m_progress->SetRange(0, 0);
    m_progress->SetMessage(m_progressHeldText);
    m_progress->SetCancelEnabled(false);
}

void CXqComm::ProgressStep()
{
    if (ProgressCreated())
        m_progress->StepIt();
}

void CXqComm::ProgressMessage(const std::string& text)
{
    if (ProgressCreated())
        m_progress->SetMessage(text);
}

// A pressed Cancel counts only after the user confirms it. Without a window the answer is false
// and no question appears.
bool CXqComm::AskCancel()
{
    if (!ProgressCreated() || !m_progress->CheckCancel())
        return false;
    return plat::GetPrompt().MessageBox(Text(IDS_SURE_TO_CANCEL), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Stop means a confirmed cancel or a failed read and ends the exchange; Nothing means that this
// one wait ran out, and the collector goes on until its own time-out.
CXqComm::ReplyRead CXqComm::ReadReplyByte(BYTE& b)
{
    if (AskCancel()) {
        m_userCancelled = 1;
        return ReplyRead::Stop;
    }
    DWORD got = 0;
    // While a progress window is up, the wait for a byte is cut into short
    // pieces, so the window repaints and answers Cancel at once; the
    // exchange's own time-out still bounds the whole wait.
    const DWORD readConstant = m_readConstant;
    if (ProgressCreated())
        m_readConstant = std::min<DWORD>(m_readConstant, kProgressPumpMs);
    const BOOL read = Read(&b, 1, got);
    // The caller's time-out is put back before any return, so a failed read does not leave the
    // short one in force.
    m_readConstant = readConstant;
    if (!read)
        return ReplyRead::Stop;
    if (got != 1)
        return ReplyRead::Nothing;
    // Bytes beyond the buffer are counted but not stored, so m_replyCount may exceed the buffer
    // size and has to be bounded before it is used as a length.
    if (m_replyCount < kReplyBufferSize)
        m_replyBuffer[static_cast<std::size_t>(m_replyCount)] = b;
    ++m_replyCount;
    return ReplyRead::Byte;
}

// Sleeps in one piece unless a held window is up. In that case the wait is cut into slices, the
// last no longer than what remains, and the window is served after each.
void CXqComm::Pause(DWORD ms)
{
    plat::Clock& clock = plat::GetClock();
    if (!ProgressCreated() || !m_progressHeld) {
        clock.Sleep(ms);
        return;
    }
    // A held window has no Cancel: its check only lets it paint.
    const std::uint64_t start = clock.TickCount();
    for (std::uint64_t passed = 0; passed < ms; passed = clock.TickCount() - start) {
        clock.Sleep(static_cast<DWORD>(std::min<std::uint64_t>(kProgressPumpMs, ms - passed)));
        m_progress->CheckCancel();
    }
}

// Feeds each byte to onByte, which returns true to end the collection. The time-out covers the
// whole reply and is not extended by arriving bytes. It is checked after a read, so the wait may
// run over by the time-out of one read.
void CXqComm::CollectReply(std::uint64_t timeoutMs, const std::function<bool(BYTE)>& onByte)
{
    plat::Clock& clock = plat::GetClock();
    m_replyCount = 0;
    const std::uint64_t start = clock.TickCount();
    for (;;) {
        BYTE b = 0;
        const ReplyRead r = ReadReplyByte(b);
        if (r == ReplyRead::Stop)
            return;
        if (r == ReplyRead::Byte && onByte(b))
            return;
        if (clock.TickCount() - start > timeoutMs)
            return;
    }
}

// Replaces the text SendCommand left, which names the command by its code, with one naming the
// operation. The general reason is not appended, as the text already begins with it.
void CXqComm::SetOperationFailure(const char* name, DWORD reasonId)
{
    m_errorId = reasonId;
    m_errorText = Text(IDS_COMMAND_FAILED) + name + (reasonId == IDS_COMMAND_FAILED ? "" : Text(reasonId));
}

void CXqComm::ShowError(const std::string& text)
{
    if (m_showErrors)
        plat::GetPrompt().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// On true the caller owes a ResumeWorker with the same PauseResult on every way out. On false the
// error is already recorded and the caller just returns.
bool CXqComm::PauseForOperation(PauseResult& how, const char* operation)
{
    how = PauseWorker();
    if (how != PauseResult::TimedOut)
        return true;
    m_errorId = IDS_COMMAND_FAILED;
    m_errorText = Text(IDS_COMMAND_FAILED) + operation + Text(IDS_WORKER_DID_NOT_PAUSE);
    return false;
}

// Passes the members' current time-out constants, which Configure stores again. Code that changes
// them for a while must restore them before this call if the old values are to hold.
BOOL CXqComm::ConfigureAt(DWORD rate)
{
    return Configure(rate, m_dataBits, m_parity, m_stopBits, m_flowControl, m_readConstant, m_writeConstant);
}

// ---------------------------------------------------------------------------
// The engine

BOOL CXqComm::SendCommand(BOOL waitAck, DWORD timeoutMs, const BYTE* command, DWORD commandLength, BYTE* reply,
                          DWORD replyLength, BOOL purgeAfter)
{
    m_errorId = 0;
    m_errorText.clear();
    m_replyBuffer.fill(0);
    if (reply != nullptr && replyLength > 0)
        std::memset(reply, 0, replyLength);
    if (command == nullptr)
        commandLength = 0;

    std::string opText;
    if (commandLength > 0) {
        int first = command[0];
        int second = commandLength > 1 ? command[1] : 0;
        // The first two bytes name the command in error texts, low byte first. They are taken
        // before a one-letter command is shortened.
        opText = CodeText(first | (second << 8));
        // A one-letter command (second byte zero) goes out as that one byte.
        if (first != 0 && second == 0)
            commandLength = 1;
    }

    Tail tail;
    if (m_baudRate == 0) {
        // No line time can be computed at rate 0: the exchange fails as unanswered.
        m_errorId = IDS_ACK_NOT_RECEIVED;
        m_errorText = Text(IDS_COMMAND_FAILED) + opText + Text(IDS_ACK_NOT_RECEIVED) + CodeText(0);
        return FALSE;
    }
    // Ten times the line time of the reply and its acknowledge.
    std::uint64_t timeout = timeoutMs + (static_cast<std::uint64_t>(replyLength) + 2) * 100000 / m_baudRate;

    PauseResult how = PauseResult::NotNeeded;
    if (waitAck && !PauseForOperation(how, opText.c_str()))
        return FALSE;

    plat::Clock& clock = plat::GetClock();
    bool success = false;
    bool writeFailed = false;
    bool resent = false;
    for (;;) {
        // Send.
        if (commandLength > 0) {
            // Leftovers of an earlier exchange would be counted into this reply, and an old
            // acknowledge could end it at once.
            PurgeInput();
            DWORD written = 0;
            bool ok;
            bool split = commandLength > 1 && ((command[0] == 'I' && command[1] == 'I') ||
                                               (command[0] == 0 && command[1] == 0));
            // "II" and a pair of zero bytes go out as two writes 50 ms apart. Only these first two
            // bytes are sent in this form.
            if (split) {
                ok = Write(command, 1, written) && written == 1;
                clock.Sleep(50);
                ok = ok && Write(command + 1, 1, written) && written == 1;
            } else {
                ok = Write(command, commandLength, written) && written == commandLength;
            }
            // Leaves the loop instead of the method, so that a paused worker is still resumed
            // below.
            if (!ok) {
                writeFailed = true;
                break;
            }
        }
        // Without waiting, success means only that the bytes were written: the worker was not
        // paused, nothing is collected and purgeAfter has no effect.
        if (!waitAck)
            return TRUE;

        // Collect.
        tail.Clear();
        bool resend = false;
        bool refused = false;
        // The allowance for line time grows with the reply: 8 bytes and the acknowledge at 9600
        // baud add 10 * 100000 / 9600 = 104 ms to the caller's time-out.
        CollectReply(timeout, [&](BYTE b) {
            tail.Push(b);
            // The length condition keeps data that happens to look like an acknowledge pair from
            // ending the reply early. For 8 bytes the pair counts from the tenth byte on; with a
            // length of 0 the first pair ends it.
            if (tail.LastTwo(protocol::kAck, protocol::kAck) &&
                m_replyCount >= static_cast<std::int64_t>(replyLength) + 2) {
                success = true;
                return true;
            }
            // A refusal is recognised only as the first two bytes, since the same values later on
            // may be data.
            if (tail.LastTwo(protocol::kNak, protocol::kNak) && m_replyCount <= 2) {
                refused = true;
                return true;
            }
            // This reply is answered by sending the command again, once. The resent flag prevents
            // an endless loop, and a call without a command has nothing to repeat.
            if (!resent && commandLength > 0 && tail.EndsWith(protocol::kWokenReply)) {
                resend = true;
                return true;
            }
            return false;
        });
        if (resend) {
            resent = true;
            continue;
        }
        // Short but acknowledged replies count as success.
        if (!success && !refused && tail.LastTwo(protocol::kAck, protocol::kAck))
            success = true;
        break;
    }

    // The remains of the reply are dropped before the worker resumes, so that it does not read
    // them as its own data.
    if (waitAck) {
        if (purgeAfter)
            PurgeInput();
        ResumeWorker(how);
    }
    if (writeFailed) {
        m_errorId = IDS_COMMAND_FAILED;
        m_errorText = Text(IDS_COMMAND_FAILED) + opText;
        return FALSE;
    }
    if (success) {
        if (reply != nullptr && replyLength > 0) {
            // m_replyCount includes the acknowledge and may pass the buffer's end, so the copy
            // takes the smallest of the three sizes. If fewer bytes came, the rest of the caller's
            // buffer keeps the zeros set at the start.
            std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(m_replyCount), replyLength,
                                                   static_cast<std::size_t>(kReplyBufferSize)});
            std::memcpy(reply, m_replyBuffer.data(), n);
        }
        return TRUE;
    }
    // The last two bytes received are put into the text. They are 0 when nothing came at all,
    // which tells silence from a wrong answer.
    m_errorId = IDS_ACK_NOT_RECEIVED;
    m_errorText = Text(IDS_COMMAND_FAILED) + opText + Text(IDS_ACK_NOT_RECEIVED) + CodeText(tail.LastWord());
    return FALSE;
}

// ---------------------------------------------------------------------------
// Break and state

BOOL CXqComm::SoftBreak()
{
    if (m_baudRate == 0)
        return FALSE;
    std::string seq(protocol::kSoftBreakCharCount, static_cast<char>(protocol::kSoftBreakChar));
    DWORD written = 0;
    // In this mode the break characters, the wake-up word and the repeated mode requests go out in
    // one write, without the pause used below.
    if (m_breakToCommandMode) {
        seq += protocol::kWakeUpWord;
        for (int i = 0; i < protocol::kCommandModeRequestCount; ++i)
            seq += protocol::kCommandModeRequest;
        return Write(seq.data(), static_cast<DWORD>(seq.size()), written) && written == seq.size();
    }
    if (!Write(seq.data(), static_cast<DWORD>(seq.size()), written) || written != seq.size())
        return FALSE;
    // The wait grows as the line gets slower, so the characters can leave before the wake-up word
    // follows: 110 ms at 9600 baud, 433 ms at 300.
    plat::GetClock().Sleep(100000 / m_baudRate + 100);
    return Write(protocol::kWakeUpWord.data(), static_cast<DWORD>(protocol::kWakeUpWord.size()), written) &&
           written == protocol::kWakeUpWord.size();
}

BOOL CXqComm::SendBreak()
{
    m_errorId = 0;
    m_errorText.clear();
    m_replyBuffer.fill(0);
    if (m_baudRate == 0) {
        m_errorId = IDS_BREAK_FAILED;
        m_errorText = Text(IDS_BREAK_FAILED);
        return FALSE;
    }
    // At 9600 baud this is 104 + 2000 ms on top of the command time-out.
    const std::uint64_t timeout = 1000000 / m_baudRate + 2000 + m_cmdTimeout;
    PauseResult how = PauseResult::NotNeeded;
    if (!PauseForOperation(how, " (SendBreak)"))
        return FALSE;

    plat::Clock& clock = plat::GetClock();
    bool success = false;
    bool breakFailed = false;
    bool repeated = false;
    Tail tail;
    for (;;) {
        PurgeInput();
        bool ok = true;
        // Mode 0 holds the line in break, mode 2 sends the characters and then holds the line
        // after half a second, and other values send the characters alone.
        switch (m_breakMode) {
        case 0:
            ok = HoldBreak(m_breakLength);
            break;
        case 2:
            ok = SoftBreak();
            if (ok) {
                clock.Sleep(500);
                ok = HoldBreak(m_breakLength);
            }
            break;
        default:
            ok = SoftBreak();
            break;
        }
        if (!ok) {
            breakFailed = true;
            break;
        }
        tail.Clear();
        bool again = false;
        CollectReply(timeout, [&](BYTE b) {
            tail.Push(b);
            // An acknowledge pair is not enough by itself: one of the two words must be in the
            // text before it. Otherwise the count returns to 0 and the collection goes on with the
            // next message.
            if (tail.LastTwo(protocol::kAck, protocol::kAck)) {
                int n = std::min(m_replyCount, kReplyBufferSize);
                if (Contains(m_replyBuffer.data(), n, protocol::kConfirmWord) ||
                    Contains(m_replyBuffer.data(), n, protocol::kModeWord)) {
                    success = true;
                    return true;
                }
                // Neither word: what follows overwrites the buffer.
                m_replyCount = 0;
            }
            // As in SendCommand, this reply leads to one repetition, here of the whole break.
            if (!repeated && tail.EndsWith(protocol::kWokenReply)) {
                again = true;
                return true;
            }
            return false;
        });
        if (again) {
            repeated = true;
            continue;
        }
        // When the time runs out, a reply whose last bytes are an acknowledge pair is accepted
        // even though neither word was found.
        if (!success && tail.LastTwo(protocol::kAck, protocol::kAck))
            success = true;
        break;
    }
    PurgeInput();
    ResumeWorker(how);
    if (breakFailed) {
        m_errorId = IDS_BREAK_FAILED;
        m_errorText = Text(IDS_BREAK_FAILED);
        return FALSE;
    }
    if (!success) {
        m_errorId = IDS_ACK_NOT_RECEIVED;
        m_errorText = Text(IDS_BREAK_FAILED) + Text(IDS_ACK_NOT_RECEIVED);
        return FALSE;
    }
    return TRUE;
}

// Returns kStateNone both for silence and for a value of 6 or more, with m_errorId telling them
// apart. The reply is low byte first, so 02 00 is state 2.
WORD CXqComm::GetState()
{
    BYTE reply[2] = {};
    if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("II"), reply, 2, TRUE)) {
        SetOperationFailure(" (GetState)", IDS_ACK_NOT_RECEIVED);
        return protocol::kStateNone;
    }
    WORD state = static_cast<WORD>(reply[0] | (reply[1] << 8));
    if (state >= 6) {
        m_errorId = IDS_UNKNOWN_STATE;
        m_errorText = Text(IDS_COMMAND_FAILED) + " (GetState)" + plat::Format("\rUnknown state (%4.4x).", state);
        return protocol::kStateNone;
    }
    return state;
}

// With m_autoConnect a failed break is tried once more the other way: mode 1 falls back to 0,
// other modes to 1. A mode that works stays in m_breakMode, so later breaks start with it.
WORD CXqComm::BreakAndGetState()
{
    if (!m_autoConnect) {
        if (!SendBreak())
            return protocol::kStateNone;
    } else if (!SendBreak()) {
        if (m_breakMode == 1) {
            m_breakMode = 0;
            if (!SendBreak()) {
                m_breakMode = 1;
                return protocol::kStateNone;
            }
        } else {
            m_breakMode = 1;
            if (!SendBreak()) {
                m_breakMode = 0;
                return protocol::kStateNone;
            }
        }
    }
    // Whatever the instrument still sends after the break is given a second to arrive and is then
    // dropped, so that it is not taken for the state.
    plat::GetClock().Sleep(1000);
    PurgeInput();
    return GetState();
}

// Where a recorder module is fitted it is asked first, because bit 0 of its status means measuring
// and settles the state without asking the instrument. In other cases the instrument is asked, and
// a break follows if it gives no state.
WORD CXqComm::QueryState()
{
    if ((m_instrumentType == 2 || m_instrumentType == 3) && m_oviFitted) {
        m_oviPresent = 0;
        m_oviVersion = 0;
        if (m_pdWait > 0) {
            if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("PD"), nullptr, 0, TRUE))
                ShowError(m_errorText);
            plat::GetClock().Sleep(static_cast<unsigned>(m_pdWait));
        }
        // With the wake delay on, the command goes out without waiting for its answer. The reply
        // is then not looked at, and the delay further down takes its place.
        const BOOL waitAck = m_wakeDelayEnabled ? FALSE : TRUE;
        BOOL ok = SendCommand(waitAck, m_cmdTimeout, BuildCommand("OVIV"), nullptr, 0, TRUE);
        bool handled = false;
        if (!ok) {
            plat::GetClock().Sleep(100);
            PurgeInput();
            handled = true;
        } else if (waitAck && m_replyCount == 6) {
            // The count of 6 is four reply bytes and the acknowledge pair. This word is high byte
            // first, unlike the status and state words: 01 02 is 0x0102.
            WORD version = static_cast<WORD>((m_replyBuffer[0] << 8) | m_replyBuffer[1]);
            if (version != protocol::kOviNoVersion) {
                handled = true;
                m_oviVersion = version;
                m_oviPresent = 1;
                OviFileInfo();
                if (OviStatus() && (m_oviStatus & 1) != 0) {
                    m_state = protocol::kStateMeasuring;
                    return m_state;
                }
            }
        }
        if (!handled && m_wakeDelayEnabled) {
            plat::GetClock().Sleep(m_wakeDelay);
            // Each query that passes here makes the next one wait one step longer.
            m_wakeDelay += m_wakeDelayStep;
        }
    }
    m_state = GetState();
    // After a confirmed cancel the result of the query stands, and the user is not kept waiting
    // for a break.
    if (!m_userCancelled) {
        ProgressStep();
        if (m_state == protocol::kStateNone)
            m_state = BreakAndGetState();
        ProgressStep();
    }
    return m_state;
}

// 0 is also what a failure returns, so m_errorId has to be checked to tell it from a reading.
WORD CXqComm::GetBattery()
{
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateDataRetrieval) {
        SetOperationFailure(" (GetBattery)", IDS_NOT_IN_COMMAND_MODE);
        return 0;
    }
    BYTE reply[2] = {};
    if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("BV"), reply, 2, TRUE)) {
        SetOperationFailure(" (GetBattery)", IDS_ACK_NOT_RECEIVED);
        return 0;
    }
    return static_cast<WORD>(reply[0] | (reply[1] << 8));
}

// ---------------------------------------------------------------------------
// Baud rate

BOOL CXqComm::SearchBaudRate(DWORD& foundRate)
{
    // The order is the search order. The first two rates are tried only when the port is on a fast
    // adapter; on others the search starts at 9600.
    static const DWORD kRates[12] = {1200000, 600000, 9600, 115200, 38400, 19200,
                                     57600, 4800, 2400, 1200, 600, 300};
    m_userCancelled = 0;
    const DWORD oldRate = m_baudRate;
    const int oldBreakMode = m_breakMode;
    const DWORD oldCmdTimeout = m_cmdTimeout;
    const DWORD oldReadConstant = m_readConstant;
    const DWORD oldWriteConstant = m_writeConstant;
    // At a wrong rate nothing usable comes back, so short time-outs keep the many failed attempts
    // brief. The caller's values are restored on both ways out.
    m_cmdTimeout = 100;
    m_readConstant = 100;
    m_writeConstant = 100;

    const int firstRate = plat::SerialPortOnFastAdapter(m_portName) ? 0 : 2;
    // Pass 0 only asks for the state, pass 1 sends break mode 1 first and pass 2 break mode 0.
    // Pass 2 is left out if the port was set to mode 1.
    const int passes = oldBreakMode == 1 ? 2 : 3;
    if (m_progress != nullptr) {
        m_progress->SetRange(0, passes * 12);
        m_progress->SetStep(1);
        // The search can be cancelled, also inside a wait that cannot.
        m_progress->SetCancelEnabled(true);
    }

    bool found = false;
    bool cancelled = false;
    DWORD rate = 0;
    for (int pass = 0; pass < passes && !found && !cancelled; ++pass) {
        for (int i = firstRate; i < 12; ++i) {
            rate = kRates[i];
            ClearError();
            CreateProgress(Text(IDS_CONNECT_TITLE), Text(IDS_CONNECT_TITLE));
            ProgressMessage(plat::Format("Searching (%d bps)", static_cast<int>(rate)));
            // A cancel confirmed while the last rate's exchange waited
            // stopped only that exchange; it ends the search as well.
            if (m_userCancelled || AskCancel()) {
                m_userCancelled = 1;
                m_errorId = IDS_CONNECTION_CANCELLED;
                m_errorText = Text(IDS_CONNECTION_CANCELLED);
                cancelled = true;
                break;
            }
            ProgressStep();
            if (!ConfigureAt(rate))
                continue;
            if (pass == 1) {
                // When the list starts with the fast rates, the full time-outs return here and
                // stay in force for the rest of the search.
                if (i == 0) {
                    m_readConstant = oldReadConstant;
                    m_writeConstant = oldWriteConstant;
                    m_cmdTimeout = oldCmdTimeout;
                }
                m_breakMode = 1;
                if (!SendBreak())
                    continue;
            } else if (pass == 2) {
                m_breakMode = 0;
                if (!SendBreak())
                    continue;
            }
            ClearError();
            m_state = GetState();
            if (m_state != protocol::kStateNone) {
                found = true;
                break;
            }
            // Only the first pass drains the line, until 100 ms are quiet or about two seconds
            // have gone, so that bytes still arriving do not mix into the answer at the next rate.
            if (pass == 0)
                DrainInput(2000);
        }
    }

    if (!found) {
        if (!cancelled) {
            m_errorId = IDS_UNABLE_TO_DETECT_BAUD;
            m_errorText = Text(IDS_UNABLE_TO_DETECT_BAUD);
        }
        // The constants go back before ConfigureAt, which would otherwise store the short search
        // values again. foundRate receives the old rate, so the caller has a usable value after a
        // failure too.
        m_readConstant = oldReadConstant;
        m_writeConstant = oldWriteConstant;
        ConfigureAt(oldRate);
        m_breakMode = oldBreakMode;
        m_cmdTimeout = oldCmdTimeout;
        foundRate = oldRate;
        return FALSE;
    }
    m_readConstant = oldReadConstant;
    m_writeConstant = oldWriteConstant;
    m_cmdTimeout = oldCmdTimeout;
    const bool usbRate = rate == 1200000 || rate == 600000;
    // The instrument may have answered without a break, which leaves open which kind it accepts.
    // Mode 1 is tried, then 0, and if both fail the earlier mode returns; the search succeeds in
    // each case.
    if (m_state == protocol::kStateCommand && !usbRate) {
        m_breakMode = 1;
        if (!SendBreak()) {
            m_breakMode = 0;
            if (!SendBreak())
                m_breakMode = oldBreakMode;
        }
    }
    ProgressMessage(plat::Format("Found instrument (%d bps)", static_cast<int>(rate)) +
                    (m_breakMode == 0 ? " (HB) ..." : " ..."));
    // The bar counts twelve steps for each pass, but the search usually ends earlier, so it is
    // filled here.
    if (ProgressCreated())
        m_progress->SetPos(passes * 12);
    foundRate = rate;
    return TRUE;
}

// The worker stays paused over the search and the change of rate together. With wantedRate 0, or
// an instrument that is not in command state, the link stays at the rate found.
BOOL CXqComm::AutoBaud(DWORD wantedRate)
{
    PauseResult how = PauseResult::NotNeeded;
    if (!PauseForOperation(how, " (AutoBaud)"))
        return FALSE;
    m_errorId = 0;
    DWORD found = 0;
    if (!SearchBaudRate(found)) {
        m_errorId = IDS_UNABLE_TO_DETECT_BAUD;
        m_errorText = Text(IDS_UNABLE_TO_DETECT_BAUD);
    } else if (!ConfigureAt(found)) {
        m_errorId = IDS_COULD_NOT_CONFIGURE_PORT;
        m_errorText = Text(IDS_COULD_NOT_CONFIGURE_PORT);
    } else if (m_state == protocol::kStateCommand && wantedRate != 0) {
        SetInstrumentBaudRate(wantedRate, TRUE);
        m_linkBaud = wantedRate;
        ProgressMessage(plat::Format("Connecting at %d bps.", static_cast<int>(wantedRate)));
    } else {
        m_linkBaud = found;
    }
    ResumeWorker(how);
    // The result is taken from m_errorId, so a failed change of rate gives FALSE although its
    // return value is not looked at.
    return m_errorId == 0;
}

// The command must be acknowledged at the old rate before the port changes, or the two ends would
// lose each other. Without commit the work ends once the port runs at the new rate.
BOOL CXqComm::SetInstrumentBaudRate(DWORD rate, BOOL commit)
{
    plat::Clock& clock = plat::GetClock();
    clock.Sleep(200);
    std::string_view code = protocol::BaudRateCode(rate);
    Command br = BuildCommand("BR", {protocol::Letters(code[0], code[1])});
    if (!SendCommand(TRUE, m_cmdTimeout, br, nullptr, 0, TRUE)) {
        SetOperationFailure(" (SetInstrumentBaudRate)", IDS_COMMAND_FAILED);
        return FALSE;
    }
    clock.Sleep(1000);
    if (!ConfigureAt(rate)) {
        m_errorId = IDS_COULD_NOT_CONFIGURE_PORT;
        m_errorText = Text(IDS_COULD_NOT_CONFIGURE_PORT);
        return FALSE;
    }
    if (!commit)
        return TRUE;
    Command sb = BuildCommand("SB", {protocol::kCommitBaudGuard1, protocol::kCommitBaudGuard2});
    if (SendCommand(TRUE, m_cmdTimeout, sb, nullptr, 0, TRUE))
        return TRUE;
    // If SB is not acknowledged, ST is sent with two more seconds to answer, and the instrument is
    // then brought back through SetCommandMode, whose result is returned.
    if (!SendCommand(TRUE, m_cmdTimeout + 2000, BuildCommand("ST"), nullptr, 0, TRUE)) {
        m_errorId = IDS_UNABLE_TO_ENTER_ACQUISITION;
        m_errorText = Text(IDS_UNABLE_TO_ENTER_ACQUISITION);
        return FALSE;
    }
    return SetCommandMode();
}

// ---------------------------------------------------------------------------
// Capability tests

namespace {
// v >= least and not 1.0 <= v < upper
bool VersionAtLeast(double v, double least, double upper)
{
    // Versions below 1.0 and from 1.0 on have separate thresholds. With 0.11 and 1.11, version 0.5
    // passes, 1.05 does not and 1.2 does.
    return v >= least && !(v >= 1.0 && v < upper);
}
}  // namespace

BOOL CXqComm::SupportsZLR() const
{
    // The platform test (identification or option word) is the holder's.
    return m_conf.HasZlr() && VersionAtLeast(m_conf.GetFirmwareVersion(), 0.11, 1.11);
}

BOOL CXqComm::SupportsIce() const
{
    // Compares the last two characters of the trimmed version text as a number: "1.35" gives 35
    // and passes, "1.34" does not. Text of fewer than three characters is taken whole.
    std::string text = m_conf.GetFirmwareVersionString();
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    std::string lastTwo = text.size() < 3 ? text : text.substr(text.size() - 2);
    return plat::AtoI(lastTwo) > 34;
}

BOOL CXqComm::SupportsCompassCalibration() const
{
    double v = m_conf.GetFirmwareVersion();
    // From 2.0 on the type no longer matters. Below that, each listed type has its own pair of
    // thresholds, and types not listed count as supported.
    if (v >= 2.0)
        return TRUE;
    switch (m_instrumentType) {
    case 0: return VersionAtLeast(v, 0.13, 1.13);
    case 1: return VersionAtLeast(v, 0.14, 1.14);
    case 2:
        if (m_conf.GetHardwareWord(15) == kFirmwareOptionHighResolution)
            return TRUE;
        return VersionAtLeast(v, 0.1, 1.1);
    case 3: return VersionAtLeast(v, 0.1, 1.1);
    case 5: return VersionAtLeast(v, 0.03, 1.03);
    default: return TRUE;
    }
}

std::string CXqComm::GetRtcBatteryHint() const
{
    if (m_instrumentType != 3 && m_conf.GetHardwareWord(12) == 1)
        return "\r\rThis could also be due to a low RTC battery condition.\rPlease recharge for 12 hours.";
    return {};
}

// ---------------------------------------------------------------------------
// Identification and command modes

std::string CXqComm::GetID()
{
    // Cleared first, so that a failure returns an empty text and not an earlier identification.
    // GetHeadID fills the same member, so the two results replace each other.
    m_instrumentId.clear();
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateDataRetrieval &&
        m_state != protocol::kStateFirmwareUpgrade) {
        SetOperationFailure(" (GetID)", IDS_NOT_IN_COMMAND_OR_UPGRADE_MODE);
        ShowError(m_errorText);
        return m_instrumentId;
    }
    BYTE reply[8] = {};
    if (!SendCommand(TRUE, m_cmdTimeout + 1000, BuildCommand("ID"), reply, 8, TRUE)) {
        SetOperationFailure(" (GetID)", IDS_ACK_NOT_RECEIVED);
        ShowError(m_errorText);
        return m_instrumentId;
    }
    m_instrumentId.assign(reinterpret_cast<const char*>(reply), 8);
    return m_instrumentId;
}

std::string CXqComm::GetHeadID()
{
    m_instrumentId.clear();
    if (m_state != protocol::kStateCommand) {
        SetOperationFailure(" (GetHeadID)", IDS_NOT_IN_COMMAND_MODE);
        ShowError(m_errorText);
        return m_instrumentId;
    }
    BYTE reply[8] = {};
    // A missing acknowledge is only recorded here, while GetID also shows it.
    if (!SendCommand(TRUE, m_cmdTimeout + 1000, BuildCommand("RP"), reply, 8, TRUE)) {
        SetOperationFailure(" (GetHeadID)", IDS_ACK_NOT_RECEIVED);
        return m_instrumentId;
    }
    m_instrumentId.assign(reinterpret_cast<const char*>(reply), 8);
    return m_instrumentId;
}

// Works towards the target state in a loop: at the confirmation state the mode command is sent,
// and from other states a break is used to get there. At most three rounds of breaks are made. The
// command time-out is raised in places and restored before returning.
BOOL CXqComm::ChangeMode(bool toCommandMode)
{
    const WORD target = toCommandMode ? protocol::kStateCommand : protocol::kStateDataRetrieval;
    const char* name = toCommandMode ? " (SetCommandMode)\r" : " (SetDataRetMode)\r";
    const DWORD savedCmdTimeout = m_cmdTimeout;
    PauseResult how = PauseResult::NotNeeded;
    if (!PauseForOperation(how, toCommandMode ? " (SetCommandMode)" : " (SetDataRetMode)"))
        return FALSE;

    plat::Clock& clock = plat::GetClock();
    bool failed = false;
    m_state = QueryState();
    int tries = 0;
    for (;;) {
        if (m_state == target)
            break;
        if (m_state == protocol::kStateConfirmation) {
            Command c = BuildCommand(toCommandMode ? "MC" : "RM");
            DWORD timeout = toCommandMode ? m_cmdTimeout + 1000 : m_cmdTimeout;
            if (SendCommand(TRUE, timeout, c, nullptr, 0, TRUE)) {
                if (m_baudRate == 0) {
                    failed = true;
                    break;
                }
                if (toCommandMode)
                    clock.Sleep(1000);
                // Waits for the tail of the reply, 104 ms at 9600 baud, so that the purge catches
                // it and GetState does not read it as the state.
                clock.Sleep(1000000 / m_baudRate);
                PurgeInput();
                if (!toCommandMode)
                    m_cmdTimeout += 2000;
                m_state = GetState();
                m_cmdTimeout = savedCmdTimeout;
                failed = m_state == protocol::kStateNone;
                break;
            }
            // A command that fails at the confirmation state is followed by another break, unless
            // two have already been made.
            if (tries > 1) {
                failed = true;
                break;
            }
        }
        m_state = BreakAndGetState();
        ++tries;
        if (tries == 3) {
            failed = true;
            break;
        }
    }
    if (failed) {
        m_errorId = IDS_COMMAND_FAILED;
        // m_errorText still holds the reason of the last exchange and is added to the message;
        // only the id is replaced.
        if (m_showErrors)
            plat::GetPrompt().MessageBox(Text(IDS_COMMAND_FAILED) + name + m_errorText, MB_OK | MB_ICONEXCLAMATION);
    }
    m_cmdTimeout = savedCmdTimeout;
    ResumeWorker(how);
    return m_errorId == 0;
}

BOOL CXqComm::SetCommandMode()
{
    return ChangeMode(true);
}

BOOL CXqComm::SetDataRetMode()
{
    return ChangeMode(false);
}

WORD CXqComm::GetConfErr()
{
    if (m_state != protocol::kStateCommand) {
        SetOperationFailure(" (GetConfErr)", IDS_NOT_IN_COMMAND_MODE);
        return 0;
    }
    BYTE reply[2] = {};
    if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("GE"), reply, 2, TRUE)) {
        SetOperationFailure(" (GetConfErr)", IDS_ACK_NOT_RECEIVED);
        return 0;
    }
    return static_cast<WORD>(reply[0] | (reply[1] << 8));
}

// Failures return -32768, because 0 and small negative values are possible offsets. The reply is
// signed and low byte first: FE FF is -2.
short CXqComm::GetPressOffset()
{
    if (m_state != protocol::kStateCommand) {
        SetOperationFailure(" (GetPressOffset)", IDS_NOT_IN_COMMAND_MODE);
        ShowError(m_errorText);
        return static_cast<short>(0x8000);
    }
    BYTE reply[2] = {};
    if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("OG"), reply, 2, TRUE)) {
        SetOperationFailure(" (GetPressOffset)", IDS_ACK_NOT_RECEIVED);
        ShowError(m_errorText);
        return static_cast<short>(0x8000);
    }
    return static_cast<short>(reply[0] | (reply[1] << 8));
}

// ---------------------------------------------------------------------------
// Recorder module and inductive modem

BOOL CXqComm::OviStatus()
{
    m_oviStatus = 0;
    // The reply length is given as 0, so collecting ends at the first acknowledge pair and the
    // value is read from m_replyBuffer afterwards.
    if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("OVIS"), nullptr, 0, TRUE)) {
        plat::GetClock().Sleep(100);
        PurgeInput();
        return FALSE;
    }
    if (m_replyCount == 0)
        return FALSE;
    // The word is widened with its sign, so 0x8001 is stored as 0xFFFF8001. Bit 0, which the
    // callers test, is not affected.
    m_oviStatus = static_cast<DWORD>(static_cast<std::int32_t>(
        static_cast<std::int16_t>(m_replyBuffer[0] | (m_replyBuffer[1] << 8))));
    return TRUE;
}

BOOL CXqComm::OviFileInfo()
{
    // Both values go: a failed query must not leave an earlier capacity.
    m_oviFileInfo.fill(0);
    if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("OVIF"), nullptr, 0, TRUE)) {
        plat::GetClock().Sleep(100);
        PurgeInput();
        return FALSE;
    }
    if (m_replyCount == 0)
        return FALSE;
    std::memcpy(m_oviFileInfo.data(), m_replyBuffer.data(), m_oviFileInfo.size());
    return TRUE;
}

// Prepares the recorder module in a fixed order: a status with bit 0 set is first ended with OVIE,
// then the two settings are sent, and OVIB with the start time comes last. A failure on the way
// returns FALSE without sending the later steps.
BOOL CXqComm::OviSetup()
{
    if (!OviStatus())
        return FALSE;
    if ((m_oviStatus & 1) != 0) {
        if (!SendCommand(TRUE, m_cmdTimeout + 10000, BuildCommand("OVIE"), nullptr, 0, TRUE) || !OviStatus())
            return FALSE;
    }
    if (!SendCommand(TRUE, m_cmdTimeout, BuildCommand("OVIM", {m_oviMWord}), nullptr, 0, TRUE) ||
        !SendCommand(TRUE, m_cmdTimeout, BuildCommand("OVIT", {m_oviTWord}), nullptr, 0, TRUE)) {
        PurgeInput();
        return FALSE;
    }
    // The deployment start time: the instrument clock of user words 24 to 26.
    Command b = BuildCommand("OVIB", {m_conf.GetUserWord(24), m_conf.GetUserWord(25),
                                      m_conf.GetUserWord(26)});
    if (SendCommand(TRUE, m_cmdTimeout + 10000, b, nullptr, 0, TRUE)) {
        // Refreshes m_oviStatus after the start; its result does not change the success.
        OviStatus();
        return TRUE;
    }
    // SendCommand failed, but the bytes it received are still in m_replyBuffer. If they report an
    // open session, it is ended so that a later call can begin afresh; this call fails all the
    // same.
    if (m_replyCount >= 2 &&
        static_cast<WORD>(m_replyBuffer[0] | (m_replyBuffer[1] << 8)) == protocol::kOviSessionOpen) {
        if (SendCommand(TRUE, m_cmdTimeout + 10000, BuildCommand("OVIE"), nullptr, 0, TRUE))
            OviStatus();
    }
    return FALSE;
}

std::string CXqComm::GetOviVersionText() const
{
    // Reads each half of the byte as a decimal digit, so 0x34 is 34, with larger values capped at
    // 99. The low byte of the version is the major part: 0x3402 prints as "2.34".
    auto bcd = [](unsigned byte) {
        if (byte >= 0x99)
            byte = 0x99;
        return static_cast<int>((byte >> 4) * 10 + (byte & 0x0F));
    };
    int major = bcd(m_oviVersion & 0xFF);
    int minor = bcd((m_oviVersion >> 8) & 0xFF);
    return plat::Format("%d.%2.2d", major, minor);
}

namespace {
void ReplaceAll(std::string& text, std::string_view what, std::string_view with)
{
    // An empty search text would be found again at the same place without end.
    if (what.empty())
        return;
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(what, pos);
        if (hit == std::string::npos)
            break;
        out.append(text, pos, hit - pos);
        out.append(with);
        // The search goes on behind the match, so inserted text is not examined again. Four line
        // ends in a row shrink to two when pairs are replaced by one.
        pos = hit + what.size();
    }
    out.append(text, pos, std::string::npos);
    text.swap(out);
}
}  // namespace

BOOL CXqComm::ParseModemPrompt()
{
    if (m_immReply.empty())
        return FALSE;
    const std::string key = "ModemPrompt=";
    std::size_t at = m_immReply.find(key);
    if (at == std::string::npos)
        return FALSE;
    std::size_t lineEnd = m_immReply.find("\r\n", at);
    std::string line = m_immReply.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
    std::string prompt;
    // The key takes 12 characters and the opening quote one, so the prompt starts at 13:
    // ModemPrompt='AB>' gives AB>. A shorter line leaves the prompt empty.
    if (line.size() > 13) {
        prompt = line.substr(13);
        std::size_t quote = prompt.find('\'');
        if (quote != std::string::npos)
            prompt.resize(quote);
    }
    // The order matters. Removing the prompt everywhere also empties it in its own settings line,
    // so the last replacement puts the line saved above back in its place.
    ReplaceAll(m_immReply, "<Executed/>", "");
    ReplaceAll(m_immReply, prompt, "");   // an empty prompt is skipped
    ReplaceAll(m_immReply, "\r\n\r\n", "\r\n");
    ReplaceAll(m_immReply, "ModemPrompt=''", line);

    const WORD deviceId = m_conf.GetUserWord(191);
    // The setting is the inverse of the bit: with 0x0400 set in user word 34 the modem must report
    // '0'. Both this and the device number have to match for TRUE.
    const int fullPower = (m_conf.GetUserWord(34) & 0x0400) != 0 ? 0 : 1;
    return m_immReply.find(plat::Format("DeviceID='%d'", static_cast<int>(deviceId))) != std::string::npos &&
           m_immReply.find(plat::Format("EnableFullPwrTX='%d'", fullPower)) != std::string::npos;
}

// 0xFFFF stands for the wrong state only. If the acknowledge is missing, the reply bytes are still
// zero and 0 is returned, with the error recorded.
WORD CXqComm::GetIMMImpedance()
{
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateDataRetrieval) {
        SetOperationFailure(" (GetIMMImpedance)", IDS_NOT_IN_COMMAND_MODE);
        return 0xFFFF;
    }
    BYTE reply[2] = {};
    if (!SendCommand(TRUE, m_cmdTimeout + 3000, BuildCommand("CT"), reply, 2, TRUE))
        SetOperationFailure(" (GetIMMImpedance)", IDS_ACK_NOT_RECEIVED);
    return static_cast<WORD>(reply[0] | (reply[1] << 8));
}

// The buffer is zeroed before an exchange, so the text ends after the last byte received, or
// earlier at a zero within the reply. strnlen stops at the end of a full buffer, where no zero
// follows.
std::string CXqComm::GetReplyText() const
{
    const char* p = reinterpret_cast<const char*>(m_replyBuffer.data());
    return std::string(p, strnlen(p, m_replyBuffer.size()));
}
