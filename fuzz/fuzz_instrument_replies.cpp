// Instrument replies: whatever bytes come back on the line after a command,
// through the command engine (acknowledge, refusal, wake-up resend, reply
// buffer) and the commands that decode a reply (recorder-module status and
// file information, inductive-modem impedance, pressure offset, the
// configuration error word, identification), then the reply helpers: reply
// text, recorder-module version text, inductive-modem prompt, error texts and
// the pattern searches.
//
// Input: selector byte (the command, bits 0-2; whether the reply is
// acknowledged by the simulated instrument, bit 3), the reply length asked
// for (byte), then the reply bytes.
#include <cstdint>
#include <memory>
#include <string>

#include "comm/xq_comm.h"
#include "config/record_helpers.h"
#include "fuzz_input.h"
#include "support/simulated_instrument.h"

namespace {

using testsupport::InstrumentSimulator;

struct Link {
    testsupport::SimulatedInstrument inst{testsupport::LineKind::InProcess, 1000};
    CXqComm comm;
    std::string reply;
    InstrumentSimulator::Reply::Kind kind = InstrumentSimulator::Reply::Raw;
    bool ok = false;

    Link()
    {
        if (!inst.Ok() || !comm.Open(inst.PortName()) || !comm.Configure(115200, 8, 0, 0, 2, 1, 1000))
            return;
        comm.m_showErrors = FALSE;
        for (const char* name : {"XF", "OVIS", "OVIF", "CT", "OG", "GE", "ID", "RP"})
            inst.Sim().AddCommand(name, 0, [this](InstrumentSimulator&, const std::string&) {
                return InstrumentSimulator::Reply{kind, reply};
            });
        ok = true;
    }
};

Link& TheLink()
{
    static Link* link = new Link;   // lives for the whole run: its threads end with the process
    return *link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzinput::Reader in(data, size);
    const std::uint8_t selector = in.Take<std::uint8_t>();
    const std::uint8_t replyLength = in.Take<std::uint8_t>();
    const auto rest = in.Rest();
    const std::string bytes(reinterpret_cast<const char*>(rest.data()), rest.size());

    Link& link = TheLink();
    if (link.ok) {
        CXqComm& comm = link.comm;
        link.reply = bytes;
        link.kind = (selector & 8) ? InstrumentSimulator::Reply::Ack : InstrumentSimulator::Reply::Raw;
        comm.m_state = protocol::kStateCommand;
        switch (selector & 7) {
        case 0: {
            std::string reply(replyLength, '\0');
            comm.SendCommand(TRUE, 20, CXqComm::BuildCommand("XF"), reinterpret_cast<BYTE*>(reply.data()),
                             replyLength, TRUE);
            break;
        }
        case 1: comm.OviStatus(); break;
        case 2: comm.OviFileInfo(); break;
        case 3: comm.GetIMMImpedance(); break;
        case 4: comm.GetPressOffset(); break;
        case 5: comm.GetConfErr(); break;
        case 6: comm.GetID(); break;
        default: comm.GetHeadID(); break;
        }
        comm.GetReplyText();
        comm.m_oviVersion = static_cast<DWORD>(ByteView(rest.data(), rest.size()).U16(0));
        comm.GetOviVersionText();
        comm.m_immReply = bytes;
        comm.ParseModemPrompt();
    }

    const ByteView view(rest.data(), rest.size());
    GetErrorText(view.I16(0), view.U16(2));
    IsBTrackText(bytes.c_str(), static_cast<int>(bytes.size()));
    FindPattern(view, "WAKEUP");
    FindPattern(view, std::string_view(bytes).substr(0, replyLength % 8));
    return 0;
}
