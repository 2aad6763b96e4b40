// Joining the part files of an SD-card recording. The instrument leaves one
// recording as a configuration part "..c_NNNNNN.vmc" and data parts
// "..d_NNNNNN.vmd" with the same and the following numbers; conversion
// needs them as one binary data file ".qmr".
#pragma once

#include <functional>
#include <string>

#include "platform/file.h"

// Called between pieces of a long copy (keeps a window responsive).
using MergePump = std::function<void()>;

// Appends every byte of source to the end of destination (created when
// missing). False when the destination's folder does not exist, the source
// cannot be read, or not all of it could be written.
bool AppendFile(const std::string& destination, const std::string& source, const MergePump& pump = {});

// Why a merge gave no file.
enum class MergeFailure {
    None,
    NotConfigurationPart,   // the file is no ".vmc" part
    NoDataPart,             // no ".vmd" part of its number: nothing is written
    WriteFailed,            // the merged file could not be written
};

// Merges the recording whose configuration part is vmcPath (extension
// ".vmc" in any letter case) into one ".qmr" file, beside the part or in
// targetFolder when that is not empty. The data parts taken are those with
// the part's number and each following number, up to the first number that
// has a configuration part of its own or has no data part; part names match
// in any letter case, as on the card. The parts are joined under the output
// name with ".part" appended and renamed to the output name once all are in.
// Returns the path of the merged file, or an empty string when it failed
// (*failure says why): without a data part nothing is written; after a
// failed write an earlier output stays as it was and what was joined stays
// under the ".part" name. An output name that cannot take a file (a folder,
// a device, a named pipe, a read-only file: plat::CanPutFileInPlace) is
// refused before anything is joined; *error then says why, as it does when
// the merged file cannot take the output's name.
std::string MergeSdCardFiles(const std::string& vmcPath, const std::string& targetFolder,
                             const MergePump& pump = {}, MergeFailure* failure = nullptr,
                             plat::FileError* error = nullptr);
