/*
 * Opens the link's progress window and holds it with its text, then releases, closes and resets it
 * in End; m_opened marks a window opened here, so a repeated End, or one for somebody else's
 * window, does nothing.
 */
#include "comm/link_wait.h"

#include "platform/string_table.h"

LinkWait::LinkWait(CXqComm& comm, unsigned titleId, unsigned textId) : m_comm(comm)
{
    if (m_comm.m_progress == nullptr || m_comm.ProgressCreated())
        return;
    const std::string& text = plat::LoadString(textId);
    m_comm.CreateProgress(text, plat::LoadString(titleId));
    m_opened = m_comm.ProgressCreated();
    if (!m_opened)
        return;
    m_comm.HoldProgress(text);
}

void LinkWait::End()
{
    if (!m_opened)
        return;
    m_opened = false;
    m_comm.ReleaseProgress();
    m_comm.CloseProgress();
    // The next operation starts from the window's usual range and Cancel.
    m_comm.m_progress->SetRange(0, 100);
    m_comm.m_progress->SetCancelEnabled(true);
}
