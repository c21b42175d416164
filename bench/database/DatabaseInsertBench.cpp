// 10,000 deep-session inserts through the App's database layer against a bare sqlite3 loop
// doing the same inserts in the same transaction mode, and the longest stall of the UI thread's
// event loop while the layer works (the "probe:1" runs; the probe keeps the UI thread busy, so
// the times to compare are those of the "probe:0" runs).
//
// BM_Ratio_OneAtATime interleaves the bare loop and the layer in short chunks, alternating which
// goes first, so both meet the same machine load; its ratio is the figure to quote for the
// hand-over cost.

#include "StallMeter.h"
#include "core/database/AppDatabase.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>

using namespace pelto::db;
using pelto::bench::StallMeter;

namespace {

constexpr int kRows = 10'000;
const QDateTime kStart(QDate(2026, 5, 4), QTime(8, 0));

// The rows, built once so that neither side's timing includes making them.
const std::vector<DeepSessionRecordsCompanion> &records() {
    static const std::vector<DeepSessionRecordsCompanion> rows = [] {
        std::vector<DeepSessionRecordsCompanion> out;
        out.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            out.push_back(DeepSessionRecordsCompanion::insert(
                QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                kStart.addSecs(i), 1500, std::optional<QString>(QStringLiteral("Write the report")),
                QStringLiteral(R"(["org.gnome.Terminal","code"])")));
        return out;
    }();
    return rows;
}

// Where the files go: PELTO_BENCH_DIR (a tmpfs, say, to see the layer's own cost without the
// disk's syncs) or the system's temporary folder.
std::unique_ptr<QTemporaryDir> benchDir() {
    const QString base = qEnvironmentVariable("PELTO_BENCH_DIR");
    return base.isEmpty()
               ? std::make_unique<QTemporaryDir>()
               : std::make_unique<QTemporaryDir>(base + QStringLiteral("/dbbench-XXXXXX"));
}

// A file that already has the App's schema, so no case pays for the schema step.
QString preparedFile(QTemporaryDir &dir) {
    const QString path = dir.filePath(QStringLiteral("pelto.db"));
    AppDatabase db(path);
    QCoro::waitFor(db.select(&AppDatabase::sessions(), Filter{}, {}, std::nullopt));
    return path;
}

QCoro::Task<void> insertOneAtATime(DeepSessionDao *dao, std::size_t begin = 0,
                                   std::size_t end = kRows) {
    for (std::size_t i = begin; i < end; ++i)
        co_await dao->insertSession(records()[i]);
}

qint64 cpuNs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Wall time and CPU time of one run of `work`: the calling (UI) thread's own and that of every
// other thread of the process (the database thread, for the layer).
struct RunCost {
    double wallMs = 0;
    double uiCpuMs = 0;
    double otherCpuMs = 0;
};

template <typename Work> RunCost measure(Work work) {
    QElapsedTimer wall;
    const qint64 thread0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    const qint64 process0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    wall.start();
    work();
    RunCost cost;
    cost.wallMs = double(wall.nsecsElapsed()) / 1e6;
    const qint64 thread = cpuNs(CLOCK_THREAD_CPUTIME_ID) - thread0;
    cost.uiCpuMs = double(thread) / 1e6;
    cost.otherCpuMs = double(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - process0 - thread) / 1e6;
    return cost;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<AppDatabase::Write> batchRows() {
    std::vector<AppDatabase::Write> writes;
    writes.reserve(kRows);
    for (const DeepSessionRecordsCompanion &r : records())
        writes.push_back({r.toColumns(), AppDatabase::InsertMode::Plain});
    return writes;
}

// The bare sqlite3 side: one connection and one prepared statement, kept open across calls.
class BareWriter {
public:
    explicit BareWriter(const QString &path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_prepare_v2(m_db,
                           R"(INSERT INTO "deep_session_records" ("id", "started_at", )"
                           R"("duration_seconds", "status", "intention", "focus_apps") )"
                           R"(VALUES (?, ?, ?, ?, ?, ?))",
                           -1, &m_st, nullptr);
    }
    ~BareWriter() {
        sqlite3_finalize(m_st);
        sqlite3_close_v2(m_db);
    }

    // Inserts records [begin, end), each in its own implicit transaction or all in one.
    void insert(std::size_t begin, std::size_t end, bool oneTransaction) {
        if (oneTransaction)
            sqlite3_exec(m_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        for (std::size_t i = begin; i < end; ++i) {
            const DeepSessionRecordsCompanion &r = records()[i];
            // The same conversions the layer makes: QString to UTF-8, date-time to seconds.
            const QByteArray id = r.id.value().toUtf8();
            const QByteArray status = r.status.value().toUtf8();
            const QByteArray intention = r.intention.value()->toUtf8();
            const QByteArray apps = r.focusApps.value().toUtf8();
            sqlite3_bind_text(m_st, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(m_st, 2, r.startedAt.value().toSecsSinceEpoch());
            sqlite3_bind_int64(m_st, 3, r.durationSeconds.value());
            sqlite3_bind_text(m_st, 4, status.constData(), int(status.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(m_st, 5, intention.constData(), int(intention.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(m_st, 6, apps.constData(), int(apps.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(m_st) != SQLITE_DONE)
                qFatal("bare insert failed: %s", sqlite3_errmsg(m_db));
            sqlite3_reset(m_st);
        }
        if (oneTransaction)
            sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr);
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_st = nullptr;
};

// The bare sqlite3 loop on a fresh prepared file per iteration.
void bareBench(benchmark::State &state, bool oneTransaction) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<QTemporaryDir> dir = benchDir();
        const QString path = preparedFile(*dir);
        state.ResumeTiming();
        BareWriter(path).insert(0, kRows, oneTransaction);
    }
    state.counters["rows"] = kRows;
}

// The worst UI-thread stall over a benchmark's iterations; measured and reported only when the
// benchmark's argument is 1.
struct StallPeaks {
    double longest = 0;
    double busiest = 0;

    void add(const std::optional<StallMeter> &meter) {
        if (!meter)
            return;
        longest = std::max(longest, meter->longestMs());
        busiest = std::max(busiest, meter->longestBusyMs());
    }
    void report(benchmark::State &state) const {
        if (state.range(0) != 1)
            return;
        state.counters["ui_gap_max_ms"] = longest;
        state.counters["ui_busy_max_ms"] = busiest;
    }
};

void BM_Layer_OneAtATime(benchmark::State &state) {
    StallPeaks peaks;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<QTemporaryDir> dir = benchDir();
        const QString path = preparedFile(*dir);
        auto db = std::make_unique<AppDatabase>(path);
        DeepSessionDao dao(db.get(), pelto::platform::Clock::system());
        std::optional<StallMeter> meter;
        if (state.range(0) == 1)
            meter.emplace();
        state.ResumeTiming();
        QCoro::waitFor(insertOneAtATime(&dao));
        state.PauseTiming();
        peaks.add(meter);
        db.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
    peaks.report(state);
}

void BM_Bare_OneAtATime(benchmark::State &state) {
    bareBench(state, false);
}

// The rows go in chunks: the bare loop's chunk and the layer's chunk run back to back, in
// alternating order, each side into its own file kept open throughout. Chunks a few tens of
// milliseconds long meet nearly the same machine load, which on a shared machine moves by more
// than the difference being measured from one second to the next.
void BM_Ratio_OneAtATime(benchmark::State &state) {
    constexpr std::size_t kChunk = 250;
    std::vector<double> ratios;
    RunCost bareTotal;
    RunCost layerTotal;
    for (auto _ : state) {
        const std::unique_ptr<QTemporaryDir> bareDir = benchDir();
        const std::unique_ptr<QTemporaryDir> layerDir = benchDir();
        const QString barePath = preparedFile(*bareDir);
        const QString layerPath = preparedFile(*layerDir);
        auto db = std::make_unique<AppDatabase>(layerPath);
        DeepSessionDao dao(db.get(), pelto::platform::Clock::system());
        // Opening the file is the layer's first statement; keep it out of the comparison.
        QCoro::waitFor(db->select(&AppDatabase::sessions(), Filter{}, {}, std::nullopt));
        BareWriter bareWriter(barePath);
        double iterationMs = 0;
        for (std::size_t begin = 0; begin < kRows; begin += kChunk) {
            const std::size_t end = std::min<std::size_t>(begin + kChunk, kRows);
            RunCost bare;
            RunCost layer;
            const auto runBare = [&] {
                bare = measure([&] { bareWriter.insert(begin, end, false); });
            };
            const auto runLayer = [&] {
                layer = measure([&] { QCoro::waitFor(insertOneAtATime(&dao, begin, end)); });
            };
            if ((begin / kChunk) % 2 == 0) {
                runBare();
                runLayer();
            } else {
                runLayer();
                runBare();
            }
            ratios.push_back(layer.wallMs / bare.wallMs);
            for (auto [total, run] :
                 {std::pair{&bareTotal, &bare}, std::pair{&layerTotal, &layer}}) {
                total->wallMs += run->wallMs;
                total->uiCpuMs += run->uiCpuMs;
                total->otherCpuMs += run->otherCpuMs;
            }
            iterationMs += bare.wallMs + layer.wallMs;
        }
        db.reset();
        state.SetIterationTime(iterationMs / 1e3);
    }
    const double rows = double(kRows) * double(state.iterations());
    // Per row, wall and CPU: the bare loop's, the layer's on the UI thread and on the database
    // thread. "ratio" is the layer's total wall time over the bare loop's; the chunk ratios'
    // median and spread show how much the load moved it.
    state.counters["bare_us"] = bareTotal.wallMs * 1e3 / rows;
    state.counters["layer_us"] = layerTotal.wallMs * 1e3 / rows;
    state.counters["ratio"] = layerTotal.wallMs / bareTotal.wallMs;
    state.counters["chunk_ratio_median"] = median(ratios);
    std::sort(ratios.begin(), ratios.end());
    state.counters["chunk_ratio_p10"] = ratios[ratios.size() / 10];
    state.counters["chunk_ratio_p90"] = ratios[ratios.size() * 9 / 10];
    state.counters["bare_cpu_us"] = bareTotal.uiCpuMs * 1e3 / rows;
    state.counters["ui_cpu_us"] = layerTotal.uiCpuMs * 1e3 / rows;
    state.counters["db_cpu_us"] = layerTotal.otherCpuMs * 1e3 / rows;
}

void BM_Layer_Batch(benchmark::State &state) {
    StallPeaks peaks;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<QTemporaryDir> dir = benchDir();
        const QString path = preparedFile(*dir);
        auto db = std::make_unique<AppDatabase>(path);
        state.ResumeTiming();
        // Turning the value sets into column values is the caller's part of a batch: timed,
        // like the bare loop's conversions, but not a wait of the layer.
        std::vector<AppDatabase::Write> writes = batchRows();
        std::optional<StallMeter> meter;
        if (state.range(0) == 1)
            meter.emplace();
        QCoro::waitFor(db->insertAll(&AppDatabase::deepSessionRecords(), std::move(writes)));
        state.PauseTiming();
        peaks.add(meter);
        db.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
    peaks.report(state);
}

void BM_Bare_Batch(benchmark::State &state) {
    bareBench(state, true);
}

} // namespace

// Three times 10,000 awaited statements per side, in 40 interleaved chunks each.
BENCHMARK(BM_Ratio_OneAtATime)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_Bare_OneAtATime)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Layer_OneAtATime)
    ->ArgName("probe")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_Bare_Batch)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_Layer_Batch)
    ->ArgName("probe")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    records();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
