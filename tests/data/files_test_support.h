// Helpers shared by the data-file tests: a file builder on a temporary
// folder, the prompt that records message boxes, and short structures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "data/files/xq_file.h"
#include "platform/format.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"
#include "support/scripted.h"
#include "support/temp_dir.h"
#include "support/recording_files.h"
#include "support/wave_synth.h"
#include "support/time_fixtures.h"

namespace filestest {

using testsupport::Bytes;

// A structure of the id and length with the clock at bytes 4-9 and a valid checksum.
inline Bytes Clocked(BYTE id, std::size_t length, const SYSTEMTIME& time)
{
    Bytes s = testsupport::MakeStructureOfLength(id, length);
    BcdClock clock;
    SystemTimeToBcdClock(clock, time);
    clock.Write(MutableByteView(s), 4);
    testsupport::FixChecksum(s);
    return s;
}

// A current profile of the id for beams and cells at the time.
inline Bytes Profile(BYTE id, int beams, int cells, const SYSTEMTIME& time)
{
    return Clocked(id, static_cast<std::size_t>(GetStructureSize(id, beams, cells)), time);
}

// A calendar time of the fields of st, with the given milliseconds.
inline CSystemTime TimeOf(const SYSTEMTIME& st, WORD milliseconds = 0)
{
    CSystemTime t;
    t.FromSystemTimeRef(st);
    t.wMilliseconds = milliseconds;
    return t;
}

inline double Date(const SYSTEMTIME& t)
{
    double d = 0;
    plat::SystemTimeToOleDate(t, d);
    return d;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalBeamAngle(); }
    void TearDown() override { ResetGlobalBeamAngle(); }

    testsupport::TempDir dir;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
};

}  // namespace filestest

namespace filestest {

using testsupport::DateFormatterScope;
using testsupport::IsoDateFormatter;

// A conversion with the arguments the tests vary; the rest as the dialog's defaults.
struct ConvertRun {
    std::uint32_t options = CXqFile::kOptVelocity;
    bool burstFiles = false;
    bool checksumControl = true;
    bool includeTime = false;
    bool interpolate = false;
    bool ignoreDiscrepancies = false;
    plat::OleDateTime start = Invalid(), end = Invalid();
    std::vector<int> progress;

    static plat::OleDateTime Invalid()
    {
        plat::OleDateTime d;
        d.SetStatus(plat::OleDateTime::invalid);
        return d;
    }
    bool Run(CXqFile& f, const std::string& output)
    {
        return f.Convert(output, 0, start, end, options, burstFiles, checksumControl, includeTime, interpolate, 0,
                         ignoreDiscrepancies, false, false, ";", [this](int p) { progress.push_back(p); });
    }
};

}  // namespace filestest

namespace filestest {

// A wave burst of a synthetic sea: header and samples.
inline std::vector<Bytes> Burst(const SYSTEMTIME& t, int samples, unsigned seed = 1)
{
    return testsupport::SynthesisedBurst(t, samples, seed);
}

// Processing parameters as the conversion dialog fills them (maximum likelihood).
inline XqProcPar ProcessingParameters() { return swelltest::DefaultProcPar(3); }

}  // namespace filestest
