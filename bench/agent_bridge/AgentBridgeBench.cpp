// The agent-database work of the App, on disk: the day analyses against a bare sqlite3 scan of the
// same rows (measured in the same process, interleaved), the start-up copy as a whole job (read,
// store in the App's database, mark), the catch-up of a large backlog, and the longest stall of
// the UI thread while each runs.
//
// Files go to $PELTO_BENCH_DIR, default /var/tmp (a disk, not a tmpfs, so commits pay their
// syncs).
#include "AgentBenchDay.h"
#include "AgentDbFixture.h"
#include "StallMeter.h"

#include "core/database/AppDatabase.h"
#include "core/database/Filter.h"
#include "core/database/daos/ActivityDao.h"
#include "core/platform/Clock.h"
#include "data/datasources/agent/AgentBootstrap.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/agent/AgentDayWindow.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <time.h>
#include <vector>

using pelto::bench::AgentBenchApp;
using pelto::bench::elapsedMs;
using pelto::bench::median;
using pelto::bench::StallMeter;
using pelto::data::AgentBootstrap;
using pelto::data::AgentBridgeService;
using pelto::data::AgentDayWindow;
using pelto::testing::AgentDbFixture;

namespace {

// Two heavy days beside 30 ordinary ones: 20,000 rows (a busy day) and 320,000 (far beyond
// any real day, where a cost per row shows).
const QDate kFirstDay(2025, 2, 20);
const QDateTime kDay20k(QDate(2025, 3, 7), QTime(12, 0));
const QDateTime kDay320k(QDate(2025, 3, 8), QTime(12, 0));
constexpr int kOrdinaryRows = 500;
constexpr int kCopyRows = 5000;
constexpr int kBacklogRows = 50'000;

// Browser pages and editor files carry a number ("%1"): a real day has thousands of distinct
// titles, and the keyword rules run once per distinct title.
const AgentBenchApp kApps[] = {
    {"code", "file%1.cpp — pelto"},
    {"org.gnome.Terminal", "~/src — bash"},
    {"firefox", "Fix crash · Pull Request #%1 · quillfen/pelto · GitHub"},
    {"firefox", "Ünïcode Sõng %1 - YouTube"},
    {"firefox", "productive"},
    {"firefox", "Order %1 — Your Account — Online Shop"},
    {"google-chrome", "Why does my build fail? (question %1) - r/cpp - Reddit"},
    {"google-chrome", "std::vector<T>::reserve %1 - cppreference.com"},
    {"chromium", "Inbox (%1) - someone@example.org - Gmail"},
    {"com.hnc.Discord", "#general"},
    {"org.gnome.Nautilus", "Documents"},
    {"com.spotify.client", "Spotify"},
    {"org.gnome.Shell", ""},
    {"org.quillfen.pelto", "Pelto"},
    {"thunderbird.mail", "Inbox"},
    {"com.figma.Desktop", "Design"},
};

QTemporaryDir *g_home = nullptr;
AgentDbFixture *g_db = nullptr;
AgentBridgeService *g_bridge = nullptr;

int rowsOf(const QDate &date) {
    if (date == kDay20k.date())
        return 20'000;
    if (date == kDay320k.date())
        return 320'000;
    return kOrdinaryRows;
}

void setUp() {
    g_home = pelto::bench::makeAgentBenchHome(QStringLiteral("pelto-bridge-bench"));
    g_db = new AgentDbFixture;
    g_db->begin();
    for (int day = 0; day < 32; ++day) {
        const QDate date = kFirstDay.addDays(day);
        pelto::bench::fillAgentDay(*g_db, date, rowsOf(date), quint32(day + 100), kApps);
    }
    g_db->commit();
    g_db->exec(QStringLiteral("UPDATE events SET synced = 1"));
    g_bridge = new AgentBridgeService;
}

struct StallPeaks {
    double gapMs = 0;
    double busyMs = 0;
    void add(const StallMeter &meter) {
        gapMs = std::max(gapMs, meter.longestMs());
        busyMs = std::max(busyMs, meter.longestBusyMs());
    }
    void report(benchmark::State &state) const {
        state.counters["ui_gap_max_ms"] = gapMs;
        state.counters["ui_busy_max_ms"] = busyMs;
    }
};

// The probe alone for one second with nothing else to do: the floor of both UI figures on this
// machine (scheduling, and on a virtual machine the time the host takes the CPU away).
void BM_ProbeIdle(benchmark::State &state) {
    StallPeaks peaks;
    for (auto _ : state) {
        StallMeter meter;
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        peaks.add(meter);
    }
    peaks.report(state);
}
BENCHMARK(BM_ProbeIdle)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Day analyses against the bare scan --------------------------------------------------------

const char *const kThreeColumns = "SELECT timestamp, bundle_id, window_title FROM events WHERE "
                                  "timestamp >= ? AND timestamp < ? ORDER BY timestamp ASC";

// The floor: a read-only connection, the analysis's own query, every column of every row
// touched, close; on the calling thread, with nothing done with the rows.
int bareScan(const char *sql, const QDateTime &day) {
    const AgentDayWindow window = AgentDayWindow::of(day);
    const QByteArray from = window.start.toUtf8();
    const QByteArray to = window.end.toUtf8();
    const QByteArray path = QFile::encodeName(g_db->path());
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &query, nullptr);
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

// The same on a worker thread of the pool the analyses use, awaited as they are.
QCoro::Task<int> bareScanOnWorker(const char *sql, QDateTime day) {
    co_return co_await QtConcurrent::run(&bareScan, sql, day);
}

struct Analysis {
    const char *sql; // the query the analysis runs
    std::function<void(const QDateTime &)> run;
};

Analysis analysis(int which) {
    switch (which) {
    case 0:
        return {kThreeColumns, [](const QDateTime &day) {
                    benchmark::DoNotOptimize(
                        QCoro::waitFor(g_bridge->diagnoseConcentrationLeaks(day)));
                }};
    case 1:
        return {"SELECT bundle_id, window_title FROM events WHERE timestamp >= ? AND timestamp < "
                "? ORDER BY timestamp ASC",
                [](const QDateTime &day) {
                    benchmark::DoNotOptimize(
                        QCoro::waitFor(g_bridge->getDistractionBreakdown(day)));
                }};
    case 2:
        return {"SELECT timestamp, bundle_id FROM events WHERE timestamp >= ? AND timestamp < ? "
                "ORDER BY timestamp ASC",
                [](const QDateTime &day) {
                    benchmark::DoNotOptimize(
                        QCoro::waitFor(g_bridge->getOffSessionFocusBlocks(day)));
                }};
    default:
        return {kThreeColumns, [](const QDateTime &day) {
                    benchmark::DoNotOptimize(
                        QCoro::waitFor(g_bridge->getHourlyFocusBreakdown(day)));
                }};
    }
}

// Each iteration runs the bare scan and the analysis back to back (in alternating order), so
// both see the same machine; the iteration's time is the analysis's. The analysis reads on a
// worker thread, and so does the bare scan it is compared with (`bare_ms`, `x_bare`): the same
// scan on the calling thread took 94 ms against 142 ms on a worker in one run, and the other
// way round in another, with the heap and cache state of each thread, so a ratio across threads
// measured the threads more than the analysis. The scan on the calling thread is kept beside it
// (`bare_ui_ms`, `x_bare_ui`). Counters are medians: of the scans, and of the per-iteration
// ratios. With probe:1 the UI thread is watched while the analysis runs; the probe keeps that
// thread busy, so times are read from probe:0.
void BM_Analysis(benchmark::State &state) {
    const Analysis subject = analysis(int(state.range(0)));
    const QDateTime day = state.range(1) == 20'000 ? kDay20k : kDay320k;
    const bool probe = state.range(2) != 0;
    std::vector<double> bare;
    std::vector<double> bareUi;
    std::vector<double> ratios;
    std::vector<double> ratiosUi;
    StallPeaks peaks;
    bool bareFirst = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        double bareMs = 0;
        double bareUiMs = 0;
        double analysisMs = 0;
        const auto timeBare = [&] {
            timer.start();
            benchmark::DoNotOptimize(QCoro::waitFor(bareScanOnWorker(subject.sql, day)));
            bareMs = elapsedMs(timer);
            timer.start();
            benchmark::DoNotOptimize(bareScan(subject.sql, day));
            bareUiMs = elapsedMs(timer);
        };
        if (bareFirst)
            timeBare();
        {
            std::optional<StallMeter> meter;
            if (probe)
                meter.emplace();
            timer.start();
            subject.run(day);
            analysisMs = elapsedMs(timer);
            if (meter)
                peaks.add(*meter);
        }
        if (!bareFirst)
            timeBare();
        bareFirst = !bareFirst;
        state.SetIterationTime(analysisMs / 1e3);
        bare.push_back(bareMs);
        bareUi.push_back(bareUiMs);
        ratios.push_back(analysisMs / bareMs);
        ratiosUi.push_back(analysisMs / bareUiMs);
    }
    state.counters["bare_ms"] = median(bare);
    state.counters["x_bare"] = median(ratios);
    state.counters["bare_ui_ms"] = median(bareUi);
    state.counters["x_bare_ui"] = median(ratiosUi);
    if (probe)
        peaks.report(state);
}
BENCHMARK(BM_Analysis)
    ->ArgNames({"analysis", "rows", "probe"})
    ->ArgsProduct({{0, 1, 2, 3}, {20'000, 320'000}, {0, 1}})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
// analysis: 0 concentration leaks, 1 distraction breakdown, 2 focus blocks, 3 hourly breakdown.

// --- Start-up copy --------------------------------------------------------------------------

// A fresh App database file with its schema, so each copy starts from the same state.
std::unique_ptr<pelto::db::AppDatabase> freshAppDatabase(int serial) {
    const QString path = g_home->path() + QStringLiteral("/pelto-%1.db").arg(serial);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    auto db = std::make_unique<pelto::db::AppDatabase>(path);
    std::vector<pelto::db::OrderBy> order;
    QCoro::waitFor(
        db->select(&pelto::db::AppDatabase::sessions(), pelto::db::Filter{}, order, std::nullopt));
    return db;
}

void markUntaken(int rows) {
    g_db->exec(QStringLiteral("UPDATE events SET synced = 0 WHERE id IN (SELECT id FROM events "
                              "ORDER BY id LIMIT %1)")
                   .arg(rows));
}

// The whole start-up job for 5,000 waiting rows: read from the agent's database, stored in a
// fresh App database and marked taken, as the App runs it at start (the agent is not enabled,
// so the installation step returns at once). A bridge of its own per run, as each App start has.
void BM_StartupCopy5000(benchmark::State &state) {
    StallPeaks peaks;
    int serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        markUntaken(kCopyRows);
        auto database = freshAppDatabase(serial++);
        pelto::db::ActivityDao dao(database.get(), pelto::platform::Clock::system());
        AgentBridgeService bridge;
        AgentBootstrap bootstrap(&bridge, &dao);
        std::optional<StallMeter> meter;
        meter.emplace();
        state.ResumeTiming();

        const int stored = QCoro::waitFor(bootstrap.run());

        state.PauseTiming();
        peaks.add(*meter);
        meter.reset();
        if (stored != kCopyRows)
            state.SkipWithError("the copy did not store 5,000 rows");
        database.reset();
        state.ResumeTiming();
    }
    peaks.report(state);
}
BENCHMARK(BM_StartupCopy5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A backlog of 50,000 waiting rows (a week with the App closed) copied by one start-up job into
// one App database, 5,000 rows to a batch: the time until none is left.
void BM_Backlog50000(benchmark::State &state) {
    StallPeaks peaks;
    int serial = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        markUntaken(kBacklogRows);
        auto database = freshAppDatabase(serial++);
        pelto::db::ActivityDao dao(database.get(), pelto::platform::Clock::system());
        AgentBridgeService bridge;
        AgentBootstrap bootstrap(&bridge, &dao);
        std::optional<StallMeter> meter;
        meter.emplace();
        state.ResumeTiming();

        int total = 0;
        int runs = 0;
        for (int stored = -1; stored != 0; ++runs) {
            stored = QCoro::waitFor(bootstrap.run());
            total += stored;
        }

        state.PauseTiming();
        peaks.add(*meter);
        meter.reset();
        state.counters["runs"] = runs;
        if (total != kBacklogRows)
            state.SkipWithError("the backlog was not stored completely");
        database.reset();
        state.ResumeTiming();
    }
    peaks.report(state);
}
BENCHMARK(BM_Backlog50000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The title rewrite at its limit: 5,000 rows older than a day, in transactions of 500.
void BM_TitleRewrite5000(benchmark::State &state) {
    StallPeaks peaks;
    for (auto _ : state) {
        state.PauseTiming();
        g_db->exec(QStringLiteral("UPDATE events SET window_title = 'Song - YouTube' WHERE id IN "
                                  "(SELECT id FROM events ORDER BY id LIMIT 5000)"));
        std::optional<StallMeter> meter;
        meter.emplace();
        state.ResumeTiming();

        QCoro::waitFor(g_bridge->cleanupSensitiveTitles());

        state.PauseTiming();
        peaks.add(*meter);
        meter.reset();
        state.ResumeTiming();
    }
    peaks.report(state);
}
BENCHMARK(BM_TitleRewrite5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One pass of the live poll (500 waiting rows, the most a pass takes) over its open connection.
// The poll stays on the UI thread by design, so the whole pass is a UI-thread stall.
void BM_LivePollPass500(benchmark::State &state) {
    auto stream = g_bridge->eventStream();
    int received = 0;
    QObject::connect(stream.get(), &pelto::data::AgentEventStream::eventReceived,
                     [&received](const pelto::domain::ActivityEvent &) { ++received; });
    stream->listen();
    for (auto _ : state) {
        state.PauseTiming();
        markUntaken(500);
        received = 0;
        state.ResumeTiming();

        stream->pollOnce();

        state.PauseTiming();
        if (received != 500)
            state.SkipWithError("the pass did not take 500 rows");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LivePollPass500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The copy logs a few lines per run; keep the benchmark's table readable.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_bridge;
    delete g_db;
    delete g_home;
    return 0;
}
