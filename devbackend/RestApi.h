#pragma once

#include "AuthService.h"
#include "HttpReply.h"
#include "SqliteDatabase.h"
#include "TableSchema.h"

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

namespace pelto::devbackend {

// A row written by a request, handed to the realtime hub after the transaction committed.
struct InsertedRow {
    const TableSchema::Table *table = nullptr;
    nlohmann::ordered_json row;
};

// The /rest/v1 endpoints over the seven tables: the query syntax the App uses (column filters,
// order with nulls placement, limit/offset, single-object answers), inserts, upserts with a
// conflict target, updates and deletes under filters, and the RPC delete_user. Every request
// runs as its caller: rows whose owner column is not the caller's id do not exist for them.
// Identifiers come from TableSchema, values are bound. Lives on the server's thread.
class RestApi {
public:
    struct Request {
        QByteArray method;
        QString name;
        QList<QPair<QString, QString>> query;
        QByteArray prefer;
        QByteArray accept;
        QByteArray body;
        Caller caller;
    };
    struct Result {
        HttpReply reply;
        std::vector<InsertedRow> inserted;
    };

    RestApi(SqliteDatabase &db, AuthService &auth);

    void createTables();
    Result handleTable(const Request &request);
    Result handleRpc(const Request &request);

    // Converts one SQLite result row to JSON by the column types of `table`.
    static nlohmann::ordered_json rowJson(const TableSchema::Table &table,
                                          SqliteDatabase::Statement &stmt);
    // PostgREST's error body.
    static HttpReply error(int status, const char *code, const QString &message,
                           const QString &details = {});

private:
    Result select(const TableSchema::Table &table, const Request &request);
    Result insert(const TableSchema::Table &table, const Request &request);
    Result update(const TableSchema::Table &table, const Request &request);
    Result remove(const TableSchema::Table &table, const Request &request);

    SqliteDatabase &m_db;
    AuthService &m_auth;
};

} // namespace pelto::devbackend
