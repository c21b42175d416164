#include "core/database/Filter.h"

#include <QStringList>

namespace pelto::db {

QString quoted(const QString &identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

Filter Filter::equals(const QString &column, SqlValue value) {
    Filter f;
    f.m_sql = quoted(column) + QStringLiteral(" = ?");
    f.m_binds.push_back(std::move(value));
    return f;
}

Filter Filter::atLeast(const QString &column, SqlValue value) {
    Filter f;
    f.m_sql = quoted(column) + QStringLiteral(" >= ?");
    f.m_binds.push_back(std::move(value));
    return f;
}

Filter Filter::between(const QString &column, SqlValue low, SqlValue high) {
    Filter f;
    f.m_sql = quoted(column) + QStringLiteral(" BETWEEN ? AND ?");
    f.m_binds.push_back(std::move(low));
    f.m_binds.push_back(std::move(high));
    return f;
}

Filter Filter::isIn(const QString &column, std::vector<SqlValue> values) {
    Filter f;
    QStringList marks;
    for (std::size_t i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    f.m_sql = quoted(column) + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) +
              QLatin1Char(')');
    f.m_binds = std::move(values);
    return f;
}

Filter Filter::operator&&(const Filter &other) const {
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    Filter f;
    f.m_sql = QLatin1Char('(') + m_sql + QStringLiteral(") AND (") + other.m_sql + QLatin1Char(')');
    f.m_binds = m_binds;
    f.m_binds.insert(f.m_binds.end(), other.m_binds.begin(), other.m_binds.end());
    return f;
}

} // namespace pelto::db
