#include "core/database/DatabaseWorker.h"

#include "core/database/Migration.h"

#include <QDir>
#include <QFileInfo>

namespace pelto::db {

DatabaseWorker::DatabaseWorker(QString path, const Migration &migration)
    : m_path(std::move(path))
    , m_migration(migration) {}

DatabaseWorker::~DatabaseWorker() = default;

bool DatabaseWorker::ensureOpen() {
    if (m_connection)
        return true;
    if (m_failure)
        return false;

    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_failure = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    QString error;
    std::unique_ptr<Connection> connection = Connection::open(m_path, &error);
    if (!connection) {
        m_failure = QStringLiteral("cannot open %1: %2").arg(m_path, error);
        return false;
    }
    if (!m_migration.run(*connection, &error)) {
        m_failure = QStringLiteral("cannot bring %1 to schema version %2: %3")
                        .arg(m_path)
                        .arg(m_migration.targetVersion())
                        .arg(error);
        return false;
    }
    m_connection = std::move(connection);
    return true;
}

BatchOutcome DatabaseWorker::run(const DatabaseRequest &request) {
    return request.job ? request.job(*this) : run(request.statements, request.transaction);
}

BatchOutcome DatabaseWorker::run(const std::vector<SqlStatement> &statements, bool transaction) {
    BatchOutcome result;
    if (!ensureOpen()) {
        result.error = m_failure;
        return result;
    }
    QString error;
    std::optional<Transaction> tx;
    if (transaction) {
        tx.emplace(*m_connection, &error);
        if (!tx->isOpen()) {
            result.error = error;
            return result;
        }
    }
    for (const SqlStatement &statement : statements) {
        std::optional<StatementOutcome> outcome = m_connection->run(statement, &error);
        if (!outcome) {
            // The transaction, if any, rolls back as it goes out of scope.
            result.error = error;
            result.outcomes.clear();
            return result;
        }
        result.changes += outcome->changes;
        // A batch's callers want its total only; thousands of outcomes would just be carried
        // to the UI thread and freed there.
        if (statements.size() == 1)
            result.outcomes.push_back(std::move(*outcome));
    }
    if (tx && !tx->commit(&error)) {
        result.error = error;
        result.outcomes.clear();
    }
    return result;
}

} // namespace pelto::db
