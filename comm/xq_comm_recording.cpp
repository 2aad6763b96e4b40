// Online recording: the binary data file (configuration header, text
// records and the stream as received) and the ASCII file with one line per
// accepted structure.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "comm/xq_comm.h"
#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "platform/format.h"
#include "platform/messages.h"

namespace
{

// Records what the instrument sends into two outputs: a binary file of raw chunks and an ASCII
// file of formatted lines. OpenOnlineFiles sets the state of a recording, SaveRecord then puts any
// header and text records that are due in front of a chunk, and WriteAsciiRecord turns the decoded
// values in m_currentData and m_sensorData into text. Write failures of either output end in
// RecordingFailed, which closes both files and keeps the error until TakeRecordingFailure collects
// it. File state is guarded by m_fileLock, which must be re-entrant because methods holding it
// call others that take it again.
const char* AsciiExtension(int instrumentType)
{
    switch (instrumentType) {
    case kInstrumentStilon:
        return ".sta";
    case kInstrumentCorvaneProfiler:
        return ".pra";
    case kInstrumentQumo:
        return ".qma";
    case kInstrumentRavik:
        return ".rva";
    case kInstrumentMeridane:
        return ".mda";
    case kInstrumentPointelo:
        return ".pta";
    default:
        return ".cra";
    }
}

// Fixed widths give 14 digits, so names sort by time: 5 March 2024, 07:08:09 becomes
// 20240305070809.
std::string StampText(const SYSTEMTIME& t)
{
    return plat::Format("%4.4d%2.2d%2.2d%2.2d%2.2d%2.2d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

} // namespace

// ---------------------------------------------------------------------------
// Files

BOOL CXqComm::OpenOnlineFiles(const std::string& basePath, BOOL timeStamp, BOOL append, BOOL keepMarkCount,
                              plat::FileError* error)
{
    // Keeps the path as passed in; the names on disk also get the optional time stamp and an
    // extension.
    m_dataFilePath = basePath;
    m_filesOpen = 1;
    m_dataFileLength = 0;
    // The interval turns a sample number into the time column of the 0x51 ASCII lines. For a
    // Pointelo, a word 8 of 1000 gives 1000 / 50000.0 = 0.02; other types outside the two special
    // cases take word 19 unscaled.
    const double w8 = m_conf.GetUserWord(8);
    if (m_instrumentType == kInstrumentStilon)
        m_sampleInterval = w8 / 512.0;
    else if (m_instrumentType == kInstrumentPointelo)
        m_sampleInterval = w8 / 50000.0;
    else
        m_sampleInterval = m_conf.GetUserWord(19);
    // With keepMarkCount and a count of 3, the next chunk saved is preceded by "File mark: 4";
    // without it the count restarts at 0 and no mark is due.
    if (!keepMarkCount)
        m_fileMarkCount = 0;
    // A fresh file starts without a mark; a continued one with the next.
    m_fileMarkWritten = keepMarkCount ? 0 : 1;

    {
        // A recording of the program's own: the reader writes into it again,
        // and a failure of an earlier file is no longer news.
        plat::CriticalSectionLock lock(m_fileLock);
        m_handedOver = 0;
        m_recordingFailure = plat::FileError{};
    }

    // The clock is read once, so the ASCII and binary files of one recording carry the same stamp.
    std::string base = basePath;
    if (timeStamp)
        base += StampText(plat::GetClock().LocalNow());

    if (m_asciiOutput) {
        const std::string path = base + AsciiExtension(m_instrumentType);
        plat::CriticalSectionLock lock(m_fileLock);
        m_asciiFile.Close();
        // Reopen mode must append whatever the caller asked for, because the same file is opened
        // again for each record.
        if (!m_asciiFile.Open(path, append || m_asciiReopen)) {
            if (error != nullptr)
                *error = m_asciiFile.LastError();
            m_asciiFile.Close();
            m_filesOpen = 0;
            return FALSE;
        }
        // In reopen mode this open only proves that the path can be opened; WriteAsciiRecord opens
        // the remembered path again for each record.
        if (m_asciiReopen) {
            m_asciiFilePath = path;
            m_asciiFile.Close();
        }
    }
    if (m_binaryOutput) {
        // A binary file that cannot be made must not look like a recording
        // in progress: nothing would reach the disk.
        if (!OpenDataFile(base + m_binaryExtension, append)) {
            // The error is copied out before CloseDataFiles, which also closes an ASCII file
            // opened just above, so a failed call leaves neither output open.
            if (error != nullptr)
                *error = m_dataFile.LastError();
            CloseDataFiles();
            return FALSE;
        }
        if (m_instrumentType == kInstrumentPointelo)
            m_fileInfoDue = 1;
    }
    return TRUE;
}

// Called for every chunk, but does its work only while m_headerDue is set. The flag is cleared
// after a successful flush, and CloseDataFiles sets it again for the next file.
BOOL CXqComm::WriteFileHeader(ByteView chunk)
{
    // Every file opened gets the configuration in front of its data, also a
    // file of a split recording: playback and conversion need it.
    plat::CriticalSectionLock lock(m_fileLock);
    if (!m_headerDue)
        return TRUE;
    // The checksums have to be brought up to date before the blocks are written, in the order
    // hardware, head, user.
    m_conf.UpdateHardwareChecksum();
    m_conf.UpdateHeadChecksum();
    m_conf.UpdateUserChecksum();
    if (!WriteData(m_conf.Hardware().data(), CXqConf::kHardwareSize) ||
        !WriteData(m_conf.Head().data(), CXqConf::kHeadSize) || !WriteData(m_conf.User().data(), CXqConf::kUserSize))
        return FALSE;
    if (!m_dataFile.IsOpen())
        return FALSE;
    bool ok = true;
    // A Pointelo file should not begin with data whose describing structure went into an earlier
    // file. If a 0x50 structure is held and the chunk starts with 0x51, the held 0x50 goes in
    // first. A sync byte at position 0 shows that a structure has been stored; at most one is
    // added.
    if (m_instrumentType == kInstrumentPointelo && !chunk.empty()) {
        if (m_latest50[0] == kStructureSync && chunk.U8(1) != 0x50)
            ok = m_dataFile.Write(m_latest50.data(), m_latest50.size());
        else if (m_latest02[0] == kStructureSync && chunk.U8(1) != 0x02)
            ok = m_dataFile.Write(m_latest02.data(), m_latest02.size());
    }
    ok = ok && m_dataFile.Flush();
    if (!ok) {
        AbandonDataFileLocked();
        return FALSE;
    }
    m_headerDue = 0;
    return TRUE;
}

BOOL CXqComm::SaveRecord(const BYTE* chunk, DWORD count, bool betweenStructures)
{
    // The whole chunk with what goes in front of it under one hold of the
    // lock: the GUI thread's stop, split or hand-over cannot close the file
    // halfway, so a failure here is always a failed write.
    plat::CriticalSectionLock lock(m_fileLock);
    // Having no binary file to write to is not an error: the chunk is dropped and the caller sees
    // success.
    if (m_handedOver || !m_dataFile.IsOpen() || !m_binaryOutput)
        return TRUE;
    const ByteView view(chunk, count);
    bool ok = WriteFileHeader(view) != FALSE;
    // The text record goes only where a velocity sample starts: a chunk is
    // whatever one read returned, and one that starts inside a structure
    // would have that structure cut in two by the record.
    if (ok && m_fileInfoDue && betweenStructures && view.U8(0) == kStructureSync && view.U8(1) == 0x51) {
        ok = AppendTextRecordLocked("File info:");
        // Cleared whether or not the write worked, since a failure closes the file below and
        // CloseDataFiles makes the record due again for a Pointelo.
        m_fileInfoDue = 0;
    }
    if (ok && !m_fileMarkWritten) {
        // The count is raised before the text is built, so the mark and the first column of later
        // 0x51 ASCII lines show the same number.
        const int mark = ++m_fileMarkCount;
        ok = AppendTextRecordLocked(plat::Format("File mark: %d", mark));
        m_fileMarkWritten = 1;
    }
    ok = ok && WriteData(chunk, count);
    if (!ok) {
        // Reached with the lock still held, so no other thread can change the file state between
        // the failed write and the closing.
        RecordingFailed(m_dataFileFailure);
        return FALSE;
    }
    return TRUE;
}

// Builds sync byte, id 0x0F, length in 16-bit words, BCD clock from byte 4, text from byte 10,
// zero padding and a closing checksum. "File mark: 1" has 12 characters, so the record is 28 bytes
// or 14 words, with the text in bytes 10 to 21 and the checksum at byte 26.
std::vector<BYTE> CXqComm::BuildTextRecord(const std::string& text, const SYSTEMTIME& localTime)
{
    const std::size_t n = text.size();
    std::vector<BYTE> record(n + 16, 0);
    const MutableByteView r(record);
    const WORD words = static_cast<WORD>(std::min<std::size_t>((n + 16) / 2, 0xFFFF));
    r.PutU8(0, kStructureSync);
    r.PutU8(1, 0x0F);
    r.PutU16(2, words);
    BcdClock clock;
    SystemTimeToBcdClock(clock, localTime);
    clock.Write(r, 4);
    std::copy(text.begin(), text.end(), record.begin() + 10);
    // Must come last, as the checksum covers the words before it, including length, clock and
    // text.
    r.PutU16(2u * words - 2, CalcChecksum(ByteView(record), words - 1));
    return record;
}

// The caller must hold m_fileLock. No open file counts as success; a failed write abandons the
// data file and leaves reporting to the caller.
bool CXqComm::AppendTextRecordLocked(const std::string& text)
{
    if (!m_filesOpen || !m_dataFile.IsOpen())
        return true;
    const std::vector<BYTE> record = BuildTextRecord(text, plat::GetClock().LocalNow());
    if (m_dataFile.Write(record.data(), record.size()))
        return true;
    AbandonDataFileLocked();
    return false;
}

// Entry point for callers outside the lock; unlike the helper above, it reports a failed write
// itself.
BOOL CXqComm::WriteTextRecord(const std::string& text)
{
    plat::CriticalSectionLock lock(m_fileLock);
    if (AppendTextRecordLocked(text))
        return TRUE;
    RecordingFailed(m_dataFileFailure);
    return FALSE;
}

// May be called with nothing open. Besides closing both files it prepares the flags for the next
// one, so OpenOnlineFiles has to set its own mark state afterwards. m_handedOver is left alone,
// and RecordingFailed relies on that.
BOOL CXqComm::CloseDataFiles()
{
    plat::CriticalSectionLock lock(m_fileLock);
    if (m_dataFile.IsOpen()) {
        m_dataFile.Flush();
        m_dataFile.Close();
    }
    m_headerDue = 1;
    m_asciiFile.Close();
    m_filesOpen = 0;
    m_fileMarkWritten = 0;
    m_dataFileLength = 0;
    if (m_instrumentType == kInstrumentPointelo)
        m_fileInfoDue = 1;
    return TRUE;
}

void CXqComm::RecordingFailed(const plat::FileError& error)
{
    plat::CriticalSectionLock lock(m_fileLock);
    // The argument can refer to a member such as m_dataFileFailure, so it is copied before
    // CloseDataFiles works on the file objects.
    const plat::FileError failure = error;
    CloseDataFiles();
    // A file closed by the hand-over belongs to the companion service.
    if (m_handedOver)
        return;
    m_recordingFailure = failure;
    // An error that arrives without details still gets a cause, so the owner does not collect an
    // empty one.
    if (!m_recordingFailure.IsSet())
        m_recordingFailure.cause = "write failed";
    // The message carries only the link; the owner gets the error itself through
    // TakeRecordingFailure.
    PostToOwner(WM_RECORDING_FAILED, 0, reinterpret_cast<LPARAM>(this));
}

// Reads and clears under one hold of the lock, so each failure is handed out once and a second
// call returns an empty error.
plat::FileError CXqComm::TakeRecordingFailure()
{
    plat::CriticalSectionLock lock(m_fileLock);
    plat::FileError failure = m_recordingFailure;
    m_recordingFailure = plat::FileError{};
    return failure;
}

// ---------------------------------------------------------------------------
// ASCII lines

BOOL CXqComm::WriteAsciiRecord(ByteView structure)
{
    if (!m_asciiOutput)
        return TRUE;
    // Only the id is taken from the structure; the values come from the current and sensor data,
    // so the structure must be decoded before this call.
    const int id = structure.U8(1);
    plat::CriticalSectionLock lock(m_fileLock);
    bool ok = true;
    if (m_asciiReopen) {
        // If the file cannot be opened at this moment, the record is skipped and the recording
        // goes on.
        if (m_asciiFilePath.empty() || !m_asciiFile.Open(m_asciiFilePath, true))
            return TRUE;
        ok = FormatAsciiRecord(id) != FALSE;
        // Close stands first in the expression so that it runs even when formatting or writing
        // failed.
        ok = m_asciiFile.Close() && ok;
    } else {
        ok = FormatAsciiRecord(id) != FALSE;
    }
    if (!ok) {
        RecordingFailed(m_asciiFile.LastError());
        return FALSE;
    }
    return TRUE;
}

// A closed file or an id without an ASCII form counts as success. Flushing after each record hands
// it to the file at once.
BOOL CXqComm::FormatAsciiRecord(int id)
{
    if (!m_asciiFile.IsOpen())
        return TRUE;
    const std::string text = AsciiText(id);
    if (text.empty())
        return TRUE;
    return m_asciiFile.Write(text) && m_asciiFile.Flush();
}

std::string CXqComm::AsciiText(int id) const
{
    const CCurrentData& cur = m_currentData;
    const CSensorData& sen = m_sensorData;
    const SYSTEMTIME& t = cur.m_measurementTime;
    // The clamped counts keep the loops below inside the fixed cell and beam arrays.
    const int beams = std::clamp(m_beamCount, 0, CCurrentData::kMaxBeams);
    const int cells = std::clamp(m_cellCount, 0, CCurrentData::kMaxCells);
    const bool highResolution = m_conf.GetHardwareWord(15) == kFirmwareOptionHighResolution;
    const int error = sen.m_error & 0xFF;
    const int status = sen.m_status & 0xFF;

    const std::string date =
        plat::Format("%2.2d %2.2d %4.4d %2.2d %2.2d %2.2d", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond);
    // Pressure is a parameter because the 0x28 structure puts its stage value in that column.
    auto sensorFields = [&](double pressure) {
        return plat::Format(" %4d %4d %5.1f %6.1f %5.1f %5.1f %5.1f %7.3f %6.2f %5d %5d", error, status, sen.m_battery,
                            sen.m_soundSpeed, sen.m_heading, sen.m_pitch, sen.m_roll, pressure, sen.m_temperature,
                            static_cast<int>(sen.m_analogInput1), static_cast<int>(sen.m_analogInput2));
    };
    // Runs through all cells of one beam before the next beam: 2 beams and 3 cells give beam 1
    // cells 1 to 3, then beam 2 cells 1 to 3.
    auto forBeamsAndCells = [&](const char* format, auto value) {
        std::string out;
        for (int b = 0; b < beams; ++b)
            for (int c = 0; c < cells; ++c)
                out += plat::Format(format, value(cur.m_cell[static_cast<std::size_t>(c)], b));
        return out;
    };
    auto velocity = [](const CCurrentData::Cell& cell, int b) { return cell.velocity[static_cast<std::size_t>(b)]; };
    auto amplitude = [](const CCurrentData::Cell& cell, int b) {
        return static_cast<int>(cell.amplitude[static_cast<std::size_t>(b)]);
    };
    auto correlation = [](const CCurrentData::Cell& cell, int b) {
        return static_cast<int>(cell.correlation[static_cast<std::size_t>(b)]);
    };

    switch (id) {
    case 0x01: {
        const CCurrentData::Cell& c1 = cur.m_cell[0];
        const double p = c1.velocity[0];
        const double q = c1.velocity[1];
        double speed = 0.0;
        double direction = 0.0;
        // For a word 16 of 2, speed and direction stay 0 but are still printed, which keeps the
        // column count fixed.
        if (m_conf.GetUserWord(16) != 2) {
            speed = std::sqrt(p * p + q * q);
            if (p != 0.0 || q != 0.0) {
                // With p as first argument the angle runs clockwise from the q axis: p = 1, q = 0
                // gives 90, and p = -1, q = 0 gives -90, shifted to 270.
                direction = std::atan2(p, q) * 57.29577951308232;
                if (direction < 0.0)
                    direction += 360.0;
            }
        }
        return date + plat::Format(" %4d %4d %7.3f %7.3f %7.3f %3d %3d %3d %5.1f %6.1f %5.1f %5.1f %5.1f %7.3f %6.2f "
                                   "%5d %5d %7.3f %7.1f\n",
                                   error, status, c1.velocity[0], c1.velocity[1], c1.velocity[2],
                                   static_cast<int>(c1.amplitude[0]), static_cast<int>(c1.amplitude[1]),
                                   static_cast<int>(c1.amplitude[2]), sen.m_battery, sen.m_soundSpeed, sen.m_heading,
                                   sen.m_pitch, sen.m_roll, cur.m_pressure, sen.m_temperature,
                                   static_cast<int>(sen.m_analogInput1), static_cast<int>(sen.m_analogInput2), speed,
                                   direction);
    }
    case 0x20:
    case 0x21:
    case 0x24:
    case 0x28:
    case 0x2A:
    case 0x29: {
        // One line of sensor values with the beam and cell counts, followed by one line per cell
        // numbered from 1. Id 0x29 leaves out velocity and correlation, and the others print
        // correlation only with the high resolution firmware option.
        std::string out = date + sensorFields(id == 0x28 ? cur.m_stage : cur.m_pressure) +
                          plat::Format(" %1d %3d\n", m_beamCount, m_cellCount);
        for (int c = 0; c < cells; ++c) {
            const CCurrentData::Cell& cell = cur.m_cell[static_cast<std::size_t>(c)];
            out += plat::Format("%3d", c + 1);
            if (id != 0x29)
                for (int b = 0; b < beams; ++b)
                    out += plat::Format(" %8.3f", velocity(cell, b));
            for (int b = 0; b < beams; ++b)
                out += plat::Format(" %3d", amplitude(cell, b));
            if (id != 0x29 && highResolution)
                for (int b = 0; b < beams; ++b)
                    out += plat::Format(" %3d", correlation(cell, b));
            out += "\n";
        }
        return out;
    }
    case 0x40:
        return date + sensorFields(cur.m_pressure) +
               plat::Format(" %5.1f %4d %5.1f %4d", cur.m_stage, static_cast<int>(cur.m_stageQuality),
                            cur.m_pressureStage, static_cast<int>(cur.m_pressureStageQuality)) +
               forBeamsAndCells(" %7.3f", velocity) + forBeamsAndCells(" %3d", amplitude) + "\n";
    case 0x10:
        return plat::Format("%2.2d %2.2d %4.4d %2.2d %2.2d %2.2d %5d", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute,
                            t.wSecond, cur.m_counterByte) +
               sensorFields(cur.m_pressure) + forBeamsAndCells(" %7.3f", velocity) +
               forBeamsAndCells(" %3d", amplitude) + forBeamsAndCells(" %3d", correlation) + "\n";
    case 0x51: {
        // These lines carry no date: time is sample number times interval, so sample 200 at 0.02
        // prints 4.000.
        std::string out =
            plat::Format("%5d %9.3lf %8d %s", static_cast<int>(m_fileMarkCount), cur.m_sampleNumber * m_sampleInterval,
                         cur.m_sampleNumber, ByteToBinaryText(cur.m_status & 0xFF).c_str());
        for (int c = 0; c < cells; ++c) {
            const CCurrentData::Cell& cell = cur.m_cell[static_cast<std::size_t>(c)];
            for (int b = 0; b < beams; ++b)
                out += plat::Format(" %8.4f", velocity(cell, b));
            for (int b = 0; b < beams; ++b)
                out += plat::Format(" %5d", amplitude(cell, b));
            for (int b = 0; b < beams; ++b) {
                // The floor of 1 prevents a division by zero when no noise value is present.
                // Amplitude 100 over noise 10 gives 20.0 dB.
                const double noise = std::max<double>(cur.m_noise[static_cast<std::size_t>(b)], 1.0);
                out += plat::Format(" %6.1f", 20.0 * std::log10(amplitude(cell, b) / noise));
            }
            for (int b = 0; b < beams; ++b)
                out += plat::Format(" %5d", correlation(cell, b));
        }
        return out + "\n";
    }
    default:
        // The empty text tells FormatAsciiRecord that there is nothing to write.
        return {};
    }
}
