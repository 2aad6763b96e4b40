// The link's progress window around an operation that counts no steps of its
// own (a connect, an erase, a stop, an upload in one piece): a title and a
// text over a bar that moves to and fro, without Cancel, since the instrument
// finishes such an operation once begun; the window keeps painting while the
// link waits for the instrument.
//
// The window stays open for the whole wait: a step inside it that opens and
// closes the window itself (the baud-rate search, the link's connect) leaves
// it open, and the wait's text comes back. It closes when the scope ends or
// at End (before a question to the person). Does nothing when the link has no
// progress window or one is already open.
#pragma once

#include "comm/xq_comm.h"

class LinkWait {
public:
    LinkWait(CXqComm& comm, unsigned titleId, unsigned textId);
    ~LinkWait() { End(); }
    LinkWait(const LinkWait&) = delete;
    LinkWait& operator=(const LinkWait&) = delete;

    // Closes the window now; the window's usual range and Cancel come back
    // for the next operation.
    void End();
    bool Shown() const { return m_opened; }

private:
    CXqComm& m_comm;
    bool m_opened = false;
};
