#include "TableSchema.h"

#include <algorithm>

namespace pelto::devbackend {

namespace {

using Type = TableSchema::Type;
using Column = TableSchema::Column;

// Text ids the server hands out when a row arrives without one.
const QString kUuidDefault = QStringLiteral(
    "(lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
    "substr(lower(hex(randomblob(2))), 2) || '-' || "
    "substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || "
    "lower(hex(randomblob(6))))");
const QString kNowDefault = QStringLiteral("(strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))");

Column col(const char *name, Type type, bool notNull = false, QString def = {}) {
    return Column{QString::fromLatin1(name), type, notNull, std::move(def)};
}

std::vector<TableSchema::Table> buildTables() {
    std::vector<TableSchema::Table> t;

    t.push_back({QStringLiteral("profiles"),
                 {col("id", Type::Text, true), col("display_name", Type::Text),
                  col("daily_goal_minutes", Type::Integer), col("quiz_answers", Type::Json),
                  col("created_at", Type::Timestamp, true, kNowDefault),
                  col("updated_at", Type::Timestamp, false, kNowDefault)},
                 QStringLiteral("id"),
                 {QStringLiteral("id")},
                 {},
                 false});

    t.push_back(
        {QStringLiteral("user_settings"),
         {col("id", Type::Text, true), col("nudge_sensitivity", Type::Integer),
          col("nudge_cooldown_seconds", Type::Integer),
          col("notify_session_complete", Type::Boolean), col("notify_daily_summary", Type::Boolean),
          col("notify_streak_reminders", Type::Boolean), col("theme_mode", Type::Integer),
          col("wallpaper_key", Type::Text), col("updated_at", Type::Timestamp, false, kNowDefault)},
         QStringLiteral("id"),
         {QStringLiteral("id")},
         {},
         false});

    t.push_back({QStringLiteral("linked_devices"),
                 {col("id", Type::Text, true, kUuidDefault), col("user_id", Type::Text, true),
                  col("device_id", Type::Text, true), col("device_type", Type::Text),
                  col("device_name", Type::Text), col("last_seen_at", Type::Timestamp),
                  col("is_active", Type::Boolean, false, QStringLiteral("1")),
                  col("created_at", Type::Timestamp, true, kNowDefault)},
                 QStringLiteral("user_id"),
                 {QStringLiteral("id")},
                 {{QStringLiteral("user_id"), QStringLiteral("device_id")}},
                 true});

    t.push_back(
        {QStringLiteral("device_events"),
         {col("id", Type::Text, true, kUuidDefault), col("user_id", Type::Text, true),
          col("session_id", Type::Text), col("source_device_id", Type::Text),
          col("source_device_type", Type::Text), col("event_type", Type::Text, true),
          col("payload", Type::Json), col("created_at", Type::Timestamp, true, kNowDefault)},
         QStringLiteral("user_id"),
         {QStringLiteral("id")},
         {},
         true});

    t.push_back({QStringLiteral("deep_sessions"),
                 {col("id", Type::Text, true, kUuidDefault), col("user_id", Type::Text, true),
                  col("device_id", Type::Text), col("device_type", Type::Text),
                  col("intention", Type::Text), col("duration_seconds", Type::Integer),
                  col("status", Type::Text), col("started_at", Type::Timestamp),
                  col("elapsed_seconds", Type::Integer), col("switch_count", Type::Integer),
                  col("phone_unlocks", Type::Integer), col("ended_at", Type::Timestamp),
                  col("created_at", Type::Timestamp, true, kNowDefault)},
                 QStringLiteral("user_id"),
                 {QStringLiteral("id")},
                 {},
                 false});

    t.push_back({QStringLiteral("focus_scores"),
                 {col("id", Type::Text, true, kUuidDefault), col("user_id", Type::Text, true),
                  col("score", Type::Integer), col("state", Type::Text),
                  col("switch_count", Type::Integer), col("social_seconds", Type::Integer),
                  col("micro_session_count", Type::Integer), col("recorded_at", Type::Timestamp),
                  col("created_at", Type::Timestamp, true, kNowDefault)},
                 QStringLiteral("user_id"),
                 {QStringLiteral("id")},
                 {},
                 false});

    // The digest lists arrive as compact JSON text, so they are text columns.
    t.push_back(
        {QStringLiteral("daily_digests"),
         {col("user_id", Type::Text, true), col("date", Type::Date, true),
          col("total_screen_min", Type::Integer), col("focus_min", Type::Integer),
          col("social_min", Type::Integer), col("entertainment_min", Type::Integer),
          col("idle_min", Type::Integer), col("app_switches", Type::Integer),
          col("avg_focus_score", Type::Integer), col("peak_hour", Type::Integer),
          col("danger_hour", Type::Integer), col("longest_streak_min", Type::Integer),
          col("top_apps", Type::Text), col("top_distractors", Type::Text),
          col("sessions_completed", Type::Integer), col("sessions_cancelled", Type::Integer),
          col("created_at", Type::Timestamp, true, kNowDefault)},
         QStringLiteral("user_id"),
         {QStringLiteral("user_id"), QStringLiteral("date")},
         {},
         false});
    return t;
}

QString sqlType(Type type) {
    switch (type) {
    case Type::Integer:
    case Type::Boolean:
        return QStringLiteral("INTEGER");
    case Type::Real:
        return QStringLiteral("REAL");
    default:
        return QStringLiteral("TEXT");
    }
}

} // namespace

const TableSchema::Column *TableSchema::Table::column(const QString &name) const {
    for (const Column &c : columns) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

QStringList TableSchema::Table::columnNames() const {
    QStringList names;
    for (const Column &c : columns)
        names << c.name;
    return names;
}

bool TableSchema::Table::isConflictTarget(const QStringList &wanted) const {
    QStringList sortedWanted = wanted;
    sortedWanted.sort();
    auto same = [&](QStringList key) {
        key.sort();
        return key == sortedWanted;
    };
    if (same(primaryKey))
        return true;
    return std::any_of(uniqueKeys.begin(), uniqueKeys.end(), same);
}

QString TableSchema::Table::createSql() const {
    QStringList parts;
    for (const Column &c : columns) {
        QString part = quoted(c.name) + QLatin1Char(' ') + sqlType(c.type);
        if (c.notNull)
            part += QStringLiteral(" NOT NULL");
        if (!c.defaultSql.isEmpty())
            part += QStringLiteral(" DEFAULT ") + c.defaultSql;
        parts << part;
    }
    QStringList pk;
    for (const QString &k : primaryKey)
        pk << quoted(k);
    parts << QStringLiteral("PRIMARY KEY (%1)").arg(pk.join(QStringLiteral(", ")));
    for (const QStringList &key : uniqueKeys) {
        QStringList cols;
        for (const QString &k : key)
            cols << quoted(k);
        parts << QStringLiteral("UNIQUE (%1)").arg(cols.join(QStringLiteral(", ")));
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(quoted(name), parts.join(QStringLiteral(", ")));
}

const std::vector<TableSchema::Table> &TableSchema::tables() {
    static const std::vector<Table> all = buildTables();
    return all;
}

const TableSchema::Table *TableSchema::find(const QString &name) {
    for (const Table &t : tables()) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

QString TableSchema::quoted(const QString &identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace pelto::devbackend
