// The signals a failed write raises (SIGPIPE: a pipe or FIFO whose reader
// has gone; SIGXFSZ: past the process's file-size limit) end a process by
// default, with no message and with its temporary files left behind.
// Programs that write files call IgnoreWriteSignals() first, so such a write
// fails like any other (EPIPE, EFBIG) and the caller reports it.
#pragma once

namespace plat {

// Sets SIGPIPE and SIGXFSZ to be ignored in the whole process. Programs
// started later get the default again (RunProcess, StartDetached).
void IgnoreWriteSignals();

}  // namespace plat
