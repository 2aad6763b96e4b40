// The serial CT sensor link: wakes a conductivity-temperature sensor on its
// own serial port, configures it for single samples with text commands in
// one of its two command dialects, and on the worker asks for a sample every
// second, turns each reply line into the sample record and announces it to
// the owner window with WM_AUX_DATA.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/dev_comm.h"
#include "data/records/ctd_data.h"

class CMicroCatComm : public CDevComm {
public:
    // Sensor models of m_sensorModel.
    static constexpr std::int32_t kModelSi = 0;   // any other value: the SM model
    // Kind of the WM_AUX_DATA message parameter (its low word).
    static constexpr WORD kAuxKindCtSensor = 3;

    CMicroCatComm() = default;
    ~CMicroCatComm() override;

    // Writes the text. Without wait: 100 ms later, 1. With wait: collects the
    // reply in m_response until a prompt ("S>") or "Executed" arrives or
    // m_replyTimeout seconds have passed; 0 for no reply or one that holds
    // "Error", else 1. A failed or empty write gives 0.
    BOOL SendCommand(const std::string& text, BOOL wait);
    // Writes one space: the sensor's request for a sample.
    BOOL SendSpace();
    // Wakes the sensor: a line break and two carriage returns for the SM
    // model, "STOP" commands for the SI model. 0 when the SM did not answer.
    BOOL WakeUp();
    // Wakes and configures the sensor and starts the worker. The caller has
    // opened and configured the port.
    BOOL Start();

    // The worker: a sample request every second, every complete line read
    // becomes a sample.
    int AcquisitionLoop() override;

    // Takes received bytes into the record buffer and handles every complete
    // sensor line in it (sample, message, data file). The worker's reads go
    // through here.
    void TakeBytes(const BYTE* bytes, DWORD count);
    // Bytes held in the record buffer, waiting for their line to complete.
    DWORD BufferedBytes() const { return m_recordFill; }

    // The first two comma-separated values of a sensor line.
    static void ParseLine(std::string_view line, double& first, double& second);

    // The error code of a port that failed under the worker (the line went
    // away); 0 while the line is sound. The worker keeps asking for samples;
    // m_errorText (written under m_dataLock) says what happened.
    std::atomic<DWORD> m_lineError{0};

    std::int32_t m_replyTimeout = 1;   // seconds; set by the owner
    std::int32_t m_sensorModel = kModelSi;
    std::int32_t m_averageCount = 1;
    std::string m_response;
    CCTDData m_sample;

private:
    void NoteLineFailure();
    // One complete line of the record buffer [start, end] (end at its event character).
    void HandleLine(DWORD start, DWORD end);

    DWORD m_recordFill = 0;
};
