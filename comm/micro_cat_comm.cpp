/*
 * Sets up a sensor by text commands and then polls it from the worker. Start wakes the sensor,
 * picks a command list by model and dialect, and launches AcquisitionLoop. Each pass writes a
 * space, reads what has arrived and hands it to TakeBytes, which gathers bytes in m_recordBuffer
 * until a line is complete. HandleLine then stores the values under m_dataLock, notifies the owner
 * window and records the raw line. SendCommand also reads the port, so it belongs before the
 * worker starts or while it is paused.
 */
#include "comm/micro_cat_comm.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/format.h"
#include "platform/messages.h"
#include "platform/string_table.h"

namespace {

// The line starts at most this many characters before its first comma: the
// first value stands right-aligned in a field of nine.
constexpr DWORD kLeadBeforeComma = 8;

bool HasPrompt(const std::string& response)
{
    return response.find("S>") != std::string::npos || response.find("Executed") != std::string::npos;
}

}  // namespace

CMicroCatComm::~CMicroCatComm()
{
    // No worker may outlive the sample it writes.
    StopWorker();
}

// Old input and the previous m_response are discarded first, so an earlier prompt cannot end the
// wait for this command.
BOOL CMicroCatComm::SendCommand(const std::string& text, BOOL wait)
{
    m_response.clear();
    PurgeInput();
    DWORD written = 0;
    if (!Write(text.data(), static_cast<DWORD>(text.size()), written) || written == 0)
        return FALSE;
    if (!wait) {
        plat::GetClock().Sleep(100);
        return TRUE;
    }
    const std::uint64_t startSeconds = plat::GetClock().TickCount() / 1000;
    for (;;) {
        std::string chunk;
        // A read that fails does not recover within the wait: the line is gone.
        if (!ReadString(chunk))
            break;
        m_response += chunk;
        if (HasPrompt(m_response))
            break;
        // Both times are cut to whole seconds, so a limit of 1 ends the wait once the count is 2
        // ahead: begun at 10.9 s, it runs out at 12.0 s. The test comes after a read returns, so a
        // slow read adds to this.
        const std::uint64_t elapsed = plat::GetClock().TickCount() / 1000 - startSeconds;
        if (static_cast<std::int64_t>(elapsed) > m_replyTimeout)
            break;
    }
    return !m_response.empty() && m_response.find("Error") == std::string::npos;
}

BOOL CMicroCatComm::SendSpace()
{
    DWORD written = 0;
    return Write(" ", 1, written) && written == 1;
}

// The SI branch returns TRUE even if nothing answered; a silent sensor then shows up in Start,
// when its first configuration step fails.
BOOL CMicroCatComm::WakeUp()
{
    if (m_sensorModel != kModelSi) {
        // The result of the break does not matter: the carriage returns tell.
        HoldBreak(6000);
        plat::GetClock().Sleep(1000);
        if (!SendCommand("\r\r", TRUE))
            return FALSE;
    } else {
        // The owner's timeout is shortened for the five attempts and must be restored before the
        // final STOP, which runs with the usual limit.
        const std::int32_t timeout = m_replyTimeout;
        m_replyTimeout = 1;
        for (int i = 0; i < 5; ++i)
            if (SendCommand("\rSTOP\r", TRUE) && !m_response.empty())
                break;
        m_replyTimeout = timeout;
        SendCommand("\rSTOP\r", TRUE);
    }
    plat::GetClock().Sleep(1000);
    return TRUE;
}

// Any refused step other than the output format fallback ends the start with FALSE, leaving the
// steps already accepted in force on the sensor.
BOOL CMicroCatComm::Start()
{
    if (!WakeUp())
        return FALSE;
    // Whether the sensor knows this command tells its command dialect.
    const bool formatDialect = SendCommand("FORMAT=1\r", TRUE) != 0;
    std::vector<std::string> steps;
    std::string last;
    if (m_sensorModel == kModelSi && formatDialect) {
        steps = {plat::Format("NCYCLES=%d\r", m_averageCount), "SINGLESAMPLE=Y\r", "AUTORUN=Y\r", "FORMAT=1\r",
                 "REFPRESS=1\r", "OUTPUTTIME=N\r", "OUTPUTBINARY=N\r", "OUTPUTSAL=N\r", "OUTPUTSV=N\r"};
        last = "QS\r";
    } else if (m_sensorModel == kModelSi) {
        steps = {"OUTPUTEXECUTEDTAG=N\r", "SAMPLEMODE=1\r", "OUTPUTFORMAT=4\r", "OUTPUTTIME=N\r", "OUTPUTSAL=N\r",
                 "OUTPUTSV=N\r", "STOREDATA=N\r", "AUTORUN=Y\r"};
        last = "START\r";
    } else if (formatDialect) {
        steps = {plat::Format("NAVG=%d\r", m_averageCount), "SAMPLENUM=0\r", "FORMAT=1\r", "REFPRESS=1\r",
                 "STORETIME=N\r", "SYNCWAIT=0\r", "SYNCMODE=Y\r"};
        last = "QS\r";
    } else {
        steps = {"OUTPUTFORMAT=1\r", "REFERENCEPRESSURE=1\r", "OUTPUTSAL=N\r", "OUTPUTSV=N\r", "SYNCMODE=Y\r"};
        last = "QS\r";
    }
    for (const std::string& step : steps) {
        if (SendCommand(step, TRUE))
            continue;
        // A sensor without the fourth output format takes the first.
        if (step == "OUTPUTFORMAT=4\r" && SendCommand("OUTPUTFORMAT=1\r", TRUE))
            continue;
        return FALSE;
    }
    // Sent without waiting for an answer, so success here means only that the bytes were written.
    if (!SendCommand(last, FALSE))
        return FALSE;
    plat::GetClock().Sleep(1000);
    if (!StartAcquisition())
        return FALSE;
    SendSpace();
    return TRUE;
}

int CMicroCatComm::AcquisitionLoop()
{
    // Replies left over from the configuration and half a line from an earlier run are dropped, so
    // they are not taken for samples.
    PurgeInput();
    m_recordFill = 0;
    m_lineError = 0;
    while (m_running) {
        if (!WorkerPassAllowed())
            continue;
        // One sample request per second.
        plat::GetClock().Sleep(500);
        if (!SendSpace())
            NoteLineFailure();
        plat::GetClock().Sleep(500);
        DWORD got = 0;
        // A failed read after m_running was cleared is part of stopping and is not reported as a
        // lost line.
        if (!ReadWait(m_readBuffer.data(), m_bufferSize, m_waitBase, got)) {
            if (!m_running)
                break;
            NoteLineFailure();
            continue;
        }
        if (got > 0)
            TakeBytes(m_readBuffer.data(), got);
    }
    StopWatch();
    if (IsDataFileOpen()) {
        CloseDataFile();
        // The next recording file needs its own header.
        m_headerDue = 1;
    }
    return 0;
}

// Only the first failure of a run is kept, until AcquisitionLoop clears it. The text is written
// before m_lineError, so whoever sees the code and then takes m_dataLock finds the matching text.
void CMicroCatComm::NoteLineFailure()
{
    // A read that only timed out leaves no error: the sensor may just be quiet.
    const DWORD error = m_lastError;
    if (error == 0 || m_lineError != 0)
        return;
    plat::CriticalSectionLock lock(m_dataLock);
    m_errorText = plat::LoadString(IDS_CT_SENSOR_LINE_LOST);
    m_lineError = error;
}

void CMicroCatComm::TakeBytes(const BYTE* bytes, DWORD count)
{
    if (count == 0 || m_bufferSize == 0)
        return;
    const BYTE eventChar = m_acqEventChar;
    auto isLineEnd = [eventChar](BYTE b) { return b == eventChar || b == '\n'; };
    BYTE* buffer = m_recordBuffer.data();

    // Bytes fit while the buffer keeps one byte spare. A buffer that filled
    // without a complete line holds nothing worth waiting for: it is dropped
    // up to its last line end so that later lines still come through.
    if (count >= m_bufferSize) {
        // Only the newest bytes are kept: with a buffer of 8192, a block of 9000 loses its first
        // 809.
        bytes += count - (m_bufferSize - 1);
        count = m_bufferSize - 1;
    }
    if (m_recordFill + count >= m_bufferSize) {
        DWORD keepFrom = 0;
        for (DWORD i = m_recordFill; i > 0; --i)
            if (isLineEnd(buffer[i - 1])) {
                keepFrom = i;
                break;
            }
        // With size 8192, 8000 bytes held and 300 arriving, a last line end at index 7899 leaves
        // 100 bytes and the block fits. Without a line end, or if the rest is still too long,
        // everything held is dropped.
        if (keepFrom == 0 || m_recordFill - keepFrom + count >= m_bufferSize)
            keepFrom = m_recordFill;
        std::memmove(buffer, buffer + keepFrom, m_recordFill - keepFrom);
        m_recordFill -= keepFrom;
    }
    std::memcpy(buffer + m_recordFill, bytes, count);
    m_recordFill += count;

    DWORD scan = 0;
    for (;;) {
        const BYTE* comma = static_cast<const BYTE*>(std::memchr(buffer + scan, ',', m_recordFill - scan));
        if (comma == nullptr)
            break;
        const DWORD commaAt = static_cast<DWORD>(comma - buffer);
        // Never before the buffer, never across the end of an earlier line.
        DWORD start = commaAt >= scan + kLeadBeforeComma ? commaAt - kLeadBeforeComma : scan;
        // With scan 0 and a comma at 12, the start is first 4; a line feed at 6 moves it to 7.
        // This also strips a line feed that arrived apart from its carriage return, and a prompt
        // on a line of its own.
        for (DWORD i = commaAt; i > start; --i)
            if (isLineEnd(buffer[i - 1])) {
                start = i;
                break;
            }
        const BYTE* end = static_cast<const BYTE*>(std::memchr(comma, eventChar, m_recordFill - commaAt));
        if (end == nullptr)
            break;
        const DWORD endAt = static_cast<DWORD>(end - buffer);
        HandleLine(start, endAt);
        scan = endAt + 1;
        if (scan < m_recordFill && buffer[scan] == '\n')
            ++scan;
    }
    if (scan > 0) {
        // The unfinished rest moves to the front, where the next block is appended to it.
        std::memmove(buffer, buffer + scan, m_recordFill - scan);
        m_recordFill -= scan;
    }
}

// The message is posted after the lock is released, when the sample is already complete. The raw
// line goes to the file with its event character, hence the one added to the length.
void CMicroCatComm::HandleLine(DWORD start, DWORD end)
{
    const BYTE* buffer = m_recordBuffer.data();
    const std::string_view line(reinterpret_cast<const char*>(buffer + start), end - start);
    double first = 0.0, second = 0.0;
    ParseLine(line, first, second);
    {
        plat::CriticalSectionLock lock(m_dataLock);
        m_sample.m_temperature = first;
        m_sample.m_conductivity = second;
        m_sample.m_time = m_timeStamp;
        m_sample.m_thirdValue = 0.0;
        m_sample.m_valid = 1;
    }
    if (m_ownerWnd != nullptr) {
        // The low word holds the kind and the high word the device index: device 2 gives
        // 0x00020003.
        const DWORD param = kAuxKindCtSensor | (static_cast<DWORD>(m_deviceIndex & 0xFFFF) << 16);
        m_ownerWnd->Post(WM_AUX_DATA, 0, static_cast<LPARAM>(param));
    }
    if (IsDataFileOpen())
        WriteData(buffer + start, end - start + 1);
}

// A line of 12.5,3.1,7 gives 12.5 and 3.1, and later values are ignored. Without a comma the whole
// line is the first value and the second is 0.
void CMicroCatComm::ParseLine(std::string_view line, double& first, double& second)
{
    const std::size_t comma = line.find(',');
    first = plat::AtoF(line.substr(0, comma));
    second = 0.0;
    if (comma == std::string_view::npos)
        return;
    const std::string_view rest = line.substr(comma + 1);
    second = plat::AtoF(rest.substr(0, rest.find(',')));
}
