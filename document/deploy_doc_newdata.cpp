// The records arriving from the instrument reader (or the playback): copied
// out of the link under its record lock, wave bursts processed into their
// result lines, the views refreshed, and the disk recording split at its
// limit or stopped when the disk fills.
#include <sys/statvfs.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "document/deploy_doc.h"
#include "config/record_helpers.h"
#include "data/files/xq_file.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr std::uint64_t kMinimumFreeSpace = 5242880;   // 5 MiB
constexpr std::int64_t kFreeSpaceCheckSeconds = 300;

// An OLE date counts days, so times 86400 it gives seconds: 1.5 days becomes 129600. The callers
// use differences between two such values, not the value itself.
std::int64_t NowSeconds()
{
    double ole = 0.0;
    plat::SystemTimeToOleDate(plat::GetClock().LocalNow(), ole);
    return static_cast<std::int64_t>(std::floor(ole * 86400.0));
}

// Gives a compass direction in degrees from 0 up to 360. East goes in as the first argument of
// atan2, so north is 0 and angles grow clockwise: east 1, north 0 gives 90, and east -1, north 0
// gives -90, which becomes 270.
double Direction(double east, double north)
{
    // A vector without length has no direction; 0 stands for it.
    if (east == 0.0 && north == 0.0)
        return 0.0;
    double d = std::atan2(east, north) * kDegreesPerRadian;
    return d < 0.0 ? d + 360.0 : d;
}

// Copies a structure in the length its size field gives (16-bit words,
// header included), cut to the buffer; false for a size below the header.
template <std::size_t N, std::size_t M>
bool CopyStructure(std::array<BYTE, N>& to, const std::array<BYTE, M>& from)
{
    // The size field is low byte first and counts 16-bit words: bytes 0x16 0x00 mean 22 words, so
    // 44 bytes are copied.
    const std::size_t bytes = static_cast<std::size_t>(from[2] | (from[3] << 8)) * 2;
    // Two words are the header itself. With less than that the target keeps what it held.
    if (bytes < 4)
        return false;
    // The size comes from the record, so both array lengths limit the copy. After a shorter record
    // the rest of the target still holds older bytes.
    std::memcpy(to.data(), from.data(), std::min({bytes, N, M}));
    return true;
}

// The views a record refreshes.
enum ViewRefresh : unsigned { kDataTabs = 1, kCurrentGraphs = 2, kSensorGraphs = 4, kWaveGraphs = 8 };

// The same ids as the first case in OnNewData. A profile id added to one list has to be added to
// the other, or its data is copied without the matching refresh.
bool IsProfileRecord(int id)
{
    switch (id) {
    case 0x01: case 0x20: case 0x21: case 0x24: case 0x28: case 0x29: case 0x2A: case 0x40: case 0x70: case 0x81:
        return true;
    default: return false;
    }
}

// Each bit is tested by itself, so a combination such as 3 refreshes the data tabs and then the
// current graphs.
void RefreshViews(DocViews& views, unsigned what)
{
    if (what & kDataTabs)
        views.UpdateActiveDataView();
    if (what & kCurrentGraphs)
        views.UpdateCurrentGraphs();
    if (what & kSensorGraphs)
        views.UpdateSensorGraphs();
    if (what & kWaveGraphs)
        views.UpdateWaveGraphs();
}

// The end of a wave burst: without processing on the computer the burst's
// header and samples are shown; with it, only valid results are.
unsigned BurstEndRefresh(bool processing, bool resultsValid)
{
    if (!processing)
        return kDataTabs | kWaveGraphs;
    return resultsValid ? kDataTabs | kCurrentGraphs : 0u;
}

}  // namespace

// Works in three steps: the record is copied from the link into the document, the views that
// depend on it are refreshed from that copy, and a running disk recording is checked against its
// limits. An id without a case copies nothing but still goes through the later steps.
void CDeployDoc::OnNewData(int id)
{
    // The returned lock lasts as long as the variable that receives it. Each copy helper therefore
    // holds it for its own copy and lets go before the slower work on the document's data begins.
    auto lock = [this] { return plat::CriticalSectionLock(m_comm.m_dataLock); };
    auto copyCurrent = [&] {
        auto l = lock();
        m_current = m_comm.m_currentData;
    };
    auto copySensor = [&] {
        auto l = lock();
        m_sensor = m_comm.m_sensorData;
    };
    auto copyWaves = [&] {
        auto l = lock();
        m_waveData.Copy(m_comm.m_waveData);
    };
    switch (id) {
    case 0x01: case 0x20: case 0x21: case 0x24: case 0x28: case 0x29: case 0x2A: case 0x40: case 0x70: case 0x81:
        copyCurrent();
        copySensor();
        UpdateCellSummary(m_current);
        break;
    case 0x02: case 0x11: case 0x50:
        copySensor();
        break;
    case 0x10: case 0x51:
        copyCurrent();
        ++m_nSamplesRecorded;
        break;
    case 0x71: {
        auto l = lock();
        m_ins = m_comm.m_insData;
        break;
    }
    case 0x30: case 0x31: case 0x36: case 0x39:
        copyWaves();
        break;
    case 0x34: {
        {
            // The burst is taken and the reader's buffer emptied in one hold of
            // the lock, so that no new sample slips in between.
            auto l = lock();
            m_waveData.Copy(m_comm.m_waveData);
            m_comm.m_waveData.ClearBurst();
        }
        // The library gets the wave configuration of this burst (not that of
        // whatever the record held before it).
        m_procPar = m_settings.procPar;
        // The method depends on the connected instrument, so it is set after the settings are
        // copied over the whole structure and before SetupProcessing takes it.
        m_procPar.method = m_comm.SupportsZLR() ? 4 : 3;
        m_waveData.SetupProcessing(m_procPar);
        // Kept for the wave-processing window while the next burst arrives.
        KeepLastBurst();
        if (Switches().m_bZezoZurcessing) {
            m_waveData.ProcessBurst();
            if (m_waveData.m_resultsValid && m_settings.asciiFormat) {
                // The result line also carries the pressure and the current near the surface, both
                // from the last profile copied into the document.
                m_waveData.m_burstPressure = m_current.m_pressure;
                const int cell = SurfaceCellIndex(m_current.m_pressure, m_waveData.m_wavePar.hm0);
                // A negative index means the plan has no cells, and the profile may hold fewer
                // cells than the plan. In both cases speed and direction stay as they were.
                if (cell >= 0 && cell < m_current.Cells()) {
                    const auto& v = m_current.m_cell[static_cast<std::size_t>(cell)].velocity;
                    m_waveData.m_currentSpeed = std::sqrt(v[0] * v[0] + v[1] * v[1]);
                    m_waveData.m_currentDirection = Direction(v[0], v[1]);
                }
                // Runs one writer under the record's own lock. With the "fs" switch the log is
                // closed between results, so it is opened to continue, written and closed again;
                // an empty path or a failed open skips the result. Without the switch the writer
                // uses the log as it stands.
                auto write = [&](CDataRecord& record, auto&& writeIt) {
                    plat::CriticalSectionLock l(record.m_lock);
                    if (Switches().m_bSwitchFs) {
                        if (record.m_logPath.empty())
                            return;
                        // A copy is passed on, so OpenLog does not receive a reference to a member
                        // of the record it is working on.
                        const std::string path = record.m_logPath;
                        if (!record.OpenLog(path, true))
                            return;
                        writeIt();
                        record.CloseLog();
                    } else {
                        writeIt();
                    }
                };
                write(m_waveData, [&] { m_waveData.LogRecord(); });
                write(m_waveData.m_spectrumLog, [&] { m_waveData.WriteDirSpectrum(); });
            }
        }
        // A single-burst measurement ends its recording with this burst. The result lines above
        // have to come first, because StopDiskRecording closes the wave logs as well.
        if (m_bCollecting && m_comm.m_conf.GetStartCommand() == kStartSingleWaveBurst)
            StopDiskRecording();
        break;
    }
    case 0x07:
        // Outside a check this record is left uncopied; the probe view below also takes it during
        // a check alone.
        if (m_bCheckRunning) {
            auto l = lock();
            CopyStructure(m_probeRaw, m_comm.m_latestProbeCheck);
        }
        break;
    case 0x41: {
        auto l = lock();
        CopyStructure(m_rangeRaw, m_comm.m_latest41);
        break;
    }
    case 0x42: {
        auto l = lock();
        if (m_bCheckRunning || m_config.ProfilerReg1980 != 0)
            CopyStructure(m_stageRaw, m_comm.m_latest42);
        else
            m_current = m_comm.m_currentData;
        break;
    }
    case 0x03: {
        copyCurrent();
        copySensor();
        auto l = lock();
        CopyStructure(m_testRaw, m_comm.m_latest03);
        break;
    }
    default: break;
    }
    // The refresh comes after the switch because for a burst it depends on whether the processing
    // just done gave valid results.
    RefreshViews(Views(), NewRecordRefresh(id));
    // The check records go to the probe view while it is shown: range and
    // test records always, probe and stage records only during a check.
    if (Views().ProbeViewShown() &&
        (id == 0x41 || id == 0x03 || ((id == 0x07 || id == 0x42) && m_bCheckRunning)))
        Views().AddProbeData(id);
    ShowWaveStatus();
    NoteLayoutDifference();

    // What follows guards the document's own disk recording, so it is skipped while the companion
    // program runs.
    if (!m_bDiskRecording || m_bBrinemarRunning)
        return;
    const std::int64_t now = NowSeconds();
    // OnStartDiskRecording sets both times to zero. The recording time thus counts from the first
    // record after the start, not from the opening of the file.
    if (m_tRecordingStart == 0) {
        m_tRecordingStart = now;
        m_tLastFreeSpaceCheck = now;
    }
    const std::int64_t elapsed = now - m_tRecordingStart;
    if (m_settings.maxSize) {
        bool limit = false;
        // Unit 0 limits the number of records. For the other units m_nSplitLimit is already in
        // seconds and is compared with the elapsed time.
        if (m_settings.maxSizeUnit == 0) {
            ++m_nSamplesRecorded;
            limit = m_nSamplesRecorded >= m_nSplitLimit;
        } else {
            const bool exact =
                m_config.InstrumentType == kInstrumentStilon || m_config.InstrumentType == kInstrumentPointelo;
            // Outside the two exact types the file is split one profile interval early, before a
            // profile that would reach the limit. With a limit of 3600 s and an interval of 600 s
            // the split comes from 3000 s on.
            limit = elapsed >= static_cast<std::int64_t>(m_nSplitLimit) - (exact ? 0 : m_config.ProfileInterval);
        }
        if (limit) {
            StopDiskRecording();
            // Zero means go on in a new file. Automatic naming is switched on first, so the
            // restart does not stop to ask about replacing the file just closed. The setting stays
            // on afterwards.
            if (m_settings.onMaxSize == 0) {
                m_settings.autoName = 1;
                OnStartDiskRecording();
            }
            return;
        }
    }
    // The time is noted before the check, so the file system is asked again after more than 300
    // seconds and not on every record.
    if (now - m_tLastFreeSpaceCheck > kFreeSpaceCheckSeconds) {
        m_tLastFreeSpaceCheck = now;
        // A data file name without a folder has an empty parent path; it lies in the current
        // folder, which statvfs needs as ".".
        std::string folder = std::filesystem::path(m_comm.m_dataFilePath).parent_path().string();
        if (folder.empty())
            folder = ".";
        if (FreeSpace(folder) < kMinimumFreeSpace)
            StopDiskRecording();
    }
}

// Picks the refresh bits from the document's state after the copy. It changes nothing itself, and
// an id not listed refreshes nothing.
unsigned CDeployDoc::NewRecordRefresh(int id) const
{
    if (IsProfileRecord(id))
        return kDataTabs | kCurrentGraphs | kSensorGraphs;
    switch (id) {
    // While the probe view is shown, these sensor records leave the other views alone.
    case 0x02: case 0x11: return Views().ProbeViewShown() ? 0u : kSensorGraphs | kDataTabs;
    case 0x50: return kDataTabs | kSensorGraphs;
    // With the plan's IMU flag (offset 1254) the inertial records feed the graphs.
    case 0x10: return m_config.StilonFlag1254 != 0 ? 0u : kCurrentGraphs;
    case 0x51: case 0x71: return kCurrentGraphs;
    case 0x30: case 0x31: case 0x36: case 0x39: return kDataTabs | kWaveGraphs;
    case 0x34: return BurstEndRefresh(Switches().m_bZezoZurcessing != 0, m_waveData.m_resultsValid != 0);
    case 0x42: return !m_bCheckRunning && m_config.ProfilerReg1980 != 0 ? kCurrentGraphs : 0u;
    default: return 0u;
    }
}

// The choice differs from NewRecordRefresh in places: 0x30, 0x36 and 0x39 leave the data tabs
// alone here, and 0x10 refreshes the graphs whatever the IMU flag says. The two tables cannot
// simply be merged.
void CDeployDoc::UpdateViewsForRecord(int id)
{
    // Nothing new is copied; the views re-read the document's records.
    unsigned what = 0;
    if (IsProfileRecord(id)) {
        UpdateCellSummary(m_current);
        what = kDataTabs | kCurrentGraphs | kSensorGraphs;
    } else {
        switch (id) {
        case 0x31: what = kDataTabs | kWaveGraphs; break;
        case 0x30: case 0x36: case 0x39: what = kWaveGraphs; break;
        case 0x34: what = BurstEndRefresh(Switches().m_bZezoZurcessing != 0, m_waveData.m_resultsValid != 0); break;
        case 0x10: case 0x51: what = kCurrentGraphs; break;
        case 0x02: case 0x11: case 0x50: what = kSensorGraphs | kDataTabs; break;
        default: break;
        }
    }
    RefreshViews(Views(), what);
    ShowWaveStatus();
}

void CDeployDoc::ShowWaveStatus()
{
    if (!Switches().m_bZezoZurcessing)
        return;
    const int bad = m_waveData.m_missing;
    if (!m_waveData.m_resultsValid && bad > 0) {
        // A burst without a sample count shows no percentage.
        if (m_waveData.m_sampleCount <= 0)
            return;
        // The share of missing samples in the burst: 128 missing of 1024 gives 12.5. The return
        // above keeps a zero count out of the division.
        const float percent = static_cast<float>(bad) * 100.0f / static_cast<float>(m_waveData.m_sampleCount);
        Frame().SetStatusPaneTextColor(
            plat::Format(plat::LoadString(IDS_ONLINE_WAVE_INSUFFICIENT).c_str(), static_cast<double>(percent)),
            0xFFFFFF, 0x0000FF);
    } else if (m_waveData.m_resultsValid && m_waveData.m_wavePar.errorCode != 0) {
        // Valid results can still carry an error code; its low eight bits are shown as binary
        // digits.
        Frame().SetStatusPaneTextColor(
            plat::LoadString(IDS_ONLINE_WAVE_STATUS) + ByteToBinaryText(m_waveData.m_wavePar.errorCode & 0xFFu),
            0xFFFFFF, 0x0000FF);
    } else {
        Frame().ResetStatusPaneColor();
    }
}

// Picks a lower, a middle and an upper cell for the summary, counted from 1. With 20 cells mid is
// 11, which gives cells 6, 11 and 16; with 2 cells the upper one is cut to the last, giving 1, 2
// and 2.
void CDeployDoc::UpdateCellSummary(const CCurrentData& profile)
{
    const int n = profile.Cells();
    const int mid = n / 2 + 1;
    const int cells[3] = {mid - mid / 2, mid, std::min(mid + mid / 2, n)};
    for (int i = 0; i < 3; ++i) {
        // Turns the cell number into an array index. With no cells the third number is 0, and the
        // clamp lifts its index from -1 to 0.
        const int index = std::clamp(cells[i] - 1, 0, CCurrentData::kMaxCells - 1);
        const auto& v = profile.m_cell[static_cast<std::size_t>(index)].velocity;
        m_cellSummary[static_cast<std::size_t>(i)] = {std::sqrt(v[0] * v[0] + v[1] * v[1]), Direction(v[0], v[1]),
                                                      cells[i] * m_config.CellSize};
    }
}

// Estimates the highest usable cell below the surface by taking half the wave height, 15 percent
// of the pressure and the blanking off the pressure. With pressure 10, hm0 1, vertical blanking
// 0.5 and vertical cell size 1, 7.5 remains and the index is 7. Without cells the answer is -1.
int CDeployDoc::SurfaceCellIndex(double pressure, double hm0) const
{
    const int cells = m_config.NumberOfCells;
    if (cells <= 0)
        return -1;
    const double cell = BeamToVertical(m_config.CellSize);
    const double blanking = BeamToVertical(m_config.BlankingDistance * 0.01);
    double x = (pressure - 0.5 * hm0 - 0.15 * pressure - blanking) / cell;
    // A cell size of zero or a pressure that is not a number has to be caught here, since
    // converting such a value to int is undefined.
    if (!std::isfinite(x) || cell <= 0.0)
        x = 1.0;
    // The upper limit is applied last and therefore wins. With one cell it is 0, below the lower
    // limit of 1, a case std::clamp does not allow.
    x = std::min(std::max(x, 1.0), static_cast<double>(cells - 1));
    return std::max(static_cast<int>(x), 0);
}

std::uint64_t CDeployDoc::FreeSpace(const std::string& folder) const
{
    struct statvfs st {};
    // The largest value stands for a failed query, so the comparison with the minimum cannot stop
    // the recording.
    if (statvfs(folder.c_str(), &st) != 0)
        return ~std::uint64_t{0};   // unknown: the recording goes on
    // The block count is widened before the multiplication, so a large disk does not overflow a
    // narrower type. f_bavail leaves out the blocks reserved for privileged users.
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// Restarts the smoothing filters. The time constant divided by the profile interval gives k: 600
// and 60 give 10, so old values weigh 0.9 and a new one 0.1. k is at least 1, where the old weight
// is 0 and nothing is smoothed.
void CDeployDoc::Reset()
{
    // At least 1, because the time constant is divided by it below.
    const int interval = std::max<int>(m_config.ProfileInterval, 1);
    const int k = std::max(static_cast<int>(m_settings.timeConst / interval), 1);
    const double oldWeight = static_cast<double>(k - 1) / k;
    auto reset = [&](Filter& f) {
        f.value = {};
        f.first = 1;
        f.oldWeight = oldWeight;
        f.newWeight = 1.0 - oldWeight;
    };
    reset(m_filters[0]);
    // Filter 0 stands alone; four groups of four follow it. Group 2, beam 1 is filter 1 + 8 + 1 =
    // 10. The step stays 4 with fewer beams, and the unused places are left as they are.
    const int beams = std::clamp<int>(m_config.NumberOfBeams, 0, 4);
    for (int group = 0; group < 4; ++group)
        for (int beam = 0; beam < beams; ++beam)
            reset(m_filters[static_cast<std::size_t>(1 + group * 4 + beam)]);
    UpdateAllViews(0);
}

// ---- The last records of a data file -------------------------------------------

bool CDeployDoc::ReadDataFile(std::string path, std::uint64_t position)
{
    // A reader of its own loads the file, and its last records replace those of the document. The
    // file's plan and configuration replace the document's too. If the file does not open, the
    // document stays untouched.
    CXqFile reader;
    if (!reader.OpenDataFile(path, true, false))
        return false;
    m_procPar.method = reader.m_conf.HasZlr() ? 4 : 3;
    // The reader needs the processing parameters before it reads, with the method matched to what
    // the file's configuration supports.
    reader.m_procPar = m_procPar;
    const bool read = reader.ReadRecordsFrom(position);
    m_current = reader.m_current;
    m_sensor = reader.m_sensor;
    reader.GetWaveResults(m_waveData);
    m_lastConf = reader.m_conf;
    m_config = reader.m_plan;
    reader.Close();
    // The records read before a read error are kept, but the load failed.
    return read;
}

bool CDeployDoc::LoadLastDataFromFile(const std::string& path, std::uint64_t position)
{
    if (path.empty())
        return false;
    ForgetLatestFile();
    return ReadDataFile(path, position);
}

bool CDeployDoc::LoadLatestFile(std::string& path)
{
    // The newest non-empty data file; of two with the same time the first found stays.
    const std::string newest = NewestFileEndingWith(m_settings.dataFolder, ".qmr", true);
    if (newest.empty())
        return false;
    // Held through the read and the two name assignments, so the stored name and the loaded
    // records change together for others taking this lock.
    plat::CriticalSectionLock lock(m_downloadLock);
    if (!ReadDataFile(newest, 0))
        return false;
    path = newest;
    m_strDownloadFolder = newest;
    return true;
}

// ---- Auxiliary devices ---------------------------------------------------------------

void CDeployDoc::OnAuxData(int index, int kind)
{
    if (kind != 0 || index < 0 || index >= DeploySettings::kMaxAuxDevices)
        return;
    CXqComm* reader = m_settings.aux[static_cast<std::size_t>(index)].reader;
    // A device without a reader, or with one neither running nor open, has nothing current to
    // copy.
    if (reader == nullptr || (!reader->WorkerRunning() && !reader->IsOpen()))
        return;
    {
        plat::CriticalSectionLock lock(reader->m_dataLock);
        // The devices share this one record, so it holds the data of whichever reported last.
        m_sensor2 = reader->m_sensorData;
    }
    Views().UpdateActiveDataView();
}

void CDeployDoc::NoteLayoutDifference()
{
    // Profiles are shown by their own layout; where it is not the plan's the
    // person is told once a collection.
    if (!m_current.m_layoutDiffers || m_layoutNoted)
        return;
    // Set before the text is shown; StartCollection and StartReaderOnly clear it for the next
    // collection.
    m_layoutNoted = true;
    Frame().SetStatusPaneText(0, plat::Format(plat::LoadString(IDS_ONLINE_LAYOUT_DIFFERS).c_str(), m_current.m_cells,
                                              static_cast<int>(m_config.NumberOfCells)));
}
