// Smaller document commands: the auxiliary-device table and the modem dial
// commands.
#include <algorithm>

#include "document/deploy_doc.h"

void CDeployDoc::OnAuxDevices()
{
    AuxDevicesModel model;
    model.count = m_settings.auxCount;
    model.devices = m_settings.aux;
    if (Dialogs().RunAuxDevices(model) != DialogResult::OK)
        return;
    m_settings.auxCount = std::clamp(model.count, 0, DeploySettings::kMaxAuxDevices);
    m_settings.aux = model.devices;
}

void CDeployDoc::OnDialModem()
{
    Frame().BeginWaitCursor();
    Frame().EndWaitCursor();
}
