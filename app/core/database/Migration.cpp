#include "core/database/Migration.h"

#include "core/database/AppDatabase.h"
#include "core/database/Connection.h"

namespace pelto::db {

Migration::Migration(int targetVersion)
    : m_targetVersion(targetVersion) {}

bool Migration::run(Connection &connection, QString *error) const {
    Transaction transaction(connection, error);
    if (!transaction.isOpen())
        return false;

    const SqlStatement readVersion{QStringLiteral("PRAGMA user_version;"), {}};
    const std::optional<StatementOutcome> stored = connection.run(readVersion, error);
    if (!stored)
        return false;
    qint64 from = 0;
    if (!stored->rows.empty() && !stored->rows.front().empty()) {
        if (const auto *v = std::get_if<qint64>(&stored->rows.front().front()))
            from = *v;
    }
    if (from == m_targetVersion)
        return transaction.commit(error);

    const bool ok =
        from == 0 ? create(connection, error) : upgrade(connection, static_cast<int>(from), error);
    if (!ok)
        return false;
    // PRAGMA takes no bound value; the version is our own constant.
    if (!connection.exec(QStringLiteral("PRAGMA user_version = %1;").arg(m_targetVersion), error))
        return false;
    return transaction.commit(error);
}

bool Migration::create(Connection &connection, QString *error) const {
    for (const TableDefinition *table : AppDatabase::allTables()) {
        if (!connection.exec(table->createStatement(), error))
            return false;
    }
    return true;
}

bool Migration::upgrade(Connection &connection, int from, QString *error) const {
    if (from < 2 && !connection.exec(AppDatabase::pendingSyncOperations().createStatement(), error))
        return false;
    if (from < 3 && !connection.exec(AppDatabase::deepSessionRecords().createStatement(), error))
        return false;
    const TableDefinition &cache = AppDatabase::appCategoryCache();
    if (from < 4 && !connection.exec(cache.createStatement(), error))
        return false;
    if (from == 4) {
        if (!connection.exec(cache.addColumnStatement(QStringLiteral("subcategory")), error))
            return false;
        if (!connection.exec(cache.addColumnStatement(QStringLiteral("distraction_score")), error))
            return false;
    }
    // Classifications cached before version 5 lack the subcategory and score: fetch them anew.
    if (from < 5 && !connection.run(cache.deleteStatement(Filter{}), error))
        return false;
    return true;
}

} // namespace pelto::db
