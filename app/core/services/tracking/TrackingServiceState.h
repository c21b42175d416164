#pragma once

#include "domain/entities/FocusScore.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQmlIntegration>

#include <optional>

namespace pelto::tracking {

// One immutable snapshot of live tracking, published by TrackingService on every change and read
// by the home page, the dashboard and the menu bar's tracking toggle. A default-built value is
// the state before the first start. Changes go through copyWith, which keeps every field it is
// not given, so an optional field once set is never cleared again.
struct TrackingServiceState {
    Q_GADGET
    QML_VALUE_TYPE(trackingServiceState)
    Q_PROPERTY(bool isTracking MEMBER isTracking)
    Q_PROPERTY(int switchCount MEMBER switchCount)
    Q_PROPERTY(int focusMinutes MEMBER focusMinutes)
    Q_PROPERTY(QString activeApp READ activeAppText)
    Q_PROPERTY(QString activeAppName READ activeAppNameText)
    Q_PROPERTY(QString activeWindowTitle READ activeWindowTitleText)
    Q_PROPERTY(QStringList recentApps MEMBER recentApps)
    Q_PROPERTY(QVariantMap appSwitchCounts READ appSwitchCountsMap)
    Q_PROPERTY(bool hasScore READ hasScore)
    Q_PROPERTY(int score READ scoreValue)
    Q_PROPERTY(QString focusState READ focusStateName)
public:
    bool isTracking = false;
    // Application switches seen since the service was created.
    int switchCount = 0;
    // Whole minutes since the last start of tracking, refreshed every minute.
    int focusMinutes = 0;
    // Application id of the last switch or window change.
    std::optional<QString> activeApp;
    // Display name of the frontmost application as the host reported it.
    std::optional<QString> activeAppName;
    std::optional<QString> activeWindowTitle;
    // Application ids, most recent first, no duplicates, at most kMaxRecentApps.
    QStringList recentApps;
    QMap<QString, int> appSwitchCounts;
    std::optional<domain::FocusScore> currentScore;

    static constexpr int kMaxRecentApps = 15;

    // The fields to replace; an absent member keeps the old value.
    struct Changes {
        std::optional<bool> isTracking = std::nullopt;
        std::optional<int> switchCount = std::nullopt;
        std::optional<int> focusMinutes = std::nullopt;
        std::optional<QString> activeApp = std::nullopt;
        std::optional<QString> activeAppName = std::nullopt;
        std::optional<QString> activeWindowTitle = std::nullopt;
        std::optional<QStringList> recentApps = std::nullopt;
        std::optional<QMap<QString, int>> appSwitchCounts = std::nullopt;
        std::optional<domain::FocusScore> currentScore = std::nullopt;
    };
    TrackingServiceState copyWith(const Changes &changes) const;

    bool operator==(const TrackingServiceState &other) const = default;

    // For QML, where an absent text reads as empty and an absent score as 0 / "unknown".
    QString activeAppText() const { return activeApp.value_or(QString()); }
    QString activeAppNameText() const { return activeAppName.value_or(QString()); }
    QString activeWindowTitleText() const { return activeWindowTitle.value_or(QString()); }
    QVariantMap appSwitchCountsMap() const;
    bool hasScore() const { return currentScore.has_value(); }
    int scoreValue() const { return currentScore ? currentScore->score : 0; }
    QString focusStateName() const;
};

} // namespace pelto::tracking

Q_DECLARE_METATYPE(pelto::tracking::TrackingServiceState)
