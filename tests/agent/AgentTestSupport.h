#pragma once

#include <QString>
#include <QStringList>

// Reading what the agent leaves behind, the way the App and a user see it.
namespace agenttest {

// Every row of the events table in id order, one text per row:
// "type|bundle_id|window_title" with NULL written as <null>. Empty when there is no database.
QStringList eventRows(const QString &dbPath);

// Rows with all columns: "id|timestamp|type|bundle_id|window_title|synced".
QStringList fullEventRows(const QString &dbPath);

// Runs one statement on a connection of its own (the App's side); false on failure.
bool execSql(const QString &dbPath, const QString &sql);

// One value of a query, as text ("<null>" for NULL, empty when there is no row).
QString queryText(const QString &dbPath, const QString &sql);

// The messages of a log file, without their "[timestamp] " prefix.
QStringList logMessages(const QString &logPath);
// The same for text that holds log lines (a process's standard error).
QStringList logMessagesIn(const QByteArray &text);

// Whether a line has the agent's form "[YYYY-MM-DDTHH:MM:SSZ] message".
bool isLogLine(const QString &line);

} // namespace agenttest
