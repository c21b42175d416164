#pragma once

#include "core/database/SqlValue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelto::db {

// How fields appear in the text form of records and value sets (log and error texts).
inline QString recordText(const QString &v) {
    return v;
}
inline QString recordText(qint64 v) {
    return QString::number(v);
}
inline QString recordText(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString recordText(const QDateTime &v) {
    return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
template <typename T> QString recordText(const std::optional<T> &v) {
    return v ? recordText(*v) : QStringLiteral("null");
}

// "Name(field: value, ...)".
inline QString recordString(const QString &name, const QStringList &fields) {
    return name + QLatin1Char('(') + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Conversions to stored values: date-times as whole seconds since the epoch (fractions dropped),
// booleans as 1 and 0.
inline SqlValue toSql(const QString &v) {
    return v;
}
inline SqlValue toSql(qint64 v) {
    return v;
}
inline SqlValue toSql(bool v) {
    return qint64(v ? 1 : 0);
}
inline SqlValue toSql(const QDateTime &v) {
    return qint64(v.toSecsSinceEpoch());
}
template <typename T> SqlValue toSql(const std::optional<T> &v) {
    return v ? toSql(*v) : SqlValue(nullptr);
}

} // namespace pelto::db
