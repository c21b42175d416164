// pelto.db taken away while the App works: a file that cannot be opened (a folder in its place, a
// file where its folder must be) and a file deleted or replaced while it is open. The writes
// that must not be lost wait in memory and reach the file at the path once it takes them; the
// database says meanwhile what is wrong and what waits.
#include "DbFixture.h"

#include "core/database/AppDatabase.h"
#include "core/database/PendingSyncOperationsCompanion.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/platform/FakeClock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace pelto::db;
using pelto::platform::FakeClock;

namespace {
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0, 0));

DeepSessionRecordsCompanion ended(const QString &status, qint64 elapsed) {
    DeepSessionRecordsCompanion changes;
    changes.status = status;
    changes.elapsedSeconds = elapsed;
    return changes;
}

bool writeFile(const QString &path, const QByteArray &bytes = {}) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class KeptWritesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_n = 0;
    QString freshFolder() {
        const QString folder = m_dir.filePath(QStringLiteral("run%1").arg(++m_n));
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    // Sessions started and ended while the file cannot be opened complete for their caller,
    // wait in order, and are written once it can be opened: at the retry, or before the next
    // kept write. Reads fail meanwhile; the live list hears of the rows when they are written.
    void writesWaitWhileTheFileCannotBeOpened_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("byRetry");
        for (const char *fault : {"a folder in its place", "a file in its folder's place"}) {
            QTest::addRow("%s, written at the retry", fault) << QString::fromLatin1(fault) << true;
            QTest::addRow("%s, written before the next write", fault)
                << QString::fromLatin1(fault) << false;
        }
    }
    void writesWaitWhileTheFileCannotBeOpened() {
        QFETCH(QString, fault);
        QFETCH(bool, byRetry);
        const QString folder = freshFolder();
        const bool folderInPlace = fault == QLatin1String("a folder in its place");
        const QString blocker = folder + QStringLiteral("/data");
        const QString path = folderInPlace ? folder + QStringLiteral("/pelto.db")
                                           : blocker + QStringLiteral("/pelto.db");
        QVERIFY(folderInPlace ? QDir().mkpath(path) : writeFile(blocker));

        FakeClock clock(kNow);
        AppDatabase db(path);
        db.setClock(&clock);
        DeepSessionDao sessions(&db, &clock);
        QSignalSpy problemChanges(&db, &AppDatabase::writeProblemChanged);
        auto list = sessions.watchAll();

        awaitOk(sessions.insertSession(DeepSessionRecordsCompanion::insert(
            QStringLiteral("s1"), kNow, 1500, std::optional<QString>(QStringLiteral("Write")))));
        QCOMPARE(awaitOk(sessions.updateSession(QStringLiteral("s1"),
                                                ended(QStringLiteral("cancelled"), 90))),
                 0);
        QVERIFY(db.writeProblem().has_value());
        QVERIFY(!db.writeProblem()->reason.isEmpty());
        QCOMPARE(db.writeProblem()->waitingTables,
                 QStringList{AppDatabase::deepSessionRecords().name()});
        QVERIFY(!failureOf(sessions.getAll()).isNull());
        // Still broken at the retry: the writes go on waiting.
        clock.advance(AppDatabase::kRetryInterval);
        QVERIFY(!failureOf(sessions.getAll()).isNull());
        QVERIFY(db.writeProblem().has_value());

        QVERIFY(folderInPlace ? QDir(path).removeRecursively() : QFile::remove(blocker));
        if (byRetry) {
            clock.advance(AppDatabase::kRetryInterval);
            QTRY_VERIFY(!db.writeProblem().has_value());
        } else {
            awaitOk(sessions.insertSession(
                DeepSessionRecordsCompanion::insert(QStringLiteral("s2"), kNow.addSecs(600), 600)));
            QVERIFY(!db.writeProblem().has_value());
        }
        QVERIFY(problemChanges.count() >= 2);

        const std::vector<DeepSessionRecord> rows = awaitOk(sessions.getAll());
        QCOMPARE(rows.size(), byRetry ? 1u : 2u);
        const DeepSessionRecord &first = rows.back();
        QCOMPARE(first.id, QStringLiteral("s1"));
        QCOMPARE(first.status, QStringLiteral("cancelled"));
        QCOMPARE(first.elapsedSeconds, 90);
        QCOMPARE(first.intention, std::optional<QString>(QStringLiteral("Write")));
        QTRY_COMPARE(list->rows().size(), rows.size());
    }

    // Only a failure of the file makes a write wait: a row the database refuses still fails
    // its caller, with nothing kept.
    void aRefusedWriteIsNotKept() {
        FakeClock clock(kNow);
        AppDatabase db(freshFolder() + QStringLiteral("/pelto.db"));
        DeepSessionDao sessions(&db, &clock);
        const auto row = DeepSessionRecordsCompanion::insert(QStringLiteral("s1"), kNow, 60);
        awaitOk(sessions.insertSession(row));
        QVERIFY(failureOf(sessions.insertSession(row)).contains(QStringLiteral("UNIQUE")));
        QVERIFY(!db.writeProblem().has_value());
    }

    // A file deleted, or replaced by another, while the App has it open would take this run's
    // rows with it. The App goes on in the file at the path and carries over the rows this run
    // added (sessions, backend writes not yet sent), as they are now; a backend write
    // sent and removed before is not brought back, and a deleted file's older rows stay deleted.
    void aFileTakenAwayWhileOpenGetsThisRunsRows_data() {
        QTest::addColumn<bool>("replaced");
        QTest::addRow("deleted") << false;
        QTest::addRow("replaced by an older copy") << true;
    }
    void aFileTakenAwayWhileOpenGetsThisRunsRows() {
        QFETCH(bool, replaced);
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/pelto.db");
        FakeClock clock(kNow);
        {
            AppDatabase earlier(path);
            DeepSessionDao sessions(&earlier, &clock);
            awaitOk(sessions.insertSession(DeepSessionRecordsCompanion::insert(
                QStringLiteral("earlier"), kNow.addDays(-1), 600)));
        }
        QVERIFY(QFile::copy(path, folder + QStringLiteral("/copy.db")));

        AppDatabase db(path);
        DeepSessionDao sessions(&db, &clock);
        awaitOk(sessions.insertSession(
            DeepSessionRecordsCompanion::insert(QStringLiteral("done"), kNow, 600)));
        awaitOk(sessions.updateSession(QStringLiteral("done"),
                                       ended(QStringLiteral("completed"), 600)));
        awaitOk(sessions.insertSession(DeepSessionRecordsCompanion::insert(
            QStringLiteral("running"), kNow.addSecs(900), 1500)));
        const auto operation = [](const QString &data) {
            return PendingSyncOperationsCompanion::insert(QStringLiteral("deep_sessions"),
                                                          QStringLiteral("insert"), data, kNow)
                .toColumns();
        };
        const qint64 sent = awaitOk(db.insert(&AppDatabase::pendingSyncOperations(),
                                              operation(QStringLiteral("{\"n\":1}")),
                                              AppDatabase::InsertMode::Plain));
        const qint64 waiting = awaitOk(db.insert(&AppDatabase::pendingSyncOperations(),
                                                 operation(QStringLiteral("{\"n\":2}")),
                                                 AppDatabase::InsertMode::Plain));
        awaitOk(db.remove(&AppDatabase::pendingSyncOperations(),
                          Filter::equals(QStringLiteral("id"), sent)));

        QVERIFY(QFile::remove(path));
        if (replaced)
            QVERIFY(QFile::rename(folder + QStringLiteral("/copy.db"), path));
        awaitOk(sessions.updateSession(QStringLiteral("running"),
                                       ended(QStringLiteral("cancelled"), 90)));
        QVERIFY(!db.writeProblem().has_value());

        RawDb raw(path);
        QVERIFY2(raw.tables().contains(QStringLiteral("deep_session_records")),
                 qPrintable(raw.tables().join(QLatin1Char(' '))));
        const QList<QVariantList> rows = raw.rows(QStringLiteral(
            "SELECT id, status, elapsed_seconds FROM deep_session_records ORDER BY started_at"));
        QList<QVariantList> expected;
        if (replaced)
            expected << QVariantList{QStringLiteral("earlier"), QStringLiteral("active"),
                                     qint64(0)};
        expected << QVariantList{QStringLiteral("done"), QStringLiteral("completed"), qint64(600)}
                 << QVariantList{QStringLiteral("running"), QStringLiteral("cancelled"),
                                 qint64(90)};
        QCOMPARE(rows, expected);
        QCOMPARE(raw.rows(QStringLiteral("SELECT id, data FROM pending_sync_operations")),
                 (QList<QVariantList>{{waiting, QStringLiteral("{\"n\":2}")}}));
        // The run goes on in the new file.
        QCOMPARE(awaitOk(sessions.getAll()).size(), replaced ? 3u : 2u);
    }
};

QTEST_GUILESS_MAIN(KeptWritesTest)
#include "KeptWritesTest.moc"
