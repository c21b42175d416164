#pragma once

#include "core/database/Session.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace pelto::db {

class AppDatabase;

// Reads sessions (nothing in the App writes it). Keeps no state; UI thread.
class SessionDao {
public:
    explicit SessionDao(AppDatabase *database);

    // Sessions whose start lies between `from` and `to` (both included), newest first.
    QCoro::Task<std::vector<Session>> getSessions(QDateTime from, QDateTime to);

private:
    AppDatabase *m_db;
};

} // namespace pelto::db
