#pragma once

#include "core/database/Connection.h"
#include "core/database/SqlStatement.h"

#include <QObject>
#include <QString>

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

// Owns the App's only connection to its database file. Lives on the database thread and runs
// the requests in the order they were posted. Opens the file at the first request and runs the
// schema step before it; a failed open or schema step is kept and fails every later request.
class DatabaseWorker : public QObject {
    Q_OBJECT
public:
    DatabaseWorker(QString path, const Migration &migration);
    ~DatabaseWorker() override;

    // Runs the statements in order; with `transaction`, all of them or none.
    BatchOutcome run(const std::vector<SqlStatement> &statements, bool transaction);

private:
    bool ensureOpen();

    QString m_path;
    const Migration &m_migration;
    std::unique_ptr<Connection> m_connection;
    std::optional<QString> m_failure;
};

} // namespace pelto::db
