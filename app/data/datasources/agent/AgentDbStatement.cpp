#include "data/datasources/agent/AgentDbStatement.h"

#include "data/datasources/agent/AgentDbError.h"

#include <sqlite3.h>

#include <utility>

namespace pelto::data {

AgentDbStatement::AgentDbStatement(AgentDbStatement &&other) noexcept
    : m_db(other.m_db)
    , m_statement(std::exchange(other.m_statement, nullptr)) {}

AgentDbStatement &AgentDbStatement::operator=(AgentDbStatement &&other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = other.m_db;
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

AgentDbStatement::~AgentDbStatement() {
    sqlite3_finalize(m_statement);
}

void AgentDbStatement::bindText(int index, const QString &value) {
    const QByteArray text = value.toUtf8();
    if (sqlite3_bind_text(m_statement, index, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        throw AgentDbError(sqlite3_errmsg(m_db));
    }
}

void AgentDbStatement::bindInt64(int index, qint64 value) {
    if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK) {
        throw AgentDbError(sqlite3_errmsg(m_db));
    }
}

bool AgentDbStatement::step() {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    throw AgentDbError(sqlite3_errmsg(m_db));
}

void AgentDbStatement::reset() {
    sqlite3_reset(m_statement);
}

qint64 AgentDbStatement::columnInt64(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::optional<QString> AgentDbStatement::columnText(int column) const {
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return QString::fromUtf8(text, size);
}

std::optional<std::string_view> AgentDbStatement::columnUtf8(int column) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
}

} // namespace pelto::data
