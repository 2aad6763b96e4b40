// The instrument link: every instrument operation runs through this object.
// This file holds the command engine (framing, acknowledge, refusal, wake-up
// resend, time-outs, cancel, pause of the online worker), link establishment
// (break, state, baud-rate search and change, battery, capability tests),
// identification and command modes, and the recorder-module and
// inductive-modem commands. Configuration transfer, station records,
// configuration files and checks live in xq_comm_config.cpp,
// xq_comm_files.cpp and xq_comm_check.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>
#include <initializer_list>
#include <string>
#include <string_view>

#include "comm/compass_calib.h"
#include "comm/modem.h"
#include "comm/protocol_values.h"
#include "config/coord_trans.h"
#include "config/xq_conf.h"
#include "config/xq_ctrl.h"
#include "data/records/current_data.h"
#include "data/records/ins_data.h"
#include "data/records/sensor_data.h"
#include "data/waves/wave_data.h"
#include "platform/calendar.h"
#include "platform/file.h"
#include "platform/prompt.h"

class CConfig;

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
    // The SD card's file directory as the module sends it (the structure
    // without the closing 06 06); false when it did not answer in full.
    BOOL ReadCardDirectory(std::vector<BYTE>& reply);
    BOOL ParseModemPrompt();
    WORD GetIMMImpedance();
    std::string GetReplyText() const;

    // Configuration transfer. Each returns 1 on success, else 0 with
    // m_errorId and m_errorText set (and the text shown when m_showErrors).
    BOOL ReadAllConfig();
    BOOL ReadProdConfig();
    BOOL ReadHeadConfig(BOOL compareOnly);
    BOOL ReadExtHeadConfig();
    // Read-back check of the user record; nothing is taken over.
    BOOL ReadConfig();
    BOOL WriteConfig();

    // Station record transfer (station mode).
    BOOL WriteCtrlConfig();
    BOOL ReadCtrlConfig();

    // Configuration files. SaveConfigToFile raises plat::FileException when
    // the file cannot be written.
    BOOL SaveConfigToFile(const std::string& path, int mask);
    BOOL LoadSetupFromFile(const std::string& path);
    // The last LoadSetupFromFile failed because the file could not be opened
    // (said with the system's reason when errors are shown), not because of
    // what it holds.
    bool m_setupFileUnopened = false;
    BOOL LoadAdpSetup(plat::BinaryFile& file);
    BOOL LoadDvlSetup(plat::BinaryFile& file);

    // Checks a planned configuration against the instrument read and, when it
    // passes, installs its user record and sets up the records. 1 or 0.
    BOOL CheckConfiguration(CXqConf& plan, int frequencyKHz);
    void SetupRecords();

    // Online reader. The worker reads the port and hands each chunk to
    // ReaderInput, which records it, cuts it into structures, decodes them
    // (ProcessRecord), writes their text lines and announces them.
    int AcquisitionLoop() override;
    void ResetReader();
    void ReaderInput(const BYTE* bytes, DWORD count, const SYSTEMTIME* arrival);
    // Checks and decodes one complete structure; false when it was refused.
    bool ProcessRecord(const SYSTEMTIME* arrival, ByteView structure);

    // File playback of the open m_playbackFile, whose configuration
    // LoadSetupFromFile has loaded (binary data, ".adp" or ".dvl" file). The
    // loop and the step send their messages to the application's main window.
    int PlaybackLoop() override;
    int PlaybackStep() override;
    bool ReadPlaybackRecord(int& id);
    bool ReadPlaybackLine(int& id);
    // Rewrites an ".adp" record (length bytes at the start of buffer) as a
    // current profile (id 0x20) in the same buffer; false when it is refused.
    bool ConvertAdpRecord(MutableByteView buffer, DWORD& length);
    // Builds the current profile (id 0x20, 132 bytes) of a ".dvl" line.
    bool ConvertDvlLine(std::string_view line, MutableByteView out, DWORD& length);
    bool IsAdpBeamReversed(ByteView record) const;

    // Clock, measurement start and stop.
    double GetClock();
    BOOL SetClock(const SYSTEMTIME& time);
    BOOL SetClockFromDate(double oleDate);
    BOOL GetCRC(WORD& crc);
    BOOL StartMeasurement(int mode);
    BOOL StartOnline();
    BOOL StartOnlineRecording();
    BOOL StartDeployment();
    BOOL StartReaderOnly();
    BOOL StopMeasuring();

    // Online recording files. A file that cannot be opened fails the whole
    // opening; *error (when given) then names the file and says why.
    BOOL OpenOnlineFiles(const std::string& basePath, BOOL timeStamp, BOOL append, BOOL keepMarkCount,
                         plat::FileError* error = nullptr);
    BOOL WriteFileHeader(ByteView chunk);
    // Appends one chunk with what goes in front of it. betweenStructures:
    // the chunk starts where the stream's last structure ended (false while
    // the reader holds the start of an unfinished one).
    BOOL SaveRecord(const BYTE* chunk, DWORD count, bool betweenStructures = true);
    BOOL WriteTextRecord(const std::string& text);
    BOOL CloseDataFiles();
    BOOL WriteAsciiRecord(ByteView structure);
    BOOL FormatAsciiRecord(int id);
    // The lines FormatAsciiRecord writes for an id (empty for ids without text).
    std::string AsciiText(int id) const;
    // The text record (id 0x0F) of a text, made at the given local time.
    static std::vector<BYTE> BuildTextRecord(const std::string& text, const SYSTEMTIME& localTime);

    // Connecting: opens the port, finds the instrument and, the first time,
    // reads what it is; on a measuring instrument with readDeployment the
    // configuration of its last recorder file is installed.
    BOOL Connect(BOOL readDeployment);
    // Stops and joins the worker, forgets the state, closes the port unless
    // it is to be kept open.
    BOOL Disconnect();

    // Recorder file table. ReadFAT returns the number of files kept, 0xFFFF
    // on failure.
    WORD ReadFAT(WORD* lastFileNumber = nullptr);
    // Interprets a file table as received (512 bytes) into m_fileTable,
    // m_fileCount and m_lastFileNumber; 0xFFFF (nothing kept) for a table
    // that is short or whose check word does not match.
    WORD InterpretFAT(ByteView table);
    // Takes the clock of the first data record found in the bytes as the
    // first-record time of file index; false when none is there.
    bool FindFirstRecordClock(int index, ByteView bytes);
    BOOL ReadFileConfig(short index);
    std::uint64_t GetFreeRecorderSpace(WORD& lastFileNumber);
    // False for an entry whose start or end address lies outside the
    // recorder's data area (a damaged table): it is listed with size 0 and
    // never read. With the recorder's size unknown every entry counts as inside.
    bool FileEntryInRecorder(WORD index) const;
    bool AddressesInRecorder(std::uint64_t start, std::uint64_t end) const;
    BOOL GetFileInfo(WORD index, std::string& name, std::uint64_t& size, std::string& readOnly, std::string& comment,
                     double& firstRecordTime);
    WORD ReadFileList();
    BOOL Format(BOOL reportReadOnly);

    // Recorder data retrieval. With a buffer the bytes are appended to it,
    // otherwise to the open file.
    static WORD Crc16(WORD initial, const BYTE* bytes, std::size_t length);
    BOOL ProbeDataCommand();
    BOOL ReadData(std::uint64_t start, std::uint64_t end, std::uint64_t& position, std::vector<BYTE>* buffer,
                  plat::BinaryFile* file, BOOL checkCrc, BOOL closeProgress);
    BOOL ReadDataNoCrc(std::uint64_t start, std::uint64_t end, std::uint64_t& position, std::vector<BYTE>* buffer,
                       plat::BinaryFile* file, BOOL closeProgress);
    // 1 or the number of parts written; 0 when nothing was written; 0xFFFF on
    // failure. Each file is written as "<name>.part" and renamed to its name
    // once the whole download is complete: a failure or a cancel leaves the
    // files of an earlier download as they were, and what was read under the
    // ".part" names (m_downloadFileError tells when a file write failed).
    WORD RetrieveRecorderFile(WORD index, BOOL split, BOOL headerInEveryPart, std::uint64_t partBytes,
                              const std::string& path, BOOL checkCrc);
    // The path of part n of a split file: "_n" before the extension of the
    // file name, or after a name without one (or starting with its dot).
    static std::string PartPath(const std::string& path, int n);
    // The bytes of one part of a split download for a maximum part size:
    // whole KiB, at least one.
    static constexpr std::uint64_t kSmallestPart = 1024;
    static std::uint64_t PartBytes(std::uint64_t maximum)
    {
        return std::max<std::uint64_t>(maximum / 1024 * 1024, kSmallestPart);
    }

    // Head configuration and gain table upload. An empty path writes the
    // link's head record; formatRecorder erases the recorder afterwards
    // (not on a Pointelo).
    BOOL WriteHeadConfig(const std::string& path, BOOL formatRecorder);
    BOOL WriteGainTable(const std::string& path);
    static constexpr std::size_t kGainTableMax = 8190;
    // A head record built from a probe file of at least 166 bytes.
    static CXqConf::HeadConfig BuildProbeHead(const BYTE* probe);

    // Pressure calibration driven by the offset dialog: one step with each
    // new reading (dbar), by the head coefficient A0 or the offset command.
    BOOL SetPressureOffset(double measured, double reference);
    BOOL WritePressureOffset(double measured, double reference);
    BOOL m_pressCalDone = 1;
    BOOL m_pressCalFailed = 0;
    DWORD m_pressCalAttempts = 0;
    short m_pressOffset = 0;

    // The self-running zero calibration of the pressure sensor against a
    // reference pressure (dbar): short sensor measurements until a reading
    // arrives, then the head coefficient A0 or the instrument's offset
    // corrected. The user configuration is restored at the end whatever
    // happened. result: the difference left (dbar).
    BOOL CalibratePressure(double reference, double& result);
    // Seconds (poll intervals) the calibration waits for a reading: 25 on a
    // Ravik, 20 on the others; also the range of its progress bar.
    DWORD m_calSeconds = 20;
    // The interval between the calibration's polls, in ms.
    DWORD m_calPollMs = 1000;
    plat::Event m_calibrationWait;
    CXqConf::UserConfig m_userConfigBackup{};
    // The final text of the last self-running calibration (success or
    // failure and the difference), as its progress dialog shows it.
    std::string m_calibrationText;

    // Compass and magnetometer calibration: the collector is prepared and
    // the instrument started for sensors only; every magnetometer sample of
    // the stream then goes to the collector until the measurement stops.
    // kind: the collector's mode (0, 1, 2, 3 or 10); tilt: samples are
    // levelled with pitch and roll first; scaleAxes, option: the
    // collector's settings.
    BOOL StartMagCalibration(int kind, BOOL tilt, int scaleAxes, int option);
    // The collector's present result: matrix (row by row), offsets, samples
    // stored, samples counted as bad and the estimated heading error.
    void GetCalibrationResult(std::array<double, 9>& matrix, std::array<double, 3>& offsets, std::size_t& stored,
                              int& counted, double& quality);
    // Writes the collector's result into the head's calibration words.
    BOOL StoreMagCalibration();
    CCompassCalib m_compassCalib;
    CCoordTrans m_coordTrans;

    // Firmware upgrades of the instrument and of its data logger. Each
    // shows its own messages and returns 1 when the new firmware runs.
    BOOL UpgradeFirmware(const std::string& path, DWORD baudRate);
    BOOL UpgradeLoggerFirmware(const std::string& path, DWORD baudRate);
    BOOL TransferLoggerFirmware(plat::BinaryFile& file, DWORD offset, DWORD baudRate);
    // The check of a firmware file's layout and check words.
    enum class FirmwareFileCheck { Ok, Malformed, InstrumentCrc, LoggerCrc };
    static constexpr std::size_t kFirmwareSectionBytes = 262146;
    static FirmwareFileCheck CheckFirmwareFile(const BYTE* bytes, std::size_t length, WORD variantKey);
    // The variant key of a firmware file name for an instrument type.
    static WORD FirmwareVariantKey(const std::string& fileName, int instrumentType);
    // Restarts of the data logger allowed before its upgrade gives up.
    static constexpr int kLoggerRestartLimit = 3;

    // The progress dialog of long operations: the owner hands one in; it
    // counts as created between CreateProgress and CloseProgress.
    void SetProgress(plat::Progress* progress) { m_progress = progress; }
    // text goes into the message line; a title replaces the window's default
    // one ("Firmware Upgrade") for this operation.
    void CreateProgress(const std::string& text, const std::string& title = {});
    // Closes the window, unless a wait holds it (below).
    void CloseProgress();
    bool ProgressCreated() const { return m_progress != nullptr && m_progressCreated; }
    // A wait around a whole operation (LinkWait) holds the open window: the
    // window becomes a bar that moves without counting and has no Cancel,
    // and a step inside that closes the window brings that face back with
    // the wait's text instead. ReleaseProgress ends the hold (the window
    // stays open).
    void HoldProgress(const std::string& text);
    void ReleaseProgress();
    // The longest wait for one reply byte while a progress window is up:
    // the window's events run between two waits.
    static constexpr DWORD kProgressPumpMs = 50;
    // Waits ms milliseconds; while a wait holds the progress window, in
    // pieces of kProgressPumpMs with the window's events run between them,
    // so that it keeps painting.
    void Pause(DWORD ms);

    // Engine members.
    int m_instrumentType = kInstrumentQumo;
    DWORD m_errorId = 0;
    BOOL m_userCancelled = 0;
    int m_replyCount = 0;
    std::array<BYTE, 8192> m_replyBuffer{};
    plat::Progress* m_progress = nullptr;
    bool m_progressCreated = false;
    bool m_progressHeld = false;
    std::string m_progressHeldText;

    // The program's command-line switches the link keeps a copy of: "x"
    // (expert), "beta", "dvl", the communication test ("test" and its three
    // numbers), the fixed baud rate ("am": the instrument's rate is never
    // changed and its rate is not searched) and "wl" for the reader. The
    // station switch "z" is m_stationMode.
    BOOL m_switchExpert = 0;
    BOOL m_switchBeta = 0;
    BOOL m_switchDvl = 0;
    BOOL m_commTest = 0;
    int m_commTestA = 1000;
    int m_commTestB = 1;
    int m_commTestC = 1000;
    BOOL m_fixedBaud = 0;
    BOOL m_readerSwitchWl = 0;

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
    // The SD card's directory structure last listed.
    std::vector<BYTE> m_cardDirectory;
    std::string m_immReply;

    // The configuration held by the link (the records read from or written
    // to the instrument).
    CXqConf m_conf;
    // Set by every complete read of the configuration and by the loaders.
    BOOL m_configValid = 0;
    // Configuration goes as the station record of the data logger.
    BOOL m_stationMode = 0;
    CXqCtrl m_station;
    int m_beamCount = 3;
    int m_cellCount = 0;
    // Kind of the playback file last loaded.
    BYTE m_playbackAdp = 0;
    BYTE m_playbackDvl = 0;
    WORD m_setupVersion = 0;

    // The records the online reader and the playback decode into (guarded
    // by m_dataLock while a worker runs).
    CCurrentData m_currentData;
    CSensorData m_sensorData;
    CINSData m_insData;
    CWaveData m_waveData;

    // Latest structures, each area as large as the largest structure of its
    // id; a structure that does not fit its area is not copied.
    std::array<BYTE, 8228> m_latestRecord{};
    std::array<BYTE, 2062> m_latestProbeCheck{};
    std::array<BYTE, 546> m_latest41{};
    std::array<BYTE, 2082> m_latest42{};
    std::array<BYTE, 6148> m_latest03{};
    std::array<BYTE, 42> m_latest50{};
    std::array<BYTE, 32> m_latest02{};

    // Recorder file table and retrieval.
    struct FileInfo {
        char name[16] = {};
        CXqConf::HardwareConfig hardware{};
        CXqConf::HeadConfig head{};
        CXqConf::UserConfig user{};
        std::array<BYTE, 6> firstRecordClock{};
    };
    static constexpr int kFatEntries = 31;
    std::array<std::array<BYTE, 16>, 32> m_fileTable{};
    WORD m_fileCount = 0;
    WORD m_lastFileNumber = 0;
    std::array<FileInfo, kFatEntries> m_fileInfo{};
    DWORD m_recorderDataStart = 0x7000;
    BOOL m_dataCommandProbed = 0;
    BOOL m_dataCommandSupported = 0;
    DWORD m_readErrorCount = 0;
    DWORD m_crcErrorCount = 0;
    // Why the last download's file could not be written (empty when it could).
    plat::FileError m_downloadFileError;

    // Firmware upgrade: skips the file name keyword check and the final wait for OK.
    DWORD m_upgradeOverride = 0;

    // Online reader settings.
    DWORD m_readerDelay = 0;
    BOOL m_tiltCompensation = 0;
    BOOL m_orientationDown = 0;

    // Clock and start.
    plat::OleDateTime m_pcTimeAtClock;
    double m_pcFraction = 0.0;
    double m_clockDifference = 0.0;
    BOOL m_calibrationMode = 0;
    WORD m_distanceValue = 0;
    DWORD m_distanceFlag = 0;

    // Online recording. The GUI thread sets the flags while the reader,
    // which tests them for every chunk, may run.
    std::atomic<BOOL> m_binaryOutput{1};
    std::atomic<BOOL> m_asciiOutput{0};
    std::atomic<BOOL> m_asciiReopen{0};
    std::string m_binaryExtension = ".qmr";
    std::string m_asciiFilePath;
    plat::TextFileWriter m_asciiFile;
    std::atomic<BOOL> m_filesOpen{0};
    std::atomic<int> m_fileMarkCount{0};
    std::atomic<BOOL> m_fileMarkWritten{0};
    double m_sampleInterval = 0.0;
    // Set by the companion hand-over: after the hand-over the reader writes
    // no data into the file (the companion service appends to it). Cleared
    // when the program opens its own recording files.
    std::atomic<BOOL> m_handedOver{0};
    // The write error that stopped the recording (the reader posted
    // WM_RECORDING_FAILED for it); empty once taken, and after the next
    // recording was opened.
    plat::FileError TakeRecordingFailure();

private:
    // State of the online reader over one run.
    struct ReaderState {
        DWORD pending = 0;          // bytes at the start of m_recordBuffer
        int expectedSamples = -1;
        int countedSamples = -1;
        bool burstComplete = false;
        DWORD lastPost = 0;         // tick count of the last announcement
    };
    ReaderState m_reader;
    // Cuts the pending bytes into structures.
    void CutStructures(const SYSTEMTIME* arrival);
    void AnnounceRecord(int id);
    void PostToOwner(UINT msg, WPARAM wParam, LPARAM lParam);
    // Closes the recording files after a write error (takes the file lock)
    // and, unless the recording was handed over, keeps the error and tells
    // the owner window.
    void RecordingFailed(const plat::FileError& error);
    // Writes a text record into the open data file (file lock held); false
    // after a write error, which abandons the file.
    bool AppendTextRecordLocked(const std::string& text);
    plat::FileError m_recordingFailure;
    // One pass of a recorder read: the blocks from start to end.
    enum class BlockResult { Ok, Failed, Cancelled };
    BlockResult ReadPassCrc(std::uint64_t start, std::uint64_t end, std::uint64_t& position,
                            std::vector<BYTE>* buffer, plat::BinaryFile* file, BOOL checkCrc, int blocks);
    BlockResult ReadPassNoCrc(std::uint64_t start, std::uint64_t end, std::uint64_t& position,
                              std::uint64_t dropFirst, std::vector<BYTE>* buffer, plat::BinaryFile* file, int pieces,
                              std::string& log);
    // The common start and end of a recorder read over units blocks.
    BOOL BeginRead(std::uint64_t start, std::uint64_t& position, int units, PauseResult& how);
    BOOL EndRead(bool ok, int units, BOOL closeProgress, PauseResult how, bool showFailure);
    // Writes a 10-byte block command; false (with the reason set) when it could not.
    bool WriteBlockCommand(const std::array<BYTE, 10>& command);
    // Stores a block read: to the buffer, or to the file (flushed).
    bool StoreBlock(const BYTE* bytes, std::size_t n, std::vector<BYTE>* buffer, plat::BinaryFile* file);
    // The cancel check after a block; true when the user confirmed it.
    bool CancelConfirmed();
    // Writes the configuration header of file index into the open file.
    bool WriteRetrievalHeader(int index, plat::BinaryFile& file, BOOL checkCrc);

    // Firmware upgrade helpers: a failure's common end, the final wait for OK,
    // and an exact read of count bytes from the port (false on a port failure).
    BOOL FirmwareFailed(bool fileFault);
    BOOL LoggerFailed();
    void WaitForOk(bool wait);
    // The progress dialog's Cancel during an upgrade: true (reason set) when pressed.
    bool UpgradeCancelled();
    bool ReadExact(BYTE* bytes, DWORD count, DWORD& got);
    bool FirmwareReadBack(const std::vector<BYTE>& image, std::size_t blocks);

    // Pressure calibration helpers: the head's A0 and A1 (false when A1 is
    // 0); an offset sent with "OS" when it lies in the instrument's range.
    bool PressureCoefficients(double& a0, double& a1);
    bool SendPressureOffset(int offset);
    // The self-running calibration's user configuration for a short sensor
    // measurement; false for a type it cannot calibrate.
    bool SetCalibrationUserConfig();
    // The data logger is fitted (its start waits longer).
    bool LoggerFitted() const;
    // Brings the magnetometer sample of the sensor record into the
    // instrument's frame and, while calibrating, feeds it to the collector
    // (under m_dataLock).
    void FeedMagnetometer(bool calibrating);
    // A Stilon whose head record marks an inertial unit.
    bool HasInertialUnit() const;
    // The head's magnetometer calibration block, words 75-86.
    CCompassCalib::Words GetCalibrationWords() const;
    void SetCalibrationWords(const CCompassCalib::Words& words);
    // The collector starts from the calibration the head record holds.
    void LoadCompassCalibration();

    // The start wrappers' report: the failure and the instrument's reason.
    BOOL ReportStartFailure();

    // The instrument's reason for a refused transfer ("GE"), with the text of
    // reasonId as the extra text of an unknown code.
    std::string InstrumentReason(DWORD reasonId);
    // "Command failed!" + name + reasonId's text (+ the instrument's reason);
    // shows it when m_showErrors; returns FALSE.
    BOOL TransferFailed(const char* name, DWORD reasonId, bool withReason = false, bool withHint = false);
    // Installs a framed head or user record into the link's configuration:
    // frame and (when enforced) checksum tested first.
    bool InstallHead(ByteView head);
    bool InstallUser(ByteView user);
    // Recalculates a plan built for a playback file and installs it with
    // the hardware and head records built with it.
    BOOL InstallPlaybackSetup(const CXqConf::HardwareConfig& hardware, const CXqConf::HeadConfig& head,
                              CConfig& plan);
    // "Command failed!" + name + the reason's text.
    void SetOperationFailure(const char* name, DWORD reasonId);
    void ShowError(const std::string& text);
    // Pauses the worker for an operation; false (with the text set) when it
    // did not pause in time.
    bool PauseForOperation(PauseResult& how, const char* operation);
    BOOL ConfigureAt(DWORD rate);
    void ProgressStep();
    // The held window's face: the moving bar, the wait's text, no Cancel.
    void ShowHeldProgress();
    void ProgressMessage(const std::string& text);
    bool AskCancel();
    // One byte of a reply, kept in the reply buffer: Byte when one came,
    // Nothing when none came in the read time-out, Stop when the user
    // cancelled or the port failed.
    enum class ReplyRead { Byte, Nothing, Stop };
    ReplyRead ReadReplyByte(BYTE& b);
    // Reads the bytes of a reply into the reply buffer, counted afresh, until
    // onByte (given each byte) says the reply is complete, the reading stops,
    // or timeoutMs pass.
    void CollectReply(std::uint64_t timeoutMs, const std::function<bool(BYTE)>& onByte);
    BOOL ChangeMode(bool toCommandMode);
};
