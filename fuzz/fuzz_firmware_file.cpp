// Arbitrary bytes as a firmware file: the layout and check-word test that
// runs before anything is sent to the instrument.
//
// Input: two bytes of variant key, then the file's content.
//
// Oracle: a file taken as good has an image of whole 1024-byte pieces (with
// or without its check word), and any data-logger part holds at least one
// whole block and its check word.
#include <cstdint>
#include <cstdlib>

#include "comm/xq_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const WORD key = static_cast<WORD>(data[0] | (data[1] << 8));
    const BYTE* file = data + 2;
    const std::size_t length = size - 2;
    const auto result = CXqComm::CheckFirmwareFile(file, length, key);
    if (result == CXqComm::FirmwareFileCheck::Ok) {
        const std::size_t section = length < CXqComm::kFirmwareSectionBytes ? length : CXqComm::kFirmwareSectionBytes;
        if (section < 1024 || (section % 1024 != 0 && section % 1024 != 2))
            std::abort();
        if (length > CXqComm::kFirmwareSectionBytes && length - CXqComm::kFirmwareSectionBytes < 4096 + 2)
            std::abort();
    }
    return 0;
}
