// Data file object: the system-state log ".ssl" of a conversion: one line per
// instrument event that the status fields of the structures reveal.
#include "config/instrument_clock.h"
#include "data/files/xq_file.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

// The three level texts are each 15 characters wide, so the descriptions that follow start in the
// same column.
const char* const kInfo = "    Info       ";
const char* const kWarning = "    Warning    ";
const char* const kError = "    Error      ";

// Common form of the status fields, whichever structure they came from. The milliseconds stay 0
// for layouts that carry none.
struct StatusFields {
    WORD error = 0;
    BYTE status = 0;
    WORD battery = 0;
    WORD milliseconds = 0;
};

// The status fields of a structure; false for ids that carry none.
bool TakeStatus(ByteView s, StatusFields& f)
{
    // Byte 1 is the structure id. The layouts differ in where the fields lie: 0x2A and 0x2B hold
    // milliseconds at byte 10, which moves their error code to byte 12.
    switch (s.U8(1)) {
    case 0x01: case 0x20: case 0x21: case 0x24: case 0x28: case 0x29: case 0x70: case 0x80: case 0x81:
        f = {s.U16(10), s.U8(25), s.U16(14), 0};
        return true;
    case 0x2A: case 0x2B:
        f = {s.U16(12), s.U8(25), s.U16(14), s.U16(10)};
        return true;
    case 0x11:
        // The error code is a single byte here and is sign-extended: 0x05 stays 0x0005, but 0x80
        // becomes 0xFF80 and is printed as ff80. The bits tested in LogSystemState lie below bit 7
        // and are not changed by this.
        f = {static_cast<WORD>(static_cast<std::int16_t>(static_cast<std::int8_t>(s.U8(22)))), s.U8(23), s.U16(10), 0};
        return true;
    default:
        return false;
    }
}

// A warning line of the conversion itself: the codes are those of the last
// structure logged.
std::string WarningLine(const CSystemTime& time, unsigned error, unsigned status, const std::string& text)
{
    return time.Format() + plat::Format("%6.2x%6.2x", error, status) + kWarning + text + "\n";
}

}  // namespace

// Returns true without opening anything for a Pointelo file, which is why the logging methods test
// IsOpen first. Of the failures, only a failed OpenReplace fills in the error; a log or path that
// is already open returns false alone.
bool CXqFile::OpenStateLog(const std::string& baseName, plat::FileError* error)
{
    m_log = StateLog{};
    if (m_fileType == kInstrumentPointelo)
        return true;
    if (m_outputs[kOutStateLog].IsOpen())
        return false;
    const std::string path = baseName + ".ssl";
    if (IsPathOpen(path))
        return false;
    if (!m_outputs[kOutStateLog].OpenReplace(path)) {
        if (error != nullptr)
            *error = m_outputs[kOutStateLog].LastError();
        return false;
    }
    // The current time is formatted only to learn how wide a time column is, so that the title can
    // be padded to match it.
    CSystemTime now;
    const SYSTEMTIME utc = plat::GetClock().UtcNow();
    static_cast<SYSTEMTIME&>(now) = utc;
    std::string title = "Date and Time";
    const std::size_t width = now.Format().size();
    if (width > title.size())
        title.resize(width, ' ');
    m_outputs[kOutStateLog].Write(title + "    Ecode Scode Level      Description\n");
    return true;
}

// Returning early leaves the previous codes untouched, so changes are judged between structures
// that were really logged.
void CXqFile::LogSystemState(ByteView structure, const plat::OleDateTime& windowStart)
{
    if (!m_outputs[kOutStateLog].IsOpen())
        return;
    StatusFields f;
    if (!TakeStatus(structure, f))
        return;
    BcdClock clock;
    clock.Read(structure, 4);
    CSystemTime time;
    BcdClockToSystemTime(f.milliseconds, time, clock);
    // Stored before the checks below, so a structure before the window still moves the time that
    // FinishStateLog prints, while an empty time suppresses that closing line.
    m_log.lastTime = time;
    if (time.IsEmpty())
        return;
    double date = 0.0;
    // The window filters only when both dates are usable; otherwise the structure is logged. One
    // exactly at the window start is kept.
    if (plat::SystemTimeToOleDate(time, date) && windowStart.GetStatus() == plat::OleDateTime::valid &&
        date < windowStart.GetDate())
        return;

    const std::string prefix = time.Format() + plat::Format("%6.2x%6.2x", f.error, f.status);
    // The event flag can only set eventsFound, never clear it. Lines passed with false, such as
    // the first measurement, do not count as events.
    auto line = [&](const char* level, const char* text, bool event) {
        m_outputs[kOutStateLog].Write(prefix + level + text);
        m_log.eventsFound |= event;
    };
    const bool stilon = m_fileType == kInstrumentStilon;
    const BYTE wake = f.status & 0x30;
    if (!m_log.firstDone)
        line(kInfo, "First measurement\n", false);
    if (f.error & 0x01)
        line(kError, "Compass failure\n", true);
    if (f.error & 0x02)
        line(kError, "Measurement failure\n", true);
    if (f.error & 0x04)
        line(kError, "Sensor failure\n", true);
    if (f.error & 0x08)
        line(kError, "Tag bit error\n", true);
    if (f.error & 0x10)
        line(kError, "Flash failure\n", true);
    // Logged only when the bit appears, unlike the error bits above, which give a line for every
    // structure that has them set.
    if ((f.error & 0x40) && !(m_log.previousError & 0x40))
        line(kError, "CT sensor read failure\n", true);
    // Bit 0 is compared with the previous structure: 0x31 followed by 0x30 differs in that bit and
    // logs a change to Up. The first structure has nothing to be compared with.
    if (m_log.firstDone && ((f.status ^ m_log.previousStatus) & 1)) {
        if (f.status & 1)
            line(kWarning, stilon ? "Orientation changed to Down (probe pointing Up)\n" : "Orientation changed to Down\n", true);
        else
            line(kWarning, stilon ? "Orientation changed to Up (probe pointing Down)\n" : "Orientation changed to Up\n", true);
    }
    if (f.status & 0x04)
        line(kError, "Pitch out of range\n", true);
    if (f.status & 0x08)
        line(kError, "Roll out of range\n", true);
    if (wake == 0x00)
        line(kError, "Wakeup state: Bad Power\n", true);
    if (wake == 0x10)
        line(kWarning, "Wakeup state: Power On\n", false);
    // Break and RTC Alarm are reported on a change of wakeup state only, whereas Bad Power and
    // Power On repeat for each structure.
    if (wake == 0x20 && wake != m_log.previousWake && m_log.firstDone)
        line(kWarning, "Wakeup state: Break\n", true);
    if (wake == 0x30 && wake != m_log.previousWake && m_log.firstDone)
        line(kInfo, "Wakeup state: RTC Alarm\n", true);
    // Meridane instruments report their battery differently; they get no
    // battery warning.
    if (f.battery < 80 && m_fileType != kInstrumentMeridane)
        line(kWarning, "Battery depleted (may cause irregular sampling)\n", false);

    // Must follow all the comparisons above, which still need the values of the structure before.
    m_log.previousError = f.error;
    m_log.previousStatus = f.status;
    m_log.previousWake = wake;
    m_log.firstDone = true;
}

// Writes the closing lines but leaves the log open. The discrepancy line comes first, so that the
// last measurement ends the log.
void CXqFile::FinishStateLog()
{
    if (!m_outputs[kOutStateLog].IsOpen())
        return;
    // A conversion that left records out at a time discrepancy says so in
    // its own outputs, at the time the records went back to: whoever opens
    // only the outputs later can tell that they are not the whole file.
    if (LeftOutRecords())
        m_outputs[kOutStateLog].Write(WarningLine(m_discrepancyTime, m_log.previousError, m_log.previousStatus,
                                                  "Time discrepancy " + DiscrepancyText()));
    if (!m_log.lastTime.IsEmpty())
        m_outputs[kOutStateLog].Write(m_log.lastTime.Format() +
                                      plat::Format("%6.2x%6.2x", m_log.previousError, m_log.previousStatus) + kInfo +
                                      "Last measurement\n");
}

// Counts as an event, unlike the discrepancy line of FinishStateLog. The text needs no line end,
// since WarningLine adds it.
void CXqFile::LogConversionWarning(const CSystemTime& time, const std::string& text)
{
    if (!m_outputs[kOutStateLog].IsOpen())
        return;
    m_outputs[kOutStateLog].Write(WarningLine(time, m_log.previousError, m_log.previousStatus, text));
    m_log.eventsFound = true;
}
