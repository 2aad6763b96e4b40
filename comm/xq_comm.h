// The instrument link: every instrument operation runs through this object.
// This file holds the command engine (framing, acknowledge, refusal, wake-up
// resend, time-outs, cancel, pause of the online worker), link establishment
// (break, state, baud-rate search and change, battery, capability tests),
// identification and command modes, and the recorder-module and
// inductive-modem commands.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "comm/modem.h"
#include "comm/protocol_values.h"
#include "config/xq_conf.h"
#include "platform/prompt.h"

class CXqComm : public CModem {
public:
    CXqComm();
    ~CXqComm() override;

    // A command as it goes on the wire: its 16-bit values one after the
    // other, little-endian, the rest of the 64 bytes zero.
    struct Command {
        std::array<BYTE, 64> bytes{};
        DWORD length = 0;
        const BYTE* data() const { return bytes.data(); }
    };
    // At most 32 values are taken; the first is the two command letters.
    static Command BuildCommand(std::initializer_list<WORD> words);
    static Command BuildCommand(const char* letters, std::initializer_list<WORD> args = {});

    // The engine.
    BOOL SendCommand(BOOL waitAck, DWORD timeoutMs, const BYTE* command, DWORD commandLength, BYTE* reply,
                     DWORD replyLength, BOOL purgeAfter);
    BOOL SendCommand(BOOL waitAck, DWORD timeoutMs, const Command& command, BYTE* reply, DWORD replyLength,
                     BOOL purgeAfter)
    {
        return SendCommand(waitAck, timeoutMs, command.data(), command.length, reply, replyLength, purgeAfter);
    }

    // Link establishment.
    BOOL SoftBreak();
    BOOL SendBreak();
    WORD GetState();
    WORD BreakAndGetState();
    WORD QueryState();
    WORD GetBattery();
    BOOL SearchBaudRate(DWORD& foundRate);
    BOOL AutoBaud(DWORD wantedRate);
    BOOL SetInstrumentBaudRate(DWORD rate, BOOL commit);
    BOOL SupportsZLR() const;
    BOOL SupportsIce() const;
    BOOL SupportsCompassCalibration() const;
    std::string GetRtcBatteryHint() const;

    // Identification and command modes.
    std::string GetID();
    std::string GetHeadID();
    BOOL SetCommandMode();
    BOOL SetDataRetMode();
    WORD GetConfErr();
    short GetPressOffset();

    // Recorder module and inductive modem.
    BOOL OviStatus();
    BOOL OviFileInfo();
    BOOL OviSetup();
    std::string GetOviVersionText() const;
    BOOL ParseModemPrompt();
    WORD GetIMMImpedance();
    std::string GetReplyText() const;

    // The progress dialog of long operations: the owner hands one in; it
    // counts as created between CreateProgress and CloseProgress.
    void SetProgress(plat::Progress* progress) { m_progress = progress; }
    void CreateProgress(const std::string& caption);
    void CloseProgress();
    bool ProgressCreated() const { return m_progress != nullptr && m_progressCreated; }

    // Engine members.
    int m_instrumentType = kInstrumentQumo;
    DWORD m_errorId = 0;
    BOOL m_userCancelled = 0;
    int m_replyCount = 0;
    std::array<BYTE, 8192> m_replyBuffer{};
    plat::Progress* m_progress = nullptr;
    bool m_progressCreated = false;

    // Link-establishment members.
    BOOL m_oviFitted = 0;
    BOOL m_deepWaterEnabled = 0;
    BOOL m_wakeDelayEnabled = 0;
    DWORD m_wakeDelay = 0;
    DWORD m_wakeDelayStep = 0;
    int m_pdWait = 0;
    BOOL m_oviPresent = 0;
    DWORD m_oviStatus = 0;
    DWORD m_oviVersion = 0;
    BOOL m_identified = 0;
    BOOL m_autoConnect = 1;
    BOOL m_configFromRecorder = 0;
    WORD m_state = protocol::kStateNone;
    DWORD m_linkBaud = 9600;
    int m_breakMode = 1;
    DWORD m_breakLength = 500;
    DWORD m_cmdTimeout = 1000;
    BOOL m_breakToCommandMode = 0;

    // Identification.
    std::string m_instrumentId;

    // Recorder module and inductive modem.
    WORD m_oviMWord = 0;
    WORD m_oviTWord = 0;
    std::array<BYTE, 16> m_oviFileInfo{};
    std::string m_immReply;

    // The configuration held by the link (the records read from or written
    // to the instrument).
    CXqConf m_conf;

private:
    // "Command failed!" + name + the reason's text.
    void SetOperationFailure(const char* name, DWORD reasonId);
    void ShowError(const std::string& text);
    // Pauses the worker for an operation; false (with the text set) when it
    // did not pause in time.
    bool PauseForOperation(PauseResult& how, const char* operation);
    BOOL ConfigureAt(DWORD rate);
    void ProgressStep();
    void ProgressMessage(const std::string& text);
    bool AskCancel();
    // One byte of a reply, kept in the reply buffer: Byte when one came,
    // Nothing when none came in the read time-out, Stop when the user
    // cancelled or the port failed.
    enum class ReplyRead { Byte, Nothing, Stop };
    ReplyRead ReadReplyByte(BYTE& b);
    BOOL ChangeMode(bool toCommandMode);
};
