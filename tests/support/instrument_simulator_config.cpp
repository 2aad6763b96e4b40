// The simulated instrument's configuration: the records it keeps, the
// transfers that read and write them, and the data logger's station record.
#include <algorithm>

#include "comm/protocol_values.h"
#include "support/config_builders.h"
#include "support/instrument_simulator.h"

namespace testsupport
{

namespace
{

// Keeps the configuration records as raw byte strings and registers the commands that transfer
// them. Tests set and read the strings through locked accessors, while the command handlers answer
// from the same strings or overwrite them, so a record written by command shows up in the next
// read. A handler checks the instrument state and touches the record under one lock, refusing when
// the state does not fit. The station record is held at this fixed size whatever length is sent.
constexpr std::size_t kStationBytes = 2250;

} // namespace

// Replaces the three records together under one lock, so a "GA" transfer cannot mix old and new
// ones. The bytes are taken as given, without a check of length or checksum; the extended head
// stays as it was.
void InstrumentSimulator::SetConfiguration(const std::string& hardware, const std::string& head,
                                           const std::string& user)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hardware_ = hardware;
    head_ = head;
    user_ = user;
}

void InstrumentSimulator::SetExtHead(const std::string& extHead)
{
    std::lock_guard<std::mutex> lock(mutex_);
    extHead_ = extHead;
}

// Shorter records are filled with zeros and longer ones cut. Unlike a "WS" write, this does not
// move the checksum to the end, so pass a full-length record if its checksum matters.
void InstrumentSimulator::SetStation(const std::string& record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    station_ = record;
    station_.resize(kStationBytes, '\0');
}

// Returns a copy, as the other readers here do, so the caller can inspect it while commands go on
// changing the record.
std::string InstrumentSimulator::Hardware() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hardware_;
}

std::string InstrumentSimulator::Head() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return head_;
}

std::string InstrumentSimulator::User() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return user_;
}

std::string InstrumentSimulator::Station() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return station_;
}

// The length as sent, before padding: after a 1500-byte write this gives 1500 while Station()
// returns 2250 bytes.
std::size_t InstrumentSimulator::LastStationWriteBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stationWrite_;
}

// The reason is set before the fault is injected, so that the refusal finds it in place.
void InstrumentSimulator::RefuseWithReason(const std::string& command, std::uint16_t reason)
{
    SetConfigurationError(reason);
    InjectFault({Fault::Refuse, command, 1});
}

// Fills in default records, then the command table. It writes the members without taking mutex_,
// so it has to run before other threads use the simulator.
void InstrumentSimulator::InstallConfigCommands()
{
    using S = InstrumentSimulator;
    hardware_ = AsString(BuildHardwareConfig());
    head_ = AsString(BuildHeadConfig());
    extHead_ = AsString(BuildExtHeadConfig());
    user_ = AsString(BuildUserConfig());
    station_ = std::string(kStationBytes, '\0');

    // A transfer allowed in the given states answers the records' bytes.
    using Record = std::string S::*;
    // The handler keeps pointers to members, not the records' contents, so it sends what the
    // simulator holds at the time of the command.
    auto transfer = [](std::vector<std::uint16_t> allowed, std::vector<Record> records) {
        return [allowed, records](S& sim, const std::string&) {
            std::lock_guard<std::mutex> lock(sim.mutex_);
            if (std::find(allowed.begin(), allowed.end(), sim.state_) == allowed.end())
                return Reply::Refused();
            std::string out;
            for (Record r : records)
                out += sim.*r;
            return Reply::Data(out);
        };
    };
    // The records follow one another without separators, in the order hardware, head, user; the
    // reader splits them by their lengths. The leading 0 is the number of argument bytes to wait
    // for.
    table_["GA"] = {0, transfer({2, 4}, {&S::hardware_, &S::head_, &S::user_})};
    table_["GP"] = {0, transfer({2, 0}, {&S::hardware_})};
    table_["GH"] = {0, transfer({2, 0}, {&S::head_})};
    table_["GT"] = {0, transfer({2, 0}, {&S::extHead_})};
    table_["GC"] = {0, transfer({2}, {&S::user_})};
    table_["GS"] = {0, transfer({2}, {&S::station_})};
    // Waits for 512 bytes, which become the user record unchecked; later starts are judged by the
    // words in it.
    table_["CC"] = {512, [](S& sim, const std::string& args) {
                        std::lock_guard<std::mutex> lock(sim.mutex_);
                        if (sim.state_ != protocol::kStateCommand)
                            return Reply::Refused();
                        sim.user_ = args;
                        return Reply::Data({});
                    }};
    // The station record tells its own length in its first word.
    table_["WS"] = {0,
                    [](S& sim, const std::string& args) {
                        std::lock_guard<std::mutex> lock(sim.mutex_);
                        if (sim.state_ != protocol::kStateCommand)
                            return Reply::Refused();
                        // Noted before the resize below, which would hide the length sent.
                        sim.stationWrite_ = args.size();
                        sim.station_ = args;
                        sim.station_.resize(kStationBytes, '\0');
                        // The stored record ends with its checksum word.
                        if (args.size() >= 2) {
                            // After a shorter write the checksum would be left in the middle: for
                            // 1500 bytes, bytes 1498 and 1499 are copied to 2248 and 2249.
                            sim.station_[kStationBytes - 2] = args[args.size() - 2];
                            sim.station_[kStationBytes - 1] = args[args.size() - 1];
                        }
                        return Reply::Data({});
                    },
                    [](const std::string& soFar) {
                        // The length cannot be worked out until both bytes of the first word have
                        // arrived.
                        if (soFar.size() < 2)
                            return kUnknownLength;
                        std::size_t words =
                            static_cast<std::uint8_t>(soFar[0]) | (static_cast<std::uint8_t>(soFar[1]) << 8);
                        // A word of 750 gives 1500 bytes; 400 would give 800 and is raised to
                        // 1024, and anything over 1125 words is held at 2250.
                        return std::clamp<std::size_t>(2 * words, 1024, kStationBytes);
                    }};
}

} // namespace testsupport
