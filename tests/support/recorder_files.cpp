/*
 * Fills the simulated instrument's recorder with measured files and builds the directory reply for
 * card files. FillRecorder makes each file with DataFileBuilder, splits it into configuration and
 * data, puts the data into one recorder image and registers the configuration and the file entry
 * with the simulator. It returns the same parts, so a test can compare what the program retrieves
 * with them. The card directory is separate: BuildCardDirectory makes the reply and
 * InstallCardDirectory has the simulator answer with it.
 */
#include "support/recorder_files.h"

#include "comm/protocol_values.h"
#include "config/instrument_clock.h"
#include "config/structures.h"
#include "config/xq_conf.h"
#include "support/config_builders.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"

namespace testsupport {

namespace {

std::string Str(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// The second counts from 07:00:00, so 3725 gives 08:02:05. It must stay below 61200, where the
// hour would reach 24.
Bytes DemoProfile(int second, int cells)
{
    ProfileFields p;
    p.id = 0x20;
    p.beams = 3;
    p.cells = cells;
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 5;
    t.wDay = 6;
    t.wHour = static_cast<WORD>(7 + second / 3600);
    t.wMinute = static_cast<WORD>((second / 60) % 60);
    t.wSecond = static_cast<WORD>(second % 60);
    p.sensor.clock = t;
    // Awoken by its clock, as a deployed instrument is, on a battery near
    // the 13 V of the live records.
    p.sensor.status = 0x30;
    p.sensor.battery = 132;
    p.sensor.temperature = 1234;
    p.sensor.pressure = 10500;
    p.velocity.assign(3, std::vector<std::int16_t>(static_cast<std::size_t>(cells)));
    // The values tell beams and cells apart: beam 1, cell 3 at second 52 holds 200 + 3 + 2 = 205.
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < cells; ++c)
            p.velocity[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(100 * (b + 1) + c + second % 50);
    p.amplitude.assign(3, std::vector<BYTE>(static_cast<std::size_t>(cells), 60));
    return BuildProfile(p);
}

}  // namespace

FilledRecorder FillRecorder(InstrumentSimulator& sim, const std::vector<RecorderFileSpec>& files,
                            std::uint32_t recorderBytes, std::uint32_t dataStart)
{
    FilledRecorder out;
    out.recorderBytes = recorderBytes;
    std::string image(recorderBytes, '\0');
    // The space around the files holds noise from a fixed seed, the same on each run, and not
    // zeros.
    std::uint32_t x = 2024;
    for (char& c : image) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    HardwareFields hw;
    // The size is stored in units of 65536 bytes, so 1048576 becomes 16 and a remainder is
    // dropped.
    hw.recorderSize = static_cast<WORD>(recorderBytes / 65536);
    hw.firmwareOption = kFirmwareOptionZlr;
    // Only the hardware record is replaced; the simulator's head and user records are passed back
    // as they are.
    sim.SetConfiguration(Str(BuildHardwareConfig(hw)), sim.Head(), sim.User());
    sim.ClearFileTable();

    std::uint32_t at = dataStart;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const RecorderFileSpec& f = files[i];
        DataFileBuilder builder(HolderSpec(), f.cells);
        // The file's plan is the program's default plan with the file's
        // cells: a retrieved file then tells the cell size and blanking its
        // profiles were measured with, as a deployment's file does.
        const CConfig& held = builder.Plan();
        CConfig plan;
        plan.SetDefaults();
        plan.SetInstrument(held.HeadBeams, held.InstrumentType, 0, held.Frequency);
        plan.ZlrCapable = held.ZlrCapable;
        plan.NumberOfCells = held.NumberOfCells;
        plan.NumberOfBeams = held.NumberOfBeams;
        plan.Recalculate();
        builder.Plan() = plan;
        for (int k = 0; k < f.profiles; ++k)
            builder.Add(DemoProfile(f.startSecond + k, f.cells));
        const Bytes config = builder.Configuration();
        const Bytes whole = builder.Build();
        // The recorder image holds only what follows the configuration records; those go to the
        // simulator through SetFileConfig.
        const std::string data(whole.begin() + static_cast<std::ptrdiff_t>(config.size()), whole.end());
        // The first file that does not fit ends the filling, even if a later one would fit. The
        // lists in the result may then be shorter than the files asked for.
        if (at + data.size() > recorderBytes)
            break;
        image.replace(at, data.size(), data);
        const std::string records = Str(config);
        // The records lie one after the other as hardware, head and user, and are cut apart by
        // their fixed sizes.
        sim.SetFileConfig(static_cast<int>(i), records.substr(0, CXqConf::kHardwareSize),
                          records.substr(CXqConf::kHardwareSize, CXqConf::kHeadSize),
                          records.substr(CXqConf::kHardwareSize + CXqConf::kHeadSize, CXqConf::kUserSize));
        InstrumentSimulator::RecorderFile entry;
        entry.name = f.name;
        entry.flags6 = f.readOnly ? 0x80 : 0;
        entry.start = at;
        entry.end = at + static_cast<std::uint32_t>(data.size());
        sim.SetFileEntry(static_cast<int>(i), entry);
        out.configuration.push_back(records);
        out.data.push_back(data);
        out.start.push_back(at);
        // Files follow each other without a gap: the end of one, which is one past its last byte,
        // is the start of the next.
        at = entry.end;
    }
    sim.SetRecorderImage(image);
    return out;
}

// The reply is 8 bytes of header, 34 for each file and 2 at the end: two files make 78 bytes,
// stored as 39 words.
std::string BuildCardDirectory(const std::vector<CardFileSpec>& files, int count)
{
    std::string s(8 + 34 * files.size() + 2, '\0');
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>(v >> 8);
    };
    s[0] = static_cast<char>(kStructureSync);
    s[1] = static_cast<char>(protocol::kCardDirectoryId);
    put16(2, static_cast<std::uint16_t>(s.size() / 2));
    // A negative count stands for the real number of files; another value is written as given, so
    // a reply can claim more or fewer files than it holds.
    put16(6, static_cast<std::uint16_t>(count < 0 ? files.size() : static_cast<std::size_t>(count)));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::size_t e = 8 + 34 * i;
        const CardFileSpec& f = files[i];
        // The same number of bytes is taken out and put in, so the text keeps its length and the
        // later offsets hold. Names are cut to six characters, and shorter ones keep zeros behind
        // them.
        s.replace(e, std::min<std::size_t>(6, f.name.size()), f.name.substr(0, 6));
        // Low byte first: 0x1234 is stored as 0x34, 0x12 and six zeros.
        for (int k = 0; k < 8; ++k)
            s[e + 16 + static_cast<std::size_t>(k)] = static_cast<char>((f.size >> (8 * k)) & 0xFF);
        for (std::size_t k = 0; k < 6; ++k)
            s[e + 24 + k] = static_cast<char>(f.clock[k]);
        put16(e + 30, f.flags);
    }
    Bytes b(s.begin(), s.end());
    // Comes last, because a field changed afterwards would no longer match the checksum.
    SetStructureChecksum(MutableByteView(b));
    return Str(b);
}

// The handler keeps its own copy of the reply and gives it each time, whatever state the simulator
// is in.
void InstallCardDirectory(InstrumentSimulator& sim, const std::string& reply)
{
    sim.AddCommand("OVIL", 0, [reply](InstrumentSimulator&, const std::string&) {
        return InstrumentSimulator::Reply::Data(reply);
    });
}

}  // namespace testsupport
