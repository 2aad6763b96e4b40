// The data logger's firmware upgrade from a ".bin" file, through the
// instrument's link at the document's rate.
#include "document/deploy_doc.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

void CDeployDoc::OnTallorUpgrade()
{
    std::string path;
    if (!Files().OpenFile(plat::LoadString(IDS_OTHER_TALLOR_TITLE), plat::LoadString(IDS_MAINT_BIN_FILTER), {}, path))
        return;
    Frame().RedrawAll();
    if (!OpenLinkForUpload(false))
        return;
    // The link refuses without a word when there is no logger or the
    // instrument is measuring; the person is told why nothing happens.
    if (m_comm.m_state != protocol::kStateCommand)
        ShowMessage(IDS_OTHER_NOT_COMMAND_MODE);
    else if (!m_comm.m_conf.HasTallor())
        ShowMessage(IDS_OTHER_NO_TALLOR);
    else
        m_comm.UpgradeLoggerFirmware(path, static_cast<DWORD>(m_settings.link.baudRate));
    Disconnect();
}
