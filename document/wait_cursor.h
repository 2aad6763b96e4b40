// The frame's wait cursor for the life of the object.
#pragma once

#include "document/doc_seams.h"

class WaitCursor {
public:
    explicit WaitCursor(DocFrame& frame) : frame_(frame) { frame_.BeginWaitCursor(); }
    ~WaitCursor() { frame_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    DocFrame& frame_;
};
