// One refresh of the events window with a full store (200 records), the
// repaint it causes included, against the way it used to refresh (the whole
// text set anew on every tick), measured in the same run under Qt's
// offscreen platform. CPU time is the whole process's: Qt fills large areas
// on a pool of threads.
#include "platform/qt/qt_events_window.h"
#include "support/window_fixture.h"
#include "ui/focus_window.h"
#include "ui/report_text.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <utility>

namespace kestrelbay {
namespace {

std::deque<FocusRecord> fullStore(int newest) {
    std::deque<FocusRecord> records;
    for (int i = newest - 199; i <= newest; ++i)
        records.push_front({1741944414.0 + i * 1.5, "App " + std::to_string(i % 17),
                            "org.example.app" + std::to_string(i % 17), i % 3 == 0});
    return records;
}

// The old refresh, kept here only: every tick set the whole text again.
void refreshTheOldWay(QtEventsWindow& window, const SimpleFocusMonitor& monitor) {
    QPlainTextEdit* view = window.textView();
    view->setPlainText(QString::fromStdString(reportText(monitor)));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
}

// An open events window over a full store; `other` is the same store one
// activation later, for ticks whose text changes. It has no refresh timer:
// only the benchmark refreshes it.
struct OpenWindow {
    OpenWindow() : window(std::make_unique<FocusWindow>(f.monitor, f.services())) {
        window->setupUI();
        view = static_cast<QtEventsWindow*>(window->view());
        f.monitor->records = fullStore(199);
        view->show();
        if (!QTest::qWaitForWindowExposed(view))
            throw std::runtime_error("the events window was never exposed");
        window->refreshContent();
        QCoreApplication::processEvents();
    }
    // Each tick's text differs from the last one's.
    void changeStore() { std::swap(f.monitor->records, other); }

    testing::QtWindowFixture f;
    std::unique_ptr<FocusWindow> window;
    QtEventsWindow* view = nullptr; // the window's own, made by the Qt front end
    std::deque<FocusRecord> other = fullStore(200);
};

template <bool Changed> void BM_Refresh(benchmark::State& state) {
    OpenWindow open;
    for (auto _ : state) {
        if (Changed)
            open.changeStore();
        open.window->refreshContent();
        QCoreApplication::processEvents();
    }
}

template <bool Changed> void BM_RefreshBaseline(benchmark::State& state) {
    OpenWindow open;
    for (auto _ : state) {
        if (Changed)
            open.changeStore();
        refreshTheOldWay(*open.view, *open.f.monitor);
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_Refresh<true>)->Name("ChangedText")->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RefreshBaseline<true>)
    ->Name("ChangedTextBaseline")
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Refresh<false>)->Name("UnchangedText")->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RefreshBaseline<false>)
    ->Name("UnchangedTextBaseline")
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

} // namespace
} // namespace kestrelbay

int main(int argc, char* argv[]) {
    // Measured off any real desktop: only Qt's own layout and painting count.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
