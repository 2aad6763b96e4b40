// The recorder commands: data retrieval from the instrument's recorder and
// the listing of the recorder module's SD card. Both connect, run their
// dialog on the link and disconnect, whatever happened in the dialog.
#include "document/deploy_doc.h"
#include "document/recorder_dialogs.h"

void CDeployDoc::OnRecorderDataRetrieval()
{
    if (!Connect(false, false, false))
        return;
    DataRetrievalModel model(m_comm, Files(), Frame(), Switches().m_bFixedBaud != 0);
    model.m_linkBaud = m_comm.m_baudRate;
    model.m_retrievalBaud = static_cast<DWORD>(m_settings.link.highBaudRate);
    model.m_split = m_settings.fileSplit;
    model.m_includeHeader = m_settings.includeHeader;
    model.m_maxSize = m_settings.maxFileSize;
    if (Dialogs().RunDataRetrieval(model) == DialogResult::OK) {
        m_settings.fileSplit = model.m_split;
        m_settings.includeHeader = model.m_includeHeader;
        m_settings.maxFileSize = model.m_maxSize;
    }
    Disconnect();
}

void CDeployDoc::OnSdMemoryCard()
{
    if (!Connect(false, false, false))
        return;
    SdCardModel model(m_comm, Frame());
    Dialogs().RunSdCard(model);
    Disconnect();
}
