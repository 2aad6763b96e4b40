// The modem settings: the dialog on the document's settings, handed on to
// the link; the automatic download ticks on timer 1 every second while it is
// on. Nothing here dials.
#include <tuple>

#include "document/deploy_doc.h"

// The dialog edits a model filled from the settings, so a cancel leaves settings, link and timer
// as they were. On OK the values go to the settings first, and the link and the timer are then set
// from them.
void CDeployDoc::OnModem()
{
    ModemModel model;
    model.config = m_config;
    model.baudRate = m_settings.link.baudRate;
    // Configuration, baud rate and this switch go in for the dialog's use and are not read back
    // afterwards.
    model.waveProcessing = Switches().m_bZezoZurcessing != 0;
    model.autoDownload = m_settings.autoDownload;
    model.startTime = m_settings.startTime;
    model.connectInterval = m_settings.interval;
    model.maxRedials = m_settings.redial;
    model.redialWait = m_settings.redialDelay;
    model.phoneNumber = m_settings.number;
    model.initString = m_settings.modemConfig;
    model.dialTimeout = m_settings.modemTimeout;
    model.dataFolder = m_settings.dataFolder;
    model.asciiFolder = m_settings.asciiFolder;
    model.exportAscii = m_settings.asciiFormat;
    model.recorderAddress = m_settings.address;
    model.options = m_settings.onlineExport;
    // What the dialog can change, to tell an OK without a change.
    auto edited = [](const ModemModel& m) {
        // std::tie makes a tuple of references, so two models compare field by field without
        // copying. A new editable field has to be added here too, or changing it alone leaves the
        // document unmarked.
        return std::tie(m.autoDownload, m.startTime, m.connectInterval, m.maxRedials, m.redialWait, m.phoneNumber,
                        m.initString, m.dialTimeout, m.dataFolder, m.asciiFolder, m.exportAscii, m.recorderAddress,
                        m.options.fileTypes, m.options.velocityTime, m.options.interpolate,
                        m.options.analogInputScaling, m.options.ignoreTimeDiscrepancies, m.options.delimiter);
    };
    // The dialog writes into the model itself, so the values it started from are kept for the
    // comparison.
    const ModemModel shown = model;
    if (Dialogs().RunModem(model) != DialogResult::OK)
        return;
    const bool changed = edited(model) != edited(shown);

    m_settings.autoDownload = model.autoDownload;
    m_settings.startTime = model.startTime;
    m_settings.interval = model.connectInterval;
    m_settings.redial = model.maxRedials;
    m_settings.redialDelay = model.redialWait;
    m_settings.number = model.phoneNumber;
    m_settings.modemConfig = model.initString;
    m_settings.modemTimeout = model.dialTimeout;
    m_settings.dataFolder = model.dataFolder;
    m_settings.asciiFolder = model.asciiFolder;
    m_settings.asciiFormat = model.exportAscii;
    m_settings.address = model.recorderAddress;
    m_settings.onlineExport = model.options;

    // The link is brought in line after every OK, even one without a change.
    m_comm.m_phoneNumber = m_settings.number;
    m_comm.SetInitString(m_settings.modemConfig);
    // The link takes the interval times 60: a setting of 30 arrives as 1800.
    m_comm.m_connectInterval = m_settings.interval * 60;
    m_comm.m_maxRedials = m_settings.redial;
    m_comm.m_redialWait = m_settings.redialDelay;
    m_comm.m_dialTimeout = m_settings.modemTimeout;
    m_comm.m_recorderAddress = m_settings.address;
    m_comm.m_dataFolder = m_settings.dataFolder;
    m_comm.m_asciiFolder = m_settings.asciiFolder;
    m_comm.m_binaryOutput = m_settings.binaryFormat != 0;
    m_comm.m_asciiOutput = m_settings.asciiFormat != 0;
    m_comm.m_binaryExtension = ".qmr";
    if (changed)
        SetModifiedFlag();

    if (m_settings.autoDownload) {
        // A timer already running under this id is ended first, so the one-second period starts
        // afresh.
        if (Frame().TimerArmed(1))
            Frame().KillTimer(1);
        Frame().SetTimer(1, 1000);
    } else {
        Frame().KillTimer(1);
    }
    // The newest data file is looked for anew (the data folder may have changed).
    ForgetLatestFile();
}
