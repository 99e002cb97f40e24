// Views of a full store (200 records) against a baseline that creates one
// ICU formatter per record, measured in the same run.
#include "support/monitor_fixture.h"

#include <benchmark/benchmark.h>

namespace kestrelbay {
namespace {

void fillStore(SimpleFocusMonitor& monitor) {
    for (int i = 0; i < 200; ++i)
        monitor.records.push_front({1741944414.0 + i * 1.5, "App " + std::to_string(i % 17),
                                    "org.example.app" + std::to_string(i % 17), i % 3 == 0});
}

// What a refresh would cost if every record got a fresh formatter.
std::vector<std::string> eventLinesWithFormatterPerRecord(const SimpleFocusMonitor& monitor,
                                                          const DateFormatting& dates) {
    std::vector<std::string> lines;
    for (const FocusRecord& r : monitor.records) {
        const std::string time = dates.create(DateStyle::None, DateStyle::Medium)->format(r.timestamp);
        lines.push_back("[" + time + "] " + r.appName + (r.isQuickSwitch ? " *" : "") + "\n   \u2514\u2500 " +
                        r.bundleID);
    }
    return lines;
}

std::string csvWithFormatterPerRecord(const SimpleFocusMonitor& monitor, const DateFormatting& dates) {
    std::string out = "Timestamp,App Name,Bundle ID,Quick Switch\n";
    for (auto r = monitor.records.rbegin(); r != monitor.records.rend(); ++r)
        out += "\"" + dates.create(DateStyle::Short, DateStyle::Medium)->format(r->timestamp) + "\",\"" +
               r->appName + "\",\"" + r->bundleID + "\"," + (r->isQuickSwitch ? "true" : "false") + "\n";
    return out;
}

void BM_EventLines(benchmark::State& state) {
    testing::MonitorFixture f;
    fillStore(*f.monitor);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.monitor->eventLines());
}
BENCHMARK(BM_EventLines);

void BM_EventLinesBaseline(benchmark::State& state) {
    testing::MonitorFixture f;
    fillStore(*f.monitor);
    for (auto _ : state)
        benchmark::DoNotOptimize(eventLinesWithFormatterPerRecord(*f.monitor, f.dates));
}
BENCHMARK(BM_EventLinesBaseline);

void BM_CsvString(benchmark::State& state) {
    testing::MonitorFixture f;
    fillStore(*f.monitor);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.monitor->csvString());
}
BENCHMARK(BM_CsvString);

void BM_CsvStringBaseline(benchmark::State& state) {
    testing::MonitorFixture f;
    fillStore(*f.monitor);
    for (auto _ : state)
        benchmark::DoNotOptimize(csvWithFormatterPerRecord(*f.monitor, f.dates));
}
BENCHMARK(BM_CsvStringBaseline);

void BM_TopApps(benchmark::State& state) {
    testing::MonitorFixture f;
    fillStore(*f.monitor);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.monitor->topApps());
}
BENCHMARK(BM_TopApps);

} // namespace
} // namespace kestrelbay

BENCHMARK_MAIN();
