/*
 * Builds configuration holders for a chosen instrument family and compares plans by field name.
 * MakeHolderFor turns the spec into hardware, head and user records and loads them into a CXqConf,
 * so the family is worked out from the records and not set directly. DiffFields flattens both
 * plans with PlanFieldValues and compares only the names it is given.
 */
#include "support/plan_fixtures.h"

#include <cmath>
#include <type_traits>

#include "platform/format.h"
#include "support/config_builders.h"

namespace testsupport {

namespace {

// Identification text and head serial that classify as each family.
struct FamilyNames {
    const char* identification;
    const char* serial;
};

// Families 0 and 4 share one identification text and differ only in the head serial. Numbers
// without a case, 3 among them, get the QMR names.
FamilyNames NamesOf(int family)
{
    switch (family) {
    case 1: return {"STI 1234", "STI1234"};
    case 2: return {"LBX 1234", "LBX1234"};
    case 4: return {"CRV 1234", "EXQ1234"};
    case 5: return {"FXP 1234", "FXP1234"};
    case 6: return {"PTO 1234", "PTO1234"};
    case 0: return {"CRV 1234", "AAK1234"};
    default: return {"QMR 1234", "QMR1234"};
    }
}

}  // namespace

CXqConf MakeHolderFor(const HolderSpec& spec)
{
    const FamilyNames names = NamesOf(spec.family);
    HardwareFields hw;
    // A text in the spec replaces only the identification; the head serial still follows the
    // family.
    hw.identification = spec.identification.empty() ? names.identification : spec.identification;
    hw.firmwareOption = spec.firmwareOption;
    hw.status = spec.hardwareStatus;
    hw.firmwareVersion = spec.firmwareVersion;
    HeadFields head;
    head.frequencyKHz = spec.frequencyKHz;
    head.serial = names.serial;
    head.beams = spec.beams;
    head.words = spec.headWords;

    CXqConf conf;
    const Bytes hwBytes = BuildHardwareConfig(hw);
    const Bytes headBytes = BuildHeadConfig(head);
    const Bytes userBytes = BuildUserConfig();
    conf.SetAllConfig(hwBytes, headBytes, userBytes);
    // Must follow SetAllConfig, since the instrument type is read from the records just loaded.
    conf.SetDefaults(conf.GetInstrumentType());
    return conf;
}

std::map<std::string, double> PlanFieldValues(const CConfig& plan)
{
    std::map<std::string, double> values;
    plan.VisitFields([&](const char* name, std::size_t, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_arithmetic_v<T>) {
            values[name] = static_cast<double>(field);
        } else if constexpr (std::is_array_v<T>) {
            using E = std::remove_extent_t<T>;
            // Text arrays are left out, and so are fields that are neither numbers nor arrays.
            if constexpr (!std::is_same_v<E, char>) {
                for (std::size_t i = 0; i < std::extent_v<T>; ++i)
                    values[plat::Format("%s[%zu]", name, i)] = static_cast<double>(field[i]);
            }
        }
    });
    return values;
}

std::string DiffFields(const CConfig& a, const CConfig& b, const std::vector<std::string>& names, double tolerance)
{
    const auto va = PlanFieldValues(a);
    const auto vb = PlanFieldValues(b);
    std::string out;
    for (const std::string& name : names) {
        const auto ia = va.find(name);
        const auto ib = vb.find(name);
        // A misspelt name becomes a line of its own, so it cannot pass as equal.
        if (ia == va.end() || ib == vb.end()) {
            out += name + ": no such field\n";
            continue;
        }
        // A difference equal to the tolerance still agrees: 1.0 and 1.5 match at 0.5.
        if (std::fabs(ia->second - ib->second) > tolerance)
            out += plat::Format("%s: %.10g != %.10g\n", name.c_str(), ia->second, ib->second);
    }
    return out;
}

}  // namespace testsupport
