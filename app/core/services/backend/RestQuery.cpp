#include "RestQuery.h"

#include <QUrl>

namespace pelto::backend {

namespace {

QString encoded(const QString &text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral(",.*:()")));
}

} // namespace

RestQuery &RestQuery::select(const QString &columns) {
    m_select = columns;
    return *this;
}

RestQuery &RestQuery::filter(const QString &column, const QString &op, const QString &value) {
    m_filters.append({column, op + QLatin1Char('.') + value});
    return *this;
}

RestQuery &RestQuery::eq(const QString &column, const QString &value) {
    return filter(column, QStringLiteral("eq"), value);
}

RestQuery &RestQuery::eq(const QString &column, qint64 value) {
    return filter(column, QStringLiteral("eq"), QString::number(value));
}

RestQuery &RestQuery::eq(const QString &column, bool value) {
    return filter(column, QStringLiteral("eq"),
                  value ? QStringLiteral("true") : QStringLiteral("false"));
}

RestQuery &RestQuery::neq(const QString &column, const QString &value) {
    return filter(column, QStringLiteral("neq"), value);
}

RestQuery &RestQuery::gte(const QString &column, const QString &value) {
    return filter(column, QStringLiteral("gte"), value);
}

RestQuery &RestQuery::lt(const QString &column, const QString &value) {
    return filter(column, QStringLiteral("lt"), value);
}

RestQuery &RestQuery::isNull(const QString &column) {
    return filter(column, QStringLiteral("is"), QStringLiteral("null"));
}

RestQuery &RestQuery::order(const QString &column, bool ascending, bool nullsFirst) {
    m_order << column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc")) +
                   (nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast"));
    return *this;
}

RestQuery &RestQuery::limit(qint64 count) {
    m_limit = count;
    return *this;
}

QString RestQuery::toQueryString() const {
    QStringList parts;
    if (!m_select.isEmpty())
        parts << QStringLiteral("select=") + encoded(m_select);
    for (const auto &[column, value] : m_filters)
        parts << encoded(column) + QLatin1Char('=') + encoded(value);
    if (!m_order.isEmpty())
        parts << QStringLiteral("order=") + encoded(m_order.join(QLatin1Char(',')));
    if (m_limit >= 0)
        parts << QStringLiteral("limit=") + QString::number(m_limit);
    return parts.join(QLatin1Char('&'));
}

} // namespace pelto::backend
