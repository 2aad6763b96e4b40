// The progress window around link operations that report no steps of their
// own. The operations that count their steps (baud-rate search, upgrades,
// recorder reads, calibration) open the link's window themselves.
#include "document/deploy_doc.h"
#include "platform/string_table.h"

CDeployDoc::LinkWait::LinkWait(CXqComm& comm, unsigned titleId, unsigned textId) : m_comm(comm)
{
    if (m_comm.m_progress == nullptr || m_comm.ProgressCreated())
        return;
    m_comm.CreateProgress(plat::LoadString(textId), plat::LoadString(titleId));
    m_opened = m_comm.ProgressCreated();
    if (!m_opened)
        return;
    // An empty range: the bar moves without counting.
    m_comm.m_progress->SetRange(0, 0);
    m_comm.m_progress->SetCancelEnabled(false);
}

CDeployDoc::LinkWait::~LinkWait()
{
    if (!m_opened)
        return;
    m_comm.CloseProgress();
    // The next operation starts from the window's usual range and Cancel.
    m_comm.m_progress->SetRange(0, 100);
    m_comm.m_progress->SetCancelEnabled(true);
}
