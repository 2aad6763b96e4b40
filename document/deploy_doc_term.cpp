// The terminal and the serial CT sensor commands: the terminal talks over the
// instrument's link; the CT sensor has a port of its own, so the instrument's
// port is let go while it is set up.
#include "document/deploy_doc.h"

void CDeployDoc::OnTerminal()
{
    // The port opens with the link settings (rate, read and command
    // time-outs, the adapter's latency); a port that cannot be opened has
    // been reported and there is no terminal.
    if (!m_comm.IsOpen() && !OpenPort())
        return;
    TerminalModel model;
    model.link = &m_comm;
    model.frame = &Frame();
    model.files = &Files();
    Dialogs().RunTerminal(model);
    if (!m_comm.m_keepPortOpen)
        m_comm.Close();
}

void CDeployDoc::OnSerialCTSensor()
{
    if (m_bCollecting)
        return;
    if (m_comm.IsOpen())
        m_comm.Close();
    CtSensorModel model;
    model.port = m_settings.ctLink.serialPort;
    model.baudRate = m_settings.ctLink.baudRate;
    model.sensorModel = m_settings.ctSensor;
    model.average = m_settings.ctAverage;
    if (Dialogs().RunCtSensor(model) != DialogResult::OK)
        return;
    // The port stays a whole device path: a cut one would name another file.
    m_settings.ctLink.serialPort = model.port;
    m_settings.ctLink.baudRate = model.baudRate;
    m_settings.ctSensor = model.sensorModel;
    m_settings.ctAverage = model.average;
}
