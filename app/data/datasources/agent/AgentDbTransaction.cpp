#include "data/datasources/agent/AgentDbTransaction.h"

#include "data/datasources/agent/AgentDbConnection.h"

#include <sqlite3.h>

namespace pelto::data {

AgentDbTransaction::AgentDbTransaction(AgentDbConnection &connection)
    : m_connection(connection) {
    m_connection.exec("BEGIN IMMEDIATE");
}

AgentDbTransaction::~AgentDbTransaction() {
    if (m_open && m_connection.isOpen()) {
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void AgentDbTransaction::commit() {
    m_connection.exec("COMMIT");
    m_open = false;
}

} // namespace pelto::data
