// The simulated instrument's boot loader (firmware upload with its CRC,
// read-back, boot) and the data logger behind its transparent mode.
#include "comm/protocol_values.h"
#include "support/instrument_simulator.h"

namespace testsupport {

namespace {

// Plays the device side of two firmware uploads, with the handlers steered by state_ and
// transparent_. For the instrument, "BL" enters the boot loader, "UG" takes the image, "CR" and
// "FW" let the host verify it, and "BU" returns to command state. For the logger, "TS" opens
// transparent mode, "IN" restarts it into upgrade mode, "UG" takes numbered blocks and "BU" ends
// the session. Handlers change shared members under mutex_ and tests read them back through locked
// getters. Arguments are read as words, low byte first and without a bounds check, so a command's
// declared argument length must cover the words its handler reads.
std::uint16_t Word(const std::string& s, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8));
}

}  // namespace

// The image size must match what the host will send, as "UG" carries no length of its own. With
// checkWord two more bytes are expected after the image: 1000 image bytes make 1002 argument
// bytes.
void InstrumentSimulator::SetFirmwareUpload(std::size_t imageBytes, bool checkWord)
{
    std::lock_guard<std::mutex> lock(mutex_);
    firmwareBytes_ = imageBytes;
    firmwareCheckWord_ = checkWord;
}

// When off, "CR" is refused even in the boot loader, which lets a test drive a host through the
// case without a CRC answer.
void InstrumentSimulator::SetAnswersFirmwareCrc(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answersFirmwareCrc_ = on;
}

// A rate of 0 means the boot loader stays at the current rate.
void InstrumentSimulator::SetBootLoaderRate(std::uint32_t rate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    bootLoaderRate_ = rate;
}

// The last accepted image without its check word; empty again once "BL" has entered the boot
// loader.
std::string InstrumentSimulator::FirmwareReceived() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return firmware_;
}

// Counts boots out of the boot loader; logger boots are kept in LoggerBoots().
int InstrumentSimulator::Boots() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return boots_;
}

// A stuck logger still acknowledges and counts a restart but keeps its mode, so block uploads go
// on being refused unless it started in upgrade mode.
void InstrumentSimulator::SetLogger(bool stuck, bool startInUpgradeMode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    loggerStuck_ = stuck;
    loggerMode_ = startInUpgradeMode ? protocol::kLoggerModeUpgrade : protocol::kLoggerModeNormal;
}

// Block numbers in order of arrival; a block sent twice is listed twice.
std::vector<int> InstrumentSimulator::LoggerBlocks() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loggerBlocks_;
}

// Block data joined in order of arrival. The block numbers do not place the data, so repeated or
// reordered blocks show up as such in the image.
std::string InstrumentSimulator::LoggerImage() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loggerImage_;
}

int InstrumentSimulator::LoggerRestarts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loggerRestarts_;
}

std::vector<InstrumentSimulator::LoggerBoot> InstrumentSimulator::LoggerBoots() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loggerBoots_;
}

void InstrumentSimulator::SetProbeHeadBytes(std::size_t n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    probeHeadBytes_ = n;
}

void InstrumentSimulator::SetGainTableBytes(std::size_t n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    gainTableBytes_ = n;
}

// One entry for each accepted "HC" or "HP", with the two command letters in front of the argument
// bytes; refused writes are not listed.
std::vector<std::string> InstrumentSimulator::HeadWrites() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return headWrites_;
}

std::string InstrumentSimulator::GainTable() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return gainTable_;
}

std::int16_t InstrumentSimulator::PressureOffset() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pressOffset_;
}

void InstrumentSimulator::InstallFirmwareCommands()
{
    using S = InstrumentSimulator;
    // Sends its own answer and returns none, because the answer has to leave at the old rate
    // before the switch. The lock is released first, so Send and SetBaudRate run without mutex_
    // held.
    table_["BL"] = {4, [](S& sim, const std::string& args) {
        std::uint32_t bootRate = 0;
        {
            std::lock_guard<std::mutex> lock(sim.mutex_);
            if (sim.state_ != protocol::kStateCommand || Word(args, 0) != protocol::kBootLowerGuard1 ||
                Word(args, 2) != protocol::kBootLowerGuard2)
                return Reply::Refused();
            sim.state_ = protocol::kStateFirmwareUpgrade;
            // Saved before the rate changes, so that "BU" can go back to it.
            sim.baudBeforeBoot_ = sim.baud_;
            sim.firmware_.clear();
            bootRate = sim.bootLoaderRate_;
        }
        sim.Send(Reply::Data({}), "BL");
        if (bootRate != 0)
            sim.SetBaudRate(bootRate);
        return Reply::None();
    }};
    // "UG": the boot loader's whole image, or one numbered logger block.
    AddCommand("UG", [this](const std::string&) {
                        // Works out how many argument bytes to wait for from the current mode: the
                        // whole image, a block number with 4096 data bytes, or nothing, in which
                        // case the handler refuses.
                        std::lock_guard<std::mutex> lock(mutex_);
                        if (state_ == protocol::kStateFirmwareUpgrade)
                            return firmwareBytes_ + (firmwareCheckWord_ ? 2 : 0);
                        if (transparent_)
                            return std::size_t{2 + 4096};
                        return std::size_t{0};
                    },
                    [](S& sim, const std::string& args) {
                        std::lock_guard<std::mutex> lock(sim.mutex_);
                        if (sim.state_ == protocol::kStateFirmwareUpgrade) {
                            std::string image = args.substr(0, sim.firmwareBytes_);
                            // The CRC covers the image without the check word behind it. A
                            // mismatch returns before anything is stored, so "CR" and "FW" do not
                            // see the rejected image.
                            if (sim.firmwareCheckWord_ && Word(args, sim.firmwareBytes_) != Crc16(image))
                                return Reply::Refused();
                            // Must be computed before the image is moved from on the next line.
                            sim.crc_ = Crc16(image);
                            sim.firmware_ = std::move(image);
                            return Reply::Data({});
                        }
                        if (!sim.transparent_ || sim.loggerMode_ != protocol::kLoggerModeUpgrade)
                            return Reply::Refused();
                        // The first word is the block number and the rest is data, so a full block
                        // adds 4096 bytes to the image.
                        sim.loggerBlocks_.push_back(Word(args, 0));
                        sim.loggerImage_ += args.substr(2);
                        return Reply::Data({});
                    });
    table_["CR"] = {0, [](S& sim, const std::string&) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        if (sim.state_ != protocol::kStateFirmwareUpgrade || !sim.answersFirmwareCrc_)
            return Reply::Refused();
        return Reply::Word(sim.crc_);
    }};
    table_["FW"] = {0, [](S& sim, const std::string&) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        if (sim.state_ != protocol::kStateFirmwareUpgrade)
            return Reply::Refused();
        // Sends back the stored image, or no bytes if nothing has been accepted since "BL".
        return Reply::Data(sim.firmware_);
    }};
    // "BU": boots the instrument's image (4 argument bytes, in the boot
    // loader) or the logger's (6, in transparent mode).
    AddCommand("BU", [this](const std::string&) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        return state_ == protocol::kStateFirmwareUpgrade ? std::size_t{4} : std::size_t{6};
                    },
                    [](S& sim, const std::string& args) {
                        std::uint32_t rate = 0;
                        {
                            std::lock_guard<std::mutex> lock(sim.mutex_);
                            if (sim.state_ == protocol::kStateFirmwareUpgrade) {
                                if (Word(args, 0) != protocol::kBootUpperGuard1 ||
                                    Word(args, 2) != protocol::kBootUpperGuard2)
                                    return Reply::Refused();
                                // Leaves the boot loader and fetches the rate saved by "BL", to be
                                // applied after the answer.
                                sim.state_ = protocol::kStateCommand;
                                ++sim.boots_;
                                rate = sim.baudBeforeBoot_;
                            } else {
                                if (!sim.transparent_ || sim.loggerMode_ != protocol::kLoggerModeUpgrade)
                                    return Reply::Refused();
                                // The first two words form a 32-bit value, low word first: 0x1234
                                // and 0x0001 give 0x00011234. The third word is kept separately.
                                sim.loggerBoots_.push_back(
                                    {static_cast<std::uint32_t>(Word(args, 0) | (Word(args, 2) << 16)), Word(args, 4)});
                                // Booting ends the logger session, so a further upload needs "TS"
                                // and then "IN" again.
                                sim.transparent_ = false;
                                sim.loggerMode_ = protocol::kLoggerModeNormal;
                            }
                        }
                        // As with "BL", the answer goes out before the rate changes. A logger boot
                        // leaves rate at 0 and so keeps the current one.
                        sim.Send(Reply::Data({}), "BU");
                        if (rate != 0)
                            sim.SetBaudRate(rate);
                        return Reply::None();
                    });
    // Head and gain table uploads, the pressure offset.
    AddCommand("HC", [](const std::string& a) {
        if (a.size() < 6)
            return kUnknownLength;
        // Bit 0x04 of the sixth byte announces an extended head: the transfer is then 224 + 96 =
        // 320 bytes long, otherwise 224.
        const bool ext = (static_cast<std::uint8_t>(a[5]) & 0x04) != 0;
        return std::size_t{224} + (ext ? 96 : 0);
    }, [](S& sim, const std::string& args) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        if (sim.state_ != protocol::kStateCommand)
            return Reply::Refused();
        sim.headWrites_.push_back("HC" + args);
        sim.head_ = args.substr(0, 224);
        // A write without the extended part leaves the earlier extended head in place.
        if (args.size() > 224)
            sim.extHead_ = args.substr(224);
        return Reply::Data({});
    });
    AddCommand("HP", [this](const std::string&) {
        std::lock_guard<std::mutex> lock(mutex_);
        return probeHeadBytes_;
    }, [](S& sim, const std::string& args) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        if (sim.state_ != protocol::kStateCommand)
            return Reply::Refused();
        sim.headWrites_.push_back("HP" + args);
        // Overwrites the front of the head record and keeps the rest: a 100-byte write changes
        // bytes 0 to 99. Bytes past 224 appear in headWrites_ but not in the head.
        sim.head_.replace(0, std::min<std::size_t>(args.size(), 224), args.substr(0, 224));
        return Reply::Data({});
    });
    AddCommand("WG", [this](const std::string&) {
        std::lock_guard<std::mutex> lock(mutex_);
        return gainTableBytes_;
    }, [](S& sim, const std::string& args) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        if (sim.state_ != protocol::kStateCommand)
            return Reply::Refused();
        sim.gainTable_ = args;
        return Reply::Data({});
    });
    table_["OS"] = {2, [](S& sim, const std::string& args) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        // Read as a signed word: the bytes F0 D8 are 0xD8F0, or -10000. Values from -11000 to
        // -9000 are accepted, both ends included.
        const auto v = static_cast<std::int16_t>(Word(args, 0));
        if (sim.state_ != protocol::kStateCommand || v < -11000 || v > -9000)
            return Reply::Refused();
        sim.pressOffset_ = v;
        return Reply::Data({});
    }};
    table_["TS"] = {2, [](S& sim, const std::string& args) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        if (sim.state_ != protocol::kStateCommand || Word(args, 0) != 3)
            return Reply::Refused();
        sim.transparent_ = true;
        return Reply::Data({});
    }};
    // Waits for two argument bytes but ignores them; answers the logger's mode, so a host can see
    // whether a restart took effect.
    table_["RR"] = {2, [](S& sim, const std::string&) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        if (!sim.transparent_)
            return Reply::Refused();
        return Reply::Word(sim.loggerMode_);
    }};
    table_["IN"] = {4, [](S& sim, const std::string& args) {
        std::lock_guard<std::mutex> lock(sim.mutex_);
        if (!sim.transparent_ || Word(args, 0) != protocol::kLoggerRestartGuard1 ||
            Word(args, 2) != protocol::kLoggerRestartGuard2)
            return Reply::Refused();
        // Counted even when the logger is stuck, so a test can tell a restart that had no effect
        // from one that was not accepted.
        ++sim.loggerRestarts_;
        if (!sim.loggerStuck_)
            sim.loggerMode_ = protocol::kLoggerModeUpgrade;
        return Reply::Data({});
    }};
}

}  // namespace testsupport
