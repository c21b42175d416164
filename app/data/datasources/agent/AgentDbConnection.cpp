#include "data/datasources/agent/AgentDbConnection.h"

#include "data/datasources/agent/AgentDbError.h"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace pelto::data {

AgentDbConnection AgentDbConnection::open(const QString &path, Mode mode, int busyTimeoutMs) {
    sqlite3 *db = nullptr;
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw AgentDbError(message);
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return AgentDbConnection(db);
}

AgentDbConnection::AgentDbConnection(AgentDbConnection &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)) {}

AgentDbConnection &AgentDbConnection::operator=(AgentDbConnection &&other) noexcept {
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

AgentDbConnection::~AgentDbConnection() {
    close();
}

void AgentDbConnection::exec(const char *sql) {
    char *error = nullptr;
    if (m_db == nullptr) {
        throw AgentDbError("the connection is closed");
    }
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw AgentDbError(message);
    }
}

AgentDbStatement AgentDbConnection::prepare(const QString &sql) {
    if (m_db == nullptr) {
        throw AgentDbError("the connection is closed");
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &statement,
                           nullptr) != SQLITE_OK) {
        throw AgentDbError(sqlite3_errmsg(m_db));
    }
    return AgentDbStatement(m_db, statement);
}

void AgentDbConnection::close() noexcept {
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

} // namespace pelto::data
