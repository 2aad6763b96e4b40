// Data file object: the output files of a conversion, opened per structure id
// under the conversion options and closed together at the end.
#include <algorithm>
#include <filesystem>

#include "data/files/xq_file.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

// Name endings of the outputs, in the order of CXqFile::Output.
const char* const kOutputEndings[] = {
    ".hdr", ".ssl", ".dat", "_ENU.dat", ".csv", ".nmea", ".dia", ".sen", ".vhd", ".whd",
    ".wad", ".wap", ".wbd", ".was", ".wcf", ".lev", ".org", ".stg", ".pck", ".hr2",
};
// OutputName indexes the table by output number without a bounds check, so it needs exactly one
// ending for each output below kOutVelocity1. The build stops when the counts differ; a wrong
// order is not caught here.
static_assert(std::size(kOutputEndings) == CXqFile::kOutVelocity1);

// Outputs from kOutVelocity1 on are numbered in groups of four, one number per beam. An offset of
// 6 gives kind 6 / 4 = 1 and beam 6 % 4 + 1 = 3, so base "run" becomes "run.a3". The offset must
// stay below 16, as there are four patterns.
std::string OutputName(int output, const std::string& base)
{
    if (output < CXqFile::kOutVelocity1)
        return base + kOutputEndings[output];
    static const char* const kBeamPatterns[] = {"%s.v%d", "%s.a%d", "%s.c%d", "%s.ra%d"};
    const int kind = (output - CXqFile::kOutVelocity1) / 4;
    const int beam = (output - CXqFile::kOutVelocity1) % 4 + 1;
    return plat::Format(kBeamPatterns[kind], base.c_str(), beam);
}

// Brings two spellings of one path to the same text, so that "out/../a.dat" and "a.dat" compare
// equal. The work is on the text alone: the file need not exist and links are not followed. When
// no absolute path can be formed, the path is used as given.
std::string Normalised(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

bool InRange(std::uint32_t id, std::uint32_t low, std::uint32_t high) { return id >= low && id <= high; }

// 0x27 lies between the two ranges and is not accepted.
bool IsProfileId(std::uint32_t id) { return InRange(id, 0x20, 0x26) || InRange(id, 0x28, 0x2B); }

}  // namespace

// Compares the normalised path with everything the object holds open: the text outputs, the binary
// output, the two wave logs and m_file. Including m_file keeps a conversion from replacing the
// very file it reads.
bool CXqFile::IsPathOpen(const std::string& path) const
{
    const std::string wanted = Normalised(path);
    for (const plat::TextFileWriter& f : m_outputs)
        if (f.IsOpen() && Normalised(f.Path()) == wanted)
            return true;
    if (m_binaryOutput.IsOpen() && Normalised(m_binaryOutput.Path()) == wanted)
        return true;
    for (const CDataRecord* log : {static_cast<const CDataRecord*>(&m_wave), static_cast<const CDataRecord*>(&m_wave.m_spectrumLog)})
        if (log->m_logFile.IsOpen() && Normalised(log->m_logPath) == wanted)
            return true;
    return m_file.IsOpen() && Normalised(m_file.Path()) == wanted;
}

// The reason goes on after a "\r" and only when the error is set. Callers pass an empty error when
// the name is already in use, which gives the text without a reason.
std::string CXqFile::OpenFailureText(const std::string& path, const plat::FileError& error)
{
    std::string text = path + plat::LoadString(IDS_DATA_UNABLE_TO_OPEN_OUTPUT);
    if (error.IsSet())
        text += "\r" + error.Reason();
    return text;
}

// On failure errorText is filled and the output stays unopened; on success errorText is left as it
// was, so the caller must go by the return value.
bool CXqFile::OpenOneOutput(int output, const std::string& path, bool append, std::string& errorText)
{
    // Two handles on one file would interleave their lines: an output whose
    // name is already in use in this conversion counts as not openable.
    plat::TextFileWriter& file = m_outputs[output];
    if (IsPathOpen(path)) {
        errorText = OpenFailureText(path, {});
        return false;
    }
    // An appended output is written under its own name at once. One opened with OpenReplace takes
    // its name only when PutOutputsInPlace commits it.
    if (!(append ? file.Open(path, true) : file.OpenReplace(path))) {
        errorText = OpenFailureText(path, file.LastError());
        return false;
    }
    return true;
}

// Does nothing for an output that is not open, so callers can write without knowing which outputs
// were opened. A failed write is not returned; it is recorded through OutputFailed.
void CXqFile::WriteOutput(int output, std::string_view text)
{
    plat::TextFileWriter& file = m_outputs[output];
    if (file.IsOpen() && !file.Write(text))
        OutputFailed(file.LastError());
}

// Keeps the first failure only, since later ones are often its consequences and would hide the
// cause.
void CXqFile::OutputFailed(const plat::FileError& error)
{
    if (m_outputFailure.IsSet())
        return;
    // A writer may report failure without a set error. A general reason is then put in with the
    // path, so that the failure is still recorded as one.
    m_outputFailure = error.IsSet() ? error : plat::FileError{error.path, "write failed", 0};
    // The failure ends the conversion loop at the next structure.
    m_cv.failed = true;
}

// Shared by the text writers and the binary file. A replacing file is completed and its pending
// replacement queued in m_pendingOutputs; an appended file is just closed, leaves pending unset
// and queues nothing.
template <class File>
void CXqFile::FinishOutput(File& file)
{
    if (!file.IsOpen())
        return;
    plat::PendingReplace pending;
    if (!(file.IsReplacing() ? file.Complete(pending) : file.Close()))
        OutputFailed(file.LastError());
    else if (pending.IsSet())
        m_pendingOutputs.push_back(std::move(pending));
}

void CXqFile::CloseOutput(plat::TextFileWriter& output)
{
    FinishOutput(output);
}

// Call it after the outputs are closed, because only finished ones are in the queue. With keep
// false nothing is committed and the result is true. After the first failed commit the rest are
// dropped, but those already committed keep their names.
bool CXqFile::PutOutputsInPlace(bool keep)
{
    // The header file goes in last: a conversion ended while its outputs
    // take their names (a kill) leaves the header of the earlier one, so a
    // set with the earlier header is known to be, at least in part, the
    // earlier conversion's.
    std::stable_partition(m_pendingOutputs.begin(), m_pendingOutputs.end(), [](const plat::PendingReplace& p) {
        const std::string& name = p.Target();
        // True sorts a file to the front, so a.hdr, a.dat, a.sen become a.dat, a.sen, a.hdr. The
        // length test comes first because size() - 4 would wrap round for a shorter name.
        return !(name.size() >= 4 && name.compare(name.size() - 4, 4, ".hdr") == 0);
    });
    bool ok = true;
    for (plat::PendingReplace& pending : m_pendingOutputs) {
        plat::FileError error;
        if (keep && ok && !pending.Commit(&error)) {
            OutputFailed(error);
            ok = false;
        }
    }
    // What was not put in place is removed.
    m_pendingOutputs.clear();
    return ok;
}

// Opens what one structure id needs and can be called again for each structure. A hard failure
// returns false at once; a soft one lets the remaining outputs be tried and makes the final result
// false. With several soft failures errorText holds the last one.
bool CXqFile::OpenOutputs(std::uint32_t id, std::uint32_t options, std::uint32_t beams, const std::string& base,
                          std::string& errorText, bool append)
{
    // Each beam group has four slots; a fifth beam would run into the slots of the next group.
    beams = std::min<std::uint32_t>(beams, 4);
    bool result = true;

    // Opens one output when asked and not open; false ends the operation.
    auto open = [&](int output) {
        // Needed for repeated calls: without it the output would find its own path in use and fail
        // to open.
        if (m_outputs[output].IsOpen())
            return true;
        return OpenOneOutput(output, OutputName(output, base), append, errorText);
    };
    // A failure that does not stop the operation: the result becomes false.
    auto openSoft = [&](int output) {
        if (open(output))
            return true;
        result = false;
        return false;
    };
    // Stops at the first beam that cannot be opened and leaves the earlier beams open. The groups
    // after it are still tried.
    auto perBeamSoft = [&](int first) {
        for (std::uint32_t b = 0; b < beams; ++b)
            if (!openSoft(first + static_cast<int>(b)))
                break;
    };
    // Follows the same rules as the text outputs, including the check for a name in use, but for
    // the single binary file.
    auto binary = [&]() {
        if (m_binaryOutput.IsOpen())
            return true;
        const std::string path = base + ".adv";
        if (IsPathOpen(path)) {
            errorText = OpenFailureText(path, {});
            return false;
        }
        if (!m_binaryOutput.Open(path, append ? plat::BinaryFile::ModeAppend : plat::BinaryFile::ModeReplace)) {
            errorText = OpenFailureText(path, m_binaryOutput.LastError());
            return false;
        }
        return true;
    };

    switch (id) {
    case 0x00: case 0x04: case 0x05:
        if ((options & kOptHeader) && !open(kOutHeader))
            return false;
        break;
    case 0x01: case 0x70: case 0x81: case 0x40:
        if ((options & kOptVelocity) && !open(kOutData))
            return false;
        break;
    case 0x02: case 0x11:
        if ((options & kOptSensors) && !open(kOutSensors))
            return false;
        break;
    case 0x80:
        if ((options & kOptDiagnostics) && !open(kOutDiagnostics))
            return false;
        break;
    case 0x08: case 0x09: case 0x10: case 0x51:
        if (options & kOptVelocity)
            if (openSoft(kOutData) && m_enuOutput)
                openSoft(kOutEnuData);
        if ((options & kOptBinary) && !binary())
            return false;
        break;
    case 0x12: case 0x50:
        if (id == 0x12 && (options & kOptVelocity))
            openSoft(kOutVelocityHeader);
        if ((options & kOptBinary) && !binary())
            return false;
        break;
    case 0x07:
        if ((options & kOptVelocity) && !open(kOutProbeCheck))
            return false;
        break;
    case 0x30: case 0x36: case 0x39:
        if ((options & kOptWave) && !open(kOutWaveData))
            return false;
        break;
    case 0x31:
        if ((options & kOptWave) && !open(kOutWaveHeader))
            return false;
        if ((options & kOptLevel) && !open(kOutLevel))
            return false;
        break;
    case 0x35:
        if ((options & kOptWaveProcessing) && !OpenWaveLog(false, base, errorText))
            return false;
        if ((options & kOptWaveSpectrum) && !OpenWaveLog(true, base, errorText))
            return false;
        if ((options & kOptLevel) && !open(kOutOrg))
            return false;
        break;
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x63: {
        const int output = id == 0x60   ? kOutWaveParams
                           : id == 0x61 ? kOutWaveBands
                           : id == 0x62 ? kOutWaveSpectrum
                                        : kOutWaveFourier;
        if ((options & kOptWave) && !open(output))
            return false;
        // The wave sentences go to the sentence file also when no profile
        // opened it (a file of wave results only).
        if ((options & kOptSentences) && !open(kOutNmea))
            return false;
        break;
    }
    case 0x41:
        if (options & kOptRange)
            for (std::uint32_t b = 0; b < beams; ++b)
                if (!open(kOutRange1 + static_cast<int>(b)))
                    return false;
        break;
    case 0x42:
        if ((options & kOptSensors) && !open(kOutStage))
            return false;
        break;
    default:
        // An id that matches no case and is no profile opens nothing and counts as success.
        if (!IsProfileId(id))
            break;
        if (options & kOptVelocity) {
            perBeamSoft(kOutVelocity1);
            if (id == 0x2A)
                openSoft(kOutHighRes);
        }
        if (options & kOptAmplitude)
            perBeamSoft(kOutAmplitude1);
        if ((id == 0x2A || id == 0x2B) && (options & kOptCorrelation))
            perBeamSoft(kOutCorrelation1);
        if ((options & kOptSensors) && !open(kOutSensors))
            return false;
        if ((options & kOptProfile) && !open(kOutData))
            return false;
        if (options & kOptProfileCsv) {
            // open() also returns true for an output that was open before, so the earlier state is
            // noted to write the title once and not again at each profile.
            const bool wasOpen = m_outputs[kOutCsv].IsOpen();
            if (!open(kOutCsv))
                return false;
            if (!wasOpen && id == 0x2B)
                WriteCsvTitle();
        }
        if ((options & kOptSentences) && !open(kOutNmea))
            return false;
        break;
    }
    return result;
}

// With closeHeader false the header output stays open. A failing output does not stop the others
// from being closed; the finished files then wait for PutOutputsInPlace.
void CXqFile::CloseOutputs(bool closeHeader)
{
    if (closeHeader)
        CloseOutput(m_outputs[kOutHeader]);
    for (int o : {kOutStateLog, kOutData, kOutEnuData, kOutCsv, kOutNmea, kOutDiagnostics, kOutSensors,
                  kOutVelocityHeader, kOutWaveHeader, kOutWaveData, kOutWaveParams, kOutWaveBands,
                  kOutWaveSpectrum, kOutWaveFourier})
        CloseOutput(m_outputs[o]);
    CloseWaveLogs();
    for (int o : {kOutLevel, kOutOrg, kOutStage, kOutProbeCheck})
        CloseOutput(m_outputs[o]);
    for (int b = 0; b < 4; ++b)
        for (int first : {kOutVelocity1, kOutAmplitude1, kOutCorrelation1, kOutRange1})
            CloseOutput(m_outputs[first + b]);
    FinishOutput(m_binaryOutput);
    CloseOutput(m_outputs[kOutHighRes]);
}


// The name must be followed by '.' or '_': "run1" matches "run1.dat" and "run1_ENU.dat" but not
// "run10.dat". Paths are compared as they were given, without normalising, so the name must be
// spelled as in OpenOutputs.
void CXqFile::CloseOutputsNamed(const std::string& name)
{
    auto under = [&](const std::string& path) {
        return path.size() > name.size() && path.compare(0, name.size(), name) == 0 &&
               (path[name.size()] == '.' || path[name.size()] == '_');
    };
    for (plat::TextFileWriter& f : m_outputs)
        if (f.IsOpen() && under(f.Path()))
            CloseOutput(f);
    if (m_binaryOutput.IsOpen() && under(m_binaryOutput.Path()))
        FinishOutput(m_binaryOutput);
}
