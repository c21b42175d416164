#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct sqlite3;

namespace pelto::testing {

// Builds an agent event database the way the agent does (owner-only file, WAL, the agent's own
// CREATE TABLE text and indexes, rows stamped with 20-character UTC seconds) and reads it back
// for assertions. Keeps one connection open; every failing call throws std::runtime_error.
class AgentDbFixture {
public:
    static const char *const kCreateTableSql;

    // Creates or opens the database at `path`, making its folder.
    explicit AgentDbFixture(const QString &path);
    // At the agent's path for the current environment.
    AgentDbFixture();
    ~AgentDbFixture();
    AgentDbFixture(const AgentDbFixture &) = delete;
    AgentDbFixture &operator=(const AgentDbFixture &) = delete;

    const QString &path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    // The agent's stamp: UTC, whole seconds, "Z" (2025-03-07T14:05:09Z).
    static QString stamp(const QDateTime &moment);

    // Appends a row as the agent does (synced 0); returns its id.
    qint64 insert(const QDateTime &moment, const QString &type,
                  const std::optional<QString> &bundleId,
                  const std::optional<QString> &title = std::nullopt);
    // The same with the stamp text as given, for stamps the agent would not write.
    qint64 insertStamp(const QString &timestamp, const QString &type,
                       const std::optional<QString> &bundleId,
                       const std::optional<QString> &title = std::nullopt);

    void exec(const QString &sql);
    // Wraps many inserts in one transaction (much faster for large fixtures).
    void begin() { exec(QStringLiteral("BEGIN")); }
    void commit() { exec(QStringLiteral("COMMIT")); }

    int count(const QString &where = QString()) const;
    QList<qint64> untakenIds() const;
    QList<qint64> takenIds() const;
    std::optional<QString> title(qint64 id) const;

    // From now on an update that marks row `id` taken fails with `message`, as a SQL-level
    // fault in the middle of a batch of updates.
    void failMarkingRow(qint64 id, const QString &message = QStringLiteral("injected fault"));

private:
    QList<qint64> ids(const QString &where) const;

    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace pelto::testing
