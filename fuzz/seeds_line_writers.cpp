// Seeds of fuzz_line_writers: one structure of each kind the line writers
// read, made by the structure builders, behind a mode byte.
#include "seed_writer.h"
#include "support/data_builders.h"
#include "support/time_fixtures.h"

QUMO_FUZZ_SEEDS(line_writers)
{
    // One fixed time goes into each clock set below, so the seeds do not depend on when they are
    // made.
    const SYSTEMTIME t = testsupport::MakeSystemTime(2024, 5, 6, 7, 8, 9);
    // Puts the mode byte first and the structure's bytes, unchanged, after it.
    auto seed = [](std::uint8_t mode, const testsupport::Bytes& s) {
        fuzzseeds::Bytes out{mode};
        out.insert(out.end(), s.begin(), s.end());
        return out;
    };
    testsupport::VelocityFields velocity;
    velocity.sensor.clock = t;
    testsupport::WaveHeaderFields header;
    header.clock = t;
    testsupport::OnboardWaveParFields par;
    par.clock = t;
    testsupport::StilonSystemFields system;
    system.clock = t;
    // The inertial and stage structures get no time or values here and go out with the defaults of
    // their field types.
    testsupport::ImuFields imu;
    testsupport::StageFields stage;
    testsupport::ProfileFields ravik;
    ravik.id = 0x40;
    ravik.cells = 2;
    ravik.sensor.clock = t;
    return {
        {"velocity", seed(0x0B, testsupport::BuildVelocityData(velocity))},
        {"wave_header", seed(0x13, testsupport::BuildWaveHeader(header))},
        {"wave_sample", seed(0x13, testsupport::BuildWaveSample({}))},
        {"wave_parameters", seed(0x03, testsupport::BuildOnboardWavePar(par))},
        {"energy_spectrum", seed(0x03, testsupport::BuildEnergySpectrum(t, 0, 10000, {1, 2, 3}))},
        {"stilon_system", seed(0x03, testsupport::BuildStilonSystem(system))},
        {"inertial", seed(0x03, testsupport::BuildImu(imu))},
        {"stage", seed(0x03, testsupport::BuildStage(stage))},
        {"probe_check", seed(0x83, testsupport::BuildProbeCheck(3, 28, std::vector<BYTE>(84, 40)))},
        {"ravik_profile", seed(0x13, testsupport::BuildProfile(ravik))},
    };
}
