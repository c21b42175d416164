#pragma once

namespace pelto::data {

class AgentDbConnection;

// A write transaction on the agent's database, taken up front (BEGIN IMMEDIATE) so it waits for
// the agent's write lock at the start instead of failing half-way. Rolled back by the destructor
// unless committed.
class AgentDbTransaction {
public:
    explicit AgentDbTransaction(AgentDbConnection &connection);
    AgentDbTransaction(const AgentDbTransaction &) = delete;
    AgentDbTransaction &operator=(const AgentDbTransaction &) = delete;
    ~AgentDbTransaction();

    void commit();

private:
    AgentDbConnection &m_connection;
    bool m_open = true;
};

} // namespace pelto::data
