// The simulated instrument's clock, its start commands and the data stream
// it sends while it measures.
#include <algorithm>
#include <chrono>

#include "comm/protocol_values.h"
#include "config/instrument_clock.h"
#include "platform/calendar.h"
#include "support/instrument_simulator.h"

namespace testsupport
{

namespace
{

using SteadyClock = std::chrono::steady_clock;

// 2024-05-06 07:08:09 as the instrument keeps it.
const std::string kDefaultClock("\x08\x09\x06\x07\x24\x05", 6);

constexpr auto kFirstDataDelay = std::chrono::milliseconds(50);

// Sleeps until the time, in short steps so that a stop is seen at once.
bool SleepUntil(SteadyClock::time_point until, const std::atomic<bool>& stop)
{
    // The stop is looked at before the time, so a stop that is already set gives false even when
    // the time has passed.
    while (!stop) {
        const auto now = SteadyClock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(std::min<SteadyClock::duration>(until - now, std::chrono::milliseconds(5)));
    }
    return false;
}

} // namespace

void InstrumentSimulator::SetClockBytes(const std::string& sixBytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = sixBytes;
    // A shorter text is filled up with zero bytes and a longer one cut, so that clock_ holds six
    // bytes.
    clock_.resize(6, '\0');
    clockSetAt_ = SteadyClock::now();
}

std::string InstrumentSimulator::ClockBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return ClockNowLocked();
}

// The time shown so far is written into clock_ before the rate changes. Without that, the time
// already run would be counted again at the new speed: 10 s at speed 1 would become 600 s on a
// change to 60. Restarting clockSetAt_ also keeps the time the clock stood still from being added
// when it runs again.
void InstrumentSimulator::SetClockRuns(bool on, double speed)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = ClockNowLocked();
    clockSetAt_ = SteadyClock::now();
    clockRuns_ = on;
    clockSpeed_ = speed > 0.0 ? speed : 1.0;
}

// The caller holds mutex_, which is not recursive, so this must not lock it. clock_ stays the time
// that was set and is not moved on: each call adds the time since clockSetAt_, times the speed.
// Bytes that do not read as a clock, or that give no valid date, come back unchanged even while
// the clock runs.
std::string InstrumentSimulator::ClockNowLocked() const
{
    if (!clockRuns_)
        return clock_;
    BcdClock bcd;
    if (!bcd.Read(ByteView::OfText(clock_)))
        return clock_;
    SYSTEMTIME st{};
    BcdClockToSystemTime(0, st, bcd);
    if (!plat::IsValidSystemTime(st))
        return clock_;
    // Only whole seconds are added: 1.51 s at speed 60 is 90.6, so the clock moves on by 90 s.
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - clockSetAt_).count() * clockSpeed_;
    const SYSTEMTIME now = plat::UnixMsToSystemTime(plat::SystemTimeToUnixMs(st) +
                                                    static_cast<std::int64_t>(seconds) * 1000);
    SystemTimeToBcdClock(bcd, now);
    const auto b = bcd.Bytes();
    return std::string(b.begin(), b.end());
}

void InstrumentSimulator::SetCrc(std::uint16_t crc)
{
    std::lock_guard<std::mutex> lock(mutex_);
    crc_ = crc;
}

void InstrumentSimulator::SetStream(const Stream& stream)
{
    std::lock_guard<std::mutex> lock(mutex_);
    stream_ = stream;
}

std::string InstrumentSimulator::LastStart() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastStart_;
}

// Polls streaming_, so it also returns true at once when no stream is running. A stream that is
// held still counts as running and lets the wait time out.
bool InstrumentSimulator::WaitStreamDone(unsigned timeoutMs) const
{
    const auto end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (streaming_) {
        if (SteadyClock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void InstrumentSimulator::HoldStream()
{
    std::lock_guard<std::mutex> lock(holdMutex_);
    held_ = true;
    // Items allowed under an earlier hold but not used are dropped, else they would slip through
    // this one.
    itemsLetGo_ = 0;
}

void InstrumentSimulator::LetItemsGo(std::size_t count)
{
    {
        std::lock_guard<std::mutex> lock(holdMutex_);
        // Allowances add up: calls with 3 and then 2 let five items go.
        itemsLetGo_ += count;
    }
    holdCv_.notify_all();
}

void InstrumentSimulator::ReleaseStream()
{
    {
        std::lock_guard<std::mutex> lock(holdMutex_);
        held_ = false;
    }
    holdCv_.notify_all();
}

// Called by the stream thread once per item, whatever the item's size. False means the stream was
// stopped and the item must not be sent.
bool InstrumentSimulator::WaitToSendItem()
{
    std::unique_lock<std::mutex> lock(holdMutex_);
    // A stop does not notify: the wait looks at it every few milliseconds.
    while (held_ && itemsLetGo_ == 0) {
        if (streamStop_)
            return false;
        holdCv_.wait_for(lock, std::chrono::milliseconds(5));
    }
    // A held stream leaves the loop above only with an allowance left, so the count cannot wrap
    // below zero. A stream that is not held uses none up.
    if (held_)
        --itemsLetGo_;
    return !streamStop_;
}

// The seed is fixed, so each call gives the same bytes and a longer text begins with the shorter
// one. 0xA5 is left out, so the noise never holds a sync byte, and the loop runs on until the
// count is reached.
std::string InstrumentSimulator::Garbage(std::size_t count)
{
    std::string out;
    out.reserve(count);
    std::uint32_t x = 0x2545F491u;
    while (out.size() < count) {
        x = x * 1664525u + 1013904223u;
        const auto b = static_cast<char>(x >> 24);
        if (static_cast<std::uint8_t>(b) != 0xA5)
            out.push_back(b);
    }
    return out;
}

// Only 64 bytes follow a size field that claims far more, so a reader that goes by the size keeps
// waiting for the rest.
std::string InstrumentSimulator::NoiseBurst()
{
    // A sync byte, a profile id and a size of 65535 words, then noise.
    return std::string("\xA5\x20\xFF\xFF", 4) + Garbage(60);
}

InstrumentSimulator::Stream InstrumentSimulator::StreamForStart()
{
    Stream stream;
    StreamSource source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stream = stream_;
        source = streamSource_;
    }
    // The source is called with mutex_ free, because it gets the simulator and may call methods
    // that take the lock, such as ClockBytes.
    if (source)
        stream = source(*this);
    return stream;
}

void InstrumentSimulator::StartStream()
{
    PlayStream(TakeStream());
}

// Kept apart from PlayStream so that a start command can send its acknowledge between the two. The
// old stream ends first, so none of its bytes can follow that acknowledge.
InstrumentSimulator::Stream InstrumentSimulator::TakeStream()
{
    StopStream();
    Stream stream = StreamForStart();
    // A check start streams the check's records.
    CheckStream(stream);
    return stream;
}

void InstrumentSimulator::PlayStream(const Stream& stream)
{
    // With no items and no next function, no thread is started and streaming_ is not set.
    if (stream.items.empty() && !stream.next)
        return;
    std::lock_guard<std::mutex> lock(streamThreadMutex_);
    // A stream started meanwhile by another thread ends first.
    if (streamThread_.joinable()) {
        // Assigning to a std::thread that is still joinable ends the program, so the old one is
        // joined here. The stop flag may be cleared only after the join, or the old loop could
        // miss it and go on.
        streamStop_ = true;
        streamThread_.join();
    }
    streamStop_ = false;
    // Set before the thread exists, so that a WaitStreamDone right after this call does not return
    // too early.
    streaming_ = true;
    streamThread_ = std::thread([this, stream] { StreamLoop(stream); });
}

void InstrumentSimulator::StartMeasuringNow()
{
    SetState(1);
    StartStream();
}

void InstrumentSimulator::StopStream()
{
    std::lock_guard<std::mutex> lock(streamThreadMutex_);
    streamStop_ = true;
    // A thread cannot join itself. When the stream's own thread calls this, only the flag is set,
    // the loop ends by itself, and the next stop or play from another thread joins it.
    if (streamThread_.joinable() && streamThread_.get_id() != std::this_thread::get_id())
        streamThread_.join();
    streaming_ = false;
}

// Runs on streamThread_ with its own copy of the stream. Times are counted from the one start
// point and not from the item before, so small delays do not add up. The loops are left early only
// by a stop or when next has no more items.
void InstrumentSimulator::StreamLoop(Stream stream)
{
    // The first measurement takes a moment after the start command.
    const auto start = SteadyClock::now() + kFirstDataDelay;
    std::uint64_t sent = 0;
    std::size_t items = 0;
    if (stream.next) {
        // Each item at its own time.
        double at = 0.0;
        std::string item;
        for (std::size_t index = 0; !streamStop_; ++index) {
            double gap = 0.0;
            item.clear();
            // The gap is the time from this item to the one after it: gaps of 1.0 and 0.5 put the
            // first three items at 0, 1.0 and 1.5 s after the start. A negative gap counts as 0.
            if (!stream.next(index, item, gap) || !WaitToSendItem())
                break;
            if (!SleepUntil(start + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(at)),
                            streamStop_))
                break;
            for (std::size_t done = 0; done < item.size() && !streamStop_;) {
                std::size_t written = 0;
                device_->Write(item.data() + done, item.size() - done, written, 200);
                // A write may take only part of the item, so the loop goes on from the first byte
                // not yet taken.
                done += written;
                sent += written;
                streamedBytes_ = sent;
            }
            at += std::max(gap, 0.0);
            streamedItems_ = ++items;
        }
        streaming_ = false;
        return;
    }
    // A repeat of 0 plays the items over and over until a stop.
    for (unsigned round = 0; !streamStop_ && (stream.repeat == 0 || round < stream.repeat); ++round) {
        for (const std::string& item : stream.items) {
            if (streamStop_ || !WaitToSendItem())
                break;
            // Only the first item waits for the start here; without a rate, later ones follow
            // straight on.
            if (items == 0 && !SleepUntil(start, streamStop_))
                break;
            // The item count runs on over the rounds: at 8 items per second, item 4 is due 0.5 s
            // after the start.
            if (stream.itemsPerSecond > 0.0 &&
                !SleepUntil(start + std::chrono::duration_cast<SteadyClock::duration>(
                                        std::chrono::duration<double>(items / stream.itemsPerSecond)),
                            streamStop_))
                break;
            // Paced in pieces of about 5 ms of line time.
            const std::size_t piece =
                stream.bytesPerSecond > 0 ? std::max<std::size_t>(1, stream.bytesPerSecond / 200) : item.size();
            // At 19200 bytes per second a piece is 96 bytes; below 200 it is a single byte. With
            // no byte rate the whole item is one piece.
            for (std::size_t at = 0; at < item.size() && !streamStop_;) {
                // Paced by the total sent since the start: after 960 bytes at 9600 per second the
                // next piece is due at 0.1 s. A stream that has fallen behind sends without
                // waiting until it has caught up.
                if (stream.bytesPerSecond > 0 &&
                    !SleepUntil(start + std::chrono::duration_cast<SteadyClock::duration>(
                                            std::chrono::duration<double>(double(sent) / stream.bytesPerSecond)),
                                streamStop_))
                    break;
                const std::size_t n = std::min(piece, item.size() - at);
                std::size_t written = 0;
                device_->Write(item.data() + at, n, written, 200);
                at += written;
                sent += written;
                streamedBytes_ = sent;
            }
            ++items;
            streamedItems_ = items;
        }
    }
    // Asked for only when the list of items ran to its end, not after a stop.
    if (stream.vanishAtEnd && !streamStop_)
        vanishRequested_ = true;
    streaming_ = false;
}

// Each entry gives the number of argument bytes and the handler. The handlers lock mutex_
// themselves, so they must use ClockNowLocked and not ClockBytes, which would lock it a second
// time.
void InstrumentSimulator::InstallMeasuringCommands()
{
    using S = InstrumentSimulator;
    clock_ = kDefaultClock;

    table_["RC"] = {0, [](S& sim, const std::string&) {
                        std::lock_guard<std::mutex> lock(sim.mutex_);
                        if (sim.state_ != protocol::kStateCommand && sim.state_ != protocol::kStateDataRetrieval)
                            return Reply::Refused();
                        return Reply::Data(sim.ClockNowLocked());
                    }};
    table_["SC"] = {6, [](S& sim, const std::string& args) {
                        std::lock_guard<std::mutex> lock(sim.mutex_);
                        if (sim.state_ != protocol::kStateCommand && sim.state_ != protocol::kStateDataRetrieval)
                            return Reply::Refused();
                        // The bytes are taken without a check; ones that form no valid clock are
                        // read back as sent and do not advance.
                        sim.clock_ = args;
                        sim.clockSetAt_ = SteadyClock::now();
                        return Reply::Data({});
                    }};
    table_["CR"] = {0, [](S& sim, const std::string&) {
                        std::lock_guard<std::mutex> lock(sim.mutex_);
                        if (sim.state_ != protocol::kStateFirmwareUpgrade)
                            return Reply::Refused();
                        return Reply::Word(sim.crc_);
                    }};
    // Every start: acknowledged in command mode, then the stream begins.
    for (const char* name : {"SS", "ST", "SR", "SD", "SA", "DD", "AA", "CS", "AD", "DI"}) {
        const std::string command = name;
        // LastStart therefore gives six bytes after a DI, the name and its four argument bytes,
        // and just the name after the others.
        const std::size_t args = command == "DI" ? 4 : 0;
        table_[command] = {args, [command](S& sim, const std::string& a) {
                               {
                                   // The state is checked and changed under one lock, so a second
                                   // start finds the instrument measuring and is refused. The lock
                                   // must end with this block, because TakeStream locks mutex_
                                   // again.
                                   std::lock_guard<std::mutex> lock(sim.mutex_);
                                   if (sim.state_ != protocol::kStateCommand)
                                       return Reply::Refused();
                                   sim.state_ = protocol::kStateMeasuring;
                                   sim.lastStart_ = command + a;
                               }
                               // What the start streams is settled before the
                               // acknowledge, so the program never sees the
                               // start answered before the instrument took it.
                               const Stream stream = sim.TakeStream();
                               sim.Send(Reply::Data({}), command);
                               sim.PlayStream(stream);
                               // The acknowledge has already gone out through Send, ahead of the
                               // first data.
                               return Reply::None();
                           }};
    }
}

} // namespace testsupport
