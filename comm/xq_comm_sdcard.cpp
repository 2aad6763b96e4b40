// The recorder module's SD-card directory ("OVIL"). The reply is an
// instrument structure followed by 06 06; its length comes from its own size
// word, so bytes 06 06 inside the directory (a clock at 6 minutes 6 seconds,
// a size) do not end it early, and a card with many files is not cut at the
// reply buffer's size.
#include <algorithm>

#include "comm/protocol_values.h"
#include "comm/xq_comm.h"

BOOL CXqComm::ReadCardDirectory(std::vector<BYTE>& reply)
{
    reply.clear();
    m_oviStatus = 0;
    const Command command = BuildCommand("OVIL");
    PauseResult how = PauseResult::NotNeeded;
    if (!PauseForOperation(how, " (OVIL)"))
        return FALSE;
    // Sends only: the reply is collected here.
    if (!SendCommand(FALSE, m_cmdTimeout, command, nullptr, 0, FALSE)) {
        ResumeWorker(how);
        return FALSE;
    }
    plat::Clock& clock = plat::GetClock();
    std::size_t expected = 4 + 2;  // the structure's header, then 06 06 at least
    bool sized = false;
    std::uint64_t start = clock.TickCount();
    std::vector<BYTE> piece(4096);
    bool ok = false;
    for (;;) {
        const std::uint64_t lineTime = static_cast<std::uint64_t>(expected) * 100000 / std::max<DWORD>(m_baudRate, 1);
        if (clock.TickCount() - start > m_cmdTimeout + lineTime)
            break;
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min(piece.size(), expected - reply.size()));
        if (!Read(piece.data(), want, got))
            break;
        if (got == 0)
            continue;
        reply.insert(reply.end(), piece.begin(), piece.begin() + got);
        // Bytes keep the reply alive.
        start = clock.TickCount();
        if (reply.size() == 2 && reply[0] == protocol::kNak && reply[1] == protocol::kNak)
            break;
        if (!sized && reply.size() >= 4) {
            sized = true;
            expected = 2u * (reply[2] | (reply[3] << 8)) + 2;
            if (expected < 6)
                break;
        }
        if (sized && reply.size() >= expected) {
            ok = reply[expected - 2] == protocol::kAck && reply[expected - 1] == protocol::kAck;
            break;
        }
    }
    PurgeInput();
    ResumeWorker(how);
    if (!ok) {
        reply.clear();
        return FALSE;
    }
    // The two acknowledges end the reply; the directory is what comes before.
    reply.erase(reply.end() - 2, reply.end());
    return TRUE;
}
