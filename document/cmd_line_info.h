// The program's command line: the ".dep" file to open and the switches that
// turn automatic starts, optional menus and features on. Switches come after
// a dash ("-s15", "-wp", "-x") or a slash that is not the start of a path; an
// argument that starts with "/" and names a path is the file to open.
#pragma once

#include <string>
#include <vector>

class CCmdLineInfo {
public:
    CCmdLineInfo() = default;
    virtual ~CCmdLineInfo() = default;

    // Parses the arguments after the program name.
    void Parse(const std::vector<std::string>& args);
    // One argument: param is the text after the dash when flag is true.
    virtual void ParseParam(const std::string& param, bool flag, bool last);

    // The file to open (empty: a new document).
    std::string m_strFileName;

    int m_bExpert = 0;
    int m_bSwitchQm = 0;
    int m_bSwitchZ = 0;
    int m_nConfigFileParts = 0;
    int m_bAutoStartS = 0;
    int m_bAutoStartR = 0;
    int m_bSetClockAtStart = 0;
    int m_bStartWithRecorder = 0;
    int m_bAutoDiskRecording = 0;
    int m_nAutoStartMinutes = 1;
    int m_bSwitchMag = 0;
    int m_bFixedBaud = 0;
    int m_bZezoZurcessing = 0;
    int m_nBufferBytes = 8192;
    int m_bProduction = 0;
    int m_bWaveSamples = 0;
    int m_nWaveSamples = 0;
    int m_bSwitchFs = 0;
    int m_bListenSwitch = 0;
    int m_nProbeCheckCells = 0;
    int m_bSwitchSo = 0;
    int m_bSwitchDo = 0;
    int m_bSwitchDa = 0;
    int m_bSwitchB4 = 0;
    int m_bSwitchDist = 0;
    int m_bOvi = 0;
    int m_bSwitchWl = 0;
    int m_bDiagnostics = 0;
    int m_bBrinemarForce = 0;
    int m_bResume = 0;
    int m_bCommTest = 0;
    int m_nCommTestA = 1000;
    int m_nCommTestB = 1;
    int m_nCommTestC = 1000;
    int m_bSwitchBeta = 0;
    int m_bSwitchDvl = 0;
    int m_bSwitchTr731 = 0;

    // Either automatic-start switch.
    bool AutoStart() const { return m_bAutoStartS || m_bAutoStartR; }
};
