// The settings of a dial-up modem connection carried by the instrument link
// (phone number, initialisation string, redial and time-out figures) and the
// flag that keeps the port open at disconnect. Nothing here dials.
#pragma once

#include <string>

#include "comm/dev_comm.h"

class CModem : public CDevComm {
public:
    CModem() = default;
    ~CModem() override = default;

    // Stores the text in upper case with every "AT" removed.
    void SetInitString(const std::string& text);

    std::string m_phoneNumber;
    std::string m_initString = "M0&D2";
    int m_maxRedials = 3;
    int m_redialWait = 10;
    int m_dialTimeout = 60;
    BYTE m_keepPortOpen = 0;
    // The automatic download: connect every this many seconds, the recorder
    // address, and where the downloaded and exported files go.
    int m_connectInterval = 1800;
    int m_recorderAddress = 0;
    std::string m_dataFolder;
    std::string m_asciiFolder;
};
