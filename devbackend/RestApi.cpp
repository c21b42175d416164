#include "RestApi.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QVariant>

namespace pelto::devbackend {

namespace {

using ojson = nlohmann::ordered_json;
using Type = TableSchema::Type;
using Table = TableSchema::Table;

// A request that cannot be served; carries the answer. Thrown inside RestApi only.
struct Refusal {
    HttpReply reply;
};

[[noreturn]] void refuse(int status, const char *code, const QString &message,
                         const QString &details = {}) {
    throw Refusal{RestApi::error(status, code, message, details)};
}

const QStringList kReservedParams = {QStringLiteral("select"),      QStringLiteral("order"),
                                     QStringLiteral("limit"),       QStringLiteral("offset"),
                                     QStringLiteral("on_conflict"), QStringLiteral("columns")};

QString typeName(Type type) {
    switch (type) {
    case Type::Integer:
        return QStringLiteral("integer");
    case Type::Real:
        return QStringLiteral("double precision");
    case Type::Boolean:
        return QStringLiteral("boolean");
    case Type::Json:
        return QStringLiteral("jsonb");
    case Type::Timestamp:
        return QStringLiteral("timestamp with time zone");
    case Type::Date:
        return QStringLiteral("date");
    case Type::Text:
        break;
    }
    return QStringLiteral("text");
}

[[noreturn]] void refuseValue(const TableSchema::Column &column, const QString &shown) {
    refuse(400, "22P02",
           QStringLiteral("invalid input syntax for type %1: \"%2\"")
               .arg(typeName(column.type), shown.left(80)),
           QStringLiteral("column %1").arg(column.name));
}

bool validTimestamp(const QString &text) {
    if (QDateTime::fromString(text, Qt::ISODateWithMs).isValid())
        return true;
    // Microsecond fractions ("...:07.123456") are valid timestamps too; Qt parses milliseconds.
    static const QRegularExpression micro(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})\.(\d{1,6})(Z|[+-]\d{2}:\d{2})?$)"));
    const auto match = micro.match(text);
    return match.hasMatch() && QDateTime::fromString(match.captured(1), Qt::ISODate).isValid();
}

// A filter value arrives as text; it is converted by its column's type and bound.
QVariant filterValue(const TableSchema::Column &column, const QString &text) {
    bool ok = true;
    switch (column.type) {
    case Type::Integer: {
        const qint64 v = text.toLongLong(&ok);
        if (!ok)
            refuseValue(column, text);
        return v;
    }
    case Type::Real: {
        const double v = text.toDouble(&ok);
        if (!ok)
            refuseValue(column, text);
        return v;
    }
    case Type::Boolean:
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
        refuseValue(column, text);
    default:
        return text;
    }
}

// A JSON value for a column, checked against the column's type.
QVariant writeValue(const Table &table, const TableSchema::Column &column,
                    const nlohmann::json &value) {
    if (value.is_null()) {
        if (column.notNull)
            refuse(400, "23502",
                   QStringLiteral("null value in column \"%1\" of relation \"%2\" violates "
                                  "not-null constraint")
                       .arg(column.name, table.name));
        return QVariant();
    }
    const QString shown = QString::fromStdString(value.dump());
    switch (column.type) {
    case Type::Text:
        if (!value.is_string())
            refuseValue(column, shown);
        return QString::fromStdString(value.get<std::string>());
    case Type::Integer:
        if (value.is_number_integer() && !value.is_number_unsigned())
            return QVariant::fromValue<qint64>(value.get<qint64>());
        if (value.is_number_unsigned() &&
            value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
            return QVariant::fromValue<qint64>(qint64(value.get<quint64>()));
        refuseValue(column, shown);
    case Type::Real:
        if (!value.is_number())
            refuseValue(column, shown);
        return value.get<double>();
    case Type::Boolean:
        if (!value.is_boolean())
            refuseValue(column, shown);
        return value.get<bool>() ? 1 : 0;
    case Type::Json:
        return QString::fromStdString(value.dump());
    case Type::Timestamp: {
        if (!value.is_string())
            refuseValue(column, shown);
        const QString text = QString::fromStdString(value.get<std::string>());
        if (!validTimestamp(text))
            refuseValue(column, text);
        return text;
    }
    case Type::Date: {
        if (!value.is_string())
            refuseValue(column, shown);
        const QString text = QString::fromStdString(value.get<std::string>());
        if (text.size() != 10 || !QDate::fromString(text, Qt::ISODate).isValid())
            refuseValue(column, text);
        return text;
    }
    }
    refuseValue(column, shown);
}

const TableSchema::Column &knownColumn(const Table &table, const QString &name) {
    const TableSchema::Column *column = table.column(name);
    if (!column)
        refuse(400, "PGRST204",
               QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                   .arg(name.left(64), table.name));
    return *column;
}

struct Where {
    QString sql;
    QVariantList values;
};

Where buildWhere(const Table &table, const RestApi::Request &request) {
    Where where;
    where.sql = TableSchema::quoted(table.ownerColumn) + QStringLiteral(" = ?");
    where.values << request.caller.userId;
    for (const auto &[key, raw] : request.query) {
        if (kReservedParams.contains(key))
            continue;
        const TableSchema::Column *column = table.column(key);
        if (!column)
            refuse(400, "42703",
                   QStringLiteral("column %1.%2 does not exist").arg(table.name, key.left(64)));
        const qsizetype dot = raw.indexOf(QLatin1Char('.'));
        const QString op = dot < 0 ? QString() : raw.left(dot);
        const QString operand = dot < 0 ? QString() : raw.mid(dot + 1);
        const QString quotedColumn = TableSchema::quoted(column->name);
        static const QList<QPair<QString, QString>> comparisons = {
            {QStringLiteral("eq"), QStringLiteral(" = ?")},
            {QStringLiteral("neq"), QStringLiteral(" <> ?")},
            {QStringLiteral("gt"), QStringLiteral(" > ?")},
            {QStringLiteral("gte"), QStringLiteral(" >= ?")},
            {QStringLiteral("lt"), QStringLiteral(" < ?")},
            {QStringLiteral("lte"), QStringLiteral(" <= ?")}};
        bool matched = false;
        for (const auto &[name, sql] : comparisons) {
            if (op == name) {
                where.sql += QStringLiteral(" AND ") + quotedColumn + sql;
                where.values << filterValue(*column, operand);
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (op == QLatin1String("is")) {
            const QString v = operand.toLower();
            if (v == QLatin1String("null"))
                where.sql += QStringLiteral(" AND ") + quotedColumn + QStringLiteral(" IS NULL");
            else if (v == QLatin1String("true") || v == QLatin1String("false"))
                where.sql +=
                    QStringLiteral(" AND ") + quotedColumn +
                    (v == QLatin1String("true") ? QStringLiteral(" = 1") : QStringLiteral(" = 0"));
            else
                refuse(400, "PGRST100",
                       QStringLiteral("\"failed to parse filter (%1)\"").arg(raw.left(80)));
            continue;
        }
        refuse(400, "PGRST100",
               QStringLiteral("\"failed to parse filter (%1)\"").arg(raw.left(80)));
    }
    return where;
}

QString buildOrder(const Table &table, const QString &order) {
    if (order.isEmpty())
        return {};
    QStringList terms;
    for (const QString &term : order.split(QLatin1Char(','))) {
        const QStringList parts = term.split(QLatin1Char('.'));
        const TableSchema::Column *column = table.column(parts.value(0));
        if (!column || parts.size() > 3)
            refuse(400, "PGRST100",
                   QStringLiteral("\"failed to parse order (%1)\"").arg(order.left(80)));
        bool descending = false;
        QString nulls;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (parts[i] == QLatin1String("asc"))
                descending = false;
            else if (parts[i] == QLatin1String("desc"))
                descending = true;
            else if (parts[i] == QLatin1String("nullsfirst"))
                nulls = QStringLiteral(" NULLS FIRST");
            else if (parts[i] == QLatin1String("nullslast"))
                nulls = QStringLiteral(" NULLS LAST");
            else
                refuse(400, "PGRST100",
                       QStringLiteral("\"failed to parse order (%1)\"").arg(order.left(80)));
        }
        // Postgres puts nulls last ascending and first descending unless told otherwise.
        if (nulls.isEmpty())
            nulls = descending ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
        terms << TableSchema::quoted(column->name) +
                     (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) + nulls;
    }
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

qint64 nonNegative(const QString &name, const QString &value) {
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok || n < 0)
        refuse(400, "PGRST100",
               QStringLiteral("\"failed to parse %1 (%2)\"").arg(name, value.left(40)));
    return n;
}

QString param(const RestApi::Request &request, const QString &key) {
    for (const auto &[k, v] : request.query) {
        if (k == key)
            return v;
    }
    return {};
}

bool hasParam(const RestApi::Request &request, const QString &key) {
    for (const auto &item : request.query) {
        if (item.first == key)
            return true;
    }
    return false;
}

QStringList selectedColumns(const Table &table, const RestApi::Request &request) {
    const QString select = param(request, QStringLiteral("select"));
    if (select.isEmpty() || select == QLatin1String("*"))
        return table.columnNames();
    QStringList columns;
    for (const QString &name : select.split(QLatin1Char(','))) {
        const QString trimmed = name.trimmed();
        if (!table.column(trimmed))
            refuse(400, "42703",
                   QStringLiteral("column %1.%2 does not exist").arg(table.name, trimmed.left(64)));
        columns << trimmed;
    }
    return columns;
}

QString quotedList(const QStringList &names) {
    QStringList quoted;
    for (const QString &n : names)
        quoted << TableSchema::quoted(n);
    return quoted.join(QStringLiteral(", "));
}

bool preferHas(const RestApi::Request &request, const char *token) {
    for (const QByteArray &part : request.prefer.split(',')) {
        if (part.trimmed() == token)
            return true;
    }
    return false;
}

bool wantsObject(const RestApi::Request &request) {
    return request.accept.contains("application/vnd.pgrst.object+json");
}

HttpReply rowsReply(int status, const RestApi::Request &request, ojson rows) {
    if (wantsObject(request)) {
        if (rows.size() != 1)
            return RestApi::error(406, "PGRST116",
                                  QStringLiteral("JSON object requested, multiple (or no) rows "
                                                 "returned"),
                                  QStringLiteral("The result contains %1 rows").arg(rows.size()));
        return HttpReply::json(status, rows.at(0));
    }
    return HttpReply::json(status, rows);
}

nlohmann::json parseBody(const QByteArray &body) {
    auto value = nlohmann::json::parse(body.toStdString(), nullptr, false);
    if (value.is_discarded())
        refuse(400, "PGRST102", QStringLiteral("Empty or invalid json"));
    return value;
}

[[noreturn]] void refuseOwner(const Table &table) {
    refuse(403, "42501",
           QStringLiteral("new row violates row-level security policy for table \"%1\"")
               .arg(table.name));
}

// The checked, typed values of one request row, in the row's own key order.
struct RowValues {
    QStringList columns;
    QVariantList values;
};

RowValues checkedRow(const Table &table, const nlohmann::json &row, const QString &callerId) {
    if (!row.is_object())
        refuse(400, "PGRST102", QStringLiteral("Empty or invalid json"),
               QStringLiteral("each row must be a JSON object"));
    RowValues out;
    for (const auto &[key, value] : row.items()) {
        const auto &column = knownColumn(table, QString::fromStdString(key));
        out.columns << column.name;
        out.values << writeValue(table, column, value);
    }
    const qsizetype owner = out.columns.indexOf(table.ownerColumn);
    if (owner < 0 || out.values[owner].toString() != callerId)
        refuseOwner(table);
    return out;
}

ojson collectRows(const Table &table, SqliteDatabase::Statement &stmt) {
    ojson rows = ojson::array();
    while (stmt.step())
        rows.push_back(RestApi::rowJson(table, stmt));
    return rows;
}

} // namespace

RestApi::RestApi(SqliteDatabase &db, AuthService &auth)
    : m_db(db)
    , m_auth(auth) {}

void RestApi::createTables() {
    for (const Table &table : TableSchema::tables())
        m_db.exec(table.createSql());
}

HttpReply RestApi::error(int status, const char *code, const QString &message,
                         const QString &details) {
    ojson body;
    body["code"] = code;
    body["details"] = details.isEmpty() ? ojson(nullptr) : ojson(details.toStdString());
    body["hint"] = nullptr;
    body["message"] = message.toStdString();
    return HttpReply::json(status, body);
}

nlohmann::ordered_json RestApi::rowJson(const Table &table, SqliteDatabase::Statement &stmt) {
    ojson row = ojson::object();
    for (int i = 0; i < stmt.columnCount(); ++i) {
        const QString name = stmt.columnName(i);
        const TableSchema::Column *column = table.column(name);
        const std::string key = name.toStdString();
        if (stmt.isNull(i) || !column) {
            row[key] = nullptr;
            continue;
        }
        switch (column->type) {
        case Type::Integer:
            row[key] = stmt.integer(i);
            break;
        case Type::Real:
            row[key] = stmt.real(i);
            break;
        case Type::Boolean:
            row[key] = stmt.integer(i) != 0;
            break;
        case Type::Json: {
            auto parsed = ojson::parse(stmt.text(i).toStdString(), nullptr, false);
            row[key] = parsed.is_discarded() ? ojson(nullptr) : parsed;
            break;
        }
        default:
            row[key] = stmt.text(i).toStdString();
        }
    }
    return row;
}

RestApi::Result RestApi::handleTable(const Request &request) {
    const Table *table = TableSchema::find(request.name);
    if (!table)
        return {error(404, "PGRST205",
                      QStringLiteral("Could not find the table 'public.%1' in the schema cache")
                          .arg(request.name.left(64))),
                {}};
    try {
        if (request.method == "GET" || request.method == "HEAD")
            return select(*table, request);
        if (request.method == "POST")
            return insert(*table, request);
        if (request.method == "PATCH")
            return update(*table, request);
        if (request.method == "DELETE")
            return remove(*table, request);
        return {error(405, "PGRST117", QStringLiteral("Unsupported HTTP method")), {}};
    } catch (const Refusal &refusal) {
        return {refusal.reply, {}};
    } catch (const SqliteError &e) {
        if (e.isUniqueViolation())
            return {
                error(409, "23505",
                      QStringLiteral("duplicate key value violates unique constraint \"%1_key\"")
                          .arg(table->name)),
                {}};
        if (e.isNotNullViolation())
            return {error(400, "23502", QString::fromUtf8(e.what())), {}};
        throw;
    }
}

RestApi::Result RestApi::select(const Table &table, const Request &request) {
    const QStringList columns = selectedColumns(table, request);
    const Where where = buildWhere(table, request);
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                      .arg(quotedList(columns), TableSchema::quoted(table.name), where.sql);
    sql += buildOrder(table, param(request, QStringLiteral("order")));
    QVariantList values = where.values;
    if (hasParam(request, QStringLiteral("limit")) || hasParam(request, QStringLiteral("offset"))) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        values << (hasParam(request, QStringLiteral("limit"))
                       ? nonNegative(QStringLiteral("limit"),
                                     param(request, QStringLiteral("limit")))
                       : qint64(-1));
        values << (hasParam(request, QStringLiteral("offset"))
                       ? nonNegative(QStringLiteral("offset"),
                                     param(request, QStringLiteral("offset")))
                       : qint64(0));
    }
    auto stmt = m_db.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        stmt->bind(i + 1, values[i]);
    return {rowsReply(200, request, collectRows(table, *stmt)), {}};
}

RestApi::Result RestApi::insert(const Table &table, const Request &request) {
    const nlohmann::json body = parseBody(request.body);
    std::vector<nlohmann::json> rows;
    if (body.is_array()) {
        for (const auto &row : body)
            rows.push_back(row);
    } else {
        rows.push_back(body);
    }
    const bool merge = preferHas(request, "resolution=merge-duplicates");
    const bool ignore = preferHas(request, "resolution=ignore-duplicates");
    QStringList conflictColumns = table.primaryKey;
    if (hasParam(request, QStringLiteral("on_conflict"))) {
        conflictColumns.clear();
        for (const QString &c :
             param(request, QStringLiteral("on_conflict")).split(QLatin1Char(',')))
            conflictColumns << c.trimmed();
        if (!table.isConflictTarget(conflictColumns))
            refuse(400, "42P10",
                   QStringLiteral("there is no unique or exclusion constraint matching the ON "
                                  "CONFLICT specification"));
    }

    const QString returning = QStringLiteral(" RETURNING ") + quotedList(table.columnNames());
    ojson written = ojson::array();
    Result result;
    SqliteDatabase::Transaction tx(m_db);
    for (const auto &row : rows) {
        const RowValues values = checkedRow(table, row, request.caller.userId);

        if (merge || ignore) {
            QStringList keySql;
            QVariantList keyValues;
            for (const QString &key : conflictColumns) {
                const qsizetype at = values.columns.indexOf(key);
                if (at < 0)
                    break;
                keySql << TableSchema::quoted(key) + QStringLiteral(" = ?");
                keyValues << values.values[at];
            }
            if (keySql.size() == conflictColumns.size()) {
                auto find = m_db.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3")
                                             .arg(TableSchema::quoted(table.ownerColumn),
                                                  TableSchema::quoted(table.name),
                                                  keySql.join(QStringLiteral(" AND "))));
                for (int i = 0; i < keyValues.size(); ++i)
                    find->bind(i + 1, keyValues[i]);
                if (find->step()) {
                    // The conflicting row must be the caller's own, or the upsert is refused
                    // exactly like an insert of someone else's row.
                    if (find->text(1) != request.caller.userId)
                        refuseOwner(table);
                    if (ignore)
                        continue;
                    const qint64 rowid = find->integer(0);
                    QStringList sets;
                    QVariantList setValues;
                    for (int i = 0; i < values.columns.size(); ++i) {
                        if (conflictColumns.contains(values.columns[i]))
                            continue;
                        sets << TableSchema::quoted(values.columns[i]) + QStringLiteral(" = ?");
                        setValues << values.values[i];
                    }
                    std::unique_ptr<SqliteDatabase::Statement> stmt;
                    if (sets.isEmpty()) {
                        stmt = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                                .arg(quotedList(table.columnNames()),
                                                     TableSchema::quoted(table.name)));
                    } else {
                        stmt = m_db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                                .arg(TableSchema::quoted(table.name),
                                                     sets.join(QStringLiteral(", "))) +
                                            returning);
                    }
                    int index = 1;
                    for (const QVariant &v : setValues)
                        stmt->bind(index++, v);
                    stmt->bindInt(index, rowid);
                    for (auto &r : collectRows(table, *stmt))
                        written.push_back(std::move(r));
                    continue;
                }
            }
        }

        QStringList placeholders;
        for (int i = 0; i < values.columns.size(); ++i)
            placeholders << QStringLiteral("?");
        auto stmt =
            m_db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(TableSchema::quoted(table.name), quotedList(values.columns),
                                  placeholders.join(QStringLiteral(", "))) +
                         returning);
        for (int i = 0; i < values.values.size(); ++i)
            stmt->bind(i + 1, values.values[i]);
        for (auto &r : collectRows(table, *stmt)) {
            if (table.realtime)
                result.inserted.push_back({&table, r});
            written.push_back(std::move(r));
        }
    }
    tx.commit();

    if (preferHas(request, "return=representation"))
        result.reply = rowsReply(201, request, std::move(written));
    else
        result.reply = HttpReply::empty(201);
    return result;
}

RestApi::Result RestApi::update(const Table &table, const Request &request) {
    const nlohmann::json body = parseBody(request.body);
    if (!body.is_object())
        refuse(400, "PGRST102", QStringLiteral("Empty or invalid json"),
               QStringLiteral("an update takes one JSON object"));
    QStringList sets;
    QVariantList values;
    for (const auto &[key, value] : body.items()) {
        const auto &column = knownColumn(table, QString::fromStdString(key));
        const QVariant v = writeValue(table, column, value);
        if (column.name == table.ownerColumn && v.toString() != request.caller.userId)
            refuseOwner(table);
        sets << TableSchema::quoted(column.name) + QStringLiteral(" = ?");
        values << v;
    }
    const Where where = buildWhere(table, request);
    ojson rows = ojson::array();
    if (!sets.isEmpty()) {
        SqliteDatabase::Transaction tx(m_db);
        auto stmt =
            m_db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING %4")
                             .arg(TableSchema::quoted(table.name), sets.join(QStringLiteral(", ")),
                                  where.sql, quotedList(table.columnNames())));
        int index = 1;
        for (const QVariant &v : values)
            stmt->bind(index++, v);
        for (const QVariant &v : where.values)
            stmt->bind(index++, v);
        rows = collectRows(table, *stmt);
        tx.commit();
    }
    if (preferHas(request, "return=representation"))
        return {rowsReply(200, request, std::move(rows)), {}};
    return {HttpReply::empty(204), {}};
}

RestApi::Result RestApi::remove(const Table &table, const Request &request) {
    const Where where = buildWhere(table, request);
    SqliteDatabase::Transaction tx(m_db);
    auto stmt = m_db.prepare(
        QStringLiteral("DELETE FROM %1 WHERE %2 RETURNING %3")
            .arg(TableSchema::quoted(table.name), where.sql, quotedList(table.columnNames())));
    for (int i = 0; i < where.values.size(); ++i)
        stmt->bind(i + 1, where.values[i]);
    ojson rows = collectRows(table, *stmt);
    tx.commit();
    if (preferHas(request, "return=representation"))
        return {rowsReply(200, request, std::move(rows)), {}};
    return {HttpReply::empty(204), {}};
}

RestApi::Result RestApi::handleRpc(const Request &request) {
    if (request.method != "POST")
        return {error(405, "PGRST117", QStringLiteral("Unsupported HTTP method")), {}};
    if (request.name != QLatin1String("delete_user"))
        return {error(404, "PGRST202",
                      QStringLiteral("Could not find the function public.%1 without parameters "
                                     "in the schema cache")
                          .arg(request.name.left(64))),
                {}};
    if (!request.body.trimmed().isEmpty()) {
        const auto body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return {error(400, "PGRST102", QStringLiteral("Empty or invalid json")), {}};
        if (!body.empty())
            return {error(404, "PGRST202",
                          QStringLiteral("Could not find the function public.delete_user with "
                                         "the given parameters in the schema cache")),
                    {}};
    }
    SqliteDatabase::Transaction tx(m_db);
    for (const Table &table : TableSchema::tables()) {
        auto stmt = m_db.prepare(
            QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                .arg(TableSchema::quoted(table.name), TableSchema::quoted(table.ownerColumn)));
        stmt->bindText(1, request.caller.userId);
        stmt->step();
    }
    auto codes = m_db.prepare(QStringLiteral("DELETE FROM pairing_codes WHERE user_id = ?"));
    codes->bindText(1, request.caller.userId);
    codes->step();
    m_auth.deleteUser(request.caller.userId);
    tx.commit();
    return {HttpReply::empty(204), {}};
}

} // namespace pelto::devbackend
