// The instrument's side of the serial protocol, on the far end of a test
// line (the master of a pseudo-terminal or the far end of an in-process
// line). It answers two-letter commands with data and two acknowledge bytes
// or a refusal, wakes on a soft or hardware break with its confirmation
// text, keeps its state, follows the baud rate the program sets and answers
// only at its own rate, and injects faults on request. Commands live in a
// table that later features extend with AddCommand.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_device.h"

namespace testsupport {

class InstrumentSimulator {
public:
    // What a command handler answers.
    struct Reply {
        enum Kind {
            Ack,      // data, then 06 06
            Refuse,   // data (usually none), then 15 15
            Silent,   // nothing
            Raw,      // data exactly as given
        };
        Kind kind = Ack;
        std::string data;

        static Reply Data(std::string bytes) { return {Ack, std::move(bytes)}; }
        static Reply Word(std::uint16_t w);
        static Reply Refused(std::string bytes = {}) { return {Refuse, std::move(bytes)}; }
        static Reply None() { return {Silent, {}}; }
    };
    using Handler = std::function<Reply(InstrumentSimulator&, const std::string& args)>;

    struct Fault {
        enum Kind {
            NoAck,      // no answer at all
            Refuse,     // 15 15 instead of the answer
            Garbage,    // bytes without meaning instead of the answer
            DropBytes,  // the last `param` bytes of the answer are lost
            Slow,       // the answer comes `param` ms late
            Vanish,     // the port goes away
            WakeUp,     // "WAKEUP" instead of the answer; the command is lost
        };
        Kind kind;
        std::string command;   // the command it applies to; empty: the next command
        int count = 1;         // how many times
        unsigned param = 0;
    };

    // The simulator takes the far end. vanish cuts the line (for an
    // in-process line); by default the far end is closed.
    explicit InstrumentSimulator(std::unique_ptr<plat::SerialDevice> farEnd,
                                 std::function<void()> vanish = {});
    ~InstrumentSimulator();
    InstrumentSimulator(const InstrumentSimulator&) = delete;
    InstrumentSimulator& operator=(const InstrumentSimulator&) = delete;

    void Start();
    void Stop();

    // Adds or replaces a command: its letters and how many argument bytes follow.
    void AddCommand(const std::string& name, std::size_t argBytes, Handler handler);
    // A command whose argument length the arguments themselves tell: lengthOf
    // gets the bytes after the letters so far and answers how many argument
    // bytes the command has (kUnknownLength while it cannot tell yet).
    static constexpr std::size_t kUnknownLength = ~std::size_t{0};
    using ArgLength = std::function<std::size_t(const std::string& argsSoFar)>;
    void AddCommand(const std::string& name, ArgLength lengthOf, Handler handler);
    void InjectFault(const Fault& fault);
    void ClearFaults();

    // Instrument properties (thread-safe).
    void SetState(std::uint16_t state);
    std::uint16_t State() const;
    // The instrument's own rate. "BR" changes it for a while, "SB" keeps the
    // change; a break after recorder data were read at a changed rate (a
    // cancelled retrieval) puts the instrument back at the rate it had
    // before the change.
    void SetBaudRate(std::uint32_t rate);
    std::uint32_t BaudRate() const;
    void SetIdentification(const std::string& eightChars);
    void SetHeadIdentification(const std::string& eightChars);
    void SetBattery(std::uint16_t value);
    void SetConfigurationError(std::uint16_t value);
    void SetPressureOffset(std::int16_t value);
    void SetImpedance(std::uint16_t value);
    // The recorder module: fitted or not, its version word, status and file information.
    void SetRecorderModule(bool fitted, std::uint16_t version = 0x0312);
    void SetModuleStatus(std::uint16_t status);
    std::uint16_t ModuleStatus() const;
    void SetModuleFileInfo(const std::string& sixteenBytes);
    std::uint16_t ModuleMWord() const;
    std::uint16_t ModuleTWord() const;
    std::string ModuleStartTime() const;
    // The configuration the instrument keeps: hardware (48 bytes), head
    // (224), extended head (96) and user (512) records as sent by "GA", "GP",
    // "GH", "GT" and "GC"; "CC" replaces the user record. Built from the
    // config builders' defaults at construction.
    void SetConfiguration(const std::string& hardware, const std::string& head, const std::string& user);
    void SetExtHead(const std::string& extHead);
    std::string Hardware() const;
    std::string Head() const;
    std::string User() const;
    // The station record of the data logger: "WS" stores what it carries
    // (padded with zeros to 2250 bytes), "GS" sends the 2250 bytes.
    void SetStation(const std::string& record);
    std::string Station() const;
    // How many bytes the last "WS" carried after its letters.
    std::size_t LastStationWriteBytes() const;
    // A refused command: the next `command` is answered 15 15 and the
    // configuration-error query then gives `reason`.
    void RefuseWithReason(const std::string& command, std::uint16_t reason);

    // The instrument clock: six BCD bytes (minute, second, day, hour, year,
    // month) answered to "RC" and replaced by "SC".
    void SetClockBytes(const std::string& sixBytes);
    std::string ClockBytes() const;
    // A clock that runs: "RC" (and ClockBytes) answer the time set plus the
    // real seconds since, times speed (off by default: the clock stands).
    void SetClockRuns(bool on, double speed = 1.0);
    // The firmware CRC word answered to "CR" (firmware upgrade state only).
    void SetCrc(std::uint16_t crc);

    // Measuring: a start command ("SS", "ST", "SR", "SD", "SA", "DD", "AA",
    // "CS", "DI" with two words, "AD") puts the instrument into the measuring
    // state and starts the stream set here; a break ends it. While it
    // streams the instrument ignores every command. The items go out in
    // order (repeat times; 0: until a break), at most itemsPerSecond (0: no
    // limit) and bytesPerSecond (0: as fast as the line takes them).
    struct Stream {
        std::vector<std::string> items;
        unsigned repeat = 1;
        double itemsPerSecond = 0.0;
        std::uint32_t bytesPerSecond = 0;
        bool vanishAtEnd = false;   // the port goes away after the last item
        // Items made as the stream goes, instead of items: next fills the
        // item of that index and the seconds until the one after it; false
        // ends the stream.
        std::function<bool(std::size_t index, std::string& item, double& gapSeconds)> next = {};
    };
    void SetStream(const Stream& stream);
    bool Streaming() const { return streaming_; }
    std::uint64_t StreamedBytes() const { return streamedBytes_; }
    std::size_t StreamedItems() const { return streamedItems_; }
    // Waits until the stream has sent everything (or was stopped).
    bool WaitStreamDone(unsigned timeoutMs = 5000) const;
    // Held streams: a stream waits before each item while the hold lasts,
    // until the test lets items go (LetItemsGo: that many more) or ends the
    // hold (ReleaseStream: the rest goes at the stream's own pace). A test
    // that must not lose the first items to a link still starting its
    // reader holds the stream until the start has returned.
    void HoldStream();
    void LetItemsGo(std::size_t count);
    void ReleaseStream();
    // The port goes away now, as after a stream's last item with vanishAtEnd.
    void Vanish() { vanishRequested_ = true; }
    // The last start command with its argument bytes.
    std::string LastStart() const;
    // An instrument found measuring: the measuring state and the stream,
    // without a start command.
    void StartMeasuringNow();
    // Stream faults: bytes without a sync byte, and a false sync byte with an
    // accepted id and the largest size.
    static std::string Garbage(std::size_t count);
    static std::string NoiseBurst();

    // The recorder: its memory image (the recorder's size), a file table of
    // 31 entries answered to "RF" with its check word, the configuration of
    // each file for "FC" (the instrument's own when none is set), "DC" blocks
    // with a CRC-16 and "RD" blocks without (from a 1024-byte boundary only,
    // unless the hardware record shows the data logger), and "FO" that erases
    // every entry not marked read-only.
    struct RecorderFile {
        std::string name;          // up to six bytes
        std::uint8_t flags6 = 0;   // read-only bit 7, part number bits 0-4
        std::uint8_t flags7 = 2 << 2;   // wrap bits 0-1, file type bits 2-7
        std::uint32_t start = 0;
        std::uint32_t end = 0;     // 0: unused entry
    };
    void SetRecorderImage(const std::string& image);
    std::string RecorderImage() const;
    void SetFileEntry(int index, const RecorderFile& file);
    void ClearFileTable();
    std::string FileTable() const;
    void SetFileConfig(int index, const std::string& hardware, const std::string& head, const std::string& user);
    // Instruments without "DC" refuse it (and are read with "RD").
    void SetAnswersDataCommand(bool on);
    enum class BlockFault { CrcError, ShortBlock, Silence };
    // The next count block requests ("DC" or "RD") answer with the fault.
    void InjectBlockFaults(BlockFault fault, int count);
    // Block requests answered so far: the letters and the two addresses.
    struct BlockRequest {
        std::string letters;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
    };
    std::vector<BlockRequest> BlockRequests() const;
    // CRC-16/XMODEM, bit by bit (the program's is table-driven).
    static std::uint16_t Crc16(const std::string& bytes);

    // Firmware upgrade: "BL" (with its guard words) enters the boot loader;
    // "UG" then takes imageBytes raw bytes, followed by the 2-byte CRC of
    // the image when checkWord is set, and answers 06 06 when the CRC
    // agrees (15 15 otherwise); "CR" answers the CRC of the image received
    // (unless turned off), "FW" sends it back, "BU" boots it at the rate the
    // instrument had before "BL".
    void SetFirmwareUpload(std::size_t imageBytes, bool checkWord);
    void SetAnswersFirmwareCrc(bool on);
    // The boot loader talks at this rate once "BL" is acknowledged (0: at
    // the instrument's rate).
    void SetBootLoaderRate(std::uint32_t rate);
    std::string FirmwareReceived() const;
    int Boots() const;
    // The data logger behind "TS" 3: "RR" 0 answers its mode word, "IN"
    // restarts it into upgrade mode (a stuck logger stays in normal mode),
    // "UG" + block number takes 4096 bytes and answers 06 06, "BU" boots it
    // with a byte count and check word.
    void SetLogger(bool stuck, bool startInUpgradeMode = false);
    struct LoggerBoot {
        std::uint32_t byteCount = 0;
        std::uint16_t checkWord = 0;
    };
    std::vector<int> LoggerBlocks() const;     // block numbers received
    std::string LoggerImage() const;           // their bytes, in order
    int LoggerRestarts() const;
    std::vector<LoggerBoot> LoggerBoots() const;

    // A stream made at every start instead of the one SetStream set (an
    // empty function: the set stream).
    using StreamSource = std::function<Stream(InstrumentSimulator&)>;
    void SetStreamSource(StreamSource source);

    // Sensor streams (instrument_simulator_sensors.cpp). Pressure: every
    // start sends the next reading of the list (the last one repeats; not a
    // number: the start sends nothing), as single-cell velocity records
    // (id 0x01) or, for a Ravik, as stage records (id 0x42).
    void SetPressureReadings(const std::vector<double>& dbar, bool stageRecords = false);
    // Magnetometer: sensor records (id 0x02) of a turn about the Z axis,
    // as the sensor sees the field: offset + gain x (H cos a, H sin a, V),
    // plus the coupling of Z into X, in counts.
    struct MagTurn {
        double horizontal = 300.0;
        double vertical = 400.0;
        std::array<double, 3> offset{};
        std::array<double, 3> gain{1.0, 1.0, 1.0};
        double zIntoX = 0.0;
        int samplesPerTurn = 64;
        int turns = 1;
        bool down = false;            // status bit 0 set
        // The simulated operator follows the magnetometer calibration's
        // steps instead of `down`: the first turn after a head configuration
        // write that reset the calibration block (as step 1 does) is made
        // with the Z-axis down (turned over: the sensor sees the field's y
        // and z reversed), every other turn with the Z-axis up.
        bool followSteps = false;
        double itemsPerSecond = 0.0;
        // A tilted instrument (degrees, sent in the records): the sensor sees
        // the level field turned back through pitch and roll.
        double pitch = 0.0;
        double roll = 0.0;
    };
    void SetMagnetometerTurn(const MagTurn& turn);
    // The user record the instrument held at each start of a sensor stream.
    std::vector<std::string> UserAtStarts() const;

    // Calibration streams (instrument_simulator_calib.cpp): a sensors-only
    // start ("SS") sends the magnetometer turn, a start with the user record
    // of a calibration's sensor measurement (IsCalibrationUserRecord) the
    // readings below, any other start what was set up before (the stream source installed then, else SetStream's). Readings: id 0x01 records whose pressure
    // (dbar) and temperature (degrees C) swing by their wiggle over items,
    // sent repeat times (0: the start sends nothing).
    struct SensorReadings {
        double pressure = 0.0;
        double temperature = 20.0;
        double pressureWiggle = 0.0;
        double temperatureWiggle = 0.0;
        int items = 1;
        unsigned repeat = 20;
        double itemsPerSecond = 0.0;
    };
    void SetCalibrationStreams(const MagTurn& turn, const SensorReadings& readings);
    static Stream SensorReadingStream(const SensorReadings& readings);
    Stream StreamSet() const;
    // What a start would stream now: the stream source's choice for the
    // records held, else the stream set.
    Stream StreamForStart();

    // Head uploads: "HC" takes the head record (and the extended record when
    // the head flags one), "HP" the first n bytes (224 unless set); each
    // write is kept with its letters. "WG" takes a gain table of the length
    // set here. "OS" sets the pressure offset (-11000 to -9000, else 15 15).
    void SetProbeHeadBytes(std::size_t n);
    void SetGainTableBytes(std::size_t n);
    std::vector<std::string> HeadWrites() const;
    std::string GainTable() const;
    std::int16_t PressureOffset() const;

    // Replies go out at this many bytes per second (0: as fast as the line
    // takes them), as a real line's rate would give them.
    void SetReplyPacing(std::uint32_t bytesPerSecond) { replyPacing_ = bytesPerSecond; }
    // ---- Erase duration: an erase ("FO") keeps the instrument busy for this
    // long before it answers, as a real recorder's erase does (0: at once).
    void SetEraseDuration(std::uint32_t ms) { eraseMs_ = ms; }

    // Answer to a break: the confirmation text sent before 06 06.
    void SetBreakAnswer(const std::string& text);
    // Answers breaks at all (a hardware break can be ignored, as by an
    // instrument whose line cannot carry one).
    void SetAnswersHardwareBreak(bool on);
    void SetAnswersSoftBreak(bool on);
    // A break that reaches an instrument in command mode leaves it there and
    // is answered with this banner (its identification, firmware version and
    // "Command mode"); a measuring instrument answers "Confirm:" and waits in
    // the confirmation state.
    std::string CommandModeBanner() const;

    // What arrived.
    std::vector<std::string> Commands() const;   // names of the commands handled, in order
    std::size_t CountOf(const std::string& name) const;
    struct Arrival {
        std::chrono::steady_clock::time_point time;
        std::string bytes;
    };
    std::vector<Arrival> Arrivals() const;
    int SoftBreaks() const { return softBreaks_; }
    int HardwareBreaks() const { return hardBreaks_; }
    std::size_t IgnoredBytes() const { return ignored_; }
    void ClearLog();
    // Waits until the named command has been handled n times.
    bool WaitForCommand(const std::string& name, std::size_t n, unsigned timeoutMs = 5000) const;
    // Waits until every byte and break that has reached the simulator is
    // handled and answered (what is still on the line is not known here).
    bool WaitIdle(unsigned timeoutMs = 5000) const;
    // For FastClock's hold: FastClock::kBusy while the simulator is working
    // on what reached it or its reply may still be on the way to the program,
    // else the real time (RealTimeMs) its last work ended. An answer that is
    // late on purpose (the Slow fault) is not work: that time counts.
    std::uint64_t WorkState() const;

    // Instrument checks (instrument_simulator_checks.cpp). With check
    // streams on, a check start sends the check's records, repeated until a
    // break, instead of the stream set: "AA" with start word 6 probe-check
    // records (0x07), with another word range-check records (0x41); "CS"
    // stage-check records (0x42); "DD" test records (0x03); "AD" one wave
    // burst (a 0x31 header and its 0x30 samples). Off by default.
    struct CheckStreams {
        int beams = 3;
        int probeSamples = 120;     // samples per beam of a probe check
        int probeStartCount = 0;
        int rangeCells = 80;
        int stageSamples = 400;
        int burstSamples = 64;
        double itemsPerSecond = 4.0;
    };
    void SetCheckStreams(bool on);
    void SetCheckStreams(bool on, const CheckStreams& settings);
    // The check records, varying with phase.
    static std::string ProbeCheckRecord(int beams, int samples, int startCount, int phase);
    static std::string RangeCheckRecord(int beams, int cells, int phase);
    static std::string StageCheckRecord(int samples, int phase);
    static std::string TestRecord(int phase);
    static std::vector<std::string> WaveBurstRecords(int samples);

private:
    // Replaces a start's stream by the check's records (StartStream).
    void CheckStream(Stream& stream);
    bool checkStreams_ = false;
    CheckStreams checks_{};

private:
    struct Entry {
        std::size_t argBytes;
        Handler handler;
        ArgLength lengthOf = {};   // set for commands of variable length
    };

    void Run();
    void Process(bool force);
    bool ProcessSoftBreak(bool idle);
    void AnswerBreak(bool commandModeRequest);
    void Send(const Reply& reply, const std::string& command);
    bool TakeFault(const std::string& command, Fault& fault);
    void InstallDefaultCommands();
    void InstallConfigCommands();
    void InstallMeasuringCommands();
    void InstallRecorderCommands();
    void InstallFirmwareCommands();
    void StartStream();
    // The two halves of StartStream: a start command takes its stream (and
    // records what its source notes) before it acknowledges, then plays it.
    Stream TakeStream();
    void PlayStream(const Stream& stream);
    void StopStream();
    void StreamLoop(Stream stream);
    bool LineAtOwnRate() const;
    void Log(const std::string& name);
    bool Working() const;
    void Handled(std::size_t bytes, bool anything);

    std::unique_ptr<plat::SerialDevice> device_;
    std::function<void()> vanish_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> vanished_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable logCv_;
    std::map<std::string, Entry> table_;
    std::deque<Fault> faults_;
    std::string buffer_;   // bytes not yet taken by a command (Run's thread only)
    std::chrono::steady_clock::time_point lastByte_{};

    std::uint16_t state_ = 2;
    std::uint32_t baud_ = 9600;
    std::uint32_t rateBeforeChange_ = 0;   // 0: no change pending
    bool readAtChangedRate_ = false;
    std::string id_ = "QMR 1234";
    std::string headId_ = "QHD 5678";
    // The battery voltage the "BV" query answers, in millivolts: 13.2 V, as
    // the live records begin.
    std::uint16_t battery_ = 13200;
    std::uint16_t confError_ = 0;
    std::int16_t pressOffset_ = -12;
    std::uint16_t impedance_ = 470;
    bool moduleFitted_ = false;
    std::uint16_t moduleVersion_ = 0x0312;
    std::uint16_t moduleStatus_ = 0;
    std::string moduleFileInfo_ = std::string(16, '\0');
    std::uint16_t moduleM_ = 0, moduleT_ = 0;
    std::string moduleStart_;
    std::string hardware_, head_, extHead_, user_, station_;
    std::size_t stationWrite_ = 0;
    std::atomic<std::uint32_t> replyPacing_{0};
    std::atomic<std::uint32_t> eraseMs_{0};
    std::string recorder_;
    std::array<RecorderFile, 31> files_{};
    std::map<int, std::string> fileConfigs_;
    bool answersDataCommand_ = true;
    BlockFault blockFault_ = BlockFault::CrcError;
    int blockFaults_ = 0;
    std::vector<BlockRequest> blockRequests_;
    std::string clock_;
    bool clockRuns_ = false;
    double clockSpeed_ = 1.0;
    std::chrono::steady_clock::time_point clockSetAt_{};
    std::string ClockNowLocked() const;   // mutex_ held
    std::uint16_t crc_ = 0;
    Stream stream_;
    StreamSource streamSource_;
    std::vector<std::string> userAtStarts_;
    std::string lastStart_;
    std::thread streamThread_;
    // Starting and stopping the stream thread, from the command thread and
    // the test's own (never from the stream thread).
    std::mutex streamThreadMutex_;
    std::atomic<bool> streaming_{false};
    std::atomic<bool> streamStop_{false};
    // The hold: items let go and not yet sent (under holdMutex_).
    std::mutex holdMutex_;
    std::condition_variable holdCv_;
    bool held_ = false;
    std::size_t itemsLetGo_ = 0;
    // Waits until the next item may go; false when the stream was stopped.
    bool WaitToSendItem();
    std::atomic<bool> vanishRequested_{false};
    std::atomic<std::uint64_t> streamedBytes_{0};
    std::atomic<std::size_t> streamedItems_{0};
    std::size_t probeHeadBytes_ = 224;
    std::size_t gainTableBytes_ = 0;
    std::vector<std::string> headWrites_;
    std::string gainTable_;
    std::size_t firmwareBytes_ = 0;
    bool firmwareCheckWord_ = true;
    bool answersFirmwareCrc_ = true;
    std::string firmware_;
    std::uint32_t baudBeforeBoot_ = 0;
    std::uint32_t bootLoaderRate_ = 0;
    int boots_ = 0;
    bool transparent_ = false;
    bool loggerStuck_ = false;
    std::uint16_t loggerMode_ = 0x12;
    std::vector<int> loggerBlocks_;
    std::string loggerImage_;
    int loggerRestarts_ = 0;
    std::vector<LoggerBoot> loggerBoots_;
    std::string breakAnswer_;
    bool answersHardBreak_ = true;
    bool answersSoftBreak_ = true;
    std::atomic<std::uint64_t> breaksSeen_{0};
    // Work in hand, for WorkState and WaitIdle.
    std::atomic<std::uint64_t> consumed_{0};   // bytes taken from the line and handled
    std::atomic<bool> inHand_{false};          // bytes kept for a command not yet complete
    std::atomic<bool> late_{false};            // sleeping through a Slow fault
    std::atomic<std::uint64_t> workEnd_{0};    // real ms the last work ended (or its reply settles)

    std::vector<std::string> commands_;
    std::vector<Arrival> arrivals_;
    std::atomic<int> softBreaks_{0};
    std::atomic<int> hardBreaks_{0};
    std::atomic<std::size_t> ignored_{0};
};

// The user record the program writes for a sensor calibration's own short
// measurement (instrument_simulator_calib.cpp).
bool IsCalibrationUserRecord(const std::string& user);

}  // namespace testsupport
