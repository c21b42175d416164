#include "DbFixture.h"

#include "core/database/AppCategoryCacheData.h"
#include "core/database/AppDatabase.h"
#include "core/database/daos/ActivityDao.h"
#include "core/database/daos/AppCategoryDao.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/database/daos/SessionDao.h"
#include "core/platform/FakeClock.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace pelto::db;
using pelto::platform::FakeClock;

namespace {
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0, 0));

AppCategoryCacheCompanion category(const QString &id, const QString &name, qint64 score,
                                   const QDateTime &at) {
    AppCategoryCacheCompanion c;
    c.bundleId = id;
    c.name = name;
    c.category = QStringLiteral("Work");
    c.subcategory = QStringLiteral("Dev ") + name;
    c.distractionScore = score;
    c.cachedAt = at;
    return c;
}
} // namespace

class DaoTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_n = 0;
    QString freshPath() { return m_dir.filePath(QStringLiteral("db%1/pelto.db").arg(++m_n)); }

private slots:
    void listsKeepTheFiveHundredNewest() {
        FakeClock clock(kNow);
        AppDatabase db(freshPath());
        DeepSessionDao dao(&db, &clock);
        // Inserted out of order, so the limit has to follow the start time, not the row id.
        for (int i = 0; i < 600; ++i) {
            const int minute = (i * 7) % 600;
            dao.insertSession(DeepSessionRecordsCompanion::insert(QStringLiteral("s%1").arg(minute),
                                                                  kNow.addSecs(60 * minute), 1500));
        }
        const std::vector<DeepSessionRecord> all = awaitOk(dao.getAll());
        QCOMPARE(all.size(), 500u);
        QCOMPARE(all.front().id, QStringLiteral("s599"));
        QCOMPARE(all.back().id, QStringLiteral("s100"));
        for (std::size_t i = 1; i < all.size(); ++i)
            QVERIFY(all[i - 1].startedAt > all[i].startedAt);

        auto live = dao.watchAll();
        QTRY_COMPARE(live->deliveries(), 1);
        QCOMPARE(live->rows(), all);
    }

    void dayRangesIncludeBothEndsOfTheDay() {
        FakeClock clock(kNow);
        AppDatabase db(freshPath());
        FocusScoreDao scores(&db);
        DeepSessionDao sessions(&db, &clock);
        const QDate day(2026, 5, 3);
        const QList<QDateTime> times{
            QDateTime(day.addDays(-1), QTime(23, 59, 59)), QDateTime(day, QTime(0, 0, 0)),
            QDateTime(day, QTime(12, 0, 0)), QDateTime(day, QTime(23, 59, 59)),
            QDateTime(day.addDays(1), QTime(0, 0, 0))};
        for (int i = 0; i < times.size(); ++i) {
            scores.insertScore(
                FocusScoresCompanion::insert(times[i], i, QStringLiteral("deep"), 0, 0, 0));
            sessions.insertSession(
                DeepSessionRecordsCompanion::insert(QString::number(i), times[i], 60));
        }
        // The day as the digest asks for it: its date text with " 00:00:00" and " 23:59:59".
        const QString date = day.toString(Qt::ISODate);
        const QDateTime from =
            QDateTime::fromString(date + QStringLiteral(" 00:00:00"), "yyyy-MM-dd HH:mm:ss");
        const QDateTime to =
            QDateTime::fromString(date + QStringLiteral(" 23:59:59"), "yyyy-MM-dd HH:mm:ss");

        QList<qint64> scoreValues;
        for (const FocusScoreRow &r : awaitOk(scores.getScores(from, to)))
            scoreValues << r.score;
        QCOMPARE(scoreValues, (QList<qint64>{1, 2, 3})); // oldest first
        QStringList ids;
        for (const DeepSessionRecord &r : awaitOk(sessions.getRange(from, to)))
            ids << r.id;
        QCOMPARE(ids, (QStringList{"3", "2", "1"})); // newest first
    }

    void aScoreOfTheSameSecondReplacesTheStoredOne() {
        AppDatabase db(freshPath());
        FocusScoreDao dao(&db);
        awaitOk(dao.insertScore(
            FocusScoresCompanion::insert(kNow.addMSecs(100), 70, "stable", 10, 0, 0)));
        awaitOk(
            dao.insertScore(FocusScoresCompanion::insert(kNow.addMSecs(900), 91, "deep", 3, 5, 1)));
        const std::vector<FocusScoreRow> rows =
            awaitOk(dao.getScores(kNow.addDays(-1), kNow.addDays(1)));
        QCOMPARE(rows.size(), 1u);
        QCOMPARE(rows.front(), (FocusScoreRow{kNow, 91, "deep", 3, 5, 1}));
    }

    void updatesGiveTheRowsChanged() {
        FakeClock clock(kNow);
        const QString path = freshPath();
        AppDatabase db(path);
        DeepSessionDao dao(&db, &clock);
        // Nothing present: no statement at all (the file is not even opened for it).
        QCOMPARE(awaitOk(dao.updateSession(QStringLiteral("s1"), {})), 0);
        QVERIFY(!QFile::exists(path));

        awaitOk(dao.insertSession(DeepSessionRecordsCompanion::insert(
            QStringLiteral("s1"), kNow, 1500, std::optional<QString>(QStringLiteral("write")),
            QStringLiteral(R"(["code"])"))));
        QCOMPARE(awaitOk(dao.markSynced(QStringLiteral("nope"), QStringLiteral("c"))), 0);
        DeepSessionRecordsCompanion end;
        end.elapsedSeconds = 600;
        end.status = QStringLiteral("cancelled");
        end.switchCount = 4;
        end.phoneUnlocks = 1;
        end.urgesTotal = 3;
        end.urgesResisted = 2;
        QCOMPARE(awaitOk(dao.updateSession(QStringLiteral("s1"), end)), 1);
        QCOMPARE(awaitOk(dao.markSynced(QStringLiteral("s1"), QStringLiteral("c-9"))), 1);

        const DeepSessionRecord r = awaitOk(dao.getAll()).front();
        QCOMPARE(
            r, (DeepSessionRecord{"s1", kNow, 1500, 600, "cancelled", 4, 1, QStringLiteral("write"),
                                  R"(["code"])", 3, 2, true, QStringLiteral("c-9")}));
    }

    void upsertReplacesEveryPresentColumn() {
        AppDatabase db(freshPath());
        AppCategoryDao dao(&db);
        awaitOk(dao.upsertCategories({category("code", "Code", 1, kNow.addDays(-3)),
                                      category("chat", "Chat", 7, kNow.addDays(-3))}));
        awaitOk(dao.upsertCategories({category("code", "VS Code", 2, kNow)}));

        const QHash<QString, pelto::domain::AppCategoryInfo> info =
            awaitOk(dao.getAllCategoryInfo());
        QCOMPARE(info.size(), 2);
        QCOMPARE(info.value("code"), (pelto::domain::AppCategoryInfo{"Work", "Dev VS Code", 2}));
        QCOMPARE(info.value("chat"), (pelto::domain::AppCategoryInfo{"Work", "Dev Chat", 7}));
        const std::vector<ResultRow> rows = awaitOk(
            db.select(&AppDatabase::appCategoryCache(),
                      Filter::equals("bundle_id", QStringLiteral("code")), {}, std::nullopt));
        const AppCategoryCacheData code = AppCategoryCacheData::fromRow(rows.front());
        QCOMPARE(code.name, QStringLiteral("VS Code"));
        QCOMPARE(code.cachedAt, kNow);
    }

    void aFailingValueSetWritesNoneOfTheBatch() {
        AppDatabase db(freshPath());
        AppCategoryDao dao(&db);
        AppCategoryCacheCompanion nameless = category("b", "B", 1, kNow);
        nameless.name = Value<QString>::absent();
        const QString error =
            failureOf(dao.upsertCategories({category("a", "A", 1, kNow), nameless}));
        QVERIFY2(error.contains(QStringLiteral("name")), qPrintable(error));
        QVERIFY(awaitOk(dao.getAllCategoryInfo()).isEmpty());
    }

    void activityEventsKeepTheStoredRowOnADuplicate() {
        FakeClock clock(kNow);
        AppDatabase db(freshPath());
        ActivityDao dao(&db, &clock);
        const auto ev = [](const QString &id, const QDateTime &at, const QString &app) {
            ActivityEventsCompanion e;
            e.id = id;
            e.timestamp = at;
            e.type = QStringLiteral("appSwitch");
            e.appBundleId = app;
            e.windowTitle = std::optional<QString>(QStringLiteral("t"));
            return e;
        };
        const QDateTime yearAgo = kNow.addSecs(-31'536'000);
        awaitOk(dao.insertEvent(ev("old", yearAgo.addSecs(-1), "a")));
        awaitOk(dao.insertEvent(ev("edge", yearAgo, "a")));
        awaitOk(dao.insertEvent(ev("new", kNow, "a")));
        QVERIFY(!failureOf(dao.insertEvent(ev("new", kNow, "b"))).isEmpty());

        const std::vector<ActivityEventRow> rows = awaitOk(dao.getRecentEvents());
        QStringList ids;
        for (const ActivityEventRow &r : rows)
            ids << r.id;
        QCOMPARE(ids, (QStringList{"new", "edge"}));
        QCOMPARE(rows.front().appBundleId, QStringLiteral("a"));
    }

    void sessionsBetweenTwoTimes() {
        AppDatabase db(freshPath());
        SessionDao dao(&db);
        for (int h : {8, 9, 10, 11}) {
            const ColumnValues row{{"id", QString::number(h)},
                                   {"app_bundle_id", QStringLiteral("code")},
                                   {"start_time", toSql(QDateTime(kNow.date(), QTime(h, 0)))},
                                   {"end_time", toSql(QDateTime(kNow.date(), QTime(h, 30)))},
                                   {"duration_seconds", qint64(1800)},
                                   {"type", QStringLiteral("app")},
                                   {"window_title", nullptr}};
            awaitOk(db.insert(&AppDatabase::sessions(), row, AppDatabase::InsertMode::Plain));
        }
        QStringList ids;
        for (const Session &s : awaitOk(dao.getSessions(QDateTime(kNow.date(), QTime(9, 0)),
                                                        QDateTime(kNow.date(), QTime(10, 0)))))
            ids << s.id;
        QCOMPARE(ids, (QStringList{"10", "9"}));
    }
};

QTEST_GUILESS_MAIN(DaoTest)
#include "DaoTest.moc"
