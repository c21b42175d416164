#pragma once

#include <QPointer>
#include <QSet>
#include <QString>

namespace pelto::platform {
class Preferences;
}

namespace pelto::services {

// The dates whose digests were uploaded or queued, kept under "digest_synced_dates" as a list
// of the newest 30. Holds no state of its own; UI thread.
class SyncedDatesTracker {
public:
    static constexpr auto kKey = "digest_synced_dates";
    static constexpr int kKept = 30;

    explicit SyncedDatesTracker(platform::Preferences *preferences);

    QSet<QString> dates() const;
    void markSynced(const QString &date);

private:
    QPointer<platform::Preferences> m_preferences;
};

} // namespace pelto::services
