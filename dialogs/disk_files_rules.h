// The rules of the disk-recording file settings: which choices the window
// offers given the others, and the base name taken from a chosen file.
#pragma once

#include <string>

struct DiskFilesChoices {
    int ascii = 0;
    int waveSpectrum = 0;
    int marker = 0;
    int autoName = 0;
    int maxSize = 0;
    int onMaxSize = 0;   // 0 create a new file, 1 stop recording
    int append = 0;
};

// Which controls can be used now.
struct DiskFilesEnabled {
    bool waveSpectrum = true;
    bool autoName = true;      // with the "Format:" line
    bool limit = true;         // limit, unit, "On reaching max size" and its two choices
    bool append = true;
    bool marker = true;
};

// Applies the rules: the wave spectrum needs the ASCII files; a size limit
// that starts new files needs date and time in their names; a size limit
// excludes appending (and so the marker). Forced choices are changed in c.
DiskFilesEnabled ApplyDiskFilesRules(DiskFilesChoices& c);

// The base name of a chosen file: its full path without the extension and
// the dot before it (the whole path when it has none).
std::string BaseNameOfChosenFile(const std::string& path);

// True when a base name holds more than blanks: a recording can start with it.
bool BaseNameGiven(const std::string& name);
