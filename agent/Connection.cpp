#include "Connection.h"

#include <sqlite3.h>

#include <utility>

namespace pelto::agent {

Connection::~Connection() {
    close();
}

Connection::Connection(Connection &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_openResult(other.m_openResult) {}

Connection &Connection::operator=(Connection &&other) noexcept {
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_openResult = other.m_openResult;
    }
    return *this;
}

Connection Connection::open(const std::string &path) {
    Connection connection;
    connection.m_openResult = sqlite3_open_v2(path.c_str(), &connection.m_db,
                                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return connection;
}

std::string Connection::errorMessage() const {
    if (m_db == nullptr) {
        return sqlite3_errstr(m_openResult != 0 ? m_openResult : SQLITE_NOMEM);
    }
    return sqlite3_errmsg(m_db);
}

void Connection::close() {
    if (m_db != nullptr) {
        // Every statement is finalized by its owner before this point, so the close succeeds.
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

} // namespace pelto::agent
