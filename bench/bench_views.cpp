// Refresh of the data tabs for one 128-cell 4-beam current record (with its
// sensor record and a wave burst): every table built from the records and
// painted, and the current-profile list's texts of all 128 rows and its
// visible part painted. New records arrive at up to 2 Hz.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include "document/deploy_doc.h"
#include "platform/settings.h"
#include "support/data_builders.h"
#include "support/time_fixtures.h"
#include "views/data_views.h"
#include "bench_gui_app.h"

namespace {

using namespace testsupport;

QApplication& App()
{
    return BenchApp();
}

struct Fixture {
    Fixture()
    {
        App();
        DocAppInfo app;
        app.cmdInfo = &switches;
        switches.m_bZezoZurcessing = 1;
        DocSeams seams;
        seams.settings = &store;
        doc = std::make_unique<CDeployDoc>(app, seams);
        doc->OnNewDocument();
        const int cells = CCurrentData::kMaxCells;
        doc->m_config.NumberOfBeams = 4;
        doc->m_config.CoordinateSystem = 0;
        doc->m_config.NumberOfCells = cells;
        ProfileFields f;
        f.id = 0x21;
        f.beams = 4;
        f.cells = cells;
        f.sensor.clock = MakeSystemTime(2024, 6, 14, 10, 30, 15);
        f.velocity.assign(4, {});
        f.amplitude.assign(4, {});
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < cells; ++c) {
                f.velocity[static_cast<std::size_t>(b)].push_back(static_cast<std::int16_t>(37 * c - 50 * b));
                f.amplitude[static_cast<std::size_t>(b)].push_back(static_cast<BYTE>(200 - c));
            }
        f.correlation = f.amplitude;
        CCurrentData& r = doc->m_current;
        r.m_instrumentType = 3;
        r.m_beams = 4;
        r.m_configuredCells = r.m_cells = cells;
        r.Decode(nullptr, BuildProfile(f));
        doc->m_sensor.Decode(nullptr, BuildProfile(f));
        tabs = std::make_unique<CDataTabbedView>(doc.get(), true);
        tabs->resize(700, 450);
        tabs->OnUpdate(cells);
        // Shown (offscreen), so that the tabs and the list are laid out as
        // on the screen and paint their full size.
        tabs->show();
        for (int i = tabs->count() - 1; i >= 0; --i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
        }
    }
    ~Fixture()
    {
        tabs.reset();
        doc.reset();
    }
    CCmdLineInfo switches;
    plat::MemorySettingsStore store;
    std::unique_ptr<CDeployDoc> doc;
    std::unique_ptr<CDataTabbedView> tabs;
};

void RefreshAllTables(benchmark::State& state)
{
    Fixture fx;
    QImage image(700, 450, QImage::Format_ARGB32_Premultiplied);
    ProfileListModel& model = *fx.tabs->m_pProfileView->Model();
    for (auto _ : state) {
        for (int i = 0; i < fx.tabs->count(); ++i) {
            QWidget* w = fx.tabs->widget(i);
            if (auto* table = qobject_cast<CDataScrollView*>(w)) {
                QPainter p(&image);
                table->PaintTable(p, image.rect(), QPoint());
            }
        }
        // The list: every text of every row, then its visible part painted.
        int chars = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            for (int col = 0; col < model.columnCount(); ++col)
                chars += model.data(model.index(row, col), Qt::DisplayRole).toString().size();
        benchmark::DoNotOptimize(chars);
        fx.tabs->m_pProfileView->render(&image);
    }
}
BENCHMARK(RefreshAllTables)->Unit(benchmark::kMillisecond);

// The data tabs as the document's views: a new record refreshes the visible tab.
class TabsAsViews : public DocViews {
public:
    explicit TabsAsViews(CDataTabbedView*& tabs) : tabs_(tabs) {}
    void UpdateAllViews(long hint) override { tabs_->OnUpdate(hint); }
    void ApplyGraphSettings(int) override {}
    void ApplyProbeColorScheme() override {}
    void SetDataViewFont(const LogFont&) override {}
    void UpdateActiveDataView() override { tabs_->UpdateActiveView(); }

private:
    CDataTabbedView*& tabs_;
};

// What one record costs the GUI thread: the document takes the profile over
// from the link (the copy, the cell summary, the visible tab's refresh) and the
// visible tab repaints. Argument: the visible tab's index (0 Wave, 1 Current,
// 3 Sensors).
void NewRecordOnTheVisibleTab(benchmark::State& state)
{
    Fixture fx;
    CDataTabbedView* tabs = fx.tabs.get();
    TabsAsViews views(tabs);
    DocAppInfo app;
    app.cmdInfo = &fx.switches;
    DocSeams seams;
    seams.settings = &fx.store;
    seams.views = &views;
    CDeployDoc doc(app, seams);
    doc.m_config = fx.doc->m_config;
    doc.m_comm.m_currentData = fx.doc->m_current;
    doc.m_comm.m_sensorData = fx.doc->m_sensor;
    tabs->AttachDocument(&doc);
    tabs->setCurrentIndex(static_cast<int>(state.range(0)));
    QApplication::processEvents();
    QWidget* visible = tabs->currentWidget();
    QImage image(visible->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        doc.OnNewData(0x21);
        visible->render(&image);
    }
    tabs->AttachDocument(fx.doc.get());
}
BENCHMARK(NewRecordOnTheVisibleTab)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
