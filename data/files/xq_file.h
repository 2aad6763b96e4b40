// The data file object: one opened binary instrument data file, everything
// learned about it when it was opened (file type, configuration records,
// beams, cells, scalings, first and last record times), the records into
// which its structures are decoded, the conversion settings and every output
// file of a conversion.
//
// The implementation is split by topic:
//   xq_file_open.cpp     construction, opening, configuration and time scans,
//                        size and time checks
//   xq_file_outputs.cpp  the conversion output files
//   xq_file_copies.cpp   repaired and truncated copies
//   xq_file_read.cpp     read services (measurement search, record reading,
//                        averaging, near-surface current)
//   xq_file_binary.cpp   the velocimeter binary output
//
// The object is large (the read buffer dominates): owners keep it as a member
// or a long-lived local object, never one per record.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/cconfig.h"
#include "config/coord_trans.h"
#include "config/structures.h"
#include "config/system_time.h"
#include "config/xq_conf.h"
#include "data/records/analog_input.h"
#include "data/records/current_data.h"
#include "data/records/data_record.h"
#include "data/records/ins_data.h"
#include "data/records/sensor_data.h"
#include "data/waves/wave_data_ex.h"
#include "platform/calendar.h"
#include "platform/file.h"
#include "platform/prompt.h"

class CXqFile {
public:
    // Size of the shared read buffer of the scans, the conversion and the
    // read services; no scan reads more than this at once.
    static constexpr std::size_t kBufferSize = 100000;
    // Longest probe check (id 0x07) and text record (id 0x0F) a file can hold.
    static constexpr std::int64_t kMaxProbeCheckBytes = 2062;
    static constexpr std::int64_t kMaxTextRecordBytes = 8228;
    // Largest profile the measurement search lists.
    static constexpr std::size_t kMaxProfileSize = 1656;
    // Largest structure (in words) that the record reader decodes.
    static constexpr std::size_t kMaxDispatchWords = 8192;

    // Conversion option bits (the options word of a conversion).
    enum Option : std::uint32_t {
        kOptHeader = 0x1,
        kOptVelocity = 0x2,
        kOptAmplitude = 0x4,
        kOptSensors = 0x8,
        kOptDiagnostics = 0x10,
        kOptRange = 0x20,
        kOptWave = 0x40,
        kOptWaveProcessing = 0x80,
        kOptLevel = 0x100,
        kOptBinary = 0x200,
        kOptWaveSpectrum = 0x400,
        kOptCorrelation = 0x800,
        kOptProfile = 0x1000,
        kOptProfileCsv = 0x2000,
        kOptStateLog = 0x4000,
        kOptVariant = 0x8000,
        kOptSentences = 0x10000,
    };
    // The options used when the user converts without choosing.
    static constexpr std::uint32_t kDefaultOptions = 0x437F;

    // The text outputs of a conversion.
    enum Output : int {
        kOutHeader,
        kOutStateLog,
        kOutData,
        kOutEnuData,
        kOutCsv,
        kOutNmea,
        kOutDiagnostics,
        kOutSensors,
        kOutVelocityHeader,
        kOutWaveHeader,
        kOutWaveData,
        kOutWaveParams,
        kOutWaveBands,
        kOutWaveSpectrum,
        kOutWaveFourier,
        kOutLevel,
        kOutOrg,
        kOutStage,
        kOutProbeCheck,
        kOutHighRes,
        kOutVelocity1,                       // .v1 - .v4
        kOutAmplitude1 = kOutVelocity1 + 4,  // .a1 - .a4
        kOutCorrelation1 = kOutAmplitude1 + 4,   // .c1 - .c4
        kOutRange1 = kOutCorrelation1 + 4,   // .ra1 - .ra4
        kOutCount = kOutRange1 + 4,
    };

    // Kinds of output that a writer marks as written.
    enum Written : int {
        kWrVelocity,
        kWrProfileCsv,
        kWrSentences,
        kWrDiagnostics,
        kWrSensors,
        kWrVelocityHeader,
        kWrBeamVelocity,
        kWrBeamAmplitude,
        kWrBeamCorrelation,
        kWrWaveHeader,
        kWrWaveData,
        kWrWaveProcessed,
        kWrStage,
        kWrRange,
        kWrProbeCheck,
        kWrProfileData,
        kWrCount,
    };

    CXqFile();
    virtual ~CXqFile();
    CXqFile(const CXqFile&) = delete;
    CXqFile& operator=(const CXqFile&) = delete;

    // ---- The data file -----------------------------------------------------
    bool IsOpen() const { return m_file.IsOpen(); }
    void Close() { m_file.Close(); }
    std::uint64_t GetPosition() const;
    std::uint64_t GetLength() const;
    bool Seek(std::uint64_t position);
    // Full path of the open data file (empty when none was opened).
    const std::string& GetFilePath() const { return m_filePath; }
    // Last path component of the data file.
    std::string GetFileName() const;

    // ---- Opening (xq_file_open.cpp) ----------------------------------------
    // Opens the file read-only and learns what the object needs about it. On
    // success the position is at the data start. When the user accepted a
    // repaired copy, path names that copy afterwards.
    bool OpenDataFile(std::string& path, bool verifyChecksums, bool offerRepair);
    // Finds the configuration records in the first bytes of the file.
    bool ScanConfiguration(bool verifyChecksums);
    // Finds the times of the first and last valid data records.
    bool ScanRecordTimes();
    // The expected-size test of the conversion: size is the structure's
    // length in bytes when the result is true.
    bool CheckRecordSize(ByteView structure, std::uint32_t& size);
    // Record-time checks of the conversion (discrepancy -1 before the window
    // or backwards, +1 after the window, else 0).
    CSystemTime CheckRecordTime(const CSystemTime& time, const CSystemTime& windowStart,
                                const CSystemTime& windowEnd, std::int32_t& discrepancy);
    plat::OleDateTime CheckRecordDate(const CSystemTime& time, const plat::OleDateTime& windowStart,
                                      const plat::OleDateTime& windowEnd, std::int32_t& discrepancy);
    // True when only the header file is asked for.
    static bool IsHeaderOnly(std::uint32_t options);
    // File type of a path by its last component's extension; -1 when none.
    static std::int32_t FileTypeFromName(const std::string& path);

    // ---- Outputs (xq_file_outputs.cpp) ---------------------------------------
    // Opens every output that the options ask for structure id and that is not
    // open yet. False when one failed, with errorText naming it.
    bool OpenOutputs(std::uint32_t id, std::uint32_t options, std::uint32_t beams, const std::string& baseName,
                     std::string& errorText, bool append = false);
    // The outputs of a conversion (not appended to) are written under
    // temporary names beside their own; closing one stores it complete and
    // keeps it pending until PutOutputsInPlace. So a conversion that fails
    // or is stopped leaves the outputs of an earlier one as they were.
    // Closes every open output; the header file only with closeHeader.
    void CloseOutputs(bool closeHeader);
    // Closes the open outputs named after name (name + extension).
    void CloseOutputsNamed(const std::string& name);
    // With keep, renames every pending output over its own name, the header
    // file last (false when one fails, recorded as an output failure);
    // otherwise drops them all.
    bool PutOutputsInPlace(bool keep);
    plat::TextFileWriter& OutputFile(int output) { return m_outputs[output]; }
    bool IsOutputOpen(int output) const { return m_outputs[output].IsOpen(); }
    // Writes text into an output when it is open; a failed write ends the
    // conversion as failed (OutputFailed).
    void WriteOutput(int output, std::string_view text);
    // Records the first failed write or close of an output: the conversion
    // fails with the file and the system's reason as its message.
    void OutputFailed(const plat::FileError& error);
    // The first output failure of the conversion (empty: none).
    const plat::FileError& OutputFailure() const { return m_outputFailure; }
    plat::BinaryFile& BinaryOutput() { return m_binaryOutput; }

    // ---- Copies (xq_file_copies.cpp) ----------------------------------------
    bool CreateRepairedCopy(std::string& newPath);
    // Offers the truncated copy after a conversion that met a time
    // discrepancy (the message box names the file, what was left out and
    // how to convert the rest, or m_offerTruncatedCopy answers); true when
    // the copy was written, its path then in m_truncatedCopyPath.
    bool CreateTruncatedCopy();
    // Answers the offer of a truncated copy, given the copy's path, in
    // place of the message box (a tool has nobody to ask).
    std::function<bool(const std::string&)> m_offerTruncatedCopy;
    std::string m_truncatedCopyPath;
    // Name of a copy beside the data file: title + suffix + extension.
    static bool MakeCopyName(const std::string& path, const std::string& suffix, std::string& copyName);

    // ---- Read services (xq_file_read.cpp, xq_file_records.cpp) ---------------
    // Searches from position for the next complete current profile. Returns
    // the position after it (0 when none); position becomes its start, time
    // its clock, waveFollows 1 when a wave header follows it directly.
    std::uint64_t FindNextMeasurement(std::uint64_t& position, plat::OleDateTime& time, std::int32_t& waveFollows);
    // Prepares the current, sensor and wave burst records from the file's
    // configuration and plan.
    void SetupFromConfiguration();
    // Decodes the records from start: one measurement (with its wave burst)
    // from a position above 0, the whole file from 0. False when the file
    // could not be read (what was decoded before stays).
    bool ReadRecordsFrom(std::uint64_t start);
    // Checks one structure and decodes it into the matching record.
    bool DispatchRecord(ByteView structure);
    // Copies the burst and its processed results into target.
    void GetWaveResults(CWaveDataEx& target) const;
    // Replaces first by the average of the two profiles.
    static void AverageProfiles(MutableByteView first, ByteView second, int beams, int cells);
    // Pressure and current of the cell near the surface of the current record.
    void GetNearSurfaceCurrent(double& pressure, double& speed, double& direction) const;
    // Writes the current and sensor records into the profile outputs.
    void WriteProfileRecord(std::uint32_t options, std::int32_t burst, std::int32_t sample);

    // ---- Conversion (xq_file_convert.cpp, xq_file_kinds.cpp) ----------------
    // Receives the progress of a conversion in percent (0-100).
    using ProgressFunction = std::function<void(int)>;
    // Converts the open data file into the outputs the options ask for, named
    // after outputPath without its extension. windowStart and windowEnd bound
    // the records converted and return the first and last converted times.
    // True when the end of the file or of the window was reached.
    bool Convert(const std::string& outputPath, DWORD reserved1, plat::OleDateTime& windowStart,
                 plat::OleDateTime& windowEnd, std::uint32_t options, bool burstFiles, bool checksumControl,
                 bool includeVelocityTime, bool interpolate, DWORD reserved2, bool ignoreDiscrepancies,
                 bool analogScaling, bool prod, const std::string& delimiter, const ProgressFunction& progress);
    // Probe-to-boundary distances of the Stilon burst that ends or starts.
    void ComputeProbeDistances();
    // Ends the wave burst of the conversion: processing, logs, cleared samples.
    void EndWaveBurst();
    // Sensor line and per-beam lines of one current profile structure.
    void WriteProfileBlock(ByteView structure, std::uint32_t options, std::int32_t burst, std::int32_t sample);
    // One beam's line of a current profile structure (velocities, amplitudes
    // or correlations of every cell, with the burst and sample columns where
    // the structure is counted), line end included, into line (cleared first).
    enum class BeamLine { Velocity, Amplitude, Correlation };
    void FormatBeamLine(ByteView structure, BeamLine kind, int beam, std::int32_t burst, std::int32_t sample,
                        std::string& line) const;
    // Text of the last conversion failure (also when no box was shown).
    const std::string& GetConversionMessage() const { return m_conversionMessage; }
    // Asked between structures while a conversion runs (every few hundred
    // structures and at each new percent); true stops the conversion there.
    // A stopped conversion returns false with WasStopped() true and no
    // message; its outputs are dropped, so those of an earlier conversion
    // of the file stay as they were.
    std::function<bool()> m_stopCheck;
    bool WasStopped() const { return m_stopped; }
    // The last conversion met a record whose time goes back from the one
    // before it and left such records out, of whatever kind: profiles and
    // other records, wave bursts, diagnostics records (m_discrepancyPosition
    // and the fields after it say where and how many of each kind).
    bool LeftOutRecords() const { return m_discrepancyPosition != 0; }
    // Where the time discrepancy of the last conversion lies and what was
    // left out, as one sentence without line breaks: "at byte B, after N
    // records converted, the record time goes back from T1 to T2; records
    // whose times go back were left out: N of M records converted", followed
    // by ", K wave bursts left out" and ", K diagnostics records left out"
    // where any were.
    std::string DiscrepancyText() const;

    // ---- Profile writers (data/writers/) ---------------------------------------
    // Each returns finished text and writes nothing itself. The time and the
    // counters are the conversion's; where a writer has no use for them it
    // takes the record time from the structure's clock.
    // Sentences of one velocity-profile structure: "$PVLMI", "$PVLMS" and one
    // "$PVLMC" per cell.
    std::string FormatProfileSentences(const SYSTEMTIME& time, ByteView structure, std::int32_t burst,
                                       std::int32_t sample) const;
    // "$PVLMI" of the open file's records.
    std::string FormatInstrumentSentence() const;
    // Sensor line of a profile structure, without line end.
    std::string FormatProfileSensorLine(const SYSTEMTIME& time, ByteView structure, std::int32_t burst,
                                        std::int32_t sample) const;
    // Profile record of the ".dat" file: head line and one line per cell.
    std::string FormatProfileDataLine(const SYSTEMTIME& time, ByteView structure, std::int32_t burst,
                                      std::int32_t sample) const;
    // CSV line of a profile structure, preceded by the column titles while
    // no CSV line was written in this conversion.
    std::string FormatProfileCsvLine(const SYSTEMTIME& time, ByteView structure, std::int32_t burst,
                                     std::int32_t sample) const;

    // ---- Line writers of the other instrument kinds (data/writers/) -------------
    // Each returns finished text (or a line part the next writer completes)
    // and writes nothing itself.
    // Single-cell velocity, diagnostics and high-resolution lines.
    std::string FormatHighResLine(const CSystemTime& time, ByteView s) const;
    std::string FormatVelocityLine(const CSystemTime& time, ByteView s);
    std::string FormatVelocityMagLine(const CSystemTime& time, ByteView s, std::int32_t burst, std::int32_t ensemble);
    // Raw wave bursts.
    std::string FormatWaveHeaderLine(const CSystemTime& time, ByteView s, std::int32_t burst,
                                     std::uint32_t options) const;
    std::string FormatWaveSampleLine(const CSystemTime& time, ByteView s, const std::array<double, 4>& v) const;
    std::string FormatSuvSampleLine(const CSystemTime& time, ByteView s, const std::array<double, 4>& v) const;
    std::string FormatWaveSampleCountLine(ByteView s, const std::array<double, 4>& v, std::int32_t burst,
                                          std::int32_t sample) const;
    std::string FormatSuvSampleCountLine(ByteView s, const std::array<double, 4>& v, std::int32_t burst,
                                         std::int32_t sample) const;
    std::string FormatZezoZurfileBlock(ByteView s, std::int32_t burst, std::int32_t sample) const;
    // The instrument's own wave results.
    std::string FormatWaveParamLine(ByteView s) const;
    std::string FormatWaveParamShortLine(ByteView s) const;
    std::string FormatBandLine(ByteView s) const;
    std::string FormatFrequencyLine(ByteView s) const;
    std::string FormatSpectrumLine(ByteView s);
    std::string FormatFourierLines(ByteView s);
    // Stilon lines.
    std::string FormatSystemLine(const CSystemTime& time, ByteView s, bool checksumGood) const;
    std::string FormatDistanceTail() const;
    // Beams of the velocity sample layout: 1 or 2; any other count reads
    // the 3-beam layout.
    int SampleBeams() const { return m_beams == 1 || m_beams == 2 ? m_beams : 3; }
    // velocity, when given, fills the three velocity columns (m/s) in place
    // of the structure's velocities.
    std::string FormatSampleLine(ByteView s, std::int32_t burst, std::int32_t ensemble, bool checksumGood,
                                 double temperature, bool endOfLine,
                                 const std::array<double, 3>* velocity = nullptr) const;
    std::string FormatImuLine(ByteView s, bool endOfLine);
    std::string FormatAttitudeLine(double heading, double pitch, double roll) const;
    // Pointelo lines.
    std::string FormatProbeHeaderText(ByteView s) const;
    std::string FormatProfileSampleLine(ByteView s, std::int32_t sample, std::int32_t fileMark) const;
    // Ravik profile, stage, probe-check and range lines.
    std::string FormatRavikProfileLine(const CSystemTime& time, ByteView s) const;
    std::string FormatStageLine(ByteView s) const;
    std::string FormatStageCountLine(ByteView s, std::int32_t burst, std::int32_t sample) const;
    std::string FormatProbeCheckLines(ByteView s) const;
    std::string FormatRangeLine(const CSystemTime& time, ByteView s, std::int32_t cells, int beam) const;
    // ---- Header file (data/writers/header_*.cpp) ------------------------------
    // Writes the ".hdr" file of the conversion when it is open: summary,
    // set-up, hardware and head sections and, unless header-only, the
    // velocity header, processing configuration, cell distances and the
    // layout of every output the conversion wrote.
    void WriteHeaderFile(std::uint32_t options, const std::string& baseName);
    // Centre distances of the profile cells from the head.
    std::string FormatCellDistances() const;
    std::string FormatCellDistancesHr() const;
    // The wave-processing set-up of the instrument.
    std::string FormatProcessingConfiguration() const;
    // Column layout of each output the conversion wrote.
    void WriteDataFileFormat(plat::TextFileWriter& file, const std::string& baseName, std::uint32_t options);

    // ---- System-state log (xq_file_state_log.cpp) ------------------------------
    // False when the log cannot be opened (*error, when given, says why).
    bool OpenStateLog(const std::string& baseName, plat::FileError* error = nullptr);
    void LogSystemState(ByteView structure, const plat::OleDateTime& windowStart);
    void FinishStateLog();
    // A warning of the conversion itself (not of the instrument) at time,
    // text without line end; it counts as an event found.
    void LogConversionWarning(const CSystemTime& time, const std::string& text);

    // ---- Velocimeter binary output (xq_file_binary.cpp) ------------------------
    void WritePointeloHead(ByteView header);
    void WritePointeloSample(ByteView sample);

    // ---- Settings and state (public fields, read by the writers) ---------------
    std::uint32_t m_reopenMode = 0;
    std::string m_csvDelimiter = ";";
    bool m_prod = false;
    bool m_dvlMode = false;
    bool m_ignoreTimeDiscrepancies = false;
    bool m_includeVelocityTime = false;
    bool m_showMessages = true;
    // The first record whose time went back in the last conversion: its
    // position (0: none), its time, the time it went back from and the
    // records converted before it; and what was left out for a time that
    // goes back, by kind: records of the kinds m_recordCount counts, wave
    // bursts (a header and its samples), diagnostics records.
    std::uint64_t m_discrepancyPosition = 0;
    CSystemTime m_discrepancyTime, m_discrepancyFrom;
    std::uint32_t m_discrepancyAfter = 0;
    std::uint32_t m_recordsLeftOut = 0;
    std::uint32_t m_waveBurstsLeftOut = 0;
    std::uint32_t m_diagnosticsLeftOut = 0;
    std::int32_t m_fileType = kInstrumentQumo;
    std::int32_t m_beams = 3;
    std::int32_t m_cells = 1;
    std::int32_t m_waveStructureCount = 99;
    double m_velocityScale = 0.001;
    double m_blankingDistance = 0.0;
    double m_cellSize = 0.0;
    double m_sampleInterval = 0.0;
    double m_firstRecordDate = 0.0;
    double m_lastRecordDate = 0.0;
    bool m_analogInputScaling = false;
    std::uint32_t m_recordCount = 0;
    std::uint32_t m_syncErrors = 0;
    std::uint32_t m_checksumErrors = 0;
    std::uint32_t m_repairedSystemRecords = 0;
    std::string m_columnSeparator = " ";
    bool m_tr731 = false;
    plat::OleDateTime m_firstDate, m_lastDate, m_previousDate;
    CSystemTime m_firstTime, m_lastTime, m_previousTime;
    bool m_rawDump = false;
    bool m_hardwareFound = false;
    bool m_headFound = false;
    bool m_userFound = false;
    // Cells of the records when they differ from the user record's (0: they agree).
    std::int32_t m_recordCells = 0;
    std::uint32_t m_dataStart = 0;
    std::uint32_t m_options = 0;
    CXqConf m_conf;
    CConfig m_plan;
    // The caller's plan from which a repaired copy takes its defaults.
    const CConfig* m_defaultPlan = nullptr;
    // The path the repaired and truncated copies are named from (their
    // folder and name with "_rep" or "_trunc"); empty: the data file's own.
    std::string m_copyBase;
    bool m_enuOutput = false;
    CSystemTime m_burstTime;
    CCurrentData m_current;
    CSensorData m_sensor;
    CINSData m_inertial;
    CScourData m_scour;
    CWaveDataEx m_wave;
    alignas(8) XqProcPar m_procPar{};
    // The caller's analog scaling settings (inputs 1 and 2).
    const CAnalogInput* m_analog1 = nullptr;
    const CAnalogInput* m_analog2 = nullptr;
    std::array<bool, kWrCount> m_written{};
    // Conversion counters and state read by the header file.
    std::uint32_t m_invalidStretches = 0;
    // Structure starts refused by the size test (each also an invalid stretch).
    std::uint32_t m_rejectedSizes = 0;
    double m_soundSpeed = 1500.0;
    std::array<BYTE, 4> m_noise{45, 45, 45, 45};
    std::int32_t m_fileMark = 0;
    std::uint32_t m_levelValues = 0;
    std::uint32_t m_heightValues = 0;
    // Probe distances of the current Stilon burst.
    struct ProbeDistances {
        bool first = true;
        std::array<float, 4> firstEcho{}, lastEcho{};
        float firstDistance = 0, lastDistance = 0, firstDifference = 0, lastDifference = 0;
        float probeEcho = 0;
    } m_probe;
    // Echo edges of the last probe check (beams 1-3) and its agreed edge.
    std::array<float, 4> m_probeEdges{};
    // State of the system-state log.
    struct StateLog {
        bool eventsFound = false;
        bool firstDone = false;
        BYTE previousWake = 0;
        WORD previousError = 0;
        BYTE previousStatus = 0;
        CSystemTime lastTime;
    } m_log;
    bool m_binaryHeadWritten = false;
    // Sub-second stamps of the single-cell velocity lines (several
    // structures per clock second): on/off, last second seen, next value.
    bool m_subSecond = false;
    WORD m_subSecondLast = 0;
    WORD m_subSecondNext = 0;
    // The frequency line of ".was" and ".wcf" is still to be written.
    bool m_spectrumFrequencyDue = true;
    bool m_fourierFrequencyDue = true;
    // Inertial unit sample counter across structures (restarts per burst).
    BYTE m_imuPreviousLow = 0;
    std::int32_t m_imuWraps = 0;
    // Text block of the last Pointelo velocity header (empty when none).
    std::string m_probeHeaderText;

protected:
    // Reads up to count bytes at the current position into the read buffer
    // at offset; returns the count read.
    std::size_t ReadInto(std::size_t offset, std::size_t count);
    void ShowMessage(const std::string& text, UINT flags = MB_OK);
    // Opens the data file at path read-only; false leaves it closed.
    bool OpenFile(const std::string& path);
    // Reads count bytes at position into the read buffer; the count read.
    std::size_t ReadAt(std::uint64_t position, std::size_t count);
    // Resets the found flags and the raw-dump flag.
    void ApplyScannedGeometry();
    // Builds the default records of a repaired copy into the configuration.
    void BuildDefaultRecords();
    // The wave logs of the burst record (".wap") or the spectrum record
    // (".wds"), always created empty.
    bool OpenWaveLog(bool spectrum, const std::string& baseName, std::string& errorText);
    void CloseWaveLogs();
    // Column titles of a new ".csv" output of high-resolution profiles.
    void WriteCsvTitle();
    bool OpenOneOutput(int output, const std::string& path, bool append, std::string& errorText);
    // The text for an output that could not be opened: its path, and the
    // system's reason when the system refused it (a name already in use in
    // this conversion has none).
    static std::string OpenFailureText(const std::string& path, const plat::FileError& error);
    bool IsPathOpen(const std::string& path) const;

    plat::BinaryFile m_file;
    std::string m_filePath;
    std::vector<BYTE> m_buffer;
    std::array<plat::TextFileWriter, kOutCount> m_outputs;
    plat::BinaryFile m_binaryOutput;
    // Closed outputs stored complete under their temporary names.
    std::vector<plat::PendingReplace> m_pendingOutputs;
    plat::FileError m_outputFailure;
    void CloseOutput(plat::TextFileWriter& output);
    // Closes an open output (text or binary): one written under a temporary
    // name is stored complete and kept for the end of the conversion; a
    // failure fails the conversion.
    template <class File>
    void FinishOutput(File& file);

    // ---- Conversion internals --------------------------------------------------
    // Reads count bytes at position through a large block buffer into dest;
    // the count read (short at the end of the file or on a read error).
    std::uint64_t DiscrepancyPosition() const;
    // Records the first backward time step and marks the structure as left
    // out for its time.
    void NoteBackwardTime(const CSystemTime& time, const CSystemTime& from);
    std::size_t Fetch(std::uint64_t position, std::size_t count, BYTE* dest);
    // Handles one accepted structure; false ends the conversion (with
    // m_conversionMessage set for a failure, m_endReached for the end).
    bool DispatchConversion(ByteView s, std::uint64_t position, plat::OleDateTime& windowStart,
                            plat::OleDateTime& windowEnd);
    bool OpenFor(std::uint32_t id, const std::string& name);
    // Date check of the conversion: -1 skip, +1 end, 0 go on.
    std::int32_t DateCheck(const CSystemTime& time, plat::OleDateTime& windowStart, plat::OleDateTime& windowEnd);
    void HandleProfile(ByteView s, std::uint64_t position, plat::OleDateTime& windowStart, plat::OleDateTime& windowEnd,
                       bool& stop);
    // The profile record, CSV and sentence outputs of one profile structure.
    void WriteProfileLines(ByteView s, std::int32_t burst, std::int32_t sample);
    void HandleWaveHeader(ByteView s, plat::OleDateTime& windowStart, plat::OleDateTime& windowEnd, bool& stop);
    void HandleWaveSample(ByteView s, bool valid);
    // Velocity header and inertial packets of the single-point velocimeter.
    void HandleStilonHeader(ByteView s, const std::function<bool(const CSystemTime&)>& dateCheck);
    void HandleInertial(ByteView s, const plat::OleDateTime& windowStart,
                        const std::function<bool(const CSystemTime&)>& dateCheck);
    // Component k (east, north, up) of the rotated velocity as written in
    // "_ENU.dat" (m/s), given the velocity it was rotated from.
    double EnuComponent(const double measured[3], double rotated, std::size_t k);
    // Date check of the clockless velocity samples; false skips the sample.
    bool StilonDateCheck(const plat::OleDateTime& windowStart,
                         const std::function<bool(const CSystemTime&)>& dateCheck);
    // Temperature (degrees C) of the last system structure.
    double StilonTemperature() const;

    struct Conversion {
        std::string base, name;
        std::uint32_t options = 0;
        bool burstFiles = false;
        std::int32_t burst = 0, sample = 0, wraps = 0, burstFile = 0;
        std::int32_t previousId = 0xFF;
        BYTE orientation = 0;
        CSystemTime lastKnownTime, lastStilonTime, burstTime;
        std::array<BYTE, 24> lastVelocity{};
        bool haveVelocity = false;
        std::array<BYTE, 28> lastSystem{};
        bool haveSystem = false;
        bool interpolate = false;
        std::vector<BYTE> previousProfile;
        plat::OleDateTime previousProfileDate, burstStart;
        WORD previousMs = 0;
        bool failed = false;
        bool valid = true;         // the structure was read whole and correct
        bool rereadHere = false;   // the next structure starts where this one did
        std::uint64_t lastReread = ~0ull;
        // Transformation of the wave samples of a profiler burst, and the
        // four velocities (m/s) of the last sample for the wave data lines.
        CCoordTrans waveTransform;
        std::array<double, 4> sampleVelocity{};
        std::int32_t levelCount = 0;
        // Samples of the burst that took a sample time: the time advances
        // from the second on. Apart from the burst's slot index, which the
        // burst's own decoding moves.
        std::int32_t timedSamples = 0;
        // The last wave header was left out (before the window or for a
        // time that goes back): its samples are left out with it rather
        // than filed under the burst before.
        bool burstLeftOut = false;
    } m_cv;
    std::vector<BYTE> m_block;
    std::uint64_t m_blockStart = 0;
    std::size_t m_blockLength = 0;
    // A seek or read of the data file failed (not the end of the file).
    bool m_readError = false;
    std::string m_conversionMessage;
    bool m_stopped = false;
    std::string m_line;
    // Start of the structure the conversion checks; the end of the file's
    // content before it is where a truncated copy ends.
    std::uint64_t m_structureStart = ~0ull;
    // The structure being dispatched was refused for a time that goes back.
    bool m_wentBack = false;
};
