#pragma once

#include "core/database/DatabaseError.h"
#include "core/database/ResultRow.h"

#include <QDateTime>

#include <optional>

namespace pelto::db {

// Reads the columns of one result row by name (or "prefix.name") for a record's fromRow().
// Throws DatabaseError for a missing column, a NULL in a column that must hold a value, or a
// value of the wrong kind, so the select fails instead of inventing data.
class RowReader {
public:
    RowReader(const ResultRow &row, QString prefix)
        : m_row(row)
        , m_prefix(std::move(prefix)) {}

    QString text(const QString &column) const { return required(optionalText(column), column); }
    qint64 integer(const QString &column) const {
        return required(optionalInteger(column), column);
    }
    bool boolean(const QString &column) const { return integer(column) != 0; }
    QDateTime dateTime(const QString &column) const {
        return QDateTime::fromSecsSinceEpoch(integer(column));
    }

    std::optional<QString> optionalText(const QString &column) const {
        const SqlValue &v = value(column);
        if (isNull(v))
            return std::nullopt;
        if (const auto *s = std::get_if<QString>(&v))
            return *s;
        if (const auto *n = std::get_if<qint64>(&v))
            return QString::number(*n);
        throw DatabaseError(QStringLiteral("column %1 holds no text").arg(name(column)));
    }
    std::optional<qint64> optionalInteger(const QString &column) const {
        const SqlValue &v = value(column);
        if (isNull(v))
            return std::nullopt;
        if (const auto *n = std::get_if<qint64>(&v))
            return *n;
        throw DatabaseError(QStringLiteral("column %1 holds no integer").arg(name(column)));
    }

private:
    QString name(const QString &column) const {
        return m_prefix.isEmpty() ? column : m_prefix + QLatin1Char('.') + column;
    }
    const SqlValue &value(const QString &column) const {
        const SqlValue *v = m_row.find(name(column));
        if (!v)
            throw DatabaseError(QStringLiteral("the result has no column %1").arg(name(column)));
        return *v;
    }
    template <typename T> T required(std::optional<T> v, const QString &column) const {
        if (!v)
            throw DatabaseError(
                QStringLiteral("Null value in the non-nullable column %1").arg(name(column)));
        return *v;
    }

    const ResultRow &m_row;
    QString m_prefix;
};

} // namespace pelto::db
