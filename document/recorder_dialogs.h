// What the recorder data retrieval dialog and the SD-card dialog do, as
// plain classes: the dialogs show these models' rows and texts and call
// their operations; tests drive them against the simulated instrument.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/sd_card_directory.h"
#include "comm/xq_comm.h"
#include "document/doc_seams.h"

// The used, free and total space of a recorder or card: "%lld" bytes and
// "%.2lf" MB each ("?" where a figure is not known).
struct RecorderSpaceTexts {
    std::string capacityBytes, capacityMb, freeBytes, freeMb, usedMb, usedBytes;
    // Capacity, free and used (capacity - free; "?" when free exceeds
    // capacity).
    void Set(std::uint64_t capacity, std::uint64_t free);
    // Capacity only; free and used read "?".
    void SetFreeUnknown(std::uint64_t capacity);
};

// One recorder file as the retrieval list shows it.
struct RecorderFileRow {
    int index = 0;              // the file's index in the recorder directory
    std::string name;
    std::uint64_t size = 0;
    double time = 0.0;          // first record (a date value); shown when timeText is empty
    std::string timeText;       // "N/A" (text files), "not found" (time 0), or empty
    std::string attr;           // "R-O" or empty
    std::string comment;
};

// Which controls the retrieval dialog offers now.
struct DataRetrievalEnables {
    bool splitControls = false;   // "Max size:", its edit and "Include header"
    bool dump = true;             // the "Dump" box
    bool all = false;             // the "All" box
    bool range = false;           // amount, offset and "Include FAT"
    bool offsetReadOnly = false;
    bool list = true;
};

class DataRetrievalModel {
public:
    // fixedBaud: the link's rate must not change (the "am" switch).
    DataRetrievalModel(CXqComm& comm, FileDialogs& files, DocFrame& frame, bool fixedBaud);

    CXqComm& Comm() { return m_comm; }

    // Set by the opener.
    DWORD m_linkBaud = 9600;        // the port's rate when the dialog opens
    DWORD m_retrievalBaud = 115200; // the rate of transfers
    double m_maxSize = 0.0;         // MB per part
    int m_split = 0;
    int m_includeHeader = 0;
    // The dialog's own values.
    int m_dump = 0;
    double m_amount = 100.0;        // kB
    int m_crcCheck = 1;
    double m_offset = 0.0;          // kB after the directory area
    int m_includeFat = 0;
    int m_all = 0;
    RecorderSpaceTexts m_space;
    // Highest directory index first.
    std::vector<RecorderFileRow> m_rows;

    DataRetrievalEnables Enables() const;
    // Reads the recorder's directory into the rows and the space texts; 1
    // when the list was filled, 0 after a message.
    int ReadFileList();
    // The "All" and "Include FAT" boxes changed.
    void OnAll();
    void OnIncludeFat();
    // "Retrieve...": a dump in dump mode, else the file of the row (-1: none).
    void OnRetrieve(int row);
    void DumpMemory();
    void RetrieveSelectedFile(int row);
    // Split with a maximum part size below the smallest part a split
    // download writes (1 KiB): refused ("The maximum part size must be at
    // least 1 kB ...").
    bool SplitSizeTooSmall() const;
    // A transfer is running (its progress dialog is up).
    bool Busy() const { return m_comm.ProgressCreated(); }

    // Pane 3 for a rate: "<port> - <rate> - <time-out>s".
    void ShowLinkText(DWORD rate);
    static std::string LinkText(const std::string& port, DWORD rate, DWORD timeoutMs);
    // The dump's address range for the values; false (nothing to read)
    // for a negative offset or an empty range.
    bool DumpRange(std::uint64_t& start, std::uint64_t& end, unsigned& refusal) const;
    // The directory area in front of the data (bytes).
    static constexpr std::uint64_t kDirectoryArea = 10752;

private:
    // The rate change for a transfer, where the link allows it.
    void SwitchBaud(DWORD rate);
    // After a cancel: the port back at the link's rate.
    void RestorePortAfterCancel();
    void Say(const std::string& text) const;
    std::int64_t Capacity() const;
    // "<file>\rUnable to write the retrieved data:\r<reason>".
    static std::string WriteFailedText(const plat::FileError& error);
    // Where the part of a transfer that did not complete is kept; empty
    // when no such file is there.
    std::string KeptText(const std::string& partial) const;

    CXqComm& m_comm;
    FileDialogs& m_files;
    DocFrame& m_frame;
    bool m_fixedBaud;
};

// One file of the SD card as the card dialog shows it.
struct SdCardRow {
    int position = 0;           // in the card directory
    std::string name;
    std::uint64_t size = 0;
    double time = 0.0;          // a date value
    std::string flags;          // "00000101"
};

class SdCardModel {
public:
    SdCardModel(CXqComm& comm, DocFrame& frame) : m_comm(comm), m_frame(frame) {}
    // Reads the card directory into the rows and the space texts; 1 on
    // success, 0 after a message.
    int ReadCardDirectory();

    RecorderSpaceTexts m_space;
    std::vector<SdCardRow> m_rows;

private:
    CXqComm& m_comm;
    DocFrame& m_frame;
};
