#pragma once

#include "features/report/ReportMetrics.h"

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>

namespace pelto::report {

// One milestone of the report: how far the user is toward its target. Immutable value.
struct MilestoneData {
    Q_GADGET
    Q_PROPERTY(QString emoji MEMBER emoji)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(int current MEMBER current)
    Q_PROPERTY(int target MEMBER target)
    Q_PROPERTY(quint32 color MEMBER color)
    Q_PROPERTY(double progress READ progress)
    Q_PROPERTY(bool reached READ reached)
public:
    QString emoji;
    QString title;
    QString subtitle;
    int current = 0; // clamped to 0..target
    int target = 1;
    quint32 color = 0; // ARGB

    double progress() const;
    bool reached() const { return current >= target; }

    bool operator==(const MilestoneData &) const = default;
};

// One of the STREAK card's seven day cells, oldest first.
struct StreakCell {
    Q_GADGET
    Q_PROPERTY(QDate date MEMBER date)
    Q_PROPERTY(QString letter MEMBER letter)
    Q_PROPERTY(int minutes MEMBER minutes)
    Q_PROPERTY(bool goalDay MEMBER goalDay)
    Q_PROPERTY(bool today MEMBER today)
public:
    QDate date;
    QString letter;
    int minutes = 0;
    bool goalDay = false;
    bool today = false;

    bool operator==(const StreakCell &) const = default;
};

// The STREAK card's goal figures for today, whatever day is shown.
struct GoalProgress {
    Q_GADGET
    Q_PROPERTY(int goal MEMBER goal)
    Q_PROPERTY(int todayMin MEMBER todayMin)
    Q_PROPERTY(int toGo MEMBER toGo)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(bool goalHit READ goalHit)
public:
    int goal = 0;
    int todayMin = 0;
    int toGo = 0;
    double progress = 0;

    bool goalHit() const { return toGo < 1; }
    bool operator==(const GoalProgress &) const = default;
};

// The FOCUS MUSCLE card's figures.
struct FocusMuscle {
    Q_GADGET
    Q_PROPERTY(int best MEMBER best)
    Q_PROPERTY(bool showComparison MEMBER showComparison)
    Q_PROPERTY(int difference MEMBER difference)
    Q_PROPERTY(bool worse MEMBER worse)
    Q_PROPERTY(bool levelWarm MEMBER levelWarm)
    Q_PROPERTY(double flowCycle MEMBER flowCycle)
public:
    // The longer of the day's session block and the agent's off-session block.
    int best = 0;
    // Against the previous day's best session block, when both differ and that one is above 0.
    bool showComparison = false;
    int difference = 0;
    bool worse = false;
    // The level chip is drawn orange below a score of 60.
    bool levelWarm = false;
    // The average block toward a 90-minute cycle, 0..1.
    double flowCycle = 0;

    bool operator==(const FocusMuscle &) const = default;
};

// The REFOCUS RATE card's figures.
struct RefocusRate {
    Q_GADGET
    Q_PROPERTY(bool hasDrifts MEMBER hasDrifts)
    Q_PROPERTY(int rate MEMBER rate)
    Q_PROPERTY(double fraction MEMBER fraction)
    Q_PROPERTY(int back MEMBER back)
    Q_PROPERTY(int lost MEMBER lost)
    Q_PROPERTY(int earlyQuits MEMBER earlyQuits)
public:
    bool hasDrifts = false;
    int rate = 0;
    double fraction = 0;
    int back = 0;
    int lost = 0;
    int earlyQuits = 0;

    bool operator==(const RefocusRate &) const = default;
};

// The insights and milestones below the today panel, as pure functions of the record, the goal
// and today's date (passed in). Stateless; any thread.

// 0 when no finished session had switches, else the rounded share of them that were completed.
int refocusRate(const ReportMetrics &metrics);
FocusMuscle focusMuscle(const ReportMetrics &metrics);
RefocusRate refocusCard(const ReportMetrics &metrics);
// Cells for the seven dates ending at `today`, the oldest first.
QList<StreakCell> streakCells(const ReportMetrics &metrics, int goalMinutes, QDate today);
GoalProgress goalProgress(const ReportMetrics &metrics, int goalMinutes, QDate today);
// The six milestones in their fixed order.
QList<MilestoneData> milestones(const ReportMetrics &metrics);
int reachedCount(const QList<MilestoneData> &milestones);

} // namespace pelto::report
