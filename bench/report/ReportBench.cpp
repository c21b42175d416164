// The daily report's record for a busy day, as the report screen builds it on a cache miss (the
// 60-second refresh, a new session, another day): 20,000 agent rows on the day, 500 sessions
// (the session list's limit), against a bare sqlite3 scan of the same rows in the same
// iteration; and how long the UI thread is held meanwhile.
//
// Files go to $PELTO_BENCH_DIR, default /var/tmp (a disk, not a tmpfs).
#include "AgentBenchDay.h"
#include "AgentDbFixture.h"
#include "StallMeter.h"

#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/agent/AgentDayWindow.h"
#include "features/report/ReportInsights.h"
#include "features/report/ReportLoader.h"
#include "features/report/ReportMetrics.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <time.h>
#include <vector>

using pelto::bench::AgentBenchApp;
using pelto::bench::elapsedMs;
using pelto::bench::median;
using pelto::bench::StallMeter;
using pelto::data::AgentBridgeService;
using pelto::data::AgentDayWindow;
using pelto::testing::AgentDbFixture;
namespace report = pelto::report;

namespace {

const QDate kFirstDay(2025, 2, 26);
const QDateTime kDay(QDate(2025, 3, 7), QTime(12, 0));
const QDateTime kNow(QDate(2025, 3, 7), QTime(23, 0));
constexpr int kDayRows = 20'000;
constexpr int kOrdinaryRows = 500;
constexpr int kSessions = 500;

const AgentBenchApp kApps[] = {
    {"code", "main.cpp — pelto"},
    {"org.gnome.Terminal", "~/src — bash"},
    {"firefox", "Fix crash · Pull Request #12 · GitHub"},
    {"firefox", "Song - YouTube"},
    {"google-chrome", "r/cpp - Reddit"},
    {"chromium", "Inbox (3) - Gmail"},
    {"com.hnc.Discord", "#general"},
    {"org.gnome.Nautilus", "Documents"},
    {"com.spotify.client", "Spotify"},
    {"org.gnome.Shell", ""},
    {"org.quillfen.pelto", "Pelto"},
    {"com.figma.Desktop", "Design"},
};

QTemporaryDir *g_home = nullptr;
AgentDbFixture *g_db = nullptr;
AgentBridgeService *g_bridge = nullptr;
nlohmann::ordered_json *g_sessions = nullptr;

// The session list as the provider gives it: the newest 500, newest first, five a day back from
// the selected day, statuses and switches mixed.
nlohmann::ordered_json sessionList() {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    static const char *const kStatus[] = {"completed", "completed", "cancelled", "completed",
                                          "active"};
    for (int i = 0; i < kSessions; ++i) {
        const QDateTime start =
            QDateTime(kDay.date().addDays(-(i / 5)), QTime(8 + 2 * (i % 5), 7 * (i % 7)));
        nlohmann::ordered_json map = nlohmann::ordered_json::object();
        map["id"] = QStringLiteral("session-%1").arg(i).toStdString();
        map["started_at"] = start.toUTC().toString(Qt::ISODateWithMs).toStdString();
        map["duration_seconds"] = 1500 + 300 * (i % 4);
        map["elapsed_seconds"] = 240 + 97 * (i % 31);
        map["status"] = kStatus[i % 5];
        map["switch_count"] = i % 6;
        map["phone_unlocks"] = 0;
        map["intention"] = i % 3 == 0 ? nlohmann::ordered_json("Write the report")
                                      : nlohmann::ordered_json(nullptr);
        list.push_back(map);
    }
    return list;
}

void setUp() {
    g_home = pelto::bench::makeAgentBenchHome(QStringLiteral("pelto-report-bench"));
    g_db = new AgentDbFixture;
    g_db->begin();
    for (int day = 0; day < 12; ++day) {
        const QDate date = kFirstDay.addDays(day);
        pelto::bench::fillAgentDay(*g_db, date, date == kDay.date() ? kDayRows : kOrdinaryRows,
                                   quint32(day + 7), kApps);
    }
    g_db->commit();
    g_db->exec(QStringLiteral("UPDATE events SET synced = 1"));
    g_bridge = new AgentBridgeService;
    g_sessions = new nlohmann::ordered_json(sessionList());
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The floor: one read-only connection, the widest of the analyses' queries, every column of
// every row touched, close; on the calling thread, with nothing done with the rows.
int bareScan(const QDateTime &day) {
    const AgentDayWindow window = AgentDayWindow::of(day);
    const QByteArray from = window.start.toUtf8();
    const QByteArray to = window.end.toUtf8();
    const QByteArray path = QFile::encodeName(g_db->path());
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT timestamp, bundle_id, window_title FROM events WHERE "
                       "timestamp >= ? AND timestamp < ? ORDER BY timestamp ASC",
                       -1, &query, nullptr);
    sqlite3_bind_text(query, 1, from.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(query, 2, to.constData(), -1, SQLITE_STATIC);
    const int columns = sqlite3_column_count(query);
    int rows = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(query, c));
        ++rows;
    }
    sqlite3_finalize(query);
    sqlite3_close_v2(db);
    return rows;
}

// What a cache miss of the report screen costs: the copy of the session list taken on the UI
// thread, then the loader (session figures on one worker thread and the four analyses from one
// read of the day on another, the merge back on the UI thread), then the insights the state
// carries.
report::ReportMetrics reportMiss() {
    nlohmann::ordered_json maps = *g_sessions;
    report::ReportMetrics record =
        QCoro::waitFor(report::ReportLoader::load(g_bridge, std::move(maps), kDay, 20, kNow));
    benchmark::DoNotOptimize(report::milestones(record));
    benchmark::DoNotOptimize(report::streakCells(record, 20, kNow.date()));
    return record;
}

// Each iteration runs the bare scan and the report back to back (alternating which goes
// first), so both meet the same machine; the iteration's time is the report's. Counters: the
// bare scan's median, the median of the per-iteration ratios, and the UI thread's own CPU time
// for the whole report (all of it, not only the longest stretch). With probe:1 the UI thread is
// watched while the report is built; the probe keeps that thread busy, so read times from
// probe:0.
void BM_ReportDay(benchmark::State &state) {
    const bool probe = state.range(0) != 0;
    std::vector<double> bare;
    std::vector<double> ratios;
    std::vector<double> uiCpu;
    double gapMax = 0;
    double busyMax = 0;
    bool bareFirst = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        double bareMs = 0;
        const auto timeBare = [&] {
            timer.start();
            benchmark::DoNotOptimize(bareScan(kDay));
            bareMs = elapsedMs(timer);
        };
        if (bareFirst)
            timeBare();
        double reportMs = 0;
        {
            std::optional<StallMeter> meter;
            if (probe)
                meter.emplace();
            const double cpu = threadCpuMs();
            timer.start();
            const report::ReportMetrics record = reportMiss();
            reportMs = elapsedMs(timer);
            uiCpu.push_back(threadCpuMs() - cpu);
            if (record.sessionCount != kSessions || record.hours[12].activeMin == 0) {
                const std::string why = "the report came back with " +
                                        std::to_string(record.sessionCount) + " sessions and " +
                                        std::to_string(record.hours[12].activeMin) +
                                        " active minutes at noon";
                state.SkipWithError(why.c_str());
            }
            if (meter) {
                gapMax = std::max(gapMax, meter->longestMs());
                busyMax = std::max(busyMax, meter->longestBusyMs());
            }
        }
        if (!bareFirst)
            timeBare();
        bareFirst = !bareFirst;
        state.SetIterationTime(reportMs / 1e3);
        bare.push_back(bareMs);
        ratios.push_back(reportMs / bareMs);
    }
    state.counters["bare_ms"] = median(bare);
    state.counters["x_bare"] = median(ratios);
    state.counters["ui_cpu_ms"] = median(uiCpu);
    if (probe) {
        state.counters["ui_gap_max_ms"] = gapMax;
        state.counters["ui_busy_max_ms"] = busyMax;
    }
}
BENCHMARK(BM_ReportDay)
    ->ArgNames({"probe"})
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// The agent's part alone: the four analyses from one read of the day, as the report makes
// them...
void BM_AnalysesOneRead(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(g_bridge->analyseDay(kDay)));
}
BENCHMARK(BM_AnalysesOneRead)->Unit(benchmark::kMillisecond)->Iterations(15);

QCoro::Task<int> fourReadsAtOnce() {
    QCoro::Task<QList<pelto::data::HourlyFocusRow>> hours = g_bridge->getHourlyFocusBreakdown(kDay);
    QCoro::Task<pelto::data::OffSessionFocusBlocks> blocks =
        g_bridge->getOffSessionFocusBlocks(kDay);
    QCoro::Task<QList<pelto::data::DistractionBreakdownEntry>> distractions =
        g_bridge->getDistractionBreakdown(kDay);
    QCoro::Task<pelto::data::LeakDiagnosis> leaks = g_bridge->diagnoseConcentrationLeaks(kDay);
    const QList<pelto::data::HourlyFocusRow> h = co_await std::move(hours);
    const pelto::data::OffSessionFocusBlocks b = co_await std::move(blocks);
    const QList<pelto::data::DistractionBreakdownEntry> d = co_await std::move(distractions);
    const pelto::data::LeakDiagnosis l = co_await std::move(leaks);
    co_return int(h.size() + b.totalBlocks + d.size() + l.leaks.size());
}

// ...against four reads at once, one per analysis, as the report made them before...
void BM_AnalysesFourReadsAtOnce(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(fourReadsAtOnce()));
}
BENCHMARK(BM_AnalysesFourReadsAtOnce)->Unit(benchmark::kMillisecond)->Iterations(15);

// ...and one after the other.
void BM_AnalysesOneByOne(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(g_bridge->getHourlyFocusBreakdown(kDay)));
        benchmark::DoNotOptimize(QCoro::waitFor(g_bridge->getOffSessionFocusBlocks(kDay)));
        benchmark::DoNotOptimize(QCoro::waitFor(g_bridge->getDistractionBreakdown(kDay)));
        benchmark::DoNotOptimize(QCoro::waitFor(g_bridge->diagnoseConcentrationLeaks(kDay)));
    }
}
BENCHMARK(BM_AnalysesOneByOne)->Unit(benchmark::kMillisecond)->Iterations(10);

// The parts on their own. The session figures run on a worker thread in the App.
void BM_SessionFigures500(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(report::build4(*g_sessions, kDay, 20, kNow));
}
BENCHMARK(BM_SessionFigures500)->Unit(benchmark::kMicrosecond);

// On the UI thread: the copy of the session list handed to the worker...
void BM_SessionListCopy500(benchmark::State &state) {
    for (auto _ : state) {
        nlohmann::ordered_json copy = *g_sessions;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SessionListCopy500)->Unit(benchmark::kMicrosecond);

// ...and the merge with the insights the state carries.
void BM_MergeAndInsights(benchmark::State &state) {
    const report::ReportMetrics record = report::build4(*g_sessions, kDay, 20, kNow);
    report::AgentDayAnalyses agent;
    for (int h = 0; h < 24; ++h)
        agent.hours[h] = {h % 7, h % 5, 40, h};
    agent.bestBlockMin = 30;
    for (const report::ReportSession &s : record.daySessions)
        benchmark::DoNotOptimize(s);
    for (auto _ : state) {
        const report::ReportMetrics merged = report::mergeAgent(record, agent);
        benchmark::DoNotOptimize(report::milestones(merged));
        benchmark::DoNotOptimize(report::streakCells(merged, 20, kNow.date()));
        benchmark::DoNotOptimize(report::focusMuscle(merged));
    }
}
BENCHMARK(BM_MergeAndInsights)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_sessions;
    delete g_bridge;
    delete g_db;
    delete g_home;
    return 0;
}
