// Data file object: the conversion driver. One pass over the file through a
// large block buffer: framing, size and checksum tests, damage handling, the
// time window, wave burst boundaries, the state log and the dispatch of each
// structure to its handler; then the end steps and the closing of every
// output.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/instrument_clock.h"
#include "data/files/xq_file.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

// One block is 1,048,576 bytes. Convert asks for a few head bytes and then the whole structure, so
// serving both from memory spares a seek and read per structure.
constexpr std::size_t kBlockSize = 1 << 20;

// Convert uses these ids twice: leaving one of them ends a wave burst, and a structure with one of
// them is still dispatched after a failed checksum.
bool IsWaveSampleId(int id) { return id == 0x30 || id == 0x36 || id == 0x39; }

// Structures that count as a converted record when their time is accepted.
bool CountsAsRecord(int id)
{
    // Convert consults this list only when a handler has set m_wentBack. Ids 0x31 and 0x80 are
    // absent because Convert counts them in totals of their own.
    switch (id) {
    case 0x01: case 0x70: case 0x81:
    case 0x20: case 0x21: case 0x24: case 0x28: case 0x29: case 0x2A: case 0x2B:
    case 0x40: case 0x41:
        return true;
    default:
        return false;
    }
}

plat::OleDateTime InvalidDate()
{
    plat::OleDateTime d;
    d.SetStatus(plat::OleDateTime::invalid);
    return d;
}

}  // namespace

// Copies count bytes from the file position into dest and returns how many it got; fewer than
// count means the data ended or could not be read. Each turn takes what the current block holds,
// then loads a new block starting at the first byte still wanted. With a full block at 0, a
// request for 4 bytes at 1048574 takes 2 from it, reloads at 1048576 and takes the other 2.
std::size_t CXqFile::Fetch(std::uint64_t position, std::size_t count, BYTE* dest)
{
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t at = position + done;
        if (at >= m_blockStart && at < m_blockStart + m_blockLength) {
            const std::size_t offset = static_cast<std::size_t>(at - m_blockStart);
            const std::size_t n = std::min(count - done, m_blockLength - offset);
            std::memcpy(dest + done, m_block.data() + offset, n);
            done += n;
            continue;
        }
        if (m_block.size() != kBlockSize)
            m_block.assign(kBlockSize, 0);
        // The length is zeroed before the seek so that, if the seek fails, old bytes cannot pass
        // for those of the new position.
        m_blockStart = at;
        m_blockLength = 0;
        if (!m_file.Seek(static_cast<std::int64_t>(at)))
            break;
        // A read may deliver less than asked, so it is repeated until the block is full or nothing
        // more comes. Bytes received before an error stay usable; m_readError lets Convert tell
        // the error from the end of the file later.
        while (m_blockLength < m_block.size()) {
            const std::int64_t n = m_file.Read(m_block.data() + m_blockLength, m_block.size() - m_blockLength);
            if (n < 0)
                m_readError = true;
            if (n <= 0)
                break;
            m_blockLength += static_cast<std::size_t>(n);
        }
        if (m_blockLength == 0)
            break;
    }
    return done;
}

std::int32_t CXqFile::DateCheck(const CSystemTime& time, plat::OleDateTime& windowStart, plat::OleDateTime& windowEnd)
{
    std::int32_t d = 0;
    CheckRecordDate(time, windowStart, windowEnd, d);
    return d;
}

// Failure is left in m_cv.failed as well as in the return value, because Convert tests that flag
// after DispatchConversion and then ends the run without the end steps.
bool CXqFile::OpenFor(std::uint32_t id, const std::string& name)
{
    std::string error;
    if (OpenOutputs(id, m_cv.options, static_cast<std::uint32_t>(m_beams), name, error))
        return true;
    m_conversionMessage = error;
    m_cv.failed = true;
    return false;
}

// The window arguments work both ways: they limit the conversion on entry and, after a successful
// pass, receive the first and last dates. The result is false without a message when the file is
// not open or no option is set, and also when the user stops. The two unnamed DWORD arguments have
// no effect.
bool CXqFile::Convert(const std::string& outputPath, DWORD, plat::OleDateTime& windowStart,
                      plat::OleDateTime& windowEnd, std::uint32_t options, bool burstFiles, bool checksumControl,
                      bool includeVelocityTime, bool interpolate, DWORD, bool ignoreDiscrepancies, bool analogScaling,
                      bool prod, const std::string& delimiter, const ProgressFunction& progress)
{
    m_conversionMessage.clear();
    m_stopped = false;
    m_outputFailure = plat::FileError{};
    PutOutputsInPlace(false);
    if (!m_file.IsOpen() || options == 0)
        return false;
    m_includeVelocityTime = includeVelocityTime;
    m_ignoreTimeDiscrepancies = ignoreDiscrepancies;
    m_analogInputScaling = analogScaling;
    m_prod = prod;
    m_csvDelimiter = delimiter;
    m_options = options;

    // The base name drops the extension of the file's own name only.
    const std::size_t slash = outputPath.find_last_of('/');
    // "/a.b/run" stays whole because its last dot lies before the last slash, while "/a.b/run.dat"
    // becomes "/a.b/run".
    const std::size_t dot = outputPath.find_last_of('.');
    const std::string base =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? outputPath.substr(0, dot) : outputPath;

    // From here on, state that outlives a call is reset, since the same object can be converted
    // again. A counter or date left out of this block would carry over into the next run.
    CloseOutputs(true);
    m_columnSeparator.assign(1, ' ');
    m_noise = {45, 45, 45, 45};
    m_probe = ProbeDistances{};
    m_soundSpeed = 1500.0;
    m_written.fill(false);
    m_binaryHeadWritten = false;
    m_spectrumFrequencyDue = m_fourierFrequencyDue = true;
    m_probeHeaderText.clear();
    // Several single-cell velocity structures share one clock second.
    m_subSecond = m_fileType == kInstrumentCorvane && m_conf.GetUserWord(6) == 128;
    m_recordCount = m_checksumErrors = m_repairedSystemRecords = m_invalidStretches = m_rejectedSizes = 0;
    m_levelValues = m_heightValues = 0;
    m_fileMark = 0;
    m_firstDate = m_lastDate = m_previousDate = InvalidDate();
    m_firstTime.Clear();
    m_lastTime.Clear();
    m_previousTime.Clear();
    m_discrepancyPosition = 0;
    m_discrepancyTime.Clear();
    m_discrepancyFrom.Clear();
    m_discrepancyAfter = m_recordsLeftOut = m_waveBurstsLeftOut = m_diagnosticsLeftOut = 0;
    m_truncatedCopyPath.clear();
    m_cv = Conversion{};
    m_cv.base = base;
    m_cv.options = options;
    m_cv.burstFiles = burstFiles;
    m_cv.interpolate = interpolate;
    m_cv.previousProfileDate = m_cv.burstStart = InvalidDate();
    // An empty block matches no position, so the first Fetch reads from the file and not from what
    // an earlier run left in m_block.
    m_blockLength = 0;
    m_readError = false;
    m_enuOutput = m_plan.StilonFlag1254 != 0 && m_plan.StilonOutputCode == 3;

    bool result = true;
    bool endSteps = true;
    plat::FileError stateLogError;
    if ((options & kOptStateLog) && !OpenStateLog(base, &stateLogError)) {
        m_conversionMessage = OpenFailureText(base + ".ssl", stateLogError);
        result = false;
    } else if (!OpenFor(0x04, base)) {
        result = false;
    } else if (m_fileType == kInstrumentQumo && !m_userFound && (options & (kOptWaveProcessing | kOptWaveSpectrum))) {
        m_conversionMessage = GetFileName() + plat::LoadString(IDS_DATA_QUMO_CONFIG_REQUIRED);
        result = false;
    } else if (IsHeaderOnly(options)) {
        // No structure is read on this path, so the dates come from the file's known first and
        // last records. The end steps then hand them back like converted ones.
        m_firstDate = plat::OleDateTime(m_firstRecordDate);
        m_lastDate = plat::OleDateTime(m_lastRecordDate);
        m_firstTime.FromOleDate(m_firstRecordDate);
        m_lastTime.FromOleDate(m_lastRecordDate);
    } else {
        SetupFromConfiguration();
        m_scour.Setup(m_plan.BurstSamples, m_plan.NumberOfBeams, false);
        if (m_conf.IsVl4rx() && m_conf.Hardware()[10] != 'A') {
            m_current.ClearCells();
            m_current.m_averaging = 1;
            m_sensor.m_battery = m_sensor.m_soundSpeed = m_sensor.m_heading = 0.0;
            m_sensor.m_pitch = m_sensor.m_roll = m_sensor.m_temperature = m_sensor.m_pressure = 0.0;
            m_sensor.m_valid = 0;
            m_sensor.m_count = 0;
            m_sensor.m_directionSums.fill(0.0);
            m_sensor.m_averaging = 1;
        }

        const std::uint64_t length = GetLength();
        // Progress is measured against the estimated position of the window's end, assuming
        // records are spread evenly over time. A 10 MB file covering 10 days with a window ending
        // after 4 gives a scale of 4 MB, so position 2 MB reports 50 percent. If the estimate is
        // not finite or not positive, the whole length is used.
        const double span = m_lastRecordDate - m_firstRecordDate;
        double scale = static_cast<double>(length);
        if (span != 0.0 && std::isfinite(span)) {
            const double s = std::trunc(static_cast<double>(length) * (windowEnd.GetDate() - m_firstRecordDate) / span);
            if (std::isfinite(s) && s > 0)
                scale = s;
        }
        int lastPercent = -1;
        bool invalidRun = false;
        std::uint32_t goodRun = 0;
        std::uint64_t p = 0;
        std::uint32_t sinceStopCheck = 0;
        BYTE* const buffer = m_buffer.data();
        for (;;) {
            bool newPercent = false;
            if (progress && scale > 0) {
                // The cap is needed because the position can pass the estimated end. Only a rise
                // is reported, so no value is sent twice.
                const int percent = static_cast<int>(std::min(100.0, std::trunc(static_cast<double>(p) * 100.0 / scale)));
                if (percent > lastPercent) {
                    lastPercent = percent;
                    progress(percent);
                    newPercent = true;
                }
            }
            // The count of 256 passes keeps stopping possible when the percentage stands still or
            // no progress function was given. Passes that skip a single byte count too.
            if (m_stopCheck && (newPercent || ++sinceStopCheck >= 256)) {
                sinceStopCheck = 0;
                if (m_stopCheck()) {
                    m_stopped = true;
                    break;
                }
            }
            BYTE head[14];
            if (Fetch(p, 4, head) < 4)
                break;
            if (head[0] != kStructureSync) {
                // The search for the next sync byte moves one byte at a time, but a run counts
                // once: 50 stray bytes in a row add 1 to m_invalidStretches.
                ++p;
                if (!invalidRun)
                    ++m_invalidStretches;
                invalidRun = true;
                continue;
            }
            const int id = head[1];
            // The count is a 16-bit word at offset 12, hence the 14-byte head. Ids 0x65 to 0x68
            // take the expected sample count instead.
            if (id == 0x62 || id == 0x63) {
                if (Fetch(p, 14, head) < 14)
                    break;
                m_waveStructureCount = ByteView(head, 14).U16(12);
            } else if (id >= 0x65 && id <= 0x68) {
                m_waveStructureCount = m_wave.m_expectedSamples;
            }
            std::uint32_t size = 0;
            // A probe check's size follows from its sample count (bytes 4-5).
            std::size_t headBytes = 4;
            if (id == 0x07 && Fetch(p, 6, head) == 6)
                headBytes = 6;
            // A structure larger than the read buffer never reaches the writers.
            if (!CheckRecordSize(ByteView(head, headBytes), size) || size < 4 || size > kBufferSize) {
                // The sync byte may have been chance data, so the search resumes at the next byte.
                // Each rejected size counts as a new stretch, and invalidRun keeps the stray bytes
                // behind it from being counted again. Sizes that pass are at least 4, so the loop
                // moves forward and the checksum word at size - 2 lies inside the structure.
                ++p;
                ++m_invalidStretches;
                ++m_rejectedSizes;
                invalidRun = true;
                continue;
            }
            invalidRun = false;
            // These ids are stepped over before the burst test, so one lying between two wave
            // samples does not end the burst.
            if (id == 0x00 || id == 0x04 || id == 0x05) {
                p += size;
                continue;
            }

            // Wave burst boundaries come before the checksum test so that a
            // structure met again after a burst is counted once.
            if (options & (kOptWaveProcessing | kOptWaveSpectrum)) {
                if (!OpenFor(0x35, base)) {
                    result = false;
                    endSteps = false;
                    break;
                }
                // With the ids 0x30, 0x30, 0x10, the burst ends when 0x10 is met, before that
                // structure is dispatched. A change from 0x30 to 0x36 ends it as well. The last
                // burst in the file has no successor and is ended by the end steps.
                if (IsWaveSampleId(m_cv.previousId) && m_cv.previousId != id)
                    EndWaveBurst();
                m_cv.previousId = id;
            }

            // A structure cut off by the end of the file is dropped here, after its id has already
            // been able to end a burst.
            if (Fetch(p, size, buffer) < size)
                break;
            ++goodRun;
            bool valid = true;
            std::uint64_t next = p + size;
            // The stored checksum is the last word: for a size of 42 the count passed is 20 and
            // the word is read at offset 40. Probe checks (0x07) from firmware below 1.06 are
            // exempt.
            const bool checkSum =
                checksumControl && !(id == 0x07 && m_conf.GetFirmwareVersion() < 1.06);
            if (checkSum && CalcChecksum(ByteView(buffer, size), static_cast<int>(size / 2 - 1)) !=
                                ByteView(buffer, size).U16(size - 2)) {
                // After a mismatch the size itself is in doubt, so the search resumes one byte on
                // and can find intact structures inside the damaged stretch.
                next = p + 1;
                goodRun = 0;
                valid = false;
                // A damaged wave sample goes on to its handler with the bytes as read; m_cv.valid
                // tells the handler that the checksum failed.
                if (IsWaveSampleId(id)) {
                    ++m_checksumErrors;
                } else if (id == 0x08 || id == 0x09 || id == 0x10) {
                    ++m_checksumErrors;
                    invalidRun = true;
                    if (!m_cv.haveVelocity) {
                        p = next;
                        continue;
                    }
                    // The last good velocity structure stands in for the damaged one, with byte 3
                    // raised by one (255 wraps to 0). The size must follow the copy, because the
                    // view passed on is built from it. Without an earlier structure there is
                    // nothing to repeat and the damaged one is skipped.
                    std::memcpy(buffer, m_cv.lastVelocity.data(), m_cv.lastVelocity.size());
                    buffer[3] = static_cast<BYTE>(buffer[3] + 1);
                    size = static_cast<std::uint32_t>(m_cv.lastVelocity.size());
                } else if (id == 0x11) {
                    ++m_repairedSystemRecords;
                    invalidRun = true;
                    if (!m_cv.haveSystem) {
                        p = next;
                        continue;
                    }
                    // The last good system record is repeated with its clock one second later,
                    // 1/86400 of a day. Going through a date lets the carry reach minutes, hours
                    // and the day. These cases are counted apart from the checksum errors.
                    std::memcpy(buffer, m_cv.lastSystem.data(), m_cv.lastSystem.size());
                    BcdClock clock;
                    clock.Read(ByteView(buffer, 28), 4);
                    DateToBcdClock(clock, BcdClockToDate(clock) + 1.0 / 86400.0);
                    clock.Write(MutableByteView(buffer, 28), 4);
                    size = static_cast<std::uint32_t>(m_cv.lastSystem.size());
                } else {
                    ++m_checksumErrors;
                    p = next;
                    continue;
                }
            }
            const ByteView s(buffer, size);
            LogSystemState(s, windowStart);
            m_cv.valid = valid;
            // Handlers work with this file position and may set m_wentBack, which is therefore
            // cleared for each structure and evaluated right after the dispatch.
            m_structureStart = p;
            m_wentBack = false;
            const bool goOn = DispatchConversion(s, p, windowStart, windowEnd);
            if (m_wentBack) {
                if (CountsAsRecord(id))
                    ++m_recordsLeftOut;
                else if (id == 0x31)
                    ++m_waveBurstsLeftOut;
                else if (id == 0x80)
                    ++m_diagnosticsLeftOut;
            }
            if (m_cv.failed) {
                result = false;
                endSteps = false;
                break;
            }
            // Unlike m_cv.failed, this is a regular end: the result stays true and the end steps
            // run.
            if (!goOn)
                break;
            // A handler can ask for the same structure again through rereadHere. The flag is
            // cleared at once so that the request holds for one more pass only, and the unchanged
            // previousId keeps that pass from ending a burst again.
            p = m_cv.rereadHere ? p : next;
            m_cv.rereadHere = false;
        }
        // A failed read leaves the loop just as the end of the file does, so it is turned into a
        // failure here. An earlier failure keeps its own message.
        if (m_readError && result) {
            m_conversionMessage = m_cv.name.empty() ? base : m_cv.name;
            m_conversionMessage += "\r" + m_file.LastError().cause;
            result = false;
            endSteps = false;
        }
        // A zero goodRun means the last structure tested failed its checksum with no good one
        // after it. One error is then taken off: 3 errors with the last at the tail are reported
        // as 2.
        if (result && !m_stopped && m_checksumErrors > 0 && goodRun == 0)
            --m_checksumErrors;
    }

    if (result && endSteps) {
        if (m_fileType == kInstrumentStilon && m_written[kWrVelocityHeader])
            WriteOutput(kOutVelocityHeader, FormatDistanceTail());
        if ((options & kOptWaveProcessing) && !m_stopped)
            EndWaveBurst();
        if (m_fileType == kInstrumentPointelo) {
            m_firstDate = plat::OleDateTime(m_firstRecordDate);
            // The last date follows from the record count and the interval in seconds: 7200
            // records at 0.5 s end 3600 s, or 1/24 day, after the first.
            const double last = m_firstRecordDate + m_recordCount * m_sampleInterval / 86400.0;
            m_lastDate = plat::OleDateTime(last);
            // The negated comparison also catches a NaN, which a plain greater-than test would let
            // through.
            if (!(std::fabs(last) <= 3615897.0))
                m_lastDate.SetStatus(plat::OleDateTime::invalid);
        }
        windowStart = m_firstDate;
        windowEnd = m_lastDate;
        WriteHeaderFile(options, base);
    }
    m_structureStart = ~0ull;
    // This is read while the log is still open, ahead of FinishStateLog and CloseOutputs.
    const bool eventsFound = m_outputs[kOutStateLog].IsOpen() && m_log.eventsFound;
    FinishStateLog();
    if (!m_ignoreTimeDiscrepancies && !m_stopped) {
        // Records were left out: the progress ends at the share converted,
        // not at the end of the file, before the copy is offered.
        const std::uint64_t all = std::uint64_t{m_recordCount} + m_recordsLeftOut;
        // With 300 records converted and 100 left out, the progress ends at 75. The 100ull makes
        // the product 64 bits wide so that large counts do not overflow.
        if (progress && LeftOutRecords() && all > 0)
            progress(static_cast<int>(m_recordCount * 100ull / all));
        CreateTruncatedCopy();
    }
    CloseOutputs(true);
    // The outputs take the place of those of an earlier conversion only when
    // all of them were written completely; otherwise the earlier ones stay.
    PutOutputsInPlace(result && !m_stopped && !m_outputFailure.IsSet());
    // Tested after CloseOutputs so that a failure recorded during closing also turns the result to
    // false. A message set earlier is kept.
    if (m_outputFailure.IsSet()) {
        result = false;
        if (m_conversionMessage.empty())
            m_conversionMessage = m_outputFailure.path + "\r" + m_outputFailure.cause;
    }
    if (m_stopped) {
        result = false;
    } else if (!result) {
        if (m_showMessages && !m_conversionMessage.empty())
            plat::GetPrompt().MessageBox(m_conversionMessage, MB_OK | MB_ICONERROR);
    } else if (eventsFound) {
        // Several files may be converted in a row: the message names its own.
        ShowMessage(GetFileName() + "\r" + plat::LoadString(IDS_DATA_SSL_EVENTS_FOUND));
    }
    return result;
}
