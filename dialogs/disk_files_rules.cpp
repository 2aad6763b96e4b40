/*
 * Holds the decisions of the disk recording settings as plain functions without widgets, so they
 * depend on nothing but their arguments.
 */
#include "dialogs/disk_files_rules.h"

DiskFilesEnabled ApplyDiskFilesRules(DiskFilesChoices& c)
{
    DiskFilesEnabled e;
    if (!c.ascii)
        e.waveSpectrum = false;   // the check mark stays as it is
    if (!c.maxSize)
        e.limit = false;
    if (!c.append)
        e.marker = false;
    // Runs last, so a limit overrides the append rule: append 1 and marker 1 come back as 0, with
    // both controls disabled.
    if (c.maxSize) {
        if (c.onMaxSize == 0) {
            e.autoName = false;
            c.autoName = 1;
        }
        e.append = false;
        e.marker = false;
        c.append = 0;
        c.marker = 0;
    }
    return e;
}

std::string BaseNameOfChosenFile(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot in a folder name is no extension: "/data.d/run" is returned whole, while
    // "/data/run.1.qmr" gives "/data/run.1".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

bool BaseNameGiven(const std::string& name)
{
    return name.find_first_not_of(" \t") != std::string::npos;
}
