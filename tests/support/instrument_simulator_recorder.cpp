// The simulated instrument's recorder: memory, file table, per-file
// configuration, block reads with and without CRC, erase, and block faults.
#include <algorithm>
#include <chrono>
#include <thread>

#include "comm/protocol_values.h"
#include "config/xq_conf.h"
#include "support/instrument_simulator.h"

namespace testsupport
{

namespace
{

// Writes the lowest byte first into bytes the string already has, so the caller must size it to at
// least at + 4.
void PutU32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads from the highest byte down, undoing PutU32. The cast to an unsigned byte keeps values of
// 0x80 and above from sign-extending over the bits already gathered.
std::uint32_t GetU32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

const std::string kAck(2, static_cast<char>(protocol::kAck));

// Whether the hardware record describes an instrument with the data logger,
// whose recorder is read from any address.
bool HasDataLogger(const std::string& hardware)
{
    CXqConf conf;
    auto& record = conf.Hardware();
    // A record that is too short counts as having no logger; bytes beyond the record's size are
    // ignored.
    if (hardware.size() < record.size())
        return false;
    std::copy_n(hardware.begin(), record.size(), record.begin());
    // The classification works on the record copied in above, so it has to follow the copy and
    // precede the query.
    conf.ClassifyInstrument();
    return conf.HasTallor();
}

} // namespace

// Bitwise CRC with polynomial 0x1021, highest bit first, starting at 0 and with no final XOR. The
// single byte 0x01 becomes 0x0100, shifts up to 0x8000 in seven steps, and the eighth drops the
// top bit and leaves 0x1021. An empty string gives 0.
std::uint16_t InstrumentSimulator::Crc16(const std::string& bytes)
{
    std::uint16_t crc = 0;
    for (char c : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ (static_cast<std::uint8_t>(c) << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

void InstrumentSimulator::SetRecorderImage(const std::string& image)
{
    std::lock_guard<std::mutex> lock(mutex_);
    recorder_ = image;
}

std::string InstrumentSimulator::RecorderImage() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return recorder_;
}

void InstrumentSimulator::SetFileEntry(int index, const RecorderFile& file)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The checked access throws std::out_of_range for a bad index; a negative one turns into a
    // huge unsigned value and throws too.
    files_.at(static_cast<std::size_t>(index)) = file;
}

void InstrumentSimulator::ClearFileTable()
{
    std::lock_guard<std::mutex> lock(mutex_);
    files_.fill(RecorderFile{});
}

std::string InstrumentSimulator::FileTable() const
{
    std::string table(512, '\0');
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const RecorderFile& f = files_[i];
            // An end address of zero marks an unused slot, whose 16 bytes stay zero.
            if (f.end == 0)
                continue;
            // As many bytes are replaced as are inserted, so the table keeps its length: longer
            // names are cut to six bytes and shorter ones stay zero-padded.
            table.replace(16 * i, std::min<std::size_t>(6, f.name.size()), f.name.substr(0, 6));
            table[16 * i + 6] = static_cast<char>(f.flags6);
            table[16 * i + 7] = static_cast<char>(f.flags7);
            PutU32(table, 16 * i + 8, f.start);
            PutU32(table, 16 * i + 12, f.end);
        }
    }
    // The checksum adds the first 255 little-endian words modulo 65536, then XORs the sum. With no
    // files the sum is 0, so the table ends in the bytes B7 21. It needs no lock because it reads
    // only the local table.
    std::uint16_t sum = 0;
    for (std::size_t w = 0; w < 255; ++w)
        sum = static_cast<std::uint16_t>(
            sum + (static_cast<std::uint8_t>(table[2 * w]) | (static_cast<std::uint8_t>(table[2 * w + 1]) << 8)));
    sum ^= 0x21B7;
    table[510] = static_cast<char>(sum & 0xFF);
    table[511] = static_cast<char>(sum >> 8);
    return table;
}

void InstrumentSimulator::SetFileConfig(int index, const std::string& hardware, const std::string& head,
                                        const std::string& user)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fileConfigs_[index] = hardware + head + user;
}

void InstrumentSimulator::SetAnswersDataCommand(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answersDataCommand_ = on;
}

void InstrumentSimulator::InjectBlockFaults(BlockFault fault, int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A new call replaces whatever is left of the previous fault and its count.
    blockFault_ = fault;
    blockFaults_ = count;
}

std::vector<InstrumentSimulator::BlockRequest> InstrumentSimulator::BlockRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return blockRequests_;
}

void InstrumentSimulator::InstallRecorderCommands()
{
    using S = InstrumentSimulator;
    // FileTable takes the mutex itself, so this handler must not hold it: a std::mutex cannot be
    // locked twice by one thread.
    table_["RF"] = {0, [](S& sim, const std::string&) {
                        if (sim.State() != protocol::kStateCommand && sim.State() != protocol::kStateDataRetrieval)
                            return Reply::Refused();
                        return Reply::Data(sim.FileTable());
                    }};
    table_["FC"] = {
        2, [](S& sim, const std::string& args) {
            // The file index arrives low byte first: the bytes 01 02 select file 513.
            const int index = static_cast<std::uint8_t>(args[0]) | (static_cast<std::uint8_t>(args[1]) << 8);
            std::lock_guard<std::mutex> lock(sim.mutex_);
            const auto it = sim.fileConfigs_.find(index);
            // A file without a configuration of its own answers with the instrument's current
            // hardware, head and user records.
            return Reply::Data(it != sim.fileConfigs_.end() ? it->second : sim.hardware_ + sim.head_ + sim.user_);
        }};
    table_["FO"] = {4, [](S& sim, const std::string& args) {
                        if ((static_cast<std::uint8_t>(args[0]) | (static_cast<std::uint8_t>(args[1]) << 8)) !=
                                protocol::kEraseGuard1 ||
                            (static_cast<std::uint8_t>(args[2]) | (static_cast<std::uint8_t>(args[3]) << 8)) !=
                                protocol::kEraseGuard2)
                            return Reply::Refused();
                        // The instrument answers nothing while it erases.
                        if (sim.eraseMs_ > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(sim.eraseMs_.load()));
                        // Locked only after the wait, so other threads can still use the simulator
                        // during a long erase.
                        std::lock_guard<std::mutex> lock(sim.mutex_);
                        // Entries with bit 0x80 set in flags6 survive. Only the table is cleared;
                        // the recorder's bytes stay as they were.
                        for (RecorderFile& f : sim.files_)
                            if ((f.flags6 & 0x80) == 0)
                                f = RecorderFile{};
                        return Reply::Data({});
                    }};
    // Block reads answer raw: 06 06, the bytes (and the CRC), 06 06.
    for (const char* letters : {"DC", "RD"}) {
        const std::string name = letters;
        table_[name] = {8, [name](S& sim, const std::string& args) {
                            // The range is half-open: start 1024 and end 2048 ask for 1024 bytes.
                            const std::uint32_t start = GetU32(args, 0);
                            const std::uint32_t end = GetU32(args, 4);
                            std::lock_guard<std::mutex> lock(sim.mutex_);
                            // Logged ahead of the checks, so BlockRequests also lists reads that
                            // are then refused.
                            sim.blockRequests_.push_back({name, start, end});
                            sim.readAtChangedRate_ = sim.rateBeforeChange_ != 0;
                            if (name == "DC" && !sim.answersDataCommand_)
                                return Reply::Refused();
                            // An empty or reversed range, or one running past the image, is
                            // refused whole rather than shortened; an end equal to the image size
                            // is accepted.
                            if (end <= start || end > sim.recorder_.size())
                                return Reply::Refused();
                            // Without the data logger "RD" reads start on a
                            // 1024-byte boundary only.
                            if (name == "RD" && start % 1024 != 0 && !HasDataLogger(sim.hardware_))
                                return Reply::Refused();
                            std::string bytes = sim.recorder_.substr(start, end - start);
                            std::string out = kAck + bytes;
                            if (name == "DC") {
                                // The CRC covers the data alone, without the acknowledge bytes,
                                // and is sent low byte first.
                                const std::uint16_t crc = Crc16(bytes);
                                out += static_cast<char>(crc & 0xFF);
                                out += static_cast<char>(crc >> 8);
                            }
                            out += kAck;
                            // Refused reads have returned by now, so they use up none of the
                            // injected faults.
                            if (sim.blockFaults_ > 0) {
                                --sim.blockFaults_;
                                switch (sim.blockFault_) {
                                case BlockFault::CrcError:
                                    // In a "DC" reply the fourth byte from the end is the low CRC
                                    // byte, so the data stays intact but no longer matches.
                                    out[out.size() - 4] = static_cast<char>(out[out.size() - 4] ^ 0x5A);
                                    break;
                                case BlockFault::ShortBlock:
                                    // A 1024-byte "DC" reply of 1030 bytes is cut to 515: the
                                    // leading acknowledge and 513 data bytes, with no CRC or
                                    // closing acknowledge.
                                    out.resize(out.size() / 2);
                                    break;
                                case BlockFault::Silence:
                                    out.clear();
                                    break;
                                }
                            }
                            return Reply{Reply::Raw, out};
                        }};
    }
}

} // namespace testsupport
