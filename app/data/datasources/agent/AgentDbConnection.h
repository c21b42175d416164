#pragma once

#include "data/datasources/agent/AgentDbStatement.h"

#include <QString>

struct sqlite3;

namespace pelto::data {

// One connection to the agent's event database, which the agent creates and the App only opens.
// Closed by the destructor. Every call that fails throws AgentDbError. Used by one thread at a
// time.
class AgentDbConnection {
public:
    enum class Mode { ReadOnly, ReadWrite };

    // How long a statement waits for the agent's write lock. On the UI thread the wait stays
    // short; the agent's inserts hold the lock for far less. A worker thread can wait longer, so
    // a busy agent does not cost the start-up copy its turn.
    static constexpr int kBusyTimeoutMs = 250;
    static constexpr int kWorkerBusyTimeoutMs = 5000;

    // Opens an existing file; never creates one.
    static AgentDbConnection open(const QString &path, Mode mode,
                                  int busyTimeoutMs = kBusyTimeoutMs);

    AgentDbConnection() = default;
    AgentDbConnection(AgentDbConnection &&other) noexcept;
    AgentDbConnection &operator=(AgentDbConnection &&other) noexcept;
    AgentDbConnection(const AgentDbConnection &) = delete;
    AgentDbConnection &operator=(const AgentDbConnection &) = delete;
    ~AgentDbConnection();

    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    // Runs statements that return no rows.
    void exec(const char *sql);
    AgentDbStatement prepare(const QString &sql);
    // Closes now; an error in closing is ignored, as the connection is gone either way.
    void close() noexcept;

private:
    explicit AgentDbConnection(sqlite3 *db)
        : m_db(db) {}
    sqlite3 *m_db = nullptr;
};

} // namespace pelto::data
