// The online reader: the worker that reads the instrument's stream, cuts it
// into structures, checks and decodes them into the link's records, writes
// the recordings and tells the owner window about new records.
#include <algorithm>
#include <cstring>
#include <thread>

#include "comm/xq_comm.h"
#include "platform/messages.h"

namespace
{

// Largest structure the record handler takes.
constexpr std::size_t kMaxStructureBytes = 8192;
// Shortest framed structure: sync, id, size word and checksum.
constexpr std::size_t kMinStructureBytes = 6;
// Announcements of other types than Stilon and Pointelo are at least this far apart.
constexpr DWORD kAnnounceIntervalMs = 100;
constexpr WPARAM kBurstCompleteId = 0x34;
// Reads that fail this long without a good one in between: the port is gone
// (a USB adapter unplugged, the far end closed).
constexpr std::uint64_t kLinkLostMs = 2000;

bool IsAcceptedId(int id)
{
    switch (id) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2B:
    case 0x30:
    case 0x31:
    case 0x36:
    case 0x39:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x50:
    case 0x51:
    case 0x6A:
    case 0x70:
    case 0x71:
    case 0x80:
    case 0x81:
        return true;
    default:
        return false;
    }
}

bool IsWaveSample(int id)
{
    return id == 0x30 || id == 0x36 || id == 0x39;
}

// The longest structure of an accepted id the instrument can send: its size
// for the largest geometry the records take (4 beams, 128 cells; a stage
// structure carries up to 2048 samples, a probe check any number). A size
// field beyond it belongs to a false sync byte, not to a structure.
std::size_t LargestLength(int id)
{
    if (id == 0x07)
        return kMaxStructureBytes;
    if (id == 0x42)
        return static_cast<std::size_t>(GetStructureSize(0x42, CCurrentData::kMaxBeams, 2048));
    return static_cast<std::size_t>(GetStructureSize(id, CCurrentData::kMaxBeams, CCurrentData::kMaxCells));
}

// Copies a structure into its area when it fits there.
template <std::size_t N> void KeepLatest(std::array<BYTE, N>& area, ByteView structure)
{
    if (structure.size() <= N)
        std::memcpy(area.data(), structure.data(), structure.size());
}

} // namespace

bool CXqComm::HasInertialUnit() const
{
    return m_instrumentType == kInstrumentStilon && m_conf.HasImu() != 0;
}

void CXqComm::PostToOwner(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_ownerWnd != nullptr)
        m_ownerWnd->Post(msg, wParam, lParam);
}

void CXqComm::ResetReader()
{
    m_reader = ReaderState{};
    // The first record of a run is announced at once, however young the
    // process clock is.
    m_reader.lastPost = static_cast<DWORD>(plat::GetClock().TickCount()) - kAnnounceIntervalMs;
    if (m_recordBuffer.size() < static_cast<std::size_t>(m_bufferSize) + 10)
        m_recordBuffer.assign(static_cast<std::size_t>(m_bufferSize) + 10, 0);
}

int CXqComm::AcquisitionLoop()
{
    ResetReader();
    if (m_readBuffer.size() < static_cast<std::size_t>(m_bufferSize) + 10)
        m_readBuffer.assign(static_cast<std::size_t>(m_bufferSize) + 10, 0);
    // Tick count of the first of the read failures in a row, while failing.
    bool failing = false;
    std::uint64_t failingSince = 0;
    while (m_running) {
        if (!WorkerPassAllowed())
            continue;
        DWORD got = 0;
        // Never more than the pending bytes leave room for: a fast stream
        // that fills the port's queue is no overflow and loses nothing.
        const DWORD room = m_bufferSize > m_reader.pending + 1 ? m_bufferSize - m_reader.pending - 1 : 1;
        // Bytes already queued (more than the last pass had room for) are
        // taken at once; the watch only wakes the reader for new ones.
        const std::size_t queued = Device() != nullptr ? Device()->Input().Queued() : 0;
        BOOL ok;
        SYSTEMTIME arrival;
        if (queued > 0) {
            ok = Read(m_readBuffer.data(), static_cast<DWORD>(std::min<std::size_t>(queued, room)), got);
            arrival = StampNow();
        } else {
            ok = ReadWait(m_readBuffer.data(), room, m_waitBase, got);
            arrival = TimeStamp();
        }
        if (!m_running)
            break;
        if (!ok && m_lastError != 0) {
            const std::uint64_t now = plat::GetClock().TickCount();
            if (!failing) {
                failing = true;
                failingSince = now;
            }
            if (now - failingSince >= kLinkLostMs) {
                // The owner ends the collection; the worker ends here, so
                // nothing waits on the dead port any longer.
                m_running = 0;
                PostToOwner(WM_LINK_LOST, static_cast<WPARAM>(m_lastErrno.load()), reinterpret_cast<LPARAM>(this));
                break;
            }
            // A failing port (one that went away) answers at once: wait a
            // little before the next try, or until the stop wakes the worker.
            m_dataReady.Wait(100);
        } else {
            failing = false;
        }
        if ((!ok || got == 0) && m_reader.pending < 4)
            continue;
        ReaderInput(m_readBuffer.data(), ok ? got : 0, &arrival);
    }
    StopWatch();
    return 1;
}

void CXqComm::ReaderInput(const BYTE* bytes, DWORD count, const SYSTEMTIME* arrival)
{
    if (m_recordBuffer.size() < static_cast<std::size_t>(m_bufferSize) + 10)
        ResetReader();
    if (count > 0)
        SaveRecord(bytes, count, m_reader.pending == 0);
    if (static_cast<std::uint64_t>(m_reader.pending) + count >= m_bufferSize) {
        // The stream does not fit: start over (the bytes are recorded).
        m_reader.pending = 0;
        PostToOwner(WM_COMM_ERROR, 1, 2);
        return;
    }
    std::memcpy(m_recordBuffer.data() + m_reader.pending, bytes, count);
    m_reader.pending += count;
    CutStructures(arrival);
}

void CXqComm::CutStructures(const SYSTEMTIME* arrival)
{
    BYTE* const buffer = m_recordBuffer.data();
    std::size_t start = 0;
    const std::size_t end = m_reader.pending;
    // Every pass of this loop moves start on by at least one byte or ends it.
    while (end - start >= 4) {
        const BYTE* sync = static_cast<const BYTE*>(std::memchr(buffer + start, kStructureSync, end - start));
        if (sync == nullptr) {
            start = end;
            break;
        }
        start = static_cast<std::size_t>(sync - buffer);
        if (end - start < 4)
            break;
        const ByteView pending(buffer + start, end - start);
        const int id = pending.U8(1);
        if (!IsAcceptedId(id)) {
            ++start;
            continue;
        }
        std::size_t length;
        if (id == 0x08 || id == 0x09 || id == 0x10)
            length = static_cast<std::size_t>(std::max(0, GetStructureSize(id, m_beamCount, 1)));
        else if (id == 0x51)
            length = static_cast<std::size_t>(std::max(0, GetStructureSize(0x51, m_beamCount, m_cellCount)));
        else if (id == 0x36)
            length = static_cast<std::size_t>(GetStructureSize(0x36, 0, 0)); // bytes 2-3 are sample data
        else
            length = 2u * pending.U16(2);
        if (length < kMinStructureBytes || length > LargestLength(id) || length >= m_bufferSize) {
            // No structure of this id has this length, or it could never fit
            // the buffer: the sync byte was noise. Waiting for it would hold
            // back (and at an overflow lose) the structures behind it.
            ++start;
            continue;
        }
        if (length > pending.size())
            break; // wait for the rest
        const ByteView structure = pending.Sub(0, length);
        if (!ProcessRecord(arrival, structure)) {
            ++start;
            continue;
        }
        WriteAsciiRecord(structure);

        if (id == 0x31) {
            m_reader.expectedSamples = structure.U16(10);
            m_reader.countedSamples = 0;
            m_reader.burstComplete = false;
        } else if (id == 0x30) {
            ++m_reader.countedSamples;
            if (m_reader.countedSamples == m_reader.expectedSamples && m_reader.expectedSamples > 0) {
                m_reader.burstComplete = true;
                m_reader.countedSamples = 0;
                m_reader.expectedSamples = 0;
            }
        } else if (id == 0x20 && m_reader.countedSamples > 0 && m_reader.expectedSamples > 0) {
            m_reader.burstComplete = true;
            m_reader.countedSamples = 0;
            m_reader.expectedSamples = 0;
        }
        AnnounceRecord(id);
        start += length;
    }
    // What is left moves to the front once per chunk.
    const std::size_t rest = end - std::min(start, end);
    if (rest > 0 && start > 0)
        std::memmove(buffer, buffer + start, rest);
    m_reader.pending = static_cast<DWORD>(rest);
}

void CXqComm::AnnounceRecord(int id)
{
    const LPARAM self = reinterpret_cast<LPARAM>(this);
    if (m_instrumentType == kInstrumentStilon || m_instrumentType == kInstrumentPointelo) {
        PostToOwner(WM_NEW_RECORD, static_cast<WPARAM>(id), self);
        std::this_thread::yield();
        if (m_readerDelay > 0)
            plat::GetClock().Sleep(m_readerDelay);
        return;
    }
    const DWORD now = static_cast<DWORD>(plat::GetClock().TickCount());
    if (!m_reader.burstComplete && now - m_reader.lastPost < kAnnounceIntervalMs)
        return;
    {
        plat::CriticalSectionLock lock(m_fileLock);
        if (m_dataFile.IsOpen() && !m_dataFile.Flush()) {
            AbandonDataFileLocked();
            RecordingFailed(m_dataFileFailure);
        }
    }
    PostToOwner(WM_NEW_RECORD, m_reader.burstComplete ? kBurstCompleteId : static_cast<WPARAM>(id), self);
    m_reader.lastPost = now;
    m_reader.burstComplete = false;
}

bool CXqComm::ProcessRecord(const SYSTEMTIME* arrival, ByteView structure)
{
    plat::CriticalSectionLock lock(m_dataLock);
    const int id = structure.U8(1);
    std::size_t words;
    if (id == 0x10)
        words = static_cast<std::size_t>(std::max(0, GetStructureSize(0x10, m_beamCount, 1))) / 2;
    else if (id == 0x51)
        words = static_cast<std::size_t>(std::max(0, GetStructureSize(0x51, m_beamCount, m_cellCount))) / 2;
    else if (id == 0x36)
        words = static_cast<std::size_t>(std::max(0, GetStructureSize(0x36, 0, 0))) / 2;
    else
        words = structure.U16(2);
    const std::size_t length = 2 * words;
    // Too long, too short, or not all there: refused.
    if (length > kMaxStructureBytes || length < kMinStructureBytes || !structure.Has(0, length))
        return false;
    const ByteView s = structure.Sub(0, length);

    bool checksumOk = true;
    const WORD last = s.Word(words - 1);
    const bool tested = id != 0x03 && !(id == 0x07 && last == 0);
    if (tested && CalcChecksum(s, static_cast<int>(words) - 1) != last) {
        PostToOwner(WM_COMM_ERROR, 1, 1);
        if (!IsWaveSample(id))
            return false;
        checksumOk = false;
    }

    switch (id) {
    case 0x01:
    case 0x20:
    case 0x21:
    case 0x24:
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x40:
    case 0x70:
    case 0x81:
        m_currentData.Decode(arrival, s);
        m_sensorData.Decode(arrival, s);
        break;
    case 0x02:
        KeepLatest(m_latest02, s);
        m_sensorData.Decode(arrival, s);
        // Every magnetometer sample is brought into the instrument's frame;
        // it goes to the collector only while a calibration runs, so the
        // collector does not grow through an ordinary measurement.
        if (m_instrumentType != kInstrumentPointelo)
            FeedMagnetometer(m_calibrationMode != 0);
        break;
    case 0x03:
        if (arrival != nullptr)
            m_currentData.m_measurementTime = *arrival;
        KeepLatest(m_latest03, s);
        break;
    case 0x07:
        if (m_instrumentType == kInstrumentStilon || m_instrumentType == kInstrumentPointelo) {
            if (m_conf.GetStartCommand() == kStartProbeCheck)
                KeepLatest(m_latestProbeCheck, s);
            else
                m_currentData.Decode(arrival, s);
        } else {
            KeepLatest(m_latestProbeCheck, s);
        }
        break;
    case 0x10:
    case 0x12:
    case 0x51:
        m_currentData.Decode(arrival, s);
        break;
    case 0x11:
        m_sensorData.Decode(arrival, s);
        // With an inertial unit its attitude replaces the compass values.
        if (HasInertialUnit() && m_insData.m_valid != 0) {
            m_sensorData.m_heading = m_insData.m_heading;
            m_sensorData.m_pitch = m_insData.m_pitch;
            m_sensorData.m_roll = m_insData.m_roll;
        }
        break;
    case 0x41:
        KeepLatest(m_latest41, s);
        m_currentData.Decode(arrival, s);
        break;
    case 0x42:
        KeepLatest(m_latest42, s);
        m_currentData.Decode(arrival, s);
        m_sensorData.Decode(arrival, s);
        break;
    case 0x50:
        KeepLatest(m_latest50, s);
        m_currentData.Decode(arrival, s);
        m_sensorData.Decode(arrival, s);
        break;
    case 0x71:
        if (m_insData.Decode(arrival, s) && HasInertialUnit()) {
            // The first cell's velocity turns into the unit's frame and the
            // attitude goes to the sensor record, as the conversion does.
            auto& velocity = m_currentData.m_cell[0].velocity;
            const double in[3] = {velocity[0], velocity[1], velocity[2]};
            double out[3] = {};
            m_insData.ComputeAttitude(in, out, &m_sensorData.m_heading, &m_sensorData.m_pitch, &m_sensorData.m_roll);
            for (int k = 0; k < 3; ++k)
                velocity[static_cast<std::size_t>(k)] = out[k];
        }
        break;
    case 0x30:
    case 0x36:
    case 0x39:
        m_waveData.Decode(arrival, s, checksumOk);
        break;
    case 0x31:
        m_waveData.Decode(arrival, s, true);
        break;
    default:
        // 0x08, 0x09, 0x22, 0x23, 0x25, 0x26, 0x2B, 0x6A, 0x80: kept as the
        // latest structure only.
        break;
    }
    m_cellCount = m_currentData.m_cells;
    KeepLatest(m_latestRecord, s);
    return checksumOk;
}
