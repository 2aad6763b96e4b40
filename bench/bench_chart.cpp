// Redraw of the largest graphs the program shows: a line graph of 57600
// points in 6 subsets (a long sweep) and a 200 x 39 contour.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>

#include "chart/chart_widget.h"
#include "bench_gui_app.h"

namespace {

QApplication& App()
{
    return BenchApp();
}

void LineGraphRedraw(benchmark::State& state)
{
    App();
    chart::ChartWidget w;
    w.resize(1000, 600);
    w.show();  // the repaint reaches the (offscreen) screen as well
    chart::ChartModel& m = w.Model();
    const int points = 57600, subsets = 6;
    m.SetSubsetCount(subsets);
    m.SetPointCount(points);
    for (int s = 0; s < subsets; ++s)
        for (int p = 0; p < points; ++p)
            m.SetCell(s, p, p / 16.0, p % 997 == 0 ? chart::kNoData : std::sin(p * 0.001 * (s + 1)) + s);
    m.rightAxisSubsets = 3;
    for (auto _ : state)
        w.Redraw();
    state.SetItemsProcessed(state.iterations() * points * subsets);
}
BENCHMARK(LineGraphRedraw)->Unit(benchmark::kMillisecond);

void ContourRedraw(benchmark::State& state)
{
    App();
    chart::ChartWidget w(chart::GraphKind::Contour);
    w.resize(1000, 600);
    w.show();  // the repaint reaches the (offscreen) screen as well
    chart::ChartModel& m = w.Model();
    const int freqs = 200, bins = 39;
    m.SetSubsetCount(bins);
    m.SetPointCount(freqs);
    double largest = 0;
    for (int d = 0; d < bins; ++d)
        for (int i = 0; i < freqs; ++i) {
            const double z = std::exp(-std::pow((i - 60) / 20.0, 2)) * std::exp(-std::pow((d - 20) / 5.0, 2));
            m.SetCell(d, i, 0.01 * (i + 1), 10.0 * d);
            m.SetZ(d, i, z);
            largest = std::max(largest, z);
        }
    m.contourStep = chart::ContourStep(largest);
    for (auto _ : state)
        w.Redraw();
}
BENCHMARK(ContourRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
