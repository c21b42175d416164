#include "LiveFixture.h"

#include "core/database/AppDatabase.h"
#include "core/database/LiveList.h"
#include "core/database/daos/AppCategoryDao.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/platform/FakeClock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace pelto::db;
using pelto::platform::FakeClock;

namespace {
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0, 0));

// A query that fails while *failing is set; its rows count how often it ran.
QCoro::Task<std::vector<int>> flakyQuery(AppDatabase *db, std::shared_ptr<bool> failing) {
    const std::vector<ResultRow> rows =
        co_await db->select(&AppDatabase::deepSessionRecords(), Filter{}, {}, std::nullopt);
    if (*failing)
        throw DatabaseError(QStringLiteral("injected failure"));
    co_return std::vector<int>{int(rows.size())};
}
} // namespace

class LiveQueryTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_n = 0;
    QString freshPath() { return m_dir.filePath(QStringLiteral("db%1/pelto.db").arg(++m_n)); }

private slots:
    void redeliveryFollowsTheWritesToItsTable() {
        FakeClock clock(kNow);
        AppDatabase db(freshPath());
        DeepSessionDao sessions(&db, &clock);
        FocusScoreDao scores(&db);
        auto list = sessions.watchAll();
        QSignalSpy errors(list.get(), &LiveQuery::errorOccurred);

        settle(db);
        QCOMPARE(list->deliveries(), 1); // on subscribing
        QVERIFY(list->rows().empty());

        const auto step = [&](const char *what, auto task, int expected) {
            awaitOk(std::move(task));
            settle(db);
            if (list->deliveries() != expected)
                qWarning("after %s: %d deliveries, expected %d", what, list->deliveries(),
                         expected);
            return list->deliveries() == expected;
        };
        QVERIFY(step("insert",
                     sessions.insertSession(
                         DeepSessionRecordsCompanion::insert(QStringLiteral("s1"), kNow, 60)),
                     2));
        QCOMPARE(list->rows().size(), 1u);
        // An update that changed a row delivers again even though the list looks the same.
        DeepSessionRecordsCompanion same;
        same.status = QStringLiteral("active");
        QVERIFY(step("update changing a row", sessions.updateSession("s1", same), 3));
        QVERIFY(step("update changing nothing", sessions.markSynced("missing", "c"), 3));
        QVERIFY(step("empty update", sessions.updateSession("s1", {}), 3));
        QVERIFY(step("other table",
                     scores.insertScore(FocusScoresCompanion::insert(kNow, 1, "deep", 0, 0, 0)),
                     3));
        QVERIFY(step("delete of nothing",
                     db.remove(&AppDatabase::deepSessionRecords(),
                               Filter::equals("id", QStringLiteral("missing"))),
                     3));
        QVERIFY(step("delete of a row",
                     db.remove(&AppDatabase::deepSessionRecords(),
                               Filter::equals("id", QStringLiteral("s1"))),
                     4));
        QVERIFY(list->rows().empty());

        // A refused write changes nothing and tells nobody.
        awaitOk(sessions.insertSession(DeepSessionRecordsCompanion::insert("s2", kNow, 60)));
        settle(db);
        QCOMPARE(list->deliveries(), 5);
        QVERIFY(
            !failureOf(sessions.insertSession(DeepSessionRecordsCompanion::insert("s2", kNow, 60)))
                 .isEmpty());
        settle(db);
        QCOMPARE(list->deliveries(), 5);
        QCOMPARE(errors.count(), 0);
    }

    void aBatchUpsertCountsAsAnInsert() {
        AppDatabase db(freshPath());
        AppCategoryDao dao(&db);
        LiveList<int> list(&db, {AppDatabase::appCategoryCache().name()},
                           [&db] { return flakyQuery(&db, std::make_shared<bool>(false)); });
        settle(db);
        QCOMPARE(list.deliveries(), 1);
        AppCategoryCacheCompanion c;
        c.bundleId = QStringLiteral("a");
        c.name = QStringLiteral("A");
        c.cachedAt = kNow;
        awaitOk(dao.upsertCategories({c, c}));
        settle(db);
        QCOMPARE(list.deliveries(), 2);
        // A batch refused by its checks tells nobody.
        AppCategoryCacheCompanion bad = c;
        bad.name = Value<QString>::absent();
        QVERIFY(!failureOf(dao.upsertCategories({bad})).isEmpty());
        settle(db);
        QCOMPARE(list.deliveries(), 2);
    }

    void failuresArriveAsErrorsAndTheListStaysSubscribed() {
        FakeClock clock(kNow);
        AppDatabase db(freshPath());
        DeepSessionDao sessions(&db, &clock);
        auto failing = std::make_shared<bool>(false);
        LiveList<int> list(&db, {AppDatabase::deepSessionRecords().name()},
                           [&db, failing] { return flakyQuery(&db, failing); });
        QSignalSpy errors(&list, &LiveQuery::errorOccurred);
        settle(db);
        QCOMPARE(list.rows(), std::vector<int>{0});

        *failing = true;
        awaitOk(sessions.insertSession(DeepSessionRecordsCompanion::insert("s1", kNow, 60)));
        settle(db);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.front().front().toString(), QStringLiteral("injected failure"));
        QCOMPARE(list.rows(), std::vector<int>{0}); // the last good result stays

        *failing = false;
        awaitOk(sessions.insertSession(DeepSessionRecordsCompanion::insert("s2", kNow, 60)));
        settle(db);
        QCOMPARE(list.rows(), std::vector<int>{2});
        QCOMPARE(list.deliveries(), 2);
    }

    void aFailedOpenReachesTheListener() {
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        FakeClock clock(kNow);
        AppDatabase db(blocker + QStringLiteral("/pelto.db"));
        DeepSessionDao sessions(&db, &clock);
        auto list = sessions.watchAll();
        QSignalSpy errors(list.get(), &LiveQuery::errorOccurred);
        QTRY_COMPARE(errors.count(), 1);
        QVERIFY(errors.front().front().toString().contains(QStringLiteral("cannot create")));
        QCOMPARE(list->deliveries(), 0);
    }

    void aListDestroyedWhileItsQueryRunsIsSafe() {
        FakeClock clock(kNow);
        AppDatabase db(freshPath());
        DeepSessionDao sessions(&db, &clock);
        {
            auto list = sessions.watchAll();
            sessions.insertSession(DeepSessionRecordsCompanion::insert("s1", kNow, 60));
        }
        settle(db);
        settle(db);
    }
};

QTEST_GUILESS_MAIN(LiveQueryTest)
#include "LiveQueryTest.moc"
