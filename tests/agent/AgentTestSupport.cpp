#include "AgentTestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

namespace agenttest {

namespace {

const QString kNull = QStringLiteral("<null>");

QString columnText(sqlite3_stmt *stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL) {
        return kNull;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

QStringList query(const QString &dbPath, const QString &sql, int columns) {
    QStringList out;
    if (!QFile::exists(dbPath)) {
        return out;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                QStringList values;
                for (int i = 0; i < columns; ++i) {
                    values << columnText(stmt, i);
                }
                out << values.join('|');
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

} // namespace

QStringList eventRows(const QString &dbPath) {
    return query(dbPath, "SELECT type, bundle_id, window_title FROM events ORDER BY id", 3);
}

QStringList fullEventRows(const QString &dbPath) {
    return query(dbPath,
                 "SELECT id, timestamp, type, bundle_id, window_title, synced FROM events "
                 "ORDER BY id",
                 6);
}

bool execSql(const QString &dbPath, const QString &sql) {
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(dbPath.toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QString queryText(const QString &dbPath, const QString &sql) {
    const QStringList rows = query(dbPath, sql, 1);
    return rows.isEmpty() ? QString() : rows.first();
}

bool isLogLine(const QString &line) {
    static const QRegularExpression form(
        QStringLiteral("^\\[\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z\\] "));
    return form.match(line).hasMatch();
}

QStringList logMessagesIn(const QByteArray &text) {
    QStringList messages;
    for (const QString &line : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts)) {
        if (isLogLine(line)) {
            messages << line.mid(23);
        }
    }
    return messages;
}

QStringList logMessages(const QString &logPath) {
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return logMessagesIn(file.readAll());
}

} // namespace agenttest
