#include "core/database/TableDefinition.h"

namespace pelto::db {

TableDefinition::TableDefinition(QString name, std::vector<Column> columns,
                                 std::optional<QString> primaryKey)
    : m_name(std::move(name))
    , m_columns(std::move(columns))
    , m_primaryKey(std::move(primaryKey)) {}

const Column *TableDefinition::column(const QString &name) const {
    for (const Column &c : m_columns) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

TableDefinition TableDefinition::withAlias(const QString &alias) const {
    TableDefinition copy = *this;
    copy.m_alias = alias;
    return copy;
}

QString TableDefinition::columnDefinition(const Column &column) const {
    QString def =
        quoted(column.name) + QLatin1Char(' ') +
        (column.type == Column::Type::Text ? QStringLiteral("TEXT") : QStringLiteral("INTEGER"));
    def += column.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (column.defaultLiteral)
        def += QStringLiteral(" DEFAULT ") + *column.defaultLiteral;
    if (column.constraint)
        def += QLatin1Char(' ') + *column.constraint;
    return def;
}

QString TableDefinition::createStatement() const {
    QStringList defs;
    for (const Column &c : m_columns)
        defs << columnDefinition(c);
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(m_name) +
                  QStringLiteral(" (") + defs.join(QStringLiteral(", "));
    if (m_primaryKey)
        sql += QStringLiteral(", PRIMARY KEY (") + quoted(*m_primaryKey) + QLatin1Char(')');
    return sql + QStringLiteral(");");
}

QString TableDefinition::addColumnStatement(const QString &columnName) const {
    const Column *c = column(columnName);
    Q_ASSERT(c);
    return QStringLiteral("ALTER TABLE ") + quoted(m_name) + QStringLiteral(" ADD COLUMN ") +
           columnDefinition(*c) + QLatin1Char(';');
}

QStringList TableDefinition::checkPresent(const ColumnValues &values) const {
    QStringList failures;
    for (const ColumnValue &v : values) {
        const Column *c = column(v.column);
        if (!c) {
            if (v.column != QLatin1String("rowid"))
                failures << QStringLiteral("%1: no such column").arg(v.column);
            continue;
        }
        if (isNull(v.value)) {
            if (!c->nullable)
                failures << QStringLiteral("%1: This value was required, but isn't present.")
                                .arg(c->name);
            continue;
        }
        if (!c->minLength && !c->maxLength)
            continue;
        const QString *text = std::get_if<QString>(&v.value);
        const qsizetype length = text ? text->size() : 0;
        if (c->minLength && length < *c->minLength)
            failures << QStringLiteral("%1: Must at least be %2 characters long.")
                            .arg(c->name)
                            .arg(*c->minLength);
        else if (c->maxLength && length > *c->maxLength)
            failures << QStringLiteral("%1: Must at most be %2 characters long.")
                            .arg(c->name)
                            .arg(*c->maxLength);
    }
    return failures;
}

QStringList TableDefinition::checkInsert(const ColumnValues &values) const {
    QStringList failures;
    for (const Column &c : m_columns) {
        if (!c.requiredOnInsert())
            continue;
        const bool given = std::any_of(values.begin(), values.end(),
                                       [&](const ColumnValue &v) { return v.column == c.name; });
        if (!given)
            failures
                << QStringLiteral("%1: This value was required, but isn't present.").arg(c.name);
    }
    failures << checkPresent(values);
    return failures;
}

QStringList TableDefinition::checkUpdate(const ColumnValues &values) const {
    return checkPresent(values);
}

SqlStatement TableDefinition::insertStatement(const ColumnValues &values, InsertMode mode) const {
    SqlStatement st;
    st.sql = mode == InsertMode::OrReplace ? QStringLiteral("INSERT OR REPLACE INTO ")
                                           : QStringLiteral("INSERT INTO ");
    st.sql += quoted(m_name);
    if (values.empty()) {
        st.sql += QStringLiteral(" DEFAULT VALUES");
        return st;
    }
    QStringList names;
    QStringList marks;
    for (const ColumnValue &v : values) {
        names << quoted(v.column);
        marks << QStringLiteral("?");
        st.binds.push_back(v.value);
    }
    st.sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
              QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (mode == InsertMode::OrUpdateOnKeyConflict && m_primaryKey) {
        const TableDefinition excluded = withAlias(QStringLiteral("excluded"));
        QStringList sets;
        for (const ColumnValue &v : values)
            sets << quoted(v.column) + QStringLiteral(" = ") + quoted(excluded.alias()) +
                        QLatin1Char('.') + quoted(v.column);
        st.sql += QStringLiteral(" ON CONFLICT (") + quoted(*m_primaryKey) +
                  QStringLiteral(") DO UPDATE SET ") + sets.join(QStringLiteral(", "));
    }
    return st;
}

SqlStatement TableDefinition::updateStatement(const ColumnValues &values,
                                              const Filter &filter) const {
    SqlStatement st;
    QStringList sets;
    for (const ColumnValue &v : values) {
        sets << quoted(v.column) + QStringLiteral(" = ?");
        st.binds.push_back(v.value);
    }
    st.sql = QStringLiteral("UPDATE ") + quoted(m_name) + QStringLiteral(" SET ") +
             sets.join(QStringLiteral(", "));
    if (!filter.isEmpty()) {
        st.sql += QStringLiteral(" WHERE ") + filter.sql();
        st.binds.insert(st.binds.end(), filter.binds().begin(), filter.binds().end());
    }
    return st;
}

SqlStatement TableDefinition::deleteStatement(const Filter &filter) const {
    SqlStatement st;
    st.sql = QStringLiteral("DELETE FROM ") + quoted(m_name);
    if (!filter.isEmpty()) {
        st.sql += QStringLiteral(" WHERE ") + filter.sql();
        st.binds = filter.binds();
    }
    st.sql += QLatin1Char(';');
    return st;
}

SqlStatement TableDefinition::selectStatement(const Filter &filter,
                                              const std::vector<OrderBy> &order,
                                              std::optional<qint64> limit) const {
    SqlStatement st;
    st.sql = QStringLiteral("SELECT * FROM ") + quoted(m_name);
    if (!filter.isEmpty()) {
        st.sql += QStringLiteral(" WHERE ") + filter.sql();
        st.binds = filter.binds();
    }
    if (!order.empty()) {
        QStringList terms;
        for (const OrderBy &o : order)
            terms << quoted(o.column) +
                         (o.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        st.sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    if (limit) {
        st.sql += QStringLiteral(" LIMIT ?");
        st.binds.emplace_back(*limit);
    }
    st.sql += QLatin1Char(';');
    return st;
}

} // namespace pelto::db
