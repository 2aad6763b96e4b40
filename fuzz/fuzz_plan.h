// What the fuzz targets of the planning model share: running a plan through
// what the program does with a loaded plan, and the oracle on its numbers.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "config/cconfig.h"

namespace fuzzplan {

// The oracle: every real field of the plan is finite.
inline void RequireFiniteFields(const CConfig& plan, const char* stage)
{
    plan.VisitFields([&](const char* name, std::size_t, const auto& field) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, double>) {
            if (!std::isfinite(field)) {
                std::fprintf(stderr, "after %s: plan field %s = %g\n", stage, name, field);
                std::abort();
            }
        }
    });
}

// Recalculation, the register image, validation and every figure.
inline void RecalculateAndCheck(CConfig& plan)
{
    plan.Recalculate();
    plan.CalcExtraRegisters();
    plan.CalcUserConfiguration();
    plan.Validate();
    plan.CalcPerformance();
    int hours1 = 0, hours2 = 0, hours3 = 0;
    plan.SeasonHours(hours1, hours2, hours3);
    plan.CalcMemory();
    plan.CalcWpOutputSize();
    const double immPower = plan.CalcImmTransferPower();
    if (!std::isfinite(immPower)) {
        std::fprintf(stderr, "inductive-modem transfer power = %g\n", immPower);
        std::abort();
    }
}

}  // namespace fuzzplan
