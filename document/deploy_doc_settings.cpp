// Loading, handing on and saving the persistent settings.
#include <cmath>

#include "document/deploy_doc.h"
#include "document/instance_slot.h"
#include "config/plan_math.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

std::string CDeployDoc::SettingsSectionName() const
{
    return SettingsSection(m_app.instance);
}

void CDeployDoc::LoadSettings()
{
    const std::string section = SettingsSectionName();
    m_settings.Load(Store(), section, m_app.programFolder, m_app.messageFont);
    m_bLargeButtons = 0;
    m_strDiskFile = m_settings.diskFile;
    SetWaveHistoryFolder(m_strDiskFile);
    ApplyColorScheme(m_settings.colorScheme);
    // Processing parameters that could not be read are not handed on.
    if (m_settings.procParUsable)
        m_waveData.SetupProcessing(m_settings.procPar);

    const DeploySettings& st = m_settings;
    m_analog[0] = {st.conversion1, st.sensorMin1, st.sensorMax1, st.unitMin1, st.unitMax1, st.scalingOffset1};
    m_analog[1] = {st.conversion2, st.sensorMin2, st.sensorMax2, st.unitMin2, st.unitMax2, st.scalingOffset2};

    // The instrument configuration copy always asks for serial output.
    m_lastConf.SetUserWord(29, static_cast<WORD>(m_lastConf.GetUserWord(29) | 0x0020));

    m_comm.m_breakMode = m_settings.breakMode;
    m_comm.m_cmdTimeout = static_cast<DWORD>(m_settings.link.commTimeout) * 1000;

    // Check that the instrument's port opens and takes its settings. The
    // port layer opens serial devices; a network link is checked when it
    // connects.
    if (m_settings.link.linkType == 0) {
        if (!m_comm.Open(FormatLinkAddress(m_settings.link))) {
            plat::GetPrompt().MessageBox(
                PortOpenFailureText(FormatLinkAddress(m_settings.link), m_comm.m_lastErrno), MB_OK);
        } else {
            m_openedPort = m_settings.link.serialPort;
            if (!m_comm.Configure(static_cast<DWORD>(m_settings.link.baudRate), m_comm.m_dataBits, m_comm.m_parity,
                                  m_comm.m_stopBits, m_comm.m_flowControl, m_comm.m_readConstant,
                                  m_comm.m_writeConstant))
                plat::GetPrompt().MessageBox(plat::LoadString(IDS_UNABLE_TO_CONFIGURE_PORT), MB_OK);
            m_comm.SetReadTimeouts(m_comm.m_readInterval, m_comm.m_readMultiplier, m_comm.m_cmdTimeout);
            m_comm.SetFtdiLatency(static_cast<DWORD>(m_settings.link.latencyTimer));
        }
    }

    // The modem part of the link is set whether or not the port opened, so
    // that the next save does not overwrite the stored values.
    m_comm.m_phoneNumber = m_settings.number;
    m_comm.SetInitString(m_settings.modemConfig);
    m_comm.m_maxRedials = m_settings.redial;
    m_comm.m_redialWait = m_settings.redialDelay;
    m_comm.m_dialTimeout = m_settings.modemTimeout;
    m_comm.Close();
}

void CDeployDoc::SaveSettings()
{
    m_settings.frequency = planmath::ToInt32(m_config.Frequency);
    m_settings.breakMode = m_comm.m_breakMode;
    m_settings.colorScheme = m_nColorScheme;
    m_settings.Save(Store(), SettingsSectionName());
    m_savedSettings = SettingsSnapshot();
}

namespace {

// A store that keeps what is written to it as one text, to tell whether the
// settings changed since they were last written.
class SnapshotStore final : public plat::SettingsStore {
public:
    std::string text;

    std::string GetProfileString(const std::string&, const std::string&, const std::string& def) override
    {
        return def;
    }
    int GetProfileInt(const std::string&, const std::string&, int def) override { return def; }
    bool GetProfileBinary(const std::string&, const std::string&, std::vector<std::uint8_t>&) override
    {
        return false;
    }
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) override
    {
        Add(section, entry, "s" + value);
        return true;
    }
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value) override
    {
        Add(section, entry, "i" + std::to_string(value));
        return true;
    }
    bool WriteProfileBinary(const std::string& section, const std::string& entry,
                            const std::vector<std::uint8_t>& data) override
    {
        Add(section, entry, "b" + std::string(data.begin(), data.end()));
        return true;
    }
    void Remove(const std::string& section, const std::string& entry) override { Add(section, entry, "-"); }

private:
    void Add(const std::string& section, const std::string& entry, const std::string& value)
    {
        // Lengths first, so that no value can pass for another entry.
        text += std::to_string(section.size()) + ":" + section + std::to_string(entry.size()) + ":" + entry +
                std::to_string(value.size()) + ":" + value;
    }
};

}  // namespace

std::string CDeployDoc::SettingsSnapshot() const
{
    // What SaveSettings would write, without touching the settings.
    DeploySettings settings = m_settings;
    settings.frequency = static_cast<std::int32_t>(std::trunc(m_config.Frequency));
    settings.breakMode = m_comm.m_breakMode;
    settings.colorScheme = m_nColorScheme;
    SnapshotStore snapshot;
    settings.Save(snapshot, SettingsSectionName());
    return snapshot.text;
}

bool CDeployDoc::SaveSettingsIfChanged()
{
    if (SettingsSnapshot() == m_savedSettings)
        return false;
    SaveSettings();
    return true;
}

void CDeployDoc::SaveDeploymentName()
{
    m_waveHistory.m_prefix = m_settings.deployment;
    m_settings.SaveDeploymentName(Store(), SettingsSectionName());
}
