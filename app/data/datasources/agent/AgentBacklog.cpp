#include "data/datasources/agent/AgentBacklog.h"

#include "data/datasources/agent/AgentDbConnection.h"

#include <QString>

namespace pelto::data {

void AgentBacklog::reserve() {
    const std::lock_guard lock(m_mutex);
    m_reserved = true;
}

qint64 AgentBacklog::settle(qint64 rowId) {
    const std::lock_guard lock(m_mutex);
    if (!m_ceiling) {
        m_ceiling = rowId;
    }
    return *m_ceiling;
}

std::optional<qint64> AgentBacklog::ceiling(AgentDbConnection &db) {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_reserved) {
            return std::nullopt;
        }
        if (m_ceiling) {
            return m_ceiling;
        }
    }
    // The rowid's maximum is one index lookup. Read outside the lock: the other side may settle
    // first, and then its value holds.
    AgentDbStatement query = db.prepare(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM events"));
    const qint64 highest = query.step() ? query.columnInt64(0) : 0;
    return settle(highest);
}

} // namespace pelto::data
