// Per-operation costs inside the agent: appending one row to the event database (a real file,
// WAL, the agent's own statements), stamping it, and naming a window's application.

#include "EventStore.h"
#include "Logger.h"
#include "Timestamp.h"
#include "appid/AppId.h"
#include "appid/DesktopEntryIndex.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using namespace pelto::agent;

namespace {

std::string temporaryFolder() {
    char tmpl[] = "/tmp/pelto-store-bench.XXXXXX";
    return mkdtemp(tmpl);
}

void BM_InsertEvent(benchmark::State &state) {
    const std::string folder = temporaryFolder();
    Logger logger(folder + "/bench.log");
    EventStore store(logger, Clock::system(), folder + "/pelto");
    const std::optional<std::string> bundleId("org.example.Editor");
    const std::optional<std::string> title("Editor — report.odt");
    for (auto _ : state) {
        store.insertEvent("appSwitch", bundleId, title);
    }
    store.close();
    std::system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_InsertEvent)->Unit(benchmark::kMicrosecond);

void BM_FormatUtcTimestamp(benchmark::State &state) {
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatUtcTimestamp(now));
    }
}
BENCHMARK(BM_FormatUtcTimestamp);

void BM_ResolveApplicationId(benchmark::State &state) {
    const pelto::appid::DesktopEntryIndex index;
    const pelto::appid::WindowIdentity window{std::nullopt, "navigator", "Firefox-esr"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(pelto::appid::resolveApplicationId(window, index));
    }
    state.counters["desktop_files"] = static_cast<double>(index.entries().size());
}
BENCHMARK(BM_ResolveApplicationId);

void BM_BuildDesktopEntryIndex(benchmark::State &state) {
    for (auto _ : state) {
        pelto::appid::DesktopEntryIndex index;
        benchmark::DoNotOptimize(index.entries().size());
    }
}
BENCHMARK(BM_BuildDesktopEntryIndex)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
