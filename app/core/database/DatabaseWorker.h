#pragma once

#include "core/database/Connection.h"
#include "core/database/SqlStatement.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>

namespace pelto::db {

class Migration;

// What a request sent to the database thread gives back: the error that stopped it, or the rows
// changed in all and, for a single statement, its outcome.
struct BatchOutcome {
    std::optional<QString> error;
    std::vector<StatementOutcome> outcomes;
    qint64 changes = 0;
    // A kept write the file could not take: it waits on the database thread to be written
    // later, and there is no outcome yet.
    bool kept = false;
};

class DatabaseWorker;

// One request for the database thread: statements to run, with `transaction` all or none of
// them, or a job that builds and runs its own there (a large batch, checked off the UI thread).
struct DatabaseRequest {
    std::vector<SqlStatement> statements;
    bool transaction = false;
    std::function<BatchOutcome(DatabaseWorker &)> job;
    // A write the App must not lose, to the table `keptTable`: when the file cannot take it
    // (it cannot be opened, the disk is full), it waits in memory, in order with the other kept
    // writes, and is written as soon as the file can take it.
    QString keptTable;
    // The kept write adds a row: a file deleted or replaced under the App hands the rows this
    // run added on to the file then at the path.
    bool addsRow = false;
    // No statement: only tries again to open the file and write what waits.
    bool retry = false;
};

// What the App is told about writing its file, after a request that changed it.
struct StorageState {
    // Why the file cannot be written now; empty while it can.
    QString problem;
    // The tables with kept writes waiting, in the order they first failed.
    QStringList waitingTables;
    // The tables kept writes were just written to.
    QStringList writtenTables;
};

// Owns the App's only connection to its database file. Used only by the database thread
// (DatabaseThread), which hands it the requests in the order they were posted. Opens the file at
// the first request and runs the schema step before it; a failed open or schema step fails the
// request and is tried again at the next one.
//
// Before a request that may write, the file at the path is checked to still be the open one: a
// file deleted or replaced under the App would take this run's writes with it. The file then at
// the path is opened (a new one made), and the rows this run added through kept writes are
// carried over from the old one, which stays open until they are.
class DatabaseWorker {
public:
    // Told, on the database thread, that the file failed SQLite's quick check at open and was
    // moved to `movedTo` (the -wal and -shm files beside it), a fresh one taking its place.
    using MovedAside = std::function<void(const QString &movedTo, const QString &reason)>;
    // Told, on the database thread, when the state of writing changed or waiting writes were
    // written.
    using StorageChanged = std::function<void(const StorageState &state)>;

    // More kept writes than this are not held: the newest fail instead.
    static constexpr std::size_t kMaxWaitingWrites = 10000;

    DatabaseWorker(QString path, const Migration &migration, MovedAside movedAside = {},
                   StorageChanged storageChanged = {});
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    BatchOutcome run(const DatabaseRequest &request);
    // Runs the statements in order; with `transaction`, all of them or none.
    BatchOutcome run(const std::vector<SqlStatement> &statements, bool transaction);
    // At the end of the run: tries a last time to write what waits; what still cannot be
    // written is lost, and logged.
    void finish();

private:
    struct Waiting {
        SqlStatement statement;
        QString table;
        bool addsRow = false;
    };
    // A row this run added: its table and SQLite row id in the open file.
    struct AddedRow {
        QString table;
        qint64 rowId = 0;
    };

    BatchOutcome runStatements(const std::vector<SqlStatement> &statements, bool transaction,
                               bool mayWrite);
    BatchOutcome runKept(const DatabaseRequest &request);
    // The open file at the path, ready for statements: false, with m_failure set, when it cannot
    // be had now.
    bool ensureUsable(bool mayWrite);
    bool ensureOpen();
    // Gives up the connection when the file at the path is no longer the open one.
    void noticeReplacedFile();
    // Copies the rows this run added from the file that was deleted or replaced; false when
    // the open file could not take them.
    bool carryAddedRows();
    // Writes what waits, in order, until one fails for want of the file; true when nothing
    // waits any more.
    bool writeWaiting();
    // With nothing waiting, whether the file takes a write again after one failed.
    void probeWrite();
    BatchOutcome hold(const DatabaseRequest &request);
    void setProblem(const QString &problem);
    void report();
    // Moves the damaged file and its companions aside; false, with m_failure set, when it
    // cannot.
    bool moveAside(const QString &reason);

    QString m_path;
    const Migration &m_migration;
    MovedAside m_movedAside;
    StorageChanged m_storageChanged;
    std::unique_ptr<Connection> m_connection;
    // The device and inode of the open file.
    std::optional<std::pair<dev_t, ino_t>> m_fileId;
    // The connection to a file deleted or replaced under the App, until its rows are carried.
    std::unique_ptr<Connection> m_replaced;
    // Why the last open failed: the whole message, and the reason alone.
    std::optional<QString> m_failure;
    QString m_failureReason;
    std::deque<Waiting> m_waiting;
    std::vector<AddedRow> m_addedRows;
    QString m_problem;
    QStringList m_written;
    StorageState m_reported;
};

} // namespace pelto::db
