// The measurements of a data file by time, as the data-record window lists
// them: the file position of each current profile, its clock and whether a
// wave burst follows it. The listing runs in slices, so a window can show
// its progress on a large file and stop it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/files/xq_file.h"

struct MeasurementEntry {
    std::uint64_t position = 0;   // start of the profile in the file
    double time = 0.0;            // date value; 0 (30 Dec 1899) when the clock was not valid
    bool waveFollows = false;
};

class MeasurementScan {
public:
    // The listing ends after this many measurements.
    static constexpr std::size_t kMaxEntries = 32768;

    // Opens the file (checksums verified, no repaired copy: the positions
    // listed must be those of the file the document reads). False when it
    // cannot be opened as a data file.
    bool Open(const std::string& path);
    // Lists up to count further measurements; false once the listing has
    // ended (end of the file, or kMaxEntries listed), when the file is closed.
    bool Continue(std::size_t count);
    bool Done() const { return done_; }
    // Share of the file searched so far, 0-100.
    int Percent() const;
    const std::vector<MeasurementEntry>& Entries() const { return entries_; }

private:
    CXqFile file_;
    std::vector<MeasurementEntry> entries_;
    std::uint64_t next_ = 0;
    std::uint64_t length_ = 0;
    bool done_ = true;
};
