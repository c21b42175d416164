// The day analyses and the start-up copy against an agent database with one heavy day (20,000
// rows) inside 30 ordinary days, each analysis beside a bare sqlite3 scan of the same day's rows.
#include "AgentDbFixture.h"

#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/agent/AgentDayWindow.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using pelto::data::AgentBridgeService;
using pelto::testing::AgentDbFixture;

namespace {

const QDateTime kHeavyDay(QDate(2025, 3, 7), QTime(12, 0));
constexpr int kHeavyRows = 20'000;
constexpr int kOrdinaryRows = 500;

struct Apps {
    QString bundleId;
    QString title;
};

const Apps kApps[] = {
    {"code", "main.cpp — pelto"},
    {"org.gnome.Terminal", "~/src — bash"},
    {"firefox", "Fix crash · Pull Request #12 · GitHub"},
    {"firefox", "Song - YouTube"},
    {"google-chrome", "r/cpp - Reddit"},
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

void fillDay(AgentDbFixture &db, const QDate &date, int rows, quint32 seed) {
    const QDateTime start(date, QTime(6, 0));
    const qint64 span = 17 * 3600;
    for (int i = 0; i < rows; ++i) {
        seed = seed * 1'103'515'245u + 12'345u;
        const Apps &app = kApps[(seed >> 16) % std::size(kApps)];
        const char *type = (seed >> 8) % 4 == 0 ? "windowChange" : "appSwitch";
        db.insert(start.addSecs(span * i / rows), QString::fromLatin1(type), app.bundleId,
                  app.title);
    }
}

void setUp() {
    g_home = new QTemporaryDir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(g_home->path()));
    g_db = new AgentDbFixture;
    g_db->begin();
    for (int day = -15; day <= 15; ++day) {
        const QDate date = kHeavyDay.date().addDays(day);
        fillDay(*g_db, date, day == 0 ? kHeavyRows : kOrdinaryRows, quint32(day + 100));
    }
    g_db->commit();
    g_db->exec(QStringLiteral("UPDATE events SET synced = 1"));
    g_bridge = new AgentBridgeService;
}

// The floor: one read-only connection, the day's query, every column of every row touched.
void BM_BareScan(benchmark::State &state) {
    const auto [start, end] = pelto::data::AgentDayWindow::of(kHeavyDay);
    const QByteArray from = start.toUtf8();
    const QByteArray to = end.toUtf8();
    const QByteArray path = QFile::encodeName(g_db->path());
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *query = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT timestamp, bundle_id, window_title FROM events WHERE timestamp "
                           ">= ? AND timestamp < ? ORDER BY timestamp ASC",
                           -1, &query, nullptr);
        sqlite3_bind_text(query, 1, from.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(query, 2, to.constData(), -1, SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(query, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(query, 1));
            benchmark::DoNotOptimize(sqlite3_column_text(query, 2));
            ++rows;
        }
        sqlite3_finalize(query);
        sqlite3_close_v2(db);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_BareScan)->Unit(benchmark::kMillisecond);

void BM_ConcentrationLeaks(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(g_bridge->diagnoseConcentrationLeaks(kHeavyDay)));
    }
}
BENCHMARK(BM_ConcentrationLeaks)->Unit(benchmark::kMillisecond);

void BM_DistractionBreakdown(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(g_bridge->getDistractionBreakdown(kHeavyDay)));
    }
}
BENCHMARK(BM_DistractionBreakdown)->Unit(benchmark::kMillisecond);

void BM_FocusBlocks(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(g_bridge->getOffSessionFocusBlocks(kHeavyDay)));
    }
}
BENCHMARK(BM_FocusBlocks)->Unit(benchmark::kMillisecond);

void BM_HourlyBreakdown(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(g_bridge->getHourlyFocusBreakdown(kHeavyDay)));
    }
}
BENCHMARK(BM_HourlyBreakdown)->Unit(benchmark::kMillisecond);

// The start-up copy of a full batch: 5,000 untaken rows read, mapped and marked in one
// transaction.
void BM_StartupCopy5000(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_db->exec(QStringLiteral("UPDATE events SET synced = 0 WHERE id IN (SELECT id FROM "
                                  "events ORDER BY id LIMIT 5000)"));
        state.ResumeTiming();
        const auto events = QCoro::waitFor(g_bridge->backfillUnsyncedEvents());
        if (events.size() != 5000) {
            state.SkipWithError("the copy did not take 5,000 rows");
        }
    }
}
BENCHMARK(BM_StartupCopy5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The copy logs one line per run; keep the benchmark's table readable.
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
