/*
 * Applies the averaging limits and runs the sensor link from opening its port to closing it.
 * ConfigureAndStart opens the port, sets it up, hands the link its run settings and starts it; a
 * step that fails closes the port again and names itself in the result. Stop is the way back, and
 * both a new start and the destructor go through it, so one link object serves repeated runs.
 */
#include "dialogs/ct_sensor_logic.h"

#include <algorithm>

#include "platform/format.h"
#include "platform/serial_device.h"
#include "platform/string_table.h"

CtAverageRange AverageRange(int sensorModel)
{
    return sensorModel == CMicroCatComm::kModelSi ? CtAverageRange{1, 50} : CtAverageRange{1, 10};
}

int ClampAverage(int samples, int sensorModel)
{
    const CtAverageRange range = AverageRange(sensorModel);
    // For the SI model 60 becomes 50; for another model 20 becomes 10. A 0 becomes 1 in both
    // cases.
    return std::clamp(samples, range.low, range.high);
}

CtSampleTexts SampleTexts(const CCTDData& sample)
{
    CtSampleTexts texts;
    texts.conductivity = plat::Format("%.5lf", sample.m_conductivity);
    texts.temperature = plat::Format("%.4lf", sample.m_temperature);
    texts.salinity = plat::Format("%.4lf", sample.Salinity());
    return texts;
}

CCtSensorSession::CCtSensorSession()
{
    // Lines of the sensor end with a carriage return.
    m_link.SetBufferSize(1024, 0, 13);
}

CCtSensorSession::~CCtSensorSession()
{
    Stop();
}

CCtSensorSession::StartResult CCtSensorSession::ConfigureAndStart(const std::string& port, int baudRate,
                                                                  int sensorModel, int samplesToAverage,
                                                                  plat::MessageTarget* owner)
{
    // The same link is opened again below, so a reader left from an earlier run has to end first.
    Stop();
    if (!m_link.Open(port))
        return StartResult::OpenFailed;
    if (!m_link.Configure(static_cast<DWORD>(baudRate), 8, 0, 0, 2, 100, 1000)) {
        m_link.Close();
        return StartResult::ConfigureFailed;
    }
    m_link.SetReadTimeouts(plat::kMaxDword, plat::kMaxDword, 100);
    // In place before Start, so nothing it launches sees the settings of an earlier run.
    m_link.m_ownerWnd = owner;
    m_link.m_sensorModel = sensorModel;
    m_link.m_averageCount = samplesToAverage;
    if (!m_link.Start()) {
        m_link.StopWorker();
        m_link.Close();
        return StartResult::StartFailed;
    }
    return StartResult::Started;
}

void CCtSensorSession::Stop()
{
    // The reader ends before the port it reads closes.
    m_link.StopWorker();
    if (m_link.IsOpen())
        m_link.Close();
}

CCTDData CCtSensorSession::Sample()
{
    plat::CriticalSectionLock lock(m_link.m_dataLock);
    return m_link.m_sample;
}

unsigned CCtSensorSession::MessageOf(StartResult result)
{
    switch (result) {
    case StartResult::OpenFailed: return IDS_UNABLE_TO_OPEN_PORT;
    case StartResult::ConfigureFailed: return IDS_CT_UNABLE_TO_CONFIGURE;
    case StartResult::StartFailed: return IDS_CT_UNABLE_TO_START;
    case StartResult::Started: break;
    }
    return 0;
}
