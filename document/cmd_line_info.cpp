/*
 * Turns the argument list into the fields of CCmdLineInfo. Parse walks the arguments once, strips
 * the dash and hands each one to ParseParam, which keeps the first plain argument as the file name
 * and runs a switch through one long chain of tests. The order of that chain matters: whole words
 * such as "so" are tested before the single letter they start with, so moving a branch can change
 * what a switch does. An unknown switch is ignored, and fields that no switch touches keep their
 * initial values.
 */
#include "document/cmd_line_info.h"

#include <algorithm>
#include <limits>
#include <cctype>

#include "document/text_scan.h"
#include "platform/format.h"

namespace {

// Only a is lowered, so b must be given in lower case. "QM" matches "qm", while "qmx" fails the
// length test at the end.
bool EqualNoCase(const std::string& a, const char* b)
{
    std::size_t n = 0;
    for (; b[n] != '\0'; ++n)
        if (n >= a.size() || std::tolower(static_cast<unsigned char>(a[n])) != b[n])
            return false;
    return n == a.size();
}

bool StartsWithNoCase(const std::string& a, const char* prefix)
{
    for (std::size_t n = 0; prefix[n] != '\0'; ++n)
        if (n >= a.size() || std::tolower(static_cast<unsigned char>(a[n])) != prefix[n])
            return false;
    return true;
}

// Heeds case, unlike the two helpers above; rfind from position 0 tests the start alone and does
// not search the rest.
bool StartsWith(const std::string& a, const char* prefix)
{
    return a.rfind(prefix, 0) == 0;
}

// Reads up to three integers separated by commas, as "%d,%d,%d" would: the
// first value that does not read ends the scan and the rest keep theirs.
void ScanThree(const std::string& text, int& a, int& b, int& c)
{
    TextScanner scan(text);
    int* out[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        long value = 0;
        // The comma is asked for before the second and third values only; "500,2" sets a and b and
        // leaves c as it was.
        if ((i > 0 && !scan.Expect(',')) || !scan.Int(value))
            return;
        *out[i] = static_cast<int>(value);
    }
}

int IntOf(const std::string& text)
{
    return static_cast<int>(plat::AtoI(text));
}

}  // namespace

void CCmdLineInfo::Parse(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool last = i + 1 == args.size();
        // A lone "-" is too short to be a switch and goes on as a plain argument.
        if (arg.size() > 1 && arg[0] == '-')
            ParseParam(arg.substr(1), true, last);
        else
            ParseParam(arg, false, last);
    }
}

void CCmdLineInfo::ParseParam(const std::string& param, bool flag, bool /*last*/)
{
    if (!flag) {
        // The first plain argument is the deployment file to open.
        if (m_strFileName.empty())
            m_strFileName = param;
        return;
    }
    // Parse never passes an empty switch, but a direct call could, and substr(1) on an empty
    // string would throw.
    if (param.empty())
        return;
    const char first = param[0];
    const std::string rest1 = param.substr(1);

    if (first == 'x') {
        m_bExpert = 1;
    } else if (param.size() >= 5 && StartsWithNoCase(param, "test:")) {
        ScanThree(param.substr(5), m_nCommTestA, m_nCommTestB, m_nCommTestC);
        m_bCommTest = 1;
    } else if (EqualNoCase(param, "qm")) {
        m_bSwitchQm = 1;
    } else if (first == 'a') {
        if (StartsWith(param, "am"))
            m_bFixedBaud = 1;
    } else if (first == 'z') {
        m_bSwitchZ = 1;
    } else if (EqualNoCase(param, "imu")) {
    } else if (EqualNoCase(param, "test")) {
        m_bCommTest = 1;
    } else if (EqualNoCase(param, "prod")) {
        m_bProduction = 1;
    } else if (EqualNoCase(param, "ovi")) {
        m_bOvi = 1;
    } else if (EqualNoCase(param, "diag")) {
        m_bDiagnostics = 1;
    } else if (EqualNoCase(param, "beta")) {
        m_bSwitchBeta = 1;
    } else if (EqualNoCase(param, "dvl")) {
        m_bSwitchDvl = 1;
    } else if (EqualNoCase(param, "tr731")) {
        m_bSwitchTr731 = 1;
    } else if (EqualNoCase(param, "dist")) {
        m_bSwitchDist = 1;
    } else if (EqualNoCase(param, "kw")) {
        m_bBrinemarForce = 1;
    } else if (EqualNoCase(param, "rs")) {
        m_bResume = 1;
    } else if (EqualNoCase(param, "fs")) {
        m_bSwitchFs = 1;
    } else if (EqualNoCase(param, "so")) {
        m_bSwitchSo = 1;
    } else if (EqualNoCase(param, "da")) {
        m_bSwitchDa = 1;
    } else if (EqualNoCase(param, "do")) {
        m_bSwitchDo = 1;
    } else if (EqualNoCase(param, "dh")) {
    } else if (EqualNoCase(param, "b4")) {
        m_bSwitchB4 = 1;
    } else if (EqualNoCase(param, "wl")) {
        m_bSwitchWl = 1;
    } else if (StartsWith(param, "tm")) {
    } else if (first == 'h') {
    } else if (first == 'l') {
        m_bListenSwitch = 1;
    } else if (first == 'c') {
        int mask = 0;
        for (char ch : rest1) {
            if (ch == 'p' || ch == 'P')
                mask |= 1;
            else if (ch == 'h' || ch == 'H')
                mask |= 2;
            else if (ch == 'u' || ch == 'U')
                mask |= 4;
        }
        // The letters add up: "cph" gives 1 + 2 = 3 and "cu" gives 4. With no known letter, as in
        // a bare "c", all three bits are set.
        m_nConfigFileParts = mask != 0 ? mask : 7;
    } else if (first == 's' || first == 'r') {
        (first == 's' ? m_bAutoStartS : m_bAutoStartR) = 1;
        // Both letters share one minute count: "s15" gives 15, "r90" is cut to 59, and a bare "s"
        // keeps the value already there.
        if (!rest1.empty())
            m_nAutoStartMinutes = std::clamp(IntOf(rest1), 1, 59);
    } else if (first == 't') {
        m_bSetClockAtStart = 1;
    } else if (first == 'd') {
        m_bStartWithRecorder = 1;
    } else if (first == 'f') {
        m_bAutoDiskRecording = 1;
    } else if (first == 'p') {
        if (StartsWith(param, "pc") && param.size() > 2) {
            int n = IntOf(param.substr(2));
            m_nProbeCheckCells = n > 0 ? n : 0;
        }
    } else if (EqualNoCase(param, "mag")) {
        m_bSwitchMag = 1;
    } else if (EqualNoCase(param, "wp")) {
        m_bZezoZurcessing = 1;
    } else if (first == 'b') {
        // "b8" is raised to 64 and gives 65536 bytes; a bare "b" leaves the size as it is.
        if (!rest1.empty())
            // Kilobytes, at least 64; a huge count saturates instead of overflowing.
            m_nBufferBytes = static_cast<int>(
                std::min<long long>(std::max(IntOf(rest1), 64), std::numeric_limits<int>::max() / 1024) * 1024);
    } else if (EqualNoCase(param, "eb")) {
    } else if (StartsWith(param, "ws")) {
        // A bare "ws" sets the flag alone; "ws200" stores 200 and "ws10" stores 64, and neither
        // touches the flag.
        if (param.size() == 2)
            m_bWaveSamples = 1;
        else
            m_nWaveSamples = std::max(IntOf(param.substr(2)), 64);
    }
}
