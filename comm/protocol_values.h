// Values of the instrument's serial protocol, shared by the program and the
// instrument simulator: acknowledge bytes, the soft-break sequence and its
// wake-up word, the guard words that unlock a committed baud-rate change,
// the baud-rate codes and the instrument states.
#pragma once

#include <cstdint>
#include <string_view>

namespace protocol {

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;

// The soft break: six break characters, then the family's wake-up word.
constexpr std::uint8_t kSoftBreakChar = '@';
constexpr int kSoftBreakCharCount = 6;
constexpr std::string_view kWakeUpWord = "K7WAKE";
static_assert(kWakeUpWord.size() == 6, "the wake-up word has six characters");
// Appended four times to the soft break to ask for command mode at once.
constexpr std::string_view kCommandModeRequest = "MC";
constexpr int kCommandModeRequestCount = 4;

// What an instrument sends when it has just woken and lost the command.
constexpr std::string_view kWokenReply = "WAKEUP";
// Words the program looks for in a break's answer.
constexpr std::string_view kConfirmWord = "Confirm";
constexpr std::string_view kModeWord = "mode";

// The two words that follow "SB" (commit a baud-rate change).
constexpr std::uint16_t kCommitBaudGuard1 = 0x5AC3;
constexpr std::uint16_t kCommitBaudGuard2 = 0x3CA5;

// The two words that follow "FO" (erase the recorder).
constexpr std::uint16_t kEraseGuard1 = 0xE7A5;
constexpr std::uint16_t kEraseGuard2 = 0x5A7E;

// The two words that follow "BL" (enter the boot loader) and "BU" (boot
// the new firmware), and the two that follow the data logger's "IN"
// (restart into its upgrade mode).
constexpr std::uint16_t kBootLowerGuard1 = 0xB00C;
constexpr std::uint16_t kBootLowerGuard2 = 0x4C42;
constexpr std::uint16_t kBootUpperGuard1 = 0xB00C;
constexpr std::uint16_t kBootUpperGuard2 = 0x5542;
constexpr std::uint16_t kLoggerRestartGuard1 = 0x1A55;
constexpr std::uint16_t kLoggerRestartGuard2 = 0xC0DE;
// The keys mixed into a firmware file's check word, one per variant of the
// firmware (the writer of firmware files uses the same).
constexpr std::uint16_t kFirmwareKeyStandard = 0x0000;
constexpr std::uint16_t kFirmwareKeyWaves = 0x5A5A;
constexpr std::uint16_t kFirmwareKeyIce = 0xA5C3;
// The logger's mode word answered to "RR" 0.
constexpr std::uint16_t kLoggerModeNormal = 0x12;
constexpr std::uint16_t kLoggerModeUpgrade = 0x10;

// The word the recorder module answers its probe with when it has no version.
constexpr std::uint16_t kOviNoVersion = 0x0100;
// First reply word of a refused session start: a session is open.
constexpr std::uint16_t kOviSessionOpen = 2;
// Structure id of the module's SD-card directory (the answer to "OVIL").
constexpr std::uint8_t kCardDirectoryId = 0xAE;

// Instrument states (reply of "II").
enum State : std::uint16_t {
    kStateFirmwareUpgrade = 0,
    kStateMeasuring = 1,
    kStateCommand = 2,
    kStateOther = 3,
    kStateDataRetrieval = 4,
    kStateConfirmation = 5,
    kStateNone = 0xFFFF,
};

// Two letters as the 16-bit word that carries them (first letter low).
constexpr std::uint16_t Letters(char first, char second)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(first) |
                                      (static_cast<std::uint8_t>(second) << 8));
}

// The two-character code of a baud rate for "BR"; rates not listed use "55".
constexpr std::string_view BaudRateCode(std::uint32_t rate)
{
    switch (rate) {
    case 110: case 300: return "00";
    case 600: return "11";
    case 1200: return "22";
    case 2400: return "33";
    case 4800: return "44";
    case 14400: case 19200: return "66";
    case 38400: return "77";
    case 56000: case 57600: return "88";
    case 115200: case 128000: case 256000: return "99";
    case 600000: return "10";
    case 1200000: case 1250000: return "12";
    default: return "55";
    }
}

// The rate an instrument takes for a code (0 for an unknown code).
constexpr std::uint32_t BaudRateFromCode(std::string_view code)
{
    if (code == "00") return 300;
    if (code == "11") return 600;
    if (code == "22") return 1200;
    if (code == "33") return 2400;
    if (code == "44") return 4800;
    if (code == "55") return 9600;
    if (code == "66") return 19200;
    if (code == "77") return 38400;
    if (code == "88") return 57600;
    if (code == "99") return 115200;
    if (code == "10") return 600000;
    if (code == "12") return 1200000;
    return 0;
}

}  // namespace protocol
