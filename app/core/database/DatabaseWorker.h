#pragma once

#include "core/database/Connection.h"
#include "core/database/SqlStatement.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pelto::db {

class Migration;

// What a request sent to the database thread gives back: the error that stopped it, or the rows
// changed in all and, for a single statement, its outcome.
struct BatchOutcome {
    std::optional<QString> error;
    std::vector<StatementOutcome> outcomes;
    qint64 changes = 0;
};

class DatabaseWorker;

// One request for the database thread: statements to run, with `transaction` all or none of
// them, or a job that builds and runs its own there (a large batch, checked off the UI thread).
struct DatabaseRequest {
    std::vector<SqlStatement> statements;
    bool transaction = false;
    std::function<BatchOutcome(DatabaseWorker &)> job;
};

// Owns the App's only connection to its database file. Used only by the database thread
// (DatabaseThread), which hands it the requests in the order they were posted. Opens the file at
// the first request and runs the schema step before it; a failed open or schema step is kept and
// fails every later request.
class DatabaseWorker {
public:
    // Told, on the database thread, that the file failed SQLite's quick check at open and was
    // moved to `movedTo` (the -wal and -shm files beside it), a fresh one taking its place.
    using MovedAside = std::function<void(const QString &movedTo, const QString &reason)>;

    DatabaseWorker(QString path, const Migration &migration, MovedAside movedAside = {});
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    BatchOutcome run(const DatabaseRequest &request);
    // Runs the statements in order; with `transaction`, all of them or none.
    BatchOutcome run(const std::vector<SqlStatement> &statements, bool transaction);

private:
    bool ensureOpen();
    // Moves the damaged file and its companions aside; false, with m_failure set, when it
    // cannot.
    bool moveAside(const QString &reason);

    QString m_path;
    const Migration &m_migration;
    MovedAside m_movedAside;
    std::unique_ptr<Connection> m_connection;
    std::optional<QString> m_failure;
};

} // namespace pelto::db
