#include "DbFixture.h"

#include "core/database/AppDatabase.h"
#include "core/database/PendingSyncOperationsCompanion.h"
#include "core/database/daos/ActivityDao.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/platform/FakeClock.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace pelto::db;
using pelto::platform::FakeClock;

namespace {
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0, 0));

ActivityEventsCompanion activityEvent(const QString &id, const QString &type) {
    ActivityEventsCompanion e;
    e.id = id;
    e.timestamp = kNow;
    e.type = type;
    e.appBundleId = QStringLiteral("org.gnome.Terminal");
    e.windowTitle = std::optional<QString>();
    return e;
}
} // namespace

class AppDatabaseTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_n = 0;
    QString freshPath() { return m_dir.filePath(QStringLiteral("db%1/pelto.db").arg(++m_n)); }

    static int modeOf(const QString &path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return -1;
        return int(st.st_mode & 07777);
    }

private slots:
    void valueChecksRefuseTheWriteBeforeSql_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<ColumnValues>("values");
        QTest::addColumn<QString>("failure"); // empty: the write goes through

        const ColumnValues base =
            activityEvent(QStringLiteral("e1"), QStringLiteral("x")).toColumns();
        const auto with = [&](const QString &column, SqlValue v) {
            ColumnValues out = base;
            for (ColumnValue &c : out) {
                if (c.column == column)
                    c.value = v;
            }
            return out;
        };
        const auto without = [&](const QString &column) {
            ColumnValues out;
            for (const ColumnValue &c : base) {
                if (c.column != column)
                    out.push_back(c);
            }
            return out;
        };
        const QString tooShort = QStringLiteral("type: Must at least be 1 characters long.");
        const QString tooLong = QStringLiteral("type: Must at most be 20 characters long.");
        const QString emoji = QStringLiteral("🙂"); // two UTF-16 code units

        QTest::addRow("insert, 0 units") << "insert" << with("type", QString()) << tooShort;
        QTest::addRow("insert, 1 unit") << "insert" << with("type", QStringLiteral("a")) << "";
        QTest::addRow("insert, 20 units") << "insert" << with("type", emoji.repeated(10)) << "";
        QTest::addRow("insert, 21 units")
            << "insert" << with("type", emoji.repeated(10) + QLatin1Char('a')) << tooLong;
        QTest::addRow("insert, required column missing")
            << "insert" << without("app_bundle_id")
            << "app_bundle_id: This value was required, but isn't present.";
        QTest::addRow("insert, null into NOT NULL")
            << "insert" << with("app_bundle_id", nullptr)
            << "app_bundle_id: This value was required, but isn't present.";
        QTest::addRow("insert, null into a nullable column")
            << "insert" << with("window_title", nullptr) << "";
        QTest::addRow("upsert checked as an insert")
            << "upsert" << without("timestamp")
            << "timestamp: This value was required, but isn't present.";
        QTest::addRow("update, only present values checked")
            << "update" << ColumnValues{{"category", QStringLiteral("work")}} << "";
        QTest::addRow("update, 21 units")
            << "update" << ColumnValues{{"type", QString(21, QLatin1Char('t'))}} << tooLong;
        QTest::addRow("update, null into NOT NULL")
            << "update" << ColumnValues{{"category", nullptr}}
            << "category: This value was required, but isn't present.";
    }
    void valueChecksRefuseTheWriteBeforeSql() {
        QFETCH(QString, op);
        QFETCH(ColumnValues, values);
        QFETCH(QString, failure);
        const QString path = freshPath();
        AppDatabase db(path);
        const TableDefinition *table = &AppDatabase::activityEvents();
        QString error;
        if (op == "update")
            error = failureOf(db.update(table, values, Filter{}));
        else
            error =
                failureOf(db.insert(table, values,
                                    op == "upsert" ? AppDatabase::InsertMode::OrUpdateOnKeyConflict
                                                   : AppDatabase::InsertMode::Plain));
        if (failure.isEmpty()) {
            QCOMPARE(error, QString());
            return;
        }
        QVERIFY2(error.contains(failure), qPrintable(error));
        // The first statement of the run would have opened the file: it never got that far.
        QVERIFY(!QFile::exists(path));
    }

    void aCheckNamesEveryFailingColumn() {
        AppDatabase db(freshPath());
        ActivityEventsCompanion e;
        e.type = QString();
        const QString error = failureOf(db.insert(&AppDatabase::activityEvents(), e.toColumns(),
                                                  AppDatabase::InsertMode::Plain));
        for (const char *column : {"id:", "timestamp:", "app_bundle_id:", "type: Must at least"})
            QVERIFY2(error.contains(QLatin1String(column)), qPrintable(error));
    }

    void sqliteRefusalsFailOneCallAndTheConnectionGoesOn() {
        FakeClock clock(kNow);
        AppDatabase db(freshPath());
        ActivityDao dao(&db, &clock);
        awaitOk(dao.insertEvent(activityEvent(QStringLiteral("dup"), QStringLiteral("appSwitch"))));
        ActivityEventsCompanion again =
            activityEvent(QStringLiteral("dup"), QStringLiteral("idle"));
        const QString error = failureOf(dao.insertEvent(again));
        QVERIFY2(error.contains(QStringLiteral("UNIQUE constraint failed")), qPrintable(error));

        ColumnValues badBool = activityEvent(QStringLiteral("b"), QStringLiteral("x")).toColumns();
        badBool.push_back({QStringLiteral("is_private"), qint64(2)});
        QVERIFY(failureOf(db.insert(&AppDatabase::activityEvents(), badBool,
                                    AppDatabase::InsertMode::Plain))
                    .contains(QStringLiteral("CHECK constraint failed")));

        const std::vector<ActivityEventRow> rows = awaitOk(dao.getRecentEvents());
        QCOMPARE(rows.size(), 1u);
        QCOMPARE(rows.front().type, QStringLiteral("appSwitch"));
    }

    void aWriteWaitsForAnotherProcesssLock() {
        FakeClock clock(kNow);
        const QString path = freshPath();
        AppDatabase db(path);
        ActivityDao dao(&db, &clock);
        awaitOk(dao.insertEvent(activityEvent(QStringLiteral("a"), QStringLiteral("appSwitch"))));

        // Another connection (a backup, a shell) holds the write lock for a moment.
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        QTimer::singleShot(300,
                           [other] { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); });
        awaitOk(dao.insertEvent(activityEvent(QStringLiteral("b"), QStringLiteral("appSwitch"))));
        sqlite3_close(other);
        QCOMPARE(awaitOk(dao.getRecentEvents()).size(), 2u);
    }

    // The database holds window titles, sessions and unsent backend writes: its folders, the file
    // and SQLite's companions (a WAL file of an earlier version or a shell) are the user's alone,
    // whatever the umask, also when an earlier version left them readable by others.
    void filesAreTheUsersAlone_data() {
        QTest::addColumn<bool>("existing");
        QTest::addRow("created now") << false;
        QTest::addRow("left open by an earlier run") << true;
    }
    void filesAreTheUsersAlone() {
        QFETCH(bool, existing);
        const mode_t previous = ::umask(022);
        auto restore = qScopeGuard([previous] { ::umask(previous); });
        const QString parent = m_dir.filePath(QStringLiteral("modes%1").arg(++m_n));
        const QString folder = parent + QStringLiteral("/Pelto");
        const QString path = folder + QStringLiteral("/pelto.db");
        if (existing) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            RawDb raw(path);
            raw.exec(QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE t(x);"));
            raw.exec(QStringLiteral("INSERT INTO t VALUES (1);"));
            // The companions exist while a connection is open; keep them by keeping this one.
            QCOMPARE(modeOf(path), 0644);
            QCOMPARE(modeOf(path + QStringLiteral("-wal")), 0644);
            FakeClock clock(kNow);
            AppDatabase db(path);
            ActivityDao dao(&db, &clock);
            awaitOk(dao.insertEvent(activityEvent(QStringLiteral("a"), QStringLiteral("focus"))));
            QCOMPARE(modeOf(folder), 0700);
            for (const QString suffix : {"", "-wal", "-shm"})
                QCOMPARE(modeOf(path + suffix), 0600);
            return;
        }
        FakeClock clock(kNow);
        AppDatabase db(path);
        ActivityDao dao(&db, &clock);
        awaitOk(dao.insertEvent(activityEvent(QStringLiteral("a"), QStringLiteral("focus"))));
        QCOMPARE(modeOf(parent), 0700);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(path), 0600);
    }

    void unawaitedOperationsRunInCallOrder() {
        FakeClock clock(kNow);
        AppDatabase db(freshPath());
        FocusScoreDao scores(&db);
        DeepSessionDao sessions(&db, &clock);
        // None of these is awaited, and the first of them also has to open the file: each must
        // still see the effect of those called before it.
        for (int i = 0; i < 50; ++i)
            scores.insertScore(
                FocusScoresCompanion::insert(kNow, i, QStringLiteral("deep"), 0, 0, 0));
        sessions.insertSession(
            DeepSessionRecordsCompanion::insert(QStringLiteral("s1"), kNow, 1500));
        DeepSessionRecordsCompanion end;
        end.status = QStringLiteral("completed");
        end.elapsedSeconds = 1500;
        sessions.updateSession(QStringLiteral("s1"), end);
        sessions.markSynced(QStringLiteral("s1"), QStringLiteral("cloud-1"));

        const std::vector<FocusScoreRow> stored = awaitOk(scores.getScores(kNow, kNow));
        QCOMPARE(stored.size(), 1u);
        QCOMPARE(stored.front().score, 49);
        const std::vector<DeepSessionRecord> all = awaitOk(sessions.getAll());
        QCOMPARE(all.size(), 1u);
        QCOMPARE(all.front().status, QStringLiteral("completed"));
        QCOMPARE(all.front().elapsedSeconds, 1500);
        QVERIFY(all.front().synced);
        QCOMPARE(all.front().cloudId, QStringLiteral("cloud-1"));
    }

    void closingRunsWhatWasAlreadySent() {
        const QString path = freshPath();
        {
            FakeClock clock(kNow);
            AppDatabase db(path);
            FocusScoreDao scores(&db);
            DeepSessionDao sessions(&db, &clock);
            auto list = sessions.watchAll();
            scores.insertScore(FocusScoresCompanion::insert(kNow, 77, "stable", 7, 0, 0));
            sessions.insertSession(DeepSessionRecordsCompanion::insert("s1", kNow, 60));
        }
        RawDb raw(path);
        QCOMPARE(raw.scalar(QStringLiteral("SELECT score FROM focus_scores")).toInt(), 77);
        QCOMPARE(raw.scalar(QStringLiteral("SELECT id FROM deep_session_records")).toString(),
                 QStringLiteral("s1"));
    }

    // The database thread looks for the next statement for a moment before it sleeps: a
    // statement sent while it looks, just as it gives up, or after it sleeps must each be run.
    void aStatementSentAtAnyMomentIsRun_data() {
        QTest::addColumn<int>("gapMicroseconds");
        QTest::addRow("at once") << 0;
        QTest::addRow("while it looks") << 30;
        QTest::addRow("as it stops looking") << 100;
        QTest::addRow("after it sleeps") << 400;
    }
    void aStatementSentAtAnyMomentIsRun() {
        QFETCH(int, gapMicroseconds);
        AppDatabase db(freshPath());
        FocusScoreDao scores(&db);
        constexpr int kStatements = 60;
        bool finished = false;
        QString failure;
        const auto run = [](FocusScoreDao *dao, int gap, int count, bool *done,
                            QString *error) -> QCoro::Task<void> {
            for (int i = 0; i < count; ++i) {
                const QString e = co_await errorOf(dao->insertScore(FocusScoresCompanion::insert(
                    kNow.addSecs(i), i, QStringLiteral("deep"), 0, 0, 0)));
                if (!e.isEmpty())
                    *error = e;
                // Not a wait for a timer: the gap moves the next hand-over across the thread's
                // looking and sleeping.
                QThread::usleep(static_cast<unsigned long>(gap + (i % 3) * gap / 4));
            }
            *done = true;
        };
        auto task = run(&scores, gapMicroseconds, kStatements, &finished, &failure);
        // A lost wake-up leaves a statement waiting forever; fail instead of hanging.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
        QCOMPARE(failure, QString());
        RawDb raw(db.filePath());
        QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM focus_scores")).toInt(),
                 kStatements);
    }

    // The caller resumed with a result may be the one that closes the database; statements it
    // sent before still run, and nothing touches the closed database afterwards.
    void aResumedCallerMayCloseTheDatabase() {
        const QString path = freshPath();
        auto db = std::make_unique<AppDatabase>(path);
        FocusScoreDao scores(db.get());
        bool closed = false;
        const auto closeAfterFirst = [](std::unique_ptr<AppDatabase> *owner, FocusScoreDao *dao,
                                        bool *done) -> QCoro::Task<void> {
            co_await dao->insertScore(
                FocusScoresCompanion::insert(kNow, 1, QStringLiteral("deep"), 0, 0, 0));
            dao->insertScore(
                FocusScoresCompanion::insert(kNow.addSecs(60), 2, QStringLiteral("deep"), 0, 0, 0));
            owner->reset();
            *done = true;
        };
        auto task = closeAfterFirst(&db, &scores, &closed);
        QTRY_VERIFY_WITH_TIMEOUT(closed, 20000);
        RawDb raw(path);
        QCOMPARE(raw.scalar(QStringLiteral("SELECT group_concat(score) FROM (SELECT score FROM "
                                           "focus_scores ORDER BY timestamp)"))
                     .toString(),
                 QStringLiteral("1,2"));
    }

    void readBackGivesDefaultsAndWholeSeconds() {
        FakeClock clock(kNow);
        AppDatabase db(freshPath());
        DeepSessionDao sessions(&db, &clock);
        ActivityDao activity(&db, &clock);
        const QDateTime withMs = kNow.addMSecs(-1500); // 09:59:58.500
        awaitOk(sessions.insertSession(DeepSessionRecordsCompanion::insert(
            QStringLiteral("s1"), withMs, 1500, std::optional<QString>(), QStringLiteral("[]"))));
        awaitOk(
            activity.insertEvent(activityEvent(QStringLiteral("e1"), QStringLiteral("appSwitch"))));

        const DeepSessionRecord got = awaitOk(sessions.getAll()).front();
        const DeepSessionRecord expected{QStringLiteral("s1"),
                                         kNow.addSecs(-2),
                                         1500,
                                         0,
                                         QStringLiteral("active"),
                                         0,
                                         0,
                                         {},
                                         "[]",
                                         0,
                                         0,
                                         false,
                                         {}};
        QCOMPARE(got, expected);
        QCOMPARE(got.startedAt.time().msec(), 0);
        DeepSessionRecord asGiven = expected;
        asGiven.startedAt = withMs;
        QVERIFY(!(got == asGiven));

        const ActivityEventRow row = awaitOk(activity.getRecentEvents()).front();
        QCOMPARE(row.isPrivate, false);
        QCOMPARE(row.category, QStringLiteral("unknown"));
        QCOMPARE(row.url, std::nullopt);
        QCOMPARE(row.durationSeconds, std::nullopt);
    }

    void textForms() {
        const DeepSessionRecordsCompanion c = DeepSessionRecordsCompanion::insert(
            QStringLiteral("s1"), kNow, 1500, std::optional<QString>(), QStringLiteral("[]"));
        QCOMPARE(c.toString(),
                 QStringLiteral(
                     "DeepSessionRecordsCompanion(id: Value(s1), startedAt: Value(2026-05-04 "
                     "10:00:00.000), durationSeconds: Value(1500), elapsedSeconds: "
                     "Value.absent(), status: Value(active), switchCount: Value.absent(), "
                     "phoneUnlocks: Value.absent(), intention: Value(null), focusApps: Value([]), "
                     "urgesTotal: Value.absent(), urgesResisted: Value.absent(), synced: "
                     "Value.absent(), cloudId: Value.absent(), rowid: Value.absent())"));
        const FocusScoreRow row{kNow, 82, QStringLiteral("deep"), 6, 0, 0};
        QCOMPARE(row.toString(),
                 QStringLiteral("FocusScore(timestamp: 2026-05-04 10:00:00.000, score: 82, state: "
                                "deep, switchCount: 6, socialSeconds: 0, microSessionCount: 0)"));
        QCOMPARE(PendingSyncOperationsCompanion::insert("deep_sessions", "insert", "{}", kNow)
                     .toString(),
                 QStringLiteral("PendingSyncOperationsCompanion(id: Value.absent(), targetTable: "
                                "Value(deep_sessions), operation: Value(insert), data: Value({}), "
                                "createdAt: Value(2026-05-04 10:00:00.000))"));
        QCOMPARE(qHash(row), qHash(FocusScoreRow(row)));
    }

    void upsertUsesTheExcludedRow() {
        const SqlStatement st = AppDatabase::appCategoryCache().insertStatement(
            {{QStringLiteral("bundle_id"), QStringLiteral("a")},
             {QStringLiteral("name"), QStringLiteral("A")}},
            AppDatabase::InsertMode::OrUpdateOnKeyConflict);
        QCOMPARE(st.sql, QStringLiteral(R"(INSERT INTO "app_category_cache" ("bundle_id", "name") )"
                                        R"(VALUES (?, ?) ON CONFLICT ("bundle_id") DO UPDATE SET )"
                                        R"("bundle_id" = "excluded"."bundle_id", "name" = )"
                                        R"("excluded"."name")"));
        QCOMPARE(st.binds.size(), 2u);
        QVERIFY(AppDatabase::appCategoryCache().withAlias("excluded") ==
                AppDatabase::appCategoryCache().withAlias("excluded"));
        QVERIFY(!(AppDatabase::appCategoryCache().withAlias("excluded") ==
                  AppDatabase::appCategoryCache()));
    }

    // Insert texts are kept per table, mode and column set: a kept text must never be reused
    // for another mode or other columns, one after another on the same table.
    void eachInsertUsesItsOwnColumnsAndMode() {
        AppDatabase db(freshPath());
        const TableDefinition *table = &AppDatabase::appCategoryCache();
        using Mode = AppDatabase::InsertMode;
        const auto row = [](const QString &id, const QString &name,
                            std::optional<QString> category) {
            ColumnValues values{{QStringLiteral("bundle_id"), id}, {QStringLiteral("name"), name}};
            if (category)
                values.push_back({QStringLiteral("category"), *category});
            values.push_back({QStringLiteral("cached_at"), qint64(1)});
            return values;
        };
        awaitOk(db.insert(table, row("a", "A", std::nullopt), Mode::Plain));
        awaitOk(db.insert(table, row("b", "B", QStringLiteral("Work")), Mode::Plain));
        awaitOk(db.insert(table, row("c", "C", std::nullopt), Mode::Plain));
        // The same columns as "a": OrReplace replaces, OrUpdate updates, Plain refuses.
        awaitOk(db.insert(table, row("a", "A2", std::nullopt), Mode::OrReplace));
        awaitOk(
            db.insert(table, row("b", "B2", QStringLiteral("Play")), Mode::OrUpdateOnKeyConflict));
        QVERIFY(failureOf(db.insert(table, row("c", "C2", std::nullopt), Mode::Plain))
                    .contains(QStringLiteral("UNIQUE")));
        RawDb raw(db.filePath());
        const QList<QVariantList> stored = raw.rows(
            QStringLiteral("SELECT bundle_id, name, category FROM app_category_cache ORDER BY 1"));
        const QList<QVariantList> expected{
            {"a", "A2", "Other"}, {"b", "B2", "Play"}, {"c", "C", "Other"}};
        QCOMPARE(stored, expected);
    }

    void aBatchIsAllOrNothing() {
        AppDatabase db(freshPath());
        const auto row = [](const QString &id) {
            return AppDatabase::Write{{{QStringLiteral("bundle_id"), id},
                                       {QStringLiteral("name"), id},
                                       {QStringLiteral("cached_at"), qint64(1)}},
                                      AppDatabase::InsertMode::Plain};
        };
        const std::vector<AppDatabase::Write> writes{row("a"), row("b"), row("a")};
        QVERIFY(failureOf(db.insertAll(&AppDatabase::appCategoryCache(), writes))
                    .contains(QStringLiteral("UNIQUE")));
        const std::vector<ResultRow> rows =
            awaitOk(db.select(&AppDatabase::appCategoryCache(), Filter{}, {}, std::nullopt));
        QCOMPARE(rows.size(), 0u);
    }

    // A damaged file opens and reads its header fine, then fails every write. At open it is
    // set aside, kept whole under a dated name, a fresh database takes its place and the App
    // hears where the old one went.
    void aDamagedFileIsSetAsideAtOpen_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        // Damaged pages come back as the quick check's own findings, whose wording varies.
        QTest::addRow("damaged pages, header intact") << "pages"
                                                      << "";
        QTest::addRow("not a database at all") << "header"
                                               << "file is not a database";
    }

    void aDamagedFileIsSetAsideAtOpen() {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        const QString path = freshPath();
        {
            AppDatabase db(path);
            std::vector<AppDatabase::Write> writes;
            for (int i = 0; i < 400; ++i)
                writes.push_back({{{QStringLiteral("bundle_id"), QStringLiteral("app.%1").arg(i)},
                                   {QStringLiteral("name"), QString(200, QLatin1Char('x'))},
                                   {QStringLiteral("cached_at"), qint64(1)}},
                                  AppDatabase::InsertMode::Plain});
            awaitOk(db.insertAll(&AppDatabase::appCategoryCache(), writes));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 damagedSize = file.size();
        QVERIFY(damagedSize > 8 * 4096);
        // Page 1 holds the header and the schema; garbage over the pages behind it, or over the
        // header itself.
        QVERIFY(file.seek(damage == "pages" ? 2 * 4096 : 0));
        file.write(QByteArray(damage == "pages" ? 5 * 4096 : 100, '\xA5'));
        file.close();

        AppDatabase db(path);
        QSignalSpy movedAside(&db, &AppDatabase::damagedFileMovedAside);
        const auto row = AppDatabase::Write{{{QStringLiteral("bundle_id"), QStringLiteral("new")},
                                             {QStringLiteral("name"), QStringLiteral("New")},
                                             {QStringLiteral("cached_at"), qint64(2)}},
                                            AppDatabase::InsertMode::Plain};
        awaitOk(db.insertAll(&AppDatabase::appCategoryCache(), {row}));
        const std::vector<ResultRow> rows =
            awaitOk(db.select(&AppDatabase::appCategoryCache(), Filter{}, {}, std::nullopt));
        QCOMPARE(rows.size(), 1u);

        QTRY_COMPARE(movedAside.size(), 1);
        const QString aside = movedAside.first().at(0).toString();
        QVERIFY2(QRegularExpression(QRegularExpression::escape(path) +
                                    QStringLiteral("\\.corrupt-\\d{8}T\\d{6}Z$"))
                     .match(aside)
                     .hasMatch(),
                 qPrintable(aside));
        QCOMPARE(QFileInfo(aside).size(), damagedSize);
        QVERIFY2(movedAside.first().at(1).toString().contains(reason),
                 qPrintable(movedAside.first().at(1).toString()));
    }
};

QTEST_GUILESS_MAIN(AppDatabaseTest)
#include "AppDatabaseTest.moc"
