// The serial CT sensor set-up without a screen: the averaging range of each
// sensor model, the texts of a sample, and the session that owns the sensor
// link: opening and configuring its port, starting the sensor, and stopping
// and joining the link's reader before the port closes.
#pragma once

#include <string>

#include "comm/micro_cat_comm.h"
#include "platform/message_target.h"

// The sensor models of the list, in list order.
inline constexpr const char* kCtSensorModels[] = {"SBE 37-SI", "SBE 37-SM"};

// The samples the sensor may average: 1 to 50 for the SI model (0), 1 to 10
// for every other choice.
struct CtAverageRange {
    int low = 1;
    int high = 50;
};
CtAverageRange AverageRange(int sensorModel);
int ClampAverage(int samples, int sensorModel);

// The shown values of a sample: conductivity "%.5lf" S/m, temperature
// "%.4lf" deg C and the salinity "%.4lf" ppt they give at the surface.
struct CtSampleTexts {
    std::string conductivity = "0.00000";
    std::string temperature = "0.0000";
    std::string salinity = "0.0000";
};
CtSampleTexts SampleTexts(const CCTDData& sample);

class CCtSensorSession {
public:
    enum class StartResult { Started, OpenFailed, ConfigureFailed, StartFailed };

    CCtSensorSession();
    ~CCtSensorSession();
    CCtSensorSession(const CCtSensorSession&) = delete;
    CCtSensorSession& operator=(const CCtSensorSession&) = delete;

    // Opens the port by name at the rate (8 data bits, no parity, one stop
    // bit, no flow control), reads return what has arrived or wait 100 ms for
    // the first byte, then wakes, configures and starts the sensor; the
    // link's samples are announced to owner with WM_AUX_DATA. Any failure
    // leaves the port closed.
    StartResult ConfigureAndStart(const std::string& port, int baudRate, int sensorModel, int samplesToAverage,
                                  plat::MessageTarget* owner);
    // Stops and joins the link's reader and closes the port; nothing when idle.
    void Stop();
    bool Running() const { return m_link.WorkerRunning(); }
    // A copy of the latest sample, taken under the link's lock.
    CCTDData Sample();
    // The string id of a failed start's message (0 for Started).
    static unsigned MessageOf(StartResult result);

    CMicroCatComm& Link() { return m_link; }

private:
    CMicroCatComm m_link;
};
