// Reading device definitions and building station records.
#include <string>

#include <benchmark/benchmark.h>

#include "config/device_definitions.h"
#include "config/xq_ctrl.h"

namespace {

// Generates definition text of a chosen size and times loading it, then separately times building
// a station from a control object. The text is made before the timed loop, so only the loading
// counts.
std::string DefinitionsText(int products)
{
    std::string text = "<?xml version=\"1.0\"?>\r\n";
    // Ten products go to each manufacturer, so the count rounds down to a multiple of ten: 1000
    // gives 100 manufacturers, 15 gives one, and fewer than ten give none.
    for (int m = 0; m < products / 10; ++m) {
        text += "<manufacturer mid=\"" + std::to_string(m) + "\" name=\"Maker\">\r\n"
                "  <description>Sensors</description>\r\n  <icon_file>m.ico</icon_file>\r\n";
        // Product ids run on across manufacturers, so none repeats: manufacturer 3 holds 30 to 39.
        for (int p = 0; p < 10; ++p)
            text += "  <product pid=\"" + std::to_string(m * 10 + p) + "\" name=\"Sensor\">\r\n"
                    "    <decoder>linear</decoder>\r\n  </product>\r\n";
        text += "</manufacturer>\r\n";
    }
    return text;
}

void BM_LoadDefinitions(benchmark::State& state)
{
    const std::string text = DefinitionsText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new object on each pass keeps definitions from piling up between loads; its
        // construction and destruction are timed too.
        CDeviceDefinitions defs;
        defs.LoadText(text);
        benchmark::DoNotOptimize(defs.GetCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadDefinitions)->Arg(10)->Arg(1000);

void BM_BuildStation(benchmark::State& state)
{
    CXqCtrl ctrl;
    ctrl.m_bAnalog1Present = true;
    ctrl.m_bAnalog2Present = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ctrl.BuildStation());
    }
}
BENCHMARK(BM_BuildStation);

}  // namespace
