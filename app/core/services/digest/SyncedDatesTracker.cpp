#include "core/services/digest/SyncedDatesTracker.h"

#include "core/platform/Preferences.h"

#include <algorithm>

namespace pelto::services {

SyncedDatesTracker::SyncedDatesTracker(platform::Preferences *preferences)
    : m_preferences(preferences) {}

QSet<QString> SyncedDatesTracker::dates() const {
    if (!m_preferences)
        return {};
    const QStringList stored =
        m_preferences->getStringList(QLatin1String(kKey)).value_or(QStringList());
    return QSet<QString>(stored.cbegin(), stored.cend());
}

void SyncedDatesTracker::markSynced(const QString &date) {
    if (!m_preferences)
        throw std::runtime_error("preferences store is gone");
    QSet<QString> set = dates();
    set.insert(date);
    QStringList sorted(set.cbegin(), set.cend());
    // yyyy-MM-dd texts sort in date order.
    std::sort(sorted.begin(), sorted.end());
    if (sorted.size() > kKept)
        sorted = sorted.mid(sorted.size() - kKept);
    m_preferences->setStringList(QLatin1String(kKey), sorted);
}

} // namespace pelto::services
