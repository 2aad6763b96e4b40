// Helpers shared by the data-file tests: a file builder on a temporary
// folder, the prompt that records message boxes, and short structures.
#pragma once

#include <gtest/gtest.h>

#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "data/files/xq_file.h"
#include "support/data_file_builder.h"
#include "support/scripted.h"
#include "support/temp_dir.h"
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
