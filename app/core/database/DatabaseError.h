#pragma once

#include <QString>

#include <stdexcept>

namespace pelto::db {

// The failure of a database operation: a refused value check, a statement that SQLite refused,
// or a failed open or schema step. Thrown out of the awaited task to the caller of the operation.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace pelto::db
