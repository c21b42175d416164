#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration>

namespace pelto::dashboard {

Q_NAMESPACE
QML_NAMED_ELEMENT(DashboardPeriod)
// The span the dashboard shows, ending with the anchor's date: that day, 7 days or 30 days.
enum class DashboardPeriod { Day, Week, Month };
Q_ENUM_NS(DashboardPeriod)

// One bar of the chart: an hour of the anchor's day (day view) or one day of the period.
// Sessions are matched by the calendar fields their start text writes, so a bucket is kept as a
// calendar date and an hour rather than as an instant (an hour skipped by a daylight-saving change
// still has its bucket).
struct DayBucket {
    Q_GADGET
    QML_VALUE_TYPE(dayBucket)
    Q_PROPERTY(QDate day MEMBER day)
    // 0..23 in the day view; -1 for a whole day.
    Q_PROPERTY(int hour MEMBER hour)
    Q_PROPERTY(qint64 minutes MEMBER minutes)
    // Where the bucket begins, as local time.
    Q_PROPERTY(QDateTime date READ date)
public:
    QDate day;
    int hour = -1;
    qint64 minutes = 0;

    QDateTime date() const;

    bool operator==(const DayBucket &other) const = default;
};

// One immutable snapshot of the dashboard, published by DashboardController: the selected period
// and anchor, and the figures of the last load over the backend's deep-work sessions. The figures
// may lag the period and anchor while a load is under way.
struct DashboardState {
    Q_GADGET
    QML_VALUE_TYPE(dashboardState)
    Q_PROPERTY(pelto::dashboard::DashboardPeriod selectedPeriod MEMBER selectedPeriod)
    Q_PROPERTY(QDateTime anchorDate MEMBER anchorDate)
    Q_PROPERTY(QVariantList sessions MEMBER sessions)
    Q_PROPERTY(qint64 deepWorkMinutes MEMBER deepWorkMinutes)
    Q_PROPERTY(qint64 personalBestMinutes MEMBER personalBestMinutes)
    Q_PROPERTY(int streak MEMBER streak)
    Q_PROPERTY(double avgSessionMinutes MEMBER avgSessionMinutes)
    Q_PROPERTY(QList<pelto::dashboard::DayBucket> dailyBuckets MEMBER dailyBuckets)
    Q_PROPERTY(bool loading MEMBER loading)
    Q_PROPERTY(bool loadFailed MEMBER loadFailed)
    Q_PROPERTY(QString appSupportPath MEMBER appSupportPath)
public:
    DashboardPeriod selectedPeriod = DashboardPeriod::Week;
    QDateTime anchorDate;
    // The backend rows (of any status) that started inside the period, newest start first, as
    // maps of their columns.
    QVariantList sessions;
    qint64 deepWorkMinutes = 0;
    qint64 personalBestMinutes = 0;
    int streak = 0;
    double avgSessionMinutes = 0.0;
    // Empty until the first load ends; then 24, 7 or 30 buckets, oldest first.
    QList<DayBucket> dailyBuckets;
    // A load is under way.
    bool loading = false;
    // The newest load failed; the figures are zeros (or those of the same period and anchor).
    bool loadFailed = false;
    // The host's application-support folder, whose app_icons hold the applications' icons;
    // empty while unknown.
    QString appSupportPath;

    bool operator==(const DashboardState &other) const = default;
};

} // namespace pelto::dashboard

Q_DECLARE_METATYPE(pelto::dashboard::DayBucket)
Q_DECLARE_METATYPE(pelto::dashboard::DashboardState)
