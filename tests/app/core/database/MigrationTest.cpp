#include "DbFixture.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/SessionDao.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace pelto::db;

namespace {

// The tables as a current build declares them, in creation order.
const QStringList kCreate{
    R"(CREATE TABLE IF NOT EXISTS "activity_events" ("id" TEXT NOT NULL, "timestamp" INTEGER NOT NULL, "type" TEXT NOT NULL, "app_bundle_id" TEXT NOT NULL, "window_title" TEXT NULL, "url" TEXT NULL, "domain" TEXT NULL, "is_private" INTEGER NOT NULL DEFAULT 0 CHECK ("is_private" IN (0, 1)), "category" TEXT NOT NULL DEFAULT 'unknown', "duration_seconds" INTEGER NULL, PRIMARY KEY ("id"));)",
    R"(CREATE TABLE IF NOT EXISTS "sessions" ("id" TEXT NOT NULL, "app_bundle_id" TEXT NOT NULL, "start_time" INTEGER NOT NULL, "end_time" INTEGER NOT NULL, "duration_seconds" INTEGER NOT NULL, "type" TEXT NOT NULL, "window_title" TEXT NULL, PRIMARY KEY ("id"));)",
    R"(CREATE TABLE IF NOT EXISTS "focus_scores" ("timestamp" INTEGER NOT NULL, "score" INTEGER NOT NULL, "state" TEXT NOT NULL, "switch_count" INTEGER NOT NULL, "social_seconds" INTEGER NOT NULL, "micro_session_count" INTEGER NOT NULL, PRIMARY KEY ("timestamp"));)",
    R"(CREATE TABLE IF NOT EXISTS "deep_session_records" ("id" TEXT NOT NULL, "started_at" INTEGER NOT NULL, "duration_seconds" INTEGER NOT NULL, "elapsed_seconds" INTEGER NOT NULL DEFAULT 0, "status" TEXT NOT NULL DEFAULT 'active', "switch_count" INTEGER NOT NULL DEFAULT 0, "phone_unlocks" INTEGER NOT NULL DEFAULT 0, "intention" TEXT NULL, "focus_apps" TEXT NOT NULL DEFAULT '[]', "urges_total" INTEGER NOT NULL DEFAULT 0, "urges_resisted" INTEGER NOT NULL DEFAULT 0, "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)), "cloud_id" TEXT NULL, PRIMARY KEY ("id"));)",
    R"(CREATE TABLE IF NOT EXISTS "pending_sync_operations" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "target_table" TEXT NOT NULL, "operation" TEXT NOT NULL, "data" TEXT NOT NULL, "created_at" INTEGER NOT NULL);)",
    R"(CREATE TABLE IF NOT EXISTS "app_category_cache" ("bundle_id" TEXT NOT NULL, "name" TEXT NOT NULL, "category" TEXT NOT NULL DEFAULT 'Other', "subcategory" TEXT NOT NULL DEFAULT 'General', "distraction_score" INTEGER NOT NULL DEFAULT 5, "cached_at" INTEGER NOT NULL, PRIMARY KEY ("bundle_id"));)",
};
const QStringList kAllTables{
    "activity_events",         "sessions",          "focus_scores", "deep_session_records",
    "pending_sync_operations", "app_category_cache"};
const QString kVersion4Cache =
    R"(CREATE TABLE "app_category_cache" ("bundle_id" TEXT NOT NULL, "name" TEXT NOT NULL, "category" TEXT NOT NULL DEFAULT 'Other', "cached_at" INTEGER NOT NULL, PRIMARY KEY ("bundle_id"));)";

// What sqlite_master keeps of a CREATE TABLE IF NOT EXISTS statement.
QString stored(const QString &create) {
    QString s = create;
    s.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "), QStringLiteral("CREATE TABLE "));
    s.chop(1);
    return s;
}

// Builds a file as a build of `version` left it, with one row in each table it had.
void buildFixture(const QString &path, int version) {
    RawDb raw(path);
    for (int i = 0; i < 3; ++i)
        raw.exec(kCreate[i]);
    raw.exec(QStringLiteral("INSERT INTO focus_scores VALUES (1000, 90, 'deep', 1, 0, 0)"));
    if (version >= 2)
        raw.exec(kCreate[4]);
    if (version >= 3)
        raw.exec(kCreate[3]);
    if (version == 4)
        raw.exec(kVersion4Cache);
    if (version >= 5)
        raw.exec(kCreate[5]);
    if (version >= 4)
        raw.exec(QStringLiteral("INSERT INTO app_category_cache (bundle_id, name, category, "
                                "cached_at) VALUES ('code', 'Code', 'Work', 5)"));
    raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// Sends one statement, which opens the file and runs the schema step first.
QString touch(AppDatabase &db) {
    SessionDao dao(&db);
    const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
    return failureOf(dao.getSessions(t, t));
}

} // namespace

class MigrationTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_n = 0;
    QString freshPath() { return m_dir.filePath(QStringLiteral("db%1/pelto.db").arg(++m_n)); }

private slots:
    void aNewFileGetsTheSixTablesInOrder() {
        const QString path = freshPath();
        {
            AppDatabase db(path);
            QVERIFY(!QFile::exists(path)); // nothing opens before the first statement
            QCOMPARE(touch(db), QString());
        }
        RawDb raw(path);
        QCOMPARE(raw.userVersion(), 5);
        QCOMPARE(raw.tables(), kAllTables);
        for (int i = 0; i < kAllTables.size(); ++i) {
            const QString sql = raw.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE "
                                                          "name = '%1'")
                                               .arg(kAllTables[i]))
                                    .toString();
            QCOMPARE(sql, stored(kCreate[i]));
        }
    }

    void generatedStatementsAreTheDeclaredOnes() {
        for (int i = 0; i < kAllTables.size(); ++i)
            QCOMPARE(AppDatabase::allTables()[std::size_t(i)]->createStatement(), kCreate[i]);
        QCOMPARE(AppDatabase::appCategoryCache().addColumnStatement(QStringLiteral("subcategory")),
                 QStringLiteral(R"(ALTER TABLE "app_category_cache" ADD COLUMN "subcategory" TEXT )"
                                R"(NOT NULL DEFAULT 'General';)"));
        QCOMPARE(
            AppDatabase::appCategoryCache().addColumnStatement(QStringLiteral("distraction_score")),
            QStringLiteral(R"(ALTER TABLE "app_category_cache" ADD COLUMN "distraction_score" )"
                           R"(INTEGER NOT NULL DEFAULT 5;)"));
    }

    void upgradesAnOlderFile_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("cacheKept");
        QTest::addColumn<QString>("cacheSql");
        QTest::addRow("1") << 1 << false << stored(kCreate[5]);
        QTest::addRow("4")
            << 4 << false
            << QStringLiteral(
                   R"(CREATE TABLE "app_category_cache" ("bundle_id" TEXT NOT NULL, "name" TEXT NOT NULL, "category" TEXT NOT NULL DEFAULT 'Other', "cached_at" INTEGER NOT NULL, "subcategory" TEXT NOT NULL DEFAULT 'General', "distraction_score" INTEGER NOT NULL DEFAULT 5, PRIMARY KEY ("bundle_id")))");
        QTest::addRow("5") << 5 << true << stored(kCreate[5]);
        QTest::addRow("6: newer, runs no step") << 6 << true << stored(kCreate[5]);
    }
    void upgradesAnOlderFile() {
        QFETCH(int, version);
        QFETCH(bool, cacheKept);
        QFETCH(QString, cacheSql);
        const QString path = freshPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        buildFixture(path, version);
        {
            AppDatabase db(path);
            QCOMPARE(touch(db), QString());
        }
        RawDb raw(path);
        QCOMPARE(raw.userVersion(), 5);
        QStringList tables = raw.tables();
        std::sort(tables.begin(), tables.end());
        QStringList expected = kAllTables;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(tables, expected);
        QCOMPARE(raw.scalar(QStringLiteral(
                                "SELECT sql FROM sqlite_master WHERE name = 'app_category_cache'"))
                     .toString(),
                 cacheSql);
        QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM app_category_cache")).toInt(),
                 cacheKept ? 1 : 0);
        // Data of the tables a file already had stays.
        QCOMPARE(raw.scalar(QStringLiteral("SELECT score FROM focus_scores")).toInt(), 90);
    }

    void aFailedUpgradeLeavesTheFileAsItWas() {
        const QString path = freshPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        buildFixture(path, 1);
        {
            // An index holding the name of a table the upgrade creates in its third step, after
            // two tables were already created.
            RawDb raw(path);
            raw.exec(QStringLiteral(R"(CREATE INDEX "app_category_cache" ON "sessions" ("id"))"));
        }
        {
            AppDatabase db(path);
            const QString first = touch(db);
            QVERIFY2(first.contains(QStringLiteral("there is already an index named "
                                                   "app_category_cache")),
                     qPrintable(first));
            // Every later statement of the run fails the same way, writes included.
            QCOMPARE(touch(db), first);
            SessionDao dao(&db);
            const ColumnValues row{{QStringLiteral("id"), QStringLiteral("s")},
                                   {QStringLiteral("app_bundle_id"), QStringLiteral("a")},
                                   {QStringLiteral("start_time"), qint64(1)},
                                   {QStringLiteral("end_time"), qint64(2)},
                                   {QStringLiteral("duration_seconds"), qint64(1)},
                                   {QStringLiteral("type"), QStringLiteral("app")}};
            QCOMPARE(
                failureOf(db.insert(&AppDatabase::sessions(), row, AppDatabase::InsertMode::Plain)),
                first);
        }
        {
            RawDb raw(path);
            QCOMPARE(raw.userVersion(), 1);
            QCOMPARE(raw.tables(), kAllTables.mid(0, 3));
            // The next start, with the conflict gone, upgrades.
            raw.exec(QStringLiteral(R"(DROP INDEX "app_category_cache")"));
        }
        {
            AppDatabase db(path);
            QCOMPARE(touch(db), QString());
        }
        RawDb raw(path);
        QCOMPARE(raw.userVersion(), 5);
        QCOMPARE(raw.tables().size(), kAllTables.size());
    }

    void aFileThatCannotBeOpenedFailsEveryStatement() {
        // A file where the folder must be.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        AppDatabase db(blocker + QStringLiteral("/sub/pelto.db"));
        const QString first = touch(db);
        QVERIFY(!first.isEmpty());
        QCOMPARE(touch(db), first);
    }

    void theDataFolderIsCreatedWhenMissing() {
        QStandardPaths::setTestModeEnabled(true);
        QCOMPARE(AppDatabase::defaultFilePath(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                     QStringLiteral("/pelto.db"));
        const QString path = m_dir.filePath(QStringLiteral("a/b/c/pelto.db"));
        AppDatabase db(path);
        QCOMPARE(touch(db), QString());
        QVERIFY(QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(MigrationTest)
#include "MigrationTest.moc"
