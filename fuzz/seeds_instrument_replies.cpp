// Seeds of fuzz_instrument_replies: replies as the instrument gives them
// (data and acknowledge, refusal, wake-up), recorder-module words, and an
// inductive-modem settings reply.
#include "seed_writer.h"

namespace {

fuzzseeds::Bytes ReplySeed(std::uint8_t selector, std::uint8_t length, const std::string& reply)
{
    fuzzseeds::Bytes bytes{selector, length};
    bytes.insert(bytes.end(), reply.begin(), reply.end());
    return bytes;
}

}  // namespace

QUMO_FUZZ_SEEDS(instrument_replies)
{
    using std::string;
    return {
        {"data_and_acknowledge", ReplySeed(0, 4, string("abcd\x06\x06", 6))},
        {"refused", ReplySeed(0, 0, string("\x15\x15", 2))},
        {"wake_up", ReplySeed(0, 2, "WAKEUP")},
        {"recorder_status", ReplySeed(1 | 8, 0, string("\x03\x00", 2))},
        {"recorder_file_info", ReplySeed(2 | 8, 0, string("\x01\x02\x03\x04\x05\x06\x07\x08", 8))},
        {"impedance", ReplySeed(3 | 8, 0, string("\x34\x12", 2))},
        {"identification", ReplySeed(6 | 8, 0, "QMR 1234")},
        {"modem_settings", ReplySeed(8, 0, "<Executed/>\r\nModemPrompt='IMM>'\r\nDeviceID='7'\r\n"
                                             "EnableFullPwrTX='1'\r\nIMM>")},
    };
}
