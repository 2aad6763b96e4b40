// Playback at the highest rate (1 ms between records) through the main
// window with all its views: records per second through the document, the
// GUI thread's share of the time and the longest stretch the event loop was
// away. And the listing of the measurements of a 100 MB recording of wave
// bursts by the data-record window's scan.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <ctime>
#include <filesystem>
#include <memory>

#include "app/main_frame.h"
#include "document/commands.h"
#include "document/deploy_doc.h"
#include "document/measurement_list.h"
#include "platform/settings.h"
#include "support/data_file_builder.h"
#include "support/playback_main_window.h"
#include "support/recording_files.h"
#include "bench_gui_app.h"

namespace {

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void BM_PlaybackThroughMainWindow(benchmark::State& state)
{
    BenchApp();
    QTemporaryDir dir;
    testsupport::RecordingSpec spec;
    spec.profiles = static_cast<int>(state.range(0));
    spec.sensors = true;
    testsupport::PlaybackMainWindow window(testsupport::WriteRecording(dir.path().toStdString(), spec), true);
    CMainFrame* frame = window.frame.get();
    CDeployDoc* doc = window.doc.get();
    frame->resize(1400, 900);
    frame->show();
    BenchApp().processEvents();

    double records = 0, wall = 0, cpu = 0, longest = 0;
    for (auto _ : state) {
        frame->RunCommand(cmd::kPlaybackFile);
        QElapsedTimer clock;
        clock.start();
        const double cpu0 = ThreadCpuSeconds();
        frame->RunCommand(cmd::kPlay);
        qint64 last = 0;
        while (doc->m_bPlayback != 0 && clock.elapsed() < 60000) {
            BenchApp().processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, (now - last) * 1e-6);
            last = now;
        }
        wall += clock.nsecsElapsed() * 1e-9;
        cpu += ThreadCpuSeconds() - cpu0;
        records += spec.profiles;
    }
    state.counters["records_per_s"] = records / wall;
    state.counters["gui_thread_share"] = cpu / wall;
    state.counters["longest_loop_gap_ms"] = longest;
}
BENCHMARK(BM_PlaybackThroughMainWindow)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A recording of about 100 MB: profiles each followed by a 2048-sample wave
// burst, as a wave deployment records them.
std::string HundredMegabytes(const std::string& folder)
{
    testsupport::RecordingSpec burstSpec;
    burstSpec.profiles = 1;
    burstSpec.burstsAfter = {0};
    burstSpec.burstSamples = 2048;
    std::vector<testsupport::Bytes> burst = testsupport::RecordingStructures(burstSpec);
    burst.erase(burst.begin());   // the profile
    std::size_t burstBytes = 0;
    for (const auto& b : burst)
        burstBytes += b.size();
    testsupport::RecordingSpec spec;
    const int measurements = static_cast<int>(100'000'000 / (burstBytes + 200));
    testsupport::DataFileBuilder builder(testsupport::HolderSpec(3), 4);
    builder.Plan().WaveSamples = 2048;
    for (int n = 0; n < measurements; ++n)
        builder.Add(testsupport::RecordingProfile(spec, n)).Add(burst);
    return builder.Write(folder, "wave100mb");
}

void BM_ListMeasurements100MB(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = HundredMegabytes(dir.path().toStdString());
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::size_t listed = 0;
    for (auto _ : state) {
        MeasurementScan scan;
        scan.Open(path);
        while (scan.Continue(64)) {
        }
        listed = scan.Entries().size();
    }
    state.counters["megabytes"] = megabytes;
    state.counters["measurements"] = static_cast<double>(listed);
}
BENCHMARK(BM_ListMeasurements100MB)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
