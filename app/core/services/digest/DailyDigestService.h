#pragma once

#include "core/services/digest/DailyDigest.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::services {

// Computes one day's DailyDigest from the agent's event database, which it opens read-only,
// reads and closes synchronously for each day. Keeps no state; UI thread.
class DailyDigestService {
public:
    enum class AppCategory { Work, Social, Entertainment, Other };

    // The database at the agent's path for this environment.
    DailyDigestService();
    explicit DailyDigestService(QString agentDbPath);

    // The digest of the local date of `day`, with the focus score and session counts at 0; none
    // when the database is missing, the day has no usable events or the computation failed
    // (logged).
    std::optional<DailyDigest> computeForDate(const QDateTime &day) const;

    // By substring of the lower-cased bundle id; work wins over social, social over
    // entertainment.
    static AppCategory categorize(const QString &bundleId);
    // yyyy-MM-dd of the local date.
    static QString formatDate(const QDateTime &moment);

    const QString &agentDbPath() const { return m_agentDbPath; }

private:
    QString m_agentDbPath;
};

} // namespace pelto::services
