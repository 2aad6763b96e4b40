// Configuration files: the ".pcf" instrument configuration file, and the
// configuration of a playback file (".adp" set-up file, ".dvl" file, or the
// configuration block at the start of a binary data file).
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

#include "comm/xq_comm.h"
#include "config/cconfig.h"
#include "config/record_helpers.h"
#include "platform/calendar.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace
{

// Saves the records of m_conf to a file and builds a link configuration from a playback file.
// LoadSetupFromFile chooses by extension: a plain block is checked and installed as stored, while
// for ".adp" and ".dvl" the hardware and head records are put together field by field and the user
// record comes from a CConfig plan. InstallPlaybackSetup then passes both records through the same
// checks as records read from the instrument. After a successful load the instrument type and the
// beam and cell counts are set before SetupRecords runs.
constexpr std::size_t kAdpBytes = 464;

// A plan value that ends in a 16-bit field of the user record: NaN gives 0,
// anything else is kept inside 0..65535.
double ClampTo16(double value)
{
    // std::clamp hands NaN back unchanged, and a later cast of NaN to an integer is undefined, so
    // it is sorted out first.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 65535.0);
}

double OleNow()
{
    double date = 0.0;
    plat::SystemTimeToOleDate(plat::GetClock().LocalNow(), date);
    return date;
}

// Gives the extension with its dot in lower case, or an empty string: "/a/Run.ADP" gives ".adp",
// while the dot in "/x.adp/data" lies before the last slash and does not count.
std::string LowerExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

void SetName(CConfig& plan)
{
    std::memset(plan.DeploymentName, 0, sizeof plan.DeploymentName);
    std::memcpy(plan.DeploymentName, "NONAME", 6);
    std::memset(plan.Comment, 0, sizeof plan.Comment);
    std::memcpy(plan.Comment, "N/A", 3);
}

// What every plan built for a playback file shares.
void SetPlaybackPlanCommon(CConfig& plan)
{
    plan.WavesEnabled = 0;
    plan.KeepExtraRegisters = 1;
    plan.FollowRegisters = 0;
    plan.MeasurementLoad = 100;
    plan.MeasurementLoadAuto = 0;
    plan.FileWrapping = 1;
    plan.PowerLevel = 0;
    plan.DiagnosticsEnabled = 0;
    plan.AnalogInput1 = 0;
    plan.AnalogInput2 = 0;
    plan.AnalogOutputPower = 0;
    plan.DeploymentStart = OleNow();
    SetName(plan);
}

// The length is in 16-bit words and covers the whole record: 24 stands for 48 bytes, 112 for 224.
void Frame(MutableByteView record, BYTE id, WORD words)
{
    record.PutU8(0, kStructureSync);
    record.PutU8(1, id);
    record.PutU16(2, words);
}

} // namespace

// The mask picks the records by bit: 1 hardware, 2 head, 4 user. They follow one another without
// gaps, so 7 gives the block that LoadSetupFromFile reads back for a plain file. File errors go to
// ThrowIfError, not into the return value.
BOOL CXqComm::SaveConfigToFile(const std::string& path, int mask)
{
    // Replaces an earlier file only once the new one is complete.
    plat::BinaryFile file;
    if (!file.Open(path, plat::BinaryFile::ModeReplace))
        file.ThrowIfError();
    auto write = [&](const void* data, std::size_t size) {
        if (!file.Write(data, size))
            file.ThrowIfError();
    };
    if ((mask & 1) != 0) {
        m_conf.UpdateHardwareChecksum();
        write(m_conf.Hardware().data(), CXqConf::kHardwareSize);
    }
    if ((mask & 2) != 0) {
        m_conf.UpdateHeadChecksum();
        write(m_conf.Head().data(), CXqConf::kHeadSize);
    }
    if ((mask & 4) != 0) {
        m_conf.UpdateUserChecksum();
        write(m_conf.User().data(), CXqConf::kUserSize);
    }
    if (!file.Commit())
        file.ThrowIfError();
    return TRUE;
}

BOOL CXqComm::LoadSetupFromFile(const std::string& path)
{
    plat::BinaryFile file;
    // Kept so that a file that could not be opened can be told from one whose contents were
    // refused; only the former shows a message here.
    m_setupFileUnopened = !file.Open(path, plat::BinaryFile::ModeRead);
    if (m_setupFileUnopened) {
        ShowError(plat::LoadString(IDS_COULD_NOT_OPEN) + path + "\r\r" + file.LastError().Reason());
        return FALSE;
    }
    // The kind is told by the file name's extension only (a folder called
    // "x.adp" does not make its files set-up files).
    const std::string ext = LowerExtension(path);
    BOOL ok = FALSE;
    if (ext == ".adp") {
        m_playbackAdp = 1;
        m_playbackDvl = 0;
        ok = LoadAdpSetup(file);
    } else if (ext == ".dvl") {
        m_playbackDvl = 1;
        m_playbackAdp = 0;
        ok = LoadDvlSetup(file);
    } else {
        m_playbackAdp = 0;
        m_playbackDvl = 0;
        std::array<BYTE, CXqConf::kHardwareSize + CXqConf::kHeadSize + CXqConf::kUserSize> block{};
        const ByteView all(block);
        ok = file.ReadExact(block.data(), block.size()) &&
             m_conf.SetHardwareConfig(all.Sub(0, CXqConf::kHardwareSize)) &&
             InstallHead(all.Sub(CXqConf::kHardwareSize, CXqConf::kHeadSize)) &&
             InstallUser(all.Sub(CXqConf::kHardwareSize + CXqConf::kHeadSize, CXqConf::kUserSize));
        if (ok)
            m_configValid = 1;
    }
    if (!ok) {
        file.Close();
        return FALSE;
    }
    m_instrumentType = m_conf.ClassifyInstrument();
    // Word 9 is taken as it stands, without the three-beam limit that CheckConfiguration applies.
    m_beamCount = m_conf.GetUserWord(9);
    m_cellCount = m_conf.GetUserWord(17);
    SetupRecords();
    file.Close();
    return TRUE;
}

BOOL CXqComm::InstallPlaybackSetup(const CXqConf::HardwareConfig& hardware, const CXqConf::HeadConfig& head,
                                   CConfig& plan)
{
    plan.Recalculate();
    if (!m_conf.SetHardwareConfig(ByteView(hardware)) || !InstallHead(ByteView(head)))
        return FALSE;
    // The plan is stored only once both records are accepted; a refused head leaves the user
    // record alone, though the hardware is already replaced. The new checksum must follow
    // StoreToConf, which changes the user record.
    plan.StoreToConf(m_conf);
    m_conf.UpdateUserChecksum();
    m_configValid = 1;
    return TRUE;
}

BOOL CXqComm::LoadAdpSetup(plat::BinaryFile& file)
{
    std::array<BYTE, kAdpBytes> f{};
    static constexpr std::size_t blocks[] = {64, 64, 256, 80};
    std::size_t at = 0;
    // The sizes add up to kAdpBytes, 464; a file that ends early is refused before m_conf is
    // touched.
    for (std::size_t n : blocks) {
        if (!file.ReadExact(f.data() + at, n))
            return FALSE;
        at += n;
    }
    const ByteView in(f);
    const MutableByteView inEdit(f);

    CXqConf::HardwareConfig hardware{};
    MutableByteView hw(hardware);
    Frame(hw, CXqConf::kHardwareId, 24);
    std::memcpy(hardware.data() + 4, f.data() + 13, 8);
    if (f[29] != 0)
        hw.PutU16(18, 1);
    // The byte holds ten times the version: 23 gives " 2.3", padded to four characters, which fill
    // bytes 42 to 45 just before the checksum word.
    const std::string version = plat::Format("%4.1lf", f[12] / 10.0).substr(0, 4);
    std::memcpy(hardware.data() + 42, version.data(), version.size());
    SetStructureChecksum(hw);

    CXqConf::HeadConfig head{};
    MutableByteView hd(head);
    Frame(hd, CXqConf::kHeadId, 112);
    WORD flags = 0;
    if (f[28] != 0)
        flags |= 2;
    if (f[31] != 0)
        flags |= 1;
    hd.PutU16(4, flags);
    const WORD frequency = f[23] == 6 ? 1000 : 600;
    hd.PutU16(6, frequency);
    std::memcpy(head.data() + 10, f.data() + 388, 10);
    // Offsets 34, 42 and 50 are the diagonal of a 3 by 3 matrix. If all three are zero, the
    // default matrix is used and written both to f and to the head.
    if (in.U16(34) == 0 && in.U16(42) == 0 && in.U16(50) == 0) {
        static constexpr std::int16_t defaults[9] = {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506};
        for (int i = 0; i < 9; ++i)
            inEdit.PutU16(34 + 2 * i, static_cast<WORD>(defaults[i]));
        for (int i = 0; i < 9; ++i)
            hd.PutU16(30 + 2 * i, static_cast<WORD>(defaults[i]));
    } else {
        for (int i = 0; i < 9; ++i) {
            int value = in.I16(34 + 2 * i);
            // A zero byte 27 turns the sign of the second and third rows. An int has room for the
            // negative of -32768, which a 16-bit value has not.
            if (f[27] == 0 && i >= 3)
                value = -value;
            hd.PutU16(30 + 2 * i, static_cast<WORD>(value));
        }
    }
    const int beams = static_cast<signed char>(f[24]);
    // Byte 220 is head word 110, the beam-count word that the instrument readers also use.
    hd.PutU16(220, static_cast<WORD>(beams));
    SetStructureChecksum(hd);

    CConfig plan;
    plan.SetDefaults();
    plan.SetInstrument(beams, kInstrumentQumo, 0, frequency * 1000.0);
    plan.NumberOfCells = in.U16(146);
    plan.ProfileInterval = in.U16(159);
    // The clamp works on the value before scaling, so the largest cell size is 655.35.
    plan.CellSize = ClampTo16(VerticalToBeam(in.U16(148))) * 0.01;
    plan.AverageInterval = in.U16(157);
    plan.BlankingDistance = ClampTo16(VerticalToBeam(in.U16(150)));
    plan.CompassUpdateRate = in.U16(159);
    // The numbering is reversed: 0 becomes 2, 1 stays 1, and anything else becomes 0.
    plan.CoordinateSystem = f[169] == 0 ? 2 : (f[169] == 1 ? 1 : 0);
    plan.SoundSpeedFixed = f[156] == 0 ? 1 : 0;
    // Both settings are stored in tenths: 15000 gives 1500.0.
    plan.SoundSpeedSetting = in.I16(144) * 0.1;
    plan.SalinitySetting = in.I16(142) * 0.1;
    SetPlaybackPlanCommon(plan);
    plan.SoftwareVersion = f[12];
    m_setupVersion = in.U16(60);
    return InstallPlaybackSetup(hardware, head, plan);
}

// Reads nothing from the file: a ".dvl" file gets the fixed configuration built here, with one
// cell and four beams.
BOOL CXqComm::LoadDvlSetup(plat::BinaryFile&)
{
    CXqConf::HardwareConfig hardware{};
    MutableByteView hw(hardware);
    Frame(hw, CXqConf::kHardwareId, 24);
    std::memcpy(hardware.data() + 4, "DVL0000", 7);
    SetStructureChecksum(hw);

    CXqConf::HeadConfig head{};
    MutableByteView hd(head);
    Frame(hd, CXqConf::kHeadId, 112);
    std::memcpy(head.data() + 10, "DVL0000", 7);
    hd.PutU16(220, 4);
    SetStructureChecksum(hd);

    CConfig plan;
    plan.SetDefaults();
    plan.SetInstrument(4, kInstrumentCorvaneProfiler, 0, 0.0);
    plan.MeridaneReg1822 = 1;
    plan.ProfileInterval = 1;
    plan.NumberOfCells = 1;
    plan.CellSize = VerticalToBeam(1.0) * 0.01;
    plan.AverageInterval = 1;
    plan.BlankingDistance = VerticalToBeam(100.0);
    plan.CompassUpdateRate = 1;
    plan.CoordinateSystem = 2;
    plan.SoundSpeedSetting = 1500.0;
    plan.SalinitySetting = 35.0;
    plan.SoundSpeedFixed = 1;
    SetPlaybackPlanCommon(plan);
    plan.SoftwareVersion = 0;
    m_setupVersion = 0;
    return InstallPlaybackSetup(hardware, head, plan);
}
