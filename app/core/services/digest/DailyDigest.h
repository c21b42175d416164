#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace pelto::services {

// One day's summary of computer activity, uploaded as a row of daily_digests. An immutable
// value; members in the order of their JSON keys.
struct DailyDigest {
    QString date; // local date, yyyy-MM-dd
    qint64 totalScreenMin = 0;
    qint64 focusMin = 0;
    qint64 socialMin = 0;
    qint64 entertainmentMin = 0;
    qint64 idleMin = 0;
    qint64 appSwitches = 0;
    qint64 avgFocusScore = 0;
    int peakHour = 0;
    int dangerHour = 0;
    qint64 longestStreakMin = 0;
    QStringList topApps;
    QStringList topDistractors;
    qint64 sessionsCompleted = 0;
    qint64 sessionsCancelled = 0;

    // The fifteen keys in their fixed order, the two lists as lists.
    nlohmann::ordered_json toJson() const;
    // "user_id" first, then toJson() with the two lists as compact JSON text.
    nlohmann::ordered_json uploadPayload(const QString &userId) const;

    bool operator==(const DailyDigest &other) const = default;
};

} // namespace pelto::services
