// The common base of the device links: a worker thread that runs the link's
// acquisition or playback loop, the pause hand-shake by which another thread
// borrows the port from a running worker, the receive buffers, the lock of
// the records the worker fills, the recording data file with its periodic
// flush and time-stamped log lines, and the playback file.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/serial_port.h"
#include "platform/file.h"
#include "platform/sync.h"

class CDevComm : public CSerialPort {
public:
    CDevComm();
    ~CDevComm() override;

    virtual BOOL WriteLogLine(const std::string& text);
    virtual int PlaybackStep();
    virtual int AcquisitionLoop();
    virtual int PlaybackLoop();

    void SetBufferSize(DWORD size, BYTE wakeMode, BYTE eventChar);
    BOOL StartAcquisition();
    // Starts the worker on the playback loop (the playback file is open).
    // startPaused: the worker stands at its pause point before it reads the
    // first record, so that nothing of the file is played before a resume.
    BOOL StartPlayback(bool startPaused = false);
    // Ends the playback: the worker is woken from a pause or a wait between
    // two records and joined, the playback file closed.
    void StopPlayback();
    BOOL OpenDataFile(const std::string& path, BOOL append);
    BOOL WriteData(const void* bytes, DWORD count);
    BOOL IsDataFileOpen() const;
    void CloseDataFile();
    // Pauses the playback worker, waits until it stands between two records
    // (at most m_waitBase + 5000 ms) and remembers the file position.
    void PausePlayback();
    // One record from the remembered position while paused (or with no
    // worker); a worker that plays on unpaused is left alone.
    std::uint64_t StepPlayback();

    // Outcome of asking the worker to pause.
    enum class PauseResult {
        NotNeeded,   // no worker runs, or it is paused already
        Paused,      // this call paused it; ResumeWorker gives it back
        TimedOut,    // the worker did not stop in time; the pause was taken back
    };
    PauseResult PauseWorker();
    void ResumeWorker(PauseResult how);
    // Stops the worker: clears the running flag, wakes it from its waits and
    // joins it. The watch thread is stopped as well.
    void StopWorker();
    bool WorkerRunning() const { return m_thread.Joinable(); }
    // The result of the worker's loop once it has ended.
    int WorkerResult() const { return m_workerResult; }

    int m_deviceIndex = 0;
    std::atomic<BOOL> m_showErrors{1};
    std::string m_errorText;
    BYTE m_acqEventChar = 13;
    BYTE m_acqWakeMode = 0;
    DWORD m_waitBase = 4000;
    plat::JoiningThread m_thread;
    std::atomic<BOOL> m_running{0};
    std::atomic<BOOL> m_paused{0};
    plat::Event m_resumeEvent{true, false};
    plat::Event m_pausedEvent{true, false};
    DWORD m_bufferSize = 8192;
    std::vector<BYTE> m_readBuffer;
    std::vector<BYTE> m_recordBuffer;
    std::vector<BYTE> m_spareBuffer;
    plat::CriticalSection m_dataLock;
    DWORD m_playbackInterval = 100;
    std::string m_dataFilePath;
    plat::BinaryFile m_dataFile;
    std::uint64_t m_dataFileLength = 0;
    DWORD m_flushPeriod = 5000;
    std::uint64_t m_lastFlush = 0;
    plat::CriticalSection m_fileLock;
    // The write error that abandoned the data file (guarded by m_fileLock);
    // cleared when a data file is opened.
    plat::FileError m_dataFileFailure;
    std::atomic<BYTE> m_headerDue{0};
    // A Pointelo recording's "File info:" record is due before the next
    // chunk that starts a velocity sample between structures.
    BYTE m_fileInfoDue = 0;
    plat::BinaryFile m_playbackFile;
    std::uint64_t m_playbackPos = 0;

protected:
    // The worker's pause point, tested at the top of every pass: while a
    // pause is asked for, signals it and waits up to 1000 ms for the resume.
    // Returns true when the pass may use the port.
    bool WorkerPassAllowed();
    // Abandons the data file after a write error (no flush), keeping the
    // error in m_dataFileFailure.
    void AbandonDataFileLocked();

private:
    std::atomic<int> m_workerResult{0};
};
