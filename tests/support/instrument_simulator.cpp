/*
 * Plays the instrument's side of a serial line: a thread reads what arrives, splits it into breaks
 * and commands, and writes back what a table of handlers answers. Run fills buffer_, Process takes
 * commands off its front and leaves breaks to ProcessSoftBreak, and replies go out through Send.
 * Other threads set state and faults and read the log under mutex_; handlers are called with it
 * released and lock it themselves. consumed_, breaksSeen_, inHand_ and workEnd_ tell WorkState
 * whether something is still being handled, so the order of their updates matters.
 */
#include "support/instrument_simulator.h"

#include <algorithm>

#include "comm/protocol_values.h"
#include "support/serial_line_fixture.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// How long a partial command may wait for its remaining bytes.
constexpr auto kPartialGrace = std::chrono::milliseconds(400);
// How long a soft break waits for a following command-mode request.
constexpr auto kRequestGrace = std::chrono::milliseconds(30);
// Real time a reply is given to reach the program and be read there before
// the fast clock counts real time again.
constexpr std::uint64_t kReplySettleMs = 100;

// Low byte first: 0x1234 goes out as 34 12.
std::string WordBytes(std::uint16_t w)
{
    return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
}

std::uint16_t ArgWord(const std::string& args, std::size_t at)
{
    // Arguments too short for a word read as 0. The bytes are made unsigned before they are
    // joined, or a byte of 0x80 and above would spread its sign over the high byte.
    if (args.size() < at + 2)
        return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(args[at]) |
                                      (static_cast<std::uint8_t>(args[at + 1]) << 8));
}

std::string SoftBreakText()
{
    return std::string(protocol::kSoftBreakCharCount, static_cast<char>(protocol::kSoftBreakChar)) +
           std::string(protocol::kWakeUpWord);
}

// The firmware version the hardware configuration names (bytes 42-45),
// without the blanks or NULs that pad it.
std::string FirmwareVersionOf(const std::string& hardware)
{
    // The version ends at byte 45, so 46 bytes are needed; a shorter record, or a version made of
    // padding alone, gives the default.
    if (hardware.size() < 46)
        return "3.41";
    std::string version = hardware.substr(42, 4);
    while (!version.empty() && (version.back() == '\0' || version.back() == ' '))
        version.pop_back();
    return version.empty() ? std::string("3.41") : version;
}

// What an instrument in command mode answers to a break: who it is, its
// firmware, then its mode.
std::string BannerText(const std::string& id, const std::string& headId, const std::string& hardware)
{
    return "\r\n" + id + " / " + headId + "\r\nFirmware version " + FirmwareVersionOf(hardware) +
           "\r\nCommand mode\r\n";
}

std::string CommandModeRequestText()
{
    std::string s;
    for (int i = 0; i < protocol::kCommandModeRequestCount; ++i)
        s += protocol::kCommandModeRequest;
    return s;
}

}  // namespace

InstrumentSimulator::Reply InstrumentSimulator::Reply::Word(std::uint16_t w)
{
    return Data(WordBytes(w));
}

InstrumentSimulator::InstrumentSimulator(std::unique_ptr<plat::SerialDevice> farEnd, std::function<void()> vanish)
    : device_(std::move(farEnd)), vanish_(std::move(vanish))
{
    // The table can be filled without the lock here, because the command thread does not run
    // before Start.
    InstallDefaultCommands();
}

InstrumentSimulator::~InstrumentSimulator()
{
    // The threads must be done with the device before it is closed.
    Stop();
    if (device_)
        device_->Close();
}

void InstrumentSimulator::Start()
{
    // A second Start while running does nothing, so there is one command thread at a time.
    if (running_ || !device_)
        return;
    // Counted here, not in the thread: what arrives before the thread runs is
    // still to be handled.
    breaksSeen_ = device_->Input().BreakCount();
    consumed_ = device_->Input().BytesPushed();
    // Set before the thread exists, because Run leaves its loop as soon as it finds this false.
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

void InstrumentSimulator::Stop()
{
    // The command thread first: a start or continue it handles while the
    // stream stops would begin a stream nobody joins.
    running_ = false;
    if (thread_.joinable())
        thread_.join();
    StopStream();
}

// Replaces a command of the same name. The handler gets exactly argBytes bytes, and it is called
// without mutex_, so it may lock it or call the setters.
void InstrumentSimulator::AddCommand(const std::string& name, std::size_t argBytes, Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    table_[name] = Entry{argBytes, std::move(handler)};
}

void InstrumentSimulator::AddCommand(const std::string& name, ArgLength lengthOf, Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The 0 is a placeholder: Process asks lengthOf for the count each time it finds the name,
    // passing the bytes that have come after it.
    table_[name] = Entry{0, std::move(handler), std::move(lengthOf)};
}

void InstrumentSimulator::InjectFault(const Fault& fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(fault);
}

void InstrumentSimulator::ClearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

void InstrumentSimulator::SetBaudRate(std::uint32_t rate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    baud_ = rate;
    // The new rate is the instrument's own, so the memory of an earlier one goes too; otherwise a
    // later break could bring that rate back.
    rateBeforeChange_ = 0;
    readAtChangedRate_ = false;
}

// The setters may be called while the command thread runs; the lock keeps a handler from reading a
// half-written value.
#define SIM_SETTER(Name, Type, member)            \
    void InstrumentSimulator::Name(Type value)    \
    {                                             \
        std::lock_guard<std::mutex> lock(mutex_); \
        member = value;                           \
    }
SIM_SETTER(SetState, std::uint16_t, state_)
SIM_SETTER(SetIdentification, const std::string&, id_)
SIM_SETTER(SetHeadIdentification, const std::string&, headId_)
SIM_SETTER(SetBattery, std::uint16_t, battery_)
SIM_SETTER(SetConfigurationError, std::uint16_t, confError_)
SIM_SETTER(SetPressureOffset, std::int16_t, pressOffset_)
SIM_SETTER(SetImpedance, std::uint16_t, impedance_)
SIM_SETTER(SetModuleStatus, std::uint16_t, moduleStatus_)
SIM_SETTER(SetModuleFileInfo, const std::string&, moduleFileInfo_)
SIM_SETTER(SetBreakAnswer, const std::string&, breakAnswer_)
SIM_SETTER(SetAnswersHardwareBreak, bool, answersHardBreak_)
SIM_SETTER(SetAnswersSoftBreak, bool, answersSoftBreak_)
#undef SIM_SETTER

void InstrumentSimulator::SetRecorderModule(bool fitted, std::uint16_t version)
{
    std::lock_guard<std::mutex> lock(mutex_);
    moduleFitted_ = fitted;
    moduleVersion_ = version;
}

// Each getter returns a copy made under the lock, so the caller can go through a list while the
// command thread adds to the log.
#define SIM_GETTER(Name, Type, member)            \
    Type InstrumentSimulator::Name() const        \
    {                                             \
        std::lock_guard<std::mutex> lock(mutex_); \
        return member;                            \
    }
SIM_GETTER(State, std::uint16_t, state_)
SIM_GETTER(BaudRate, std::uint32_t, baud_)
SIM_GETTER(ModuleStatus, std::uint16_t, moduleStatus_)
SIM_GETTER(ModuleMWord, std::uint16_t, moduleM_)
SIM_GETTER(ModuleTWord, std::uint16_t, moduleT_)
SIM_GETTER(ModuleStartTime, std::string, moduleStart_)
SIM_GETTER(Commands, std::vector<std::string>, commands_)
SIM_GETTER(Arrivals, std::vector<InstrumentSimulator::Arrival>, arrivals_)
#undef SIM_GETTER

std::size_t InstrumentSimulator::CountOf(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(std::count(commands_.begin(), commands_.end(), name));
}

void InstrumentSimulator::ClearLog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.clear();
    arrivals_.clear();
    softBreaks_ = 0;
    hardBreaks_ = 0;
    ignored_ = 0;
}

// Waits until the log holds name at least n times, counted from the last ClearLog and not from
// this call. A command is logged before its handler runs, so its effects and its reply may still
// be to come when this returns true.
bool InstrumentSimulator::WaitForCommand(const std::string& name, std::size_t n, unsigned timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return logCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return static_cast<std::size_t>(std::count(commands_.begin(), commands_.end(), name)) >= n;
    });
}

bool InstrumentSimulator::WaitIdle(unsigned timeoutMs) const
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls, since the end of the work signals no condition variable. An instrument that is
    // stopped or has vanished counts as idle at once.
    while (Working()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool InstrumentSimulator::Working() const
{
    if (!running_ || vanished_ || !device_)
        return false;
    // Three kinds of open work: a partial command kept in buffer_, bytes pushed but not yet
    // counted as handled, and a break not yet answered.
    return inHand_ || device_->Input().BytesPushed() != consumed_ || device_->Input().BreakCount() != breaksSeen_;
}

std::uint64_t InstrumentSimulator::WorkState() const
{
    // During the delay of a Slow fault the instrument is not reported busy, although its command
    // is unfinished; the time before the delay is returned instead.
    if (late_)
        return workEnd_;
    if (Working())
        return FastClock::kBusy;
    const std::uint64_t end = workEnd_;
    // Send puts workEnd_ into the future. A reply sent at 5000 gives 5100: at 5050 this still says
    // busy, from 5100 on it returns 5100.
    return end > RealTimeMs() ? FastClock::kBusy : end;
}

void InstrumentSimulator::Handled(std::size_t bytes, bool anything)
{
    // The end of the work is known before the bytes are counted as handled,
    // so that WorkState never sees them handled with an older end.
    if (anything) {
        std::uint64_t now = RealTimeMs();
        // Only ever moved forward, so the settle time Send added for a reply is not cut short.
        if (workEnd_ < now)
            workEnd_ = now;
    }
    // Stored before consumed_ grows. The other way round, Working could find all bytes consumed
    // and miss the partial command they left behind.
    inHand_ = !buffer_.empty();
    consumed_ += bytes;
}

void InstrumentSimulator::Log(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(name);
    }
    logCv_.notify_all();
}

bool InstrumentSimulator::LineAtOwnRate() const
{
    std::uint32_t line = device_->PeerBaud();
    std::lock_guard<std::mutex> lock(mutex_);
    // A peer rate of 0 counts as a match, so a line without a rate is heard at any setting.
    return line == 0 || line == baud_;
}

// Takes the first fault, in the order of injection, whose command matches; an empty command
// matches everything. A fault with count 2 stays in the list with 1 after its first use and is
// erased at the second; a count of 1 or less serves once.
bool InstrumentSimulator::TakeFault(const std::string& command, Fault& fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->command.empty() && it->command != command)
            continue;
        fault = *it;
        if (--it->count <= 0)
            faults_.erase(it);
        return true;
    }
    return false;
}

// The command thread. One pass reads once, notes the arrival, drops bytes of a wrong rate, settles
// whether a break or the bytes came first, and then processes. A pass that reads nothing goes
// through Process as well, which is how waiting partial commands time out.
void InstrumentSimulator::Run()
{
    std::uint8_t chunk[4096];
    while (running_ && !vanished_) {
        if (vanishRequested_) {
            // Set before the line goes down, so that Working no longer reports work by the time
            // the other side notices.
            vanished_ = true;
            if (vanish_)
                vanish_();
            else
                device_->Close();
            break;
        }
        std::size_t got = 0;
        // Wait up to 20 ms for the first byte, then take what is there.
        int err = device_->Input().Read(chunk, sizeof chunk, got, {plat::kMaxDword, plat::kMaxDword, 20});
        // A cancelled read ends the thread; after another error it pauses briefly and tries again,
        // without spinning.
        if (err != 0 && err != ECANCELED) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (err == ECANCELED)
            break;
        if (got > 0) {
            std::string bytes(reinterpret_cast<const char*>(chunk), got);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Noted before the rate is checked, so bytes the instrument cannot understand are
                // in the arrivals too.
                arrivals_.push_back({Clock::now(), bytes});
            }
            // Bytes sent at another rate are noise to the instrument.
            if (!LineAtOwnRate()) {
                ignored_ += got;
                Handled(got, true);
                continue;
            }
            buffer_ += bytes;
            lastByte_ = Clock::now();
        }
        std::uint64_t breaks = device_->Input().BreakCount();
        const bool breakCame = breaks != breaksSeen_;
        // With 10 bytes consumed, 4096 just read and a break after byte 5000, 5000 > 4106 holds
        // and another read comes first. breaksSeen_ is left alone on this path, so the next pass
        // finds the break again.
        if (breakCame && device_->Input().PushedBeforeLastBreak() > consumed_ + got) {
            // Bytes sent before the break are still queued (this thread was
            // slow to read them): take them first, then the break.
            Process(false);
            Handled(got, true);
            continue;
        }
        if (breakCame) {
            // Counts once per pass: breaks that came together are answered as one.
            ++hardBreaks_;
            // What came before the break is taken as it stands, then dropped.
            Process(true);
            buffer_.clear();
            bool answer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                answer = answersHardBreak_;
            }
            // Even a break that gets no answer has emptied the buffer, but without AnswerBreak the
            // state and the stream stay as they were.
            if (answer && LineAtOwnRate())
                AnswerBreak(false);
        }
        Process(false);
        Handled(got, got > 0 || breakCame);
        // Moved on last, after the answer has been sent, so that Working stays true for the whole
        // handling of a break.
        breaksSeen_ = breaks;
    }
}

// Takes complete commands off the front of buffer_ until it is empty or more bytes are needed.
// With force, a soft break no longer waits for a command-mode request; partial commands still wait
// and are left to the caller.
void InstrumentSimulator::Process(bool force)
{
    const bool idle = force || Clock::now() - lastByte_ > kRequestGrace;
    while (!buffer_.empty() && running_ && !vanished_) {
        // Tested before streaming_, because a break must get through to an instrument that is
        // measuring.
        if (static_cast<std::uint8_t>(buffer_[0]) == protocol::kSoftBreakChar) {
            if (!ProcessSoftBreak(idle))
                return;
            continue;
        }
        if (streaming_) {
            // A measuring instrument hears nothing but a break.
            buffer_.erase(0, 1);
            ++ignored_;
            continue;
        }
        // Find the command the buffer starts with, or one it may still become.
        std::string name;
        Entry entry;
        bool partial = false;
        {
            // The lock covers the search only. The entry is copied, so its handler can run
            // unlocked even if AddCommand replaces it meanwhile.
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [key, e] : table_) {
                if (buffer_.size() >= key.size() && buffer_.compare(0, key.size(), key) == 0) {
                    // The longest name that matches in full wins. partial matters only when none
                    // does: "OVI" alone is kept because "OVIV" may follow.
                    if (key.size() > name.size()) {
                        name = key;
                        entry = e;
                    }
                } else if (buffer_.size() < key.size() && key.compare(0, buffer_.size(), buffer_) == 0) {
                    partial = true;
                }
            }
        }
        if (!name.empty() && entry.lengthOf) {
            const std::size_t n = entry.lengthOf(buffer_.substr(name.size()));
            // While the length is unknown, one byte more than the buffer holds is asked for, so
            // the test below fails and the command waits.
            entry.argBytes = n == kUnknownLength ? buffer_.size() + 1 : n;
        }
        // BR with its 2 argument bytes needs 4 bytes in all; with 3 it waits until the grace time
        // since the last byte has passed.
        if (name.empty() || buffer_.size() < name.size() + entry.argBytes) {
            if (partial || !name.empty()) {
                // Wait for the rest; a command that never completes is dropped.
                if (Clock::now() - lastByte_ > kPartialGrace)
                    buffer_.clear();
                return;
            }
            // One unknown letter is not enough for a refusal; it waits for a second and is dropped
            // if none comes in time.
            if (buffer_.size() < 2) {
                if (Clock::now() - lastByte_ > kPartialGrace)
                    buffer_.clear();
                return;
            }
            // Two letters the instrument does not know: refused.
            name = buffer_.substr(0, 2);
            // Takes no arguments, so bytes that belonged to the unknown command are read as the
            // start of the next one.
            entry = Entry{0, [](InstrumentSimulator&, const std::string&) { return Reply::Refused(); }};
        }
        std::string args = buffer_.substr(name.size(), entry.argBytes);
        // Removed before the handler runs, so each way out below leaves the buffer at the next
        // command.
        buffer_.erase(0, name.size() + entry.argBytes);
        // Comes before the faults: a command that is swallowed or refused by one still counts in
        // the log.
        Log(name);
        Fault fault;
        const bool hasFault = TakeFault(name, fault);
        if (hasFault) {
            // The kinds handled here replace the handler, so the command changes no state.
            // DropBytes and Slow fall through, let the handler run and alter only its reply.
            switch (fault.kind) {
            case Fault::WakeUp:
                Send(Reply{Reply::Raw, std::string(protocol::kWokenReply)}, name);
                continue;
            case Fault::NoAck:
                continue;
            case Fault::Refuse:
                Send(Reply::Refused(), name);
                continue;
            case Fault::Garbage:
                // The length is given because the text contains a zero byte, at which a plain C
                // string would end.
                Send(Reply{Reply::Raw, std::string("\x5A\xA5\x00\xFF\x13\x37\x06", 7)}, name);
                continue;
            case Fault::Vanish:
                vanished_ = true;
                if (vanish_)
                    vanish_();
                else
                    device_->Close();
                return;
            default:
                break;
            }
        }
        // Called without mutex_, which the handlers lock themselves; it is not recursive.
        Reply reply = entry.handler(*this, args);
        std::string out = reply.data;
        if (reply.kind == Reply::Ack)
            out += std::string(2, static_cast<char>(protocol::kAck));
        else if (reply.kind == Reply::Refuse)
            out += std::string(2, static_cast<char>(protocol::kNak));
        else if (reply.kind == Reply::Silent)
            out.clear();
        // The acknowledgement is part of out by now and is cut first: of 2 data bytes and 2
        // acknowledgement bytes, a param of 2 leaves the data alone, and 4 or more leaves nothing
        // to send. What a handler sent by itself has already gone.
        if (hasFault && fault.kind == Fault::DropBytes)
            out.resize(out.size() > fault.param ? out.size() - fault.param : 0);
        if (hasFault && fault.kind == Fault::Slow) {
            // The end is stored before late_ is raised, since WorkState returns it as soon as it
            // sees late_. The handler has run already: the new state is in force during the delay.
            workEnd_ = RealTimeMs();
            late_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(fault.param));
            late_ = false;
        }
        // Sent as Raw, because the acknowledgement is in out already and Send would add a second
        // one.
        Send(Reply{Reply::Raw, out}, name);
    }
}

// Handles a break character at the front of buffer_. True means that bytes were removed and the
// caller can go on; false means that more bytes are needed.
bool InstrumentSimulator::ProcessSoftBreak(bool idle)
{
    const std::string breakText = SoftBreakText();
    const std::string request = CommandModeRequestText();
    // Compares only as much as has arrived, so the beginning of a break is not taken for noise.
    std::size_t n = std::min(buffer_.size(), breakText.size());
    if (buffer_.compare(0, n, breakText, 0, n) != 0) {
        // Break characters without the wake-up word: noise.
        std::size_t skip = 1;
        while (skip < buffer_.size() && static_cast<std::uint8_t>(buffer_[skip]) == protocol::kSoftBreakChar &&
               skip < static_cast<std::size_t>(protocol::kSoftBreakCharCount))
            ++skip;
        buffer_.erase(0, skip);
        return true;
    }
    if (buffer_.size() < breakText.size()) {
        if (Clock::now() - lastByte_ > kPartialGrace)
            buffer_.clear();
        return false;
    }
    std::string rest = buffer_.substr(breakText.size());
    std::size_t m = std::min(rest.size(), request.size());
    // Holds for an empty rest as well: a bare soft break therefore waits out the request grace. If
    // other bytes follow, it is answered at once.
    bool requestSoFar = rest.compare(0, m, request, 0, m) == 0;
    if (requestSoFar && rest.size() < request.size() && !idle)
        return false;   // the command-mode request may still be coming
    bool withRequest = requestSoFar && rest.size() >= request.size();
    // A request that is incomplete when the wait ends stays in the buffer and is read as ordinary
    // input next.
    buffer_.erase(0, breakText.size() + (withRequest ? request.size() : 0));
    ++softBreaks_;
    Log(withRequest ? "soft break+MC" : "soft break");
    bool answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answer = answersSoftBreak_;
    }
    if (answer)
        AnswerBreak(withRequest);
    return true;
}

// The text AnswerBreak uses in command mode when no fixed break answer is set, for tests to
// compare with.
std::string InstrumentSimulator::CommandModeBanner() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return BannerText(id_, headId_, hardware_);
}

// Common end of hard and soft breaks: stops the stream, settles the new state and the text under
// the lock, and sends the text after releasing it. Only a soft break can carry the request that
// leads straight to command mode.
void InstrumentSimulator::AnswerBreak(bool commandModeRequest)
{
    StopStream();
    std::string text;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A break ends a retrieval at a changed rate: the instrument answers
        // at that rate and then listens at its rate from before the change.
        std::uint32_t backTo = 0;
        // With 9600 remembered and 115200 in use, baud_ goes back to 9600 below. In firmware
        // upgrade the changed rate stays. If no rate was remembered, backTo is 0 and baud_ is left
        // alone.
        if (readAtChangedRate_ && state_ != protocol::kStateFirmwareUpgrade) {
            backTo = rateBeforeChange_;
            rateBeforeChange_ = 0;
            readAtChangedRate_ = false;
        }
        if (state_ == protocol::kStateFirmwareUpgrade) {
            text = "\r\nFirmware upgrade mode\r\n";
        } else if (commandModeRequest) {
            state_ = protocol::kStateCommand;
            text = "\r\nCommand mode\r\n";
        } else if (state_ == protocol::kStateCommand) {
            // An instrument already in command mode stays there and names
            // itself; only a measuring one asks for the confirmation.
            text = BannerText(id_, headId_, hardware_);
        } else {
            state_ = protocol::kStateConfirmation;
            text = "\r\nConfirm:\r\n";
        }
        // Replaces the words only; the state has changed as for the usual answer.
        if (!breakAnswer_.empty())
            text = breakAnswer_;
        if (backTo != 0)
            baud_ = backTo;
    }
    Fault fault;
    // Faults for breaks go by the name "break", and one with an empty command can be used up here
    // too. The state has already changed, so NoAck loses just the answer. Kinds not handled here
    // are used up without effect.
    if (TakeFault("break", fault)) {
        if (fault.kind == Fault::NoAck)
            return;
        if (fault.kind == Fault::WakeUp) {
            Send(Reply{Reply::Raw, std::string(protocol::kWokenReply)}, "break");
            return;
        }
    }
    Send(Reply::Data(text), "break");
}

// Handlers that must answer before they act call this directly, so it adds the acknowledgement
// itself; Raw data passes unchanged, and Silent sends nothing even if it has data.
void InstrumentSimulator::Send(const Reply& reply, const std::string&)
{
    std::string out = reply.data;
    if (reply.kind == Reply::Ack)
        out += std::string(2, static_cast<char>(protocol::kAck));
    else if (reply.kind == Reply::Refuse)
        out += std::string(2, static_cast<char>(protocol::kNak));
    else if (reply.kind == Reply::Silent)
        return;
    if (out.empty() || vanished_)
        return;
    // Set before writing, so WorkState reports busy while the reply is on its way and being read.
    workEnd_ = RealTimeMs() + kReplySettleMs;
    const std::uint32_t pace = replyPacing_;
    if (pace == 0) {
        std::size_t written = 0;
        device_->Write(out.data(), out.size(), written, 2000);
        return;
    }
    // At the line's byte rate, in pieces of about 5 ms.
    const auto start = Clock::now();
    // At 11520 bytes a second a piece is 57 bytes, and the second is due after 57 / 11520 s, about
    // 4.9 ms. Below 200 the division gives 0, hence the minimum of 1.
    const std::size_t piece = std::max<std::size_t>(1, pace / 200);
    for (std::size_t at = 0; at < out.size() && running_;) {
        // Timed from the start of the reply and not from the piece before, so late wake-ups do not
        // add up. running_ is checked for each piece, so Stop need not wait for a long reply to
        // finish.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(double(at) / pace)));
        std::size_t written = 0;
        device_->Write(out.data() + at, std::min(piece, out.size() - at), written, 2000);
        // A write that takes nothing ends the reply; otherwise the loop would repeat the same
        // piece without end.
        if (written == 0)
            break;
        at += written;
    }
}

void InstrumentSimulator::InstallDefaultCommands()
{
    using S = InstrumentSimulator;
    // These helpers lock mutex_ and release it before they return. A handler must therefore call
    // them, and SetState, before it takes the lock itself, or it would block on its own lock.
    auto inState = [](S& sim, std::initializer_list<std::uint16_t> states) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        return std::find(states.begin(), states.end(), sim.state_) != states.end();
    };
    auto word = [](S& sim, std::uint16_t S::*member) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        return Reply::Word(sim.*member);
    };
    auto moduleFitted = [](S& sim) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        return sim.moduleFitted_;
    };

    table_["II"] = {0, [word](S& sim, const std::string&) { return word(sim, &S::state_); }};
    table_["ID"] = {0, [inState](S& sim, const std::string&) {
        if (!inState(sim, {0, 2, 4}))
            return Reply::Refused();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        // Always 8 bytes: "ABC" is followed by 5 NULs, a longer text is cut. The min keeps 8 -
        // size from wrapping when the text is longer.
        return Reply::Data(sim.id_.substr(0, 8) + std::string(8 - std::min<std::size_t>(8, sim.id_.size()), '\0'));
    }};
    table_["RP"] = {0, [inState](S& sim, const std::string&) {
        if (!inState(sim, {2}))
            return Reply::Refused();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        return Reply::Data(sim.headId_.substr(0, 8) +
                           std::string(8 - std::min<std::size_t>(8, sim.headId_.size()), '\0'));
    }};
    table_["BV"] = {0, [word](S& sim, const std::string&) { return word(sim, &S::battery_); }};
    table_["GE"] = {0, [word](S& sim, const std::string&) { return word(sim, &S::confError_); }};
    table_["OG"] = {0, [](S& sim, const std::string&) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        // The signed offset goes out in two's complement: -5 becomes 0xFFFB, sent as FB FF.
        return Reply::Word(static_cast<std::uint16_t>(sim.pressOffset_));
    }};
    table_["CT"] = {0, [word](S& sim, const std::string&) { return word(sim, &S::impedance_); }};
    table_["PD"] = {0, [](S&, const std::string&) { return Reply::Data({}); }};
    table_["MC"] = {0, [inState](S& sim, const std::string&) {
        if (!inState(sim, {2, 5}))
            return Reply::Refused();
        // Changes the state before the reply leaves, so a program that has read the
        // acknowledgement finds the new state.
        sim.SetState(protocol::kStateCommand);
        return Reply::Data({});
    }};
    table_["RM"] = {0, [inState](S& sim, const std::string&) {
        if (!inState(sim, {4, 5}))
            return Reply::Refused();
        sim.SetState(protocol::kStateDataRetrieval);
        return Reply::Data({});
    }};
    // Continue measuring: from the confirmation after a break, or from the
    // data-retrieval mode a measuring instrument was taken into.
    // The break stopped the stream: measuring again, the instrument streams
    // again (what its configuration asks for, from now on).
    table_["CO"] = {0, [inState](S& sim, const std::string&) {
        if (!inState(sim, {4, 5}))
            return Reply::Refused();
        sim.SetState(protocol::kStateMeasuring);
        // Sent from here so that the acknowledgement goes out ahead of the first streamed data;
        // the empty reply returned below keeps Process from answering again.
        sim.Send(Reply::Data({}), "CO");
        sim.StartStream();
        return Reply::None();
    }};
    // A rate change is acknowledged at the old rate, then the instrument
    // listens at the new one.
    table_["BR"] = {2, [inState](S& sim, const std::string& args) {
        std::uint32_t rate = protocol::BaudRateFromCode(args);
        // A code without a rate gives 0 and is refused like a wrong state; baud_ then stays as it
        // is.
        if (rate == 0 || !inState(sim, {0, 2, 5}))
            return Reply::Refused();
        sim.Send(Reply::Data({}), "BR");
        std::lock_guard<std::mutex> lock(sim.mutex_);
        // Only the first of several changes is remembered: 9600 to 19200 to 115200 keeps 9600. A
        // change back to 9600 clears it, as nothing is left to return to.
        if (sim.rateBeforeChange_ == 0)
            sim.rateBeforeChange_ = sim.baud_;
        sim.baud_ = rate;
        if (rate == sim.rateBeforeChange_) {
            sim.rateBeforeChange_ = 0;
            sim.readAtChangedRate_ = false;
        }
        return Reply::None();
    }};
    table_["SB"] = {4, [](S& sim, const std::string& args) {
        // Both guard words must match, or the rate stays provisional.
        if (ArgWord(args, 0) != protocol::kCommitBaudGuard1 || ArgWord(args, 2) != protocol::kCommitBaudGuard2)
            return Reply::Refused();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        // Makes the present rate permanent: with the earlier one forgotten, a break has nothing to
        // go back to.
        sim.rateBeforeChange_ = 0;
        sim.readAtChangedRate_ = false;
        return Reply::Data({});
    }};

    // The recorder module answers its own four-letter commands; without it
    // the instrument refuses them.
    table_["OVIV"] = {0, [moduleFitted](S& sim, const std::string&) {
        if (!moduleFitted(sim))
            return Reply::Refused();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        // High byte first, unlike the words of the other replies, then two zero bytes: 0x0102 goes
        // out as 01 02 00 00.
        std::string v{static_cast<char>(sim.moduleVersion_ >> 8), static_cast<char>(sim.moduleVersion_ & 0xFF), 0, 0};
        return Reply::Data(v);
    }};
    table_["OVIS"] = {0, [moduleFitted, word](S& sim, const std::string&) {
        return moduleFitted(sim) ? word(sim, &S::moduleStatus_) : Reply::Refused();
    }};
    table_["OVIF"] = {0, [moduleFitted](S& sim, const std::string&) {
        if (!moduleFitted(sim))
            return Reply::Refused();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        return Reply::Data(sim.moduleFileInfo_);
    }};
    table_["OVIE"] = {0, [moduleFitted](S& sim, const std::string&) {
        if (!moduleFitted(sim))
            return Reply::Refused();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        // Clears bit 0, which OVIB sets, and keeps the others: 0x0003 becomes 0x0002. Ending a
        // session that is not open is acknowledged too.
        sim.moduleStatus_ &= static_cast<std::uint16_t>(~1u);
        return Reply::Data({});
    }};
    table_["OVIM"] = {2, [moduleFitted](S& sim, const std::string& args) {
        if (!moduleFitted(sim))
            return Reply::Refused();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        sim.moduleM_ = ArgWord(args, 0);
        return Reply::Data({});
    }};
    table_["OVIT"] = {2, [moduleFitted](S& sim, const std::string& args) {
        if (!moduleFitted(sim))
            return Reply::Refused();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        sim.moduleT_ = ArgWord(args, 0);
        return Reply::Data({});
    }};
    table_["OVIB"] = {6, [moduleFitted](S& sim, const std::string& args) {
        if (!moduleFitted(sim))
            return Reply::Refused();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        // A second start is refused until OVIE clears the bit; the error word goes out ahead of
        // the refusal bytes, and the start time of the open session is kept.
        if ((sim.moduleStatus_ & 1) != 0)
            return Reply::Refused(WordBytes(protocol::kOviSessionOpen));
        sim.moduleStatus_ |= 1;
        // The 6 bytes are stored as they came, unchecked, for ModuleStartTime to return.
        sim.moduleStart_ = args;
        return Reply::Data({});
    }};
    InstallConfigCommands();
    InstallMeasuringCommands();
    InstallRecorderCommands();
    InstallFirmwareCommands();
}

}  // namespace testsupport
