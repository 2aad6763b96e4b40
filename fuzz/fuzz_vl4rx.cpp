// The VL4RX configuration structure (id 0xB0) that such data files carry:
// imported into the records and a plan, then recalculated, validated, its
// figures worked out, and the records it made loaded into a second plan.
//
// Input: mode byte, then the structure. Mode bit 0 asks the import to check
// the checksum; bit 1 repairs the frame and checksum first.
//
// Oracle: the plans' real fields are finite (the structure holds only whole
// numbers).
#include <cstdint>
#include <vector>

#include "config/cconfig.h"
#include "config/xq_conf.h"
#include "fuzz_input.h"
#include "fuzz_plan.h"
#include "support/config_builders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzinput::Reader in(data, size);
    const std::uint8_t mode = in.Take<std::uint8_t>();
    const auto rest = in.Rest();
    std::vector<BYTE> block(rest.begin(), rest.end());
    if ((mode & 2) != 0) {
        block.resize(std::max<std::size_t>(block.size(), 66), 0);
        block[0] = kStructureSync;
        block[1] = 0xB0;
        block[2] = 33;
        block[3] = 0;
        testsupport::FixChecksum(block);
    }

    CXqConf conf;
    CConfig plan;
    plan.SetDefaults();
    if (!plan.ImportVl4rxBlock(block, conf, (mode & 1) != 0))
        return 0;
    fuzzplan::RequireFiniteFields(plan, "import");
    fuzzplan::RecalculateAndCheck(plan);
    fuzzplan::RequireFiniteFields(plan, "recalculating the import");

    CConfig loaded;
    loaded.SetDefaults();
    loaded.LoadFromConf(conf, 0);
    fuzzplan::RecalculateAndCheck(loaded);
    fuzzplan::RequireFiniteFields(loaded, "loading the imported records");
    return 0;
}
