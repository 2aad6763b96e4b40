// Fixtures for the planning model's tests: configuration holders whose
// records classify as a chosen instrument family, and field-by-field views
// of a plan so a test can name the fields it compares.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/cconfig.h"
#include "config/error_message.h"
#include "config/record_helpers.h"
#include "config/xq_conf.h"

namespace testsupport {

// The planning model's two process-wide values (the beam angle and the error
// text) reset when a test starts and again when it ends, so that no test sees
// what another left behind.
struct PlanGlobalsReset {
    PlanGlobalsReset() { Reset(); }
    ~PlanGlobalsReset() { Reset(); }
    PlanGlobalsReset(const PlanGlobalsReset&) = delete;
    PlanGlobalsReset& operator=(const PlanGlobalsReset&) = delete;
    static void Reset()
    {
        ResetGlobalBeamAngle();
        ResetErrorMessage();
    }
};

struct HolderSpec {
    HolderSpec(int family_ = 3, WORD frequencyKHz_ = 1000, WORD beams_ = 3, WORD firmwareOption_ = 0,
               WORD hardwareStatus_ = 0, std::string firmwareVersion_ = "3.41", std::string identification_ = {},
               std::map<int, WORD> headWords_ = {})
        : family(family_), frequencyKHz(frequencyKHz_), beams(beams_), firmwareOption(firmwareOption_),
          hardwareStatus(hardwareStatus_), firmwareVersion(std::move(firmwareVersion_)),
          identification(std::move(identification_)), headWords(std::move(headWords_))
    {
    }

    int family;                      // instrument family the records classify as
    WORD frequencyKHz;               // head word 3
    WORD beams;                      // head word 110
    WORD firmwareOption;             // hardware word 15 (0x6767 high resolution, 0x5678 ...)
    WORD hardwareStatus;             // hardware word 9 (bit 3: inductive modem)
    std::string firmwareVersion;
    std::string identification;      // overrides the family's identification text
    std::map<int, WORD> headWords;   // further head words
};

// A holder with valid hardware, head and default user records of the family.
CXqConf MakeHolderFor(const HolderSpec& spec);

// Every numeric field of a plan by name; array elements as "Name[i]".
std::map<std::string, double> PlanFieldValues(const CConfig& plan);

// "Name: a != b" lines for the named fields whose values differ by more than
// tolerance; empty when all agree. An unknown name is reported as such.
std::string DiffFields(const CConfig& a, const CConfig& b, const std::vector<std::string>& names,
                       double tolerance = 0.0);

}  // namespace testsupport
