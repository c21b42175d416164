#pragma once

#include <string>

struct sqlite3;

namespace pelto::agent {

// Owns one SQLite connection handle and closes it, also when opening failed (SQLite hands out a
// handle that carries the error). Used on the agent's one thread.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&other) noexcept;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens `path` read-write, creating it when missing. Check isOpen(); on failure
    // errorMessage() tells why.
    static Connection open(const std::string &path);

    bool isOpen() const { return m_db != nullptr && m_openResult == 0; }
    sqlite3 *handle() const { return m_db; }
    std::string errorMessage() const;
    void close();

private:
    sqlite3 *m_db = nullptr;
    int m_openResult = 0;
};

} // namespace pelto::agent
