#pragma once

#include "core/database/Filter.h"
#include "core/database/PendingOutcome.h"
#include "core/database/ResultRow.h"
#include "core/database/TableDefinition.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

namespace pelto::platform {
class Clock;
class Timer;
} // namespace pelto::platform

namespace pelto::db {

class DatabaseThread;
class Migration;

// The App's own database, pelto.db: its six tables and the typed operations the data-access
// objects build on. Lives on the UI thread; the one connection lives on a database thread that
// this object starts at the first statement and that runs statements in the order they were
// called, so an operation started without awaiting it still runs after those started before.
// Values are checked before anything reaches the thread. After each successful write that
// changed rows, tableUpdated() tells the live queries on the UI thread.
//
// The writes the App must not lose (deep-work sessions, backend writes waiting to be sent) are
// kept: when the file cannot take one (it cannot be opened, the disk is full), the
// write completes at once without a result (no row id, no rows changed), waits in memory in
// order with the others, and is written when the file takes writes again: before the next kept
// write, and at each retry while a problem lasts. writeProblem() says what is wrong meanwhile.
class AppDatabase : public QObject {
    Q_OBJECT
public:
    using InsertMode = TableDefinition::InsertMode;
    static constexpr int schemaVersion = 5;
    // How often the file is tried again while it cannot be written.
    static constexpr std::chrono::seconds kRetryInterval{30};

    // Why the file cannot be written now, and which tables have writes waiting (in the order
    // they first failed).
    struct WriteProblem {
        QString reason;
        QStringList waitingTables;
        bool operator==(const WriteProblem &) const = default;
    };

    // The file pelto.db in the App's data folder (created at the first statement if missing).
    explicit AppDatabase(QObject *parent = nullptr);
    // A database file of the caller's choice (tests, benchmarks).
    explicit AppDatabase(QString filePath, QObject *parent = nullptr);
    // Waits for the statements already sent, then closes the connection.
    ~AppDatabase() override;

    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    // The clock whose timer tries the file again while it cannot be written; without one it is
    // tried again only by the next write.
    void setClock(platform::Clock *clock);
    const std::optional<WriteProblem> &writeProblem() const { return m_writeProblem; }
    // Whether writes to `table` are kept when the file cannot take them.
    static bool keepsWritesTo(const TableDefinition &table);

    // The table definitions, in creation order; each is built at its first use and kept.
    static const TableDefinition &activityEvents();
    static const TableDefinition &sessions();
    static const TableDefinition &focusScores();
    static const TableDefinition &deepSessionRecords();
    static const TableDefinition &pendingSyncOperations();
    static const TableDefinition &appCategoryCache();
    static const std::vector<const TableDefinition *> &allTables();
    static const Migration &migration();

    // The rows of `table` under `filter` in `order`, at most `limit` of them.
    QCoro::Task<std::vector<ResultRow>> select(const TableDefinition *table, Filter filter,
                                               std::vector<OrderBy> order,
                                               std::optional<qint64> limit);
    // Inserts one row; gives its SQLite row id (0 for a kept write that waits).
    QCoro::Task<qint64> insert(const TableDefinition *table, ColumnValues values, InsertMode mode);
    // Updates the given columns of the rows under `filter`; gives the number of rows changed
    // (0 for a kept write that waits). No values: no statement, 0.
    QCoro::Task<qint64> update(const TableDefinition *table, ColumnValues values, Filter filter);
    // Deletes the rows under `filter`; gives the number of rows deleted (0 for a kept write that
    // waits).
    QCoro::Task<qint64> remove(const TableDefinition *table, Filter filter);

    struct Write {
        ColumnValues values;
        InsertMode mode = InsertMode::Plain;
    };
    // Inserts every row in one transaction: all of them or, on the first failure, none. Every
    // row is checked before any statement runs.
    QCoro::Task<void> insertAll(const TableDefinition *table, std::vector<Write> writes);

signals:
    // A write to `table` succeeded: an insert, or an update or delete that changed rows.
    void tableUpdated(const QString &table);
    // The file failed SQLite's quick check when it was opened: it now lies at `movedTo` and a
    // fresh database took its place.
    void damagedFileMovedAside(const QString &movedTo, const QString &reason);
    // writeProblem() changed: writes began to fail, or the file takes them again.
    void writeProblemChanged();

private:
    // A statement of its own; a write to a kept table is kept.
    PendingOutcome send(SqlStatement statement, const TableDefinition *table = nullptr,
                        bool addsRow = false);
    void onStorageChanged(const StorageState &state);
    void retryWrites();
    // The table's insert statement for these columns and mode, its text built once and kept.
    SqlStatement insertStatement(const TableDefinition *table, const ColumnValues &values,
                                 InsertMode mode);
    // Runs `request` on the database thread after every request posted before it.
    PendingOutcome post(DatabaseRequest request);

    QString m_filePath;
    std::unique_ptr<DatabaseThread> m_thread;
    bool m_closing = false;
    std::unique_ptr<platform::Timer> m_retryTimer;
    std::optional<WriteProblem> m_writeProblem;

    struct InsertText {
        const TableDefinition *table;
        QString tableName;
        std::optional<QString> primaryKey;
        InsertMode mode;
        QStringList columns;
        QString sql;
    };
    std::vector<InsertText> m_insertTexts;
};

} // namespace pelto::db
