#pragma once

#include <QString>

namespace pelto::db {

class Connection;
class TableDefinition;

// The schema step run on the open file before its first statement: creates the tables of a new
// file or upgrades an older one to the current version, kept in SQLite's user_version.
//
// Changelog of user_version:
//   1: activity_events, sessions, focus_scores
//   2: + pending_sync_operations
//   3: + deep_session_records
//   4: + app_category_cache (without subcategory and distraction_score)
//   5: + app_category_cache.subcategory and .distraction_score; the cache is emptied
//
// The whole step, the version write included, is one transaction: an upgrade that fails half
// way leaves the file as it was, so the next start tries again. Database thread only.
class Migration {
public:
    explicit Migration(int targetVersion);

    int targetVersion() const { return m_targetVersion; }

    // Brings the file to the target version; on failure fills `error` and changes nothing.
    bool run(Connection &connection, QString *error) const;

private:
    bool create(Connection &connection, QString *error) const;
    bool upgrade(Connection &connection, int from, QString *error) const;

    int m_targetVersion;
};

} // namespace pelto::db
