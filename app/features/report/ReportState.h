#pragma once

#include "features/report/ReportInsights.h"
#include "features/report/ReportMetrics.h"
#include "features/report/ReportView.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::report {

// One immutable snapshot of the daily report screen, published by ReportController: the selected
// day and its navigation, whether the session list is loading or failed, and the record with the
// insights drawn from it. The views read it; only the controller makes new ones.
struct ReportState {
    Q_GADGET
    QML_VALUE_TYPE(reportState)
    Q_PROPERTY(QDateTime selectedDate MEMBER selectedDate)
    Q_PROPERTY(bool isCurrentPeriod MEMBER isCurrentPeriod)
    Q_PROPERTY(QString periodLabel MEMBER periodLabel)
    Q_PROPERTY(int currentHour MEMBER currentHour)
    Q_PROPERTY(QDateTime pickerInitialDate MEMBER pickerInitialDate)
    Q_PROPERTY(QDateTime pickerFirstDate MEMBER pickerFirstDate)
    Q_PROPERTY(QDateTime pickerLastDate MEMBER pickerLastDate)
    Q_PROPERTY(bool loading MEMBER loading)
    Q_PROPERTY(bool hasError MEMBER hasError)
    Q_PROPERTY(QString errorText MEMBER errorText)
    Q_PROPERTY(bool hasData MEMBER hasData)
    Q_PROPERTY(bool building MEMBER building)
    Q_PROPERTY(bool isEmpty READ isEmpty)
    Q_PROPERTY(pelto::report::ReportMetrics metrics MEMBER metrics)
    Q_PROPERTY(int goalMinutes MEMBER goalMinutes)
    Q_PROPERTY(pelto::report::FocusMuscle focusMuscle MEMBER focusMuscle)
    Q_PROPERTY(pelto::report::RefocusRate refocus MEMBER refocus)
    Q_PROPERTY(pelto::report::GoalProgress goalProgress MEMBER goalProgress)
    Q_PROPERTY(QList<pelto::report::StreakCell> streakCells MEMBER streakCells)
    Q_PROPERTY(QList<pelto::report::MilestoneData> milestones MEMBER milestones)
    Q_PROPERTY(int reachedMilestones MEMBER reachedMilestones)
    Q_PROPERTY(pelto::report::ReportView view MEMBER view)
public:
    static constexpr auto kLoadError = "Could not load data";

    QDateTime selectedDate;
    bool isCurrentPeriod = true;
    QString periodLabel = QStringLiteral("Today");
    // The current hour when the selected date is today, else -1 (for the day bars).
    int currentHour = -1;
    // The date picker's first shown, first and last dates, each at the date's first local moment
    // (QML reads a QDate as a UTC midnight, which west of UTC falls on the day before).
    QDateTime pickerInitialDate;
    QDateTime pickerFirstDate = QDate(2020, 1, 1).startOfDay();
    QDateTime pickerLastDate;
    // The first session list has not come yet, or the first record is still being built.
    bool loading = true;
    // The session list failed; the screen shows kLoadError in place of the body.
    bool hasError = false;
    QString errorText;
    // A record is shown (possibly of the day selected before, while `building`).
    bool hasData = false;
    // The record of the selected day is being built.
    bool building = false;
    ReportMetrics metrics;
    int goalMinutes = 20;
    FocusMuscle focusMuscle;
    RefocusRate refocus;
    GoalProgress goalProgress;
    QList<StreakCell> streakCells;
    QList<MilestoneData> milestones;
    int reachedMilestones = 0;
    // What the panels show of all the above (ReportRules::present).
    ReportView view;

    // No kept session at all: the screen shows its empty view.
    bool isEmpty() const { return hasData && metrics.sessionCount == 0; }

    bool operator==(const ReportState &) const = default;
};

} // namespace pelto::report
