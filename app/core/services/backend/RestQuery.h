#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace pelto::backend {

// A table read or a filter for an update, in the REST layer's query syntax: column filters
// (eq, ...), order with nulls placement, limit. Builds the query string only; RestClient sends
// it. A value; any thread.
class RestQuery {
public:
    explicit RestQuery(QString table)
        : m_table(std::move(table)) {}

    RestQuery &select(const QString &columns);
    RestQuery &eq(const QString &column, const QString &value);
    // Keeps a string literal from choosing the bool overload.
    RestQuery &eq(const QString &column, const char *value) {
        return eq(column, QString::fromUtf8(value));
    }
    RestQuery &eq(const QString &column, qint64 value);
    RestQuery &eq(const QString &column, bool value);
    RestQuery &neq(const QString &column, const QString &value);
    RestQuery &gte(const QString &column, const QString &value);
    RestQuery &lt(const QString &column, const QString &value);
    RestQuery &isNull(const QString &column);
    // Adds an ordering term; ascending or descending, nulls first or last.
    RestQuery &order(const QString &column, bool ascending, bool nullsFirst);
    RestQuery &limit(qint64 count);

    QString table() const { return m_table; }
    // The percent-encoded query, parameters in the order they were added ('+' encoded too, since
    // the server may read it as a space).
    QString toQueryString() const;

private:
    RestQuery &filter(const QString &column, const QString &op, const QString &value);

    QString m_table;
    QString m_select;
    QList<QPair<QString, QString>> m_filters;
    QStringList m_order;
    qint64 m_limit = -1;
};

} // namespace pelto::backend
