#include "core/database/Statement.h"

#include <sqlite3.h>

namespace pelto::db {

Statement::Statement(sqlite3 *db, const QString &sql, QString *error)
    : m_db(db) {
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr) !=
        SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

bool Statement::bind(const std::vector<SqlValue> &values, QString *error) {
    sqlite3_clear_bindings(m_stmt);
    if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(m_stmt)) {
        *error = QStringLiteral("statement expects %1 values, %2 given")
                     .arg(sqlite3_bind_parameter_count(m_stmt))
                     .arg(values.size());
        return false;
    }
    for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        const SqlValue &value = values[static_cast<std::size_t>(i)];
        int rc = SQLITE_OK;
        if (const auto *n = std::get_if<qint64>(&value)) {
            rc = sqlite3_bind_int64(m_stmt, i + 1, *n);
        } else if (const auto *d = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(m_stmt, i + 1, *d);
        } else if (const auto *s = std::get_if<QString>(&value)) {
            const QByteArray utf8 = s->toUtf8();
            rc = sqlite3_bind_text64(m_stmt, i + 1, utf8.constData(),
                                     static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_null(m_stmt, i + 1);
        }
        if (rc != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
    }
    return true;
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
}

} // namespace pelto::db
