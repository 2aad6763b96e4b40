// qumo-sim: opens a pseudo-terminal, prints the path of its terminal side
// and plays the instrument on it until interrupted. Started (or with
// --state 1) it streams what the configuration written to it asks for:
// current profiles at its interval, and wave bursts of a synthetic sea when
// the plan has waves. Its clock runs from the time the program sets.
//
//   qumo-sim [--baud RATE] [--state N] [--id TEXT] [--module] [--speed FACTOR] [--hs M --tp S --from DEG]
//            [--recorder FILES]
//
// --recorder puts FILES files of current profiles on the recorder (600
// profiles of 20 cells each, one a second), to be retrieved and converted;
// replies then come at the pace of a 115200-baud line. An erase of the
// recorder takes six seconds; the firmware upgrade takes a file of 262146
// bytes (the image and its CRC-16) whose name fits the instrument
// ("fluxora341.bin"); --firmware-image FILE writes such a file and exits.
// --module puts the recorder module with an SD card of a few files in the
// link; --logger fits the data logger, whose firmware can then be upgraded.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "comm/xq_comm.h"
#include "platform/file.h"
#include "platform/format.h"
#include "platform/serial_pty.h"
#include "platform/write_signals.h"
#include "support/config_builders.h"
#include "support/instrument_simulator.h"
#include "support/instrument_simulator_live.h"
#include "support/recorder_files.h"

namespace {

const char kUsage[] =
    "usage: qumo-sim [--baud RATE] [--state 0-5] [--id TEXT] [--module] [--speed 1-1000]\n"
    "                [--hs METRES] [--tp SECONDS] [--from DEGREES]\n"
    "                [--recorder 1-31] [--logger] [--firmware-image FILE] [--help]\n";

const char kOptions[] =
    "Plays the instrument on a pseudo-terminal and prints the terminal's path.\n"
    "  --baud RATE       line rate the instrument answers at (default 9600)\n"
    "  --state 0-5       state at start: 0 firmware upgrade, 1 measuring, 2 command\n"
    "                    mode (default), 3 other, 4 data retrieval, 5 confirmation\n"
    "  --id TEXT         identification (up to 8 characters)\n"
    "  --module          recorder module with an SD card of a few files in the link\n"
    "  --speed 1-1000    instrument time runs this many times faster (default 1)\n"
    "  --hs METRES       significant wave height of the synthetic sea (0.01-20)\n"
    "  --tp SECONDS      peak period of the synthetic sea (2-25)\n"
    "  --from DEGREES    direction the waves come from (0-360)\n"
    "  --recorder 1-31   that many files of current profiles on the recorder\n"
    "  --logger          data logger with an SD card fitted\n"
    "  --firmware-image FILE  writes a firmware image that the simulator's boot\n"
    "                    loader takes (name it fluxora341.bin) and exits\n"
    "  --help            this text\n"
    "Stops on SIGINT or SIGTERM.\n";

void Usage()
{
    std::fputs(kUsage, stderr);
}

bool NumberArg(int argc, char** argv, int& i, long long low, long long high, long long& value)
{
    if (i + 1 >= argc || !plat::ParseInt(argv[i + 1], value) || value < low || value > high)
        return false;
    ++i;
    return true;
}

bool RealArg(int argc, char** argv, int& i, double low, double high, double& value)
{
    if (i + 1 >= argc)
        return false;
    char* end = nullptr;
    const double v = std::strtod(argv[i + 1], &end);
    if (end == argv[i + 1] || *end != '\0' || !(v >= low && v <= high))
        return false;
    value = v;
    ++i;
    return true;
}

// The image the boot loader takes: the firmware section with its CRC-16
// behind it, as the program checks it for a file of this name.
constexpr std::size_t kFirmwareImageBytes = CXqComm::kFirmwareSectionBytes - 2;

int WriteFirmwareImage(const std::string& path)
{
    std::string file(kFirmwareImageBytes, '\0');
    std::uint32_t seed = 341;
    for (char& c : file) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The simulated instrument is of type 3; the file's name picks the key
    // its check word is kept under.
    const std::uint16_t word = static_cast<std::uint16_t>(
        testsupport::InstrumentSimulator::Crc16(file) ^ CXqComm::FirmwareVariantKey(name, 3));
    file += static_cast<char>(word & 0xFF);
    file += static_cast<char>(word >> 8);
    plat::FileError error;
    if (!plat::BinaryFile::WriteAll(path, file.data(), file.size(), &error)) {
        std::fprintf(stderr, "qumo-sim: %s\n", error.Text().c_str());
        return 1;
    }
    std::printf("%s: %zu bytes, a firmware image for the simulator's boot loader\n", path.c_str(), file.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    long long baud = 9600, state = 2, recorderFiles = 0;
    std::string id;
    bool module = false;
    bool logger = false;
    testsupport::LiveOptions live;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(kOptions, stdout);
            return 0;
        }
        if (arg == "--baud") {
            ok = NumberArg(argc, argv, i, 1, 20000000, baud);
        } else if (arg == "--state") {
            ok = NumberArg(argc, argv, i, 0, 5, state);
        } else if (arg == "--id" && i + 1 < argc) {
            id = argv[++i];
        } else if (arg == "--module") {
            module = true;
        } else if (arg == "--logger") {
            logger = true;
        } else if (arg == "--speed") {
            ok = RealArg(argc, argv, i, 1.0, 1000.0, live.speed);
        } else if (arg == "--hs") {
            ok = RealArg(argc, argv, i, 0.01, 20.0, live.sea.hs);
        } else if (arg == "--tp") {
            ok = RealArg(argc, argv, i, 2.0, 25.0, live.sea.tp);
        } else if (arg == "--from") {
            ok = RealArg(argc, argv, i, 0.0, 360.0, live.sea.fromDeg);
        } else if (arg == "--recorder") {
            ok = NumberArg(argc, argv, i, 1, 31, recorderFiles);
        } else if (arg == "--firmware-image" && i + 1 < argc) {
            return WriteFirmwareImage(argv[++i]);
        } else {
            ok = false;
        }
        if (!ok) {
            Usage();
            return 2;
        }
    }

    // Block the stop signals before any thread starts, then wait for one.
    // A reader of the output that quits fails the write instead of ending
    // the simulator.
    plat::IgnoreWriteSignals();
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    plat::PseudoTerminal pty;
    int err = 0;
    if (!pty.Open(err)) {
        std::fprintf(stderr, "qumo-sim: cannot open a pseudo-terminal: %s\n", std::strerror(err));
        return 1;
    }
    testsupport::InstrumentSimulator sim(pty.TakeMaster());
    sim.SetBaudRate(static_cast<std::uint32_t>(baud));
    sim.SetState(static_cast<std::uint16_t>(state));
    if (!id.empty())
        sim.SetIdentification(id.substr(0, 8));
    sim.SetRecorderModule(module);
    if (logger)
        sim.SetLogger(false);
    const testsupport::Bytes hw = testsupport::BuildHardwareConfig(testsupport::LiveHardware(logger));
    sim.SetConfiguration(std::string(hw.begin(), hw.end()), sim.Head(), sim.User());
    // An empty recorder (replaced by --recorder's files below).
    sim.SetRecorderImage(std::string(testsupport::kLiveRecorderBytes, '\0'));
    // The instrument's clock keeps the computer's time until the program
    // sets it.
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        auto bcd = [](int v) { return static_cast<char>(((v / 10) << 4) | (v % 10)); };
        const char clock[6] = {bcd(local.tm_min), bcd(local.tm_sec), bcd(local.tm_mday),
                               bcd(local.tm_hour), bcd(local.tm_year % 100), bcd(local.tm_mon + 1)};
        sim.SetClockBytes(std::string(clock, 6));
    }
    // Live records of the plan written to it, the checks' and the sensor
    // calibrations' own streams.
    testsupport::SetUpLiveInstrument(sim, live);
    if (recorderFiles > 0) {
        std::vector<testsupport::RecorderFileSpec> files;
        for (long long k = 0; k < recorderFiles; ++k)
            files.push_back({k % 2 == 0 ? "SITE" : "CAST", 600, 20, static_cast<int>(k) * 3600});
        testsupport::FillRecorder(sim, files, 64 * 65536);
        // Replies come at the pace of a 115200-baud line, so a download
        // takes the time it takes on an instrument.
        sim.SetReplyPacing(11520);
    }
    if (module) {
        // The module's SD card: 8 GB with 3 GB free, and a few files of the
        // past deployments ("OVIL" lists them; clocks are BCD: minute,
        // second, day, hour, year, month).
        std::string info(16, '\0');
        const std::uint64_t freeBytes = 3000000000ULL, capacity = 8000000000ULL;
        for (int k = 0; k < 8; ++k) {
            info[static_cast<std::size_t>(k)] = static_cast<char>((freeBytes >> (8 * k)) & 0xFF);
            info[static_cast<std::size_t>(8 + k)] = static_cast<char>((capacity >> (8 * k)) & 0xFF);
        }
        sim.SetModuleFileInfo(info);
        testsupport::InstallCardDirectory(
            sim, testsupport::BuildCardDirectory({{"HARBR1", 52428800, {0x00, 0x00, 0x06, 0x07, 0x24, 0x05}, 0x0001},
                                                  {"HARBR2", 104857600, {0x30, 0x00, 0x20, 0x12, 0x24, 0x05}, 0x0001},
                                                  {"SYSLOG", 18432, {0x15, 0x42, 0x02, 0x09, 0x24, 0x06}, 0x0004},
                                                  {"FJORD1", 2147483648ULL, {0x00, 0x00, 0x01, 0x00, 0x24, 0x07}, 0x0000}}));
    }
    // An erase takes its time, as on a real recorder; the boot loader takes
    // a firmware file of the whole section (image and check word).
    sim.SetEraseDuration(6000);
    sim.SetFirmwareUpload(kFirmwareImageBytes, true);
    if (state == 1)
        sim.StartMeasuringNow();
    sim.Start();

    std::printf("%s\n", pty.SlavePath().c_str());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop, &sig);
    sim.Stop();
    return 0;
}
