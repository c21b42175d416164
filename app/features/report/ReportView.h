#pragma once

#include "features/report/ReportInsights.h"
#include "features/report/ReportMetrics.h"

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::report {

// One tile of the sessions strip: the session (its time line draws from it) and its texts.
struct ReportSessionLine {
    Q_GADGET
    QML_VALUE_TYPE(reportSessionLine)
    Q_PROPERTY(pelto::report::ReportSession session MEMBER session)
    Q_PROPERTY(QString start MEMBER start)
    Q_PROPERTY(QString length MEMBER length)
    Q_PROPERTY(QColor tone MEMBER tone)
public:
    ReportSession session;
    // "9:05 AM": the 12-hour clock, 12 for midnight and noon.
    QString start;
    // "25m" below an hour, else "1h 2m".
    QString length;
    // Accent when completed, else orange.
    QColor tone;

    bool operator==(const ReportSessionLine &) const = default;
};

// One line of the PATTERNS card's distraction list.
struct ReportDistractionLine {
    Q_GADGET
    QML_VALUE_TYPE(reportDistractionLine)
    Q_PROPERTY(QString app MEMBER app)
    Q_PROPERTY(QString count MEMBER count)
    Q_PROPERTY(QColor tone MEMBER tone)
public:
    QString app;
    // "5x".
    QString count;
    // The colour of the application's category.
    QColor tone;

    bool operator==(const ReportDistractionLine &) const = default;
};

// The leak the WHY YOU BREAK card explains.
struct ReportLeakView {
    Q_GADGET
    QML_VALUE_TYPE(reportLeakView)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString evidence MEMBER evidence)
    Q_PROPERTY(QString tip MEMBER tip)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QColor tone MEMBER tone)
public:
    QString type;
    QString evidence;
    QString tip;
    // The icon font's name for the leak's kind.
    QString icon;
    QColor tone;

    bool operator==(const ReportLeakView &) const = default;
};

// One of the STREAK card's day cells as drawn: its letter bright on today, the circle tinted and
// ringed orange on a day that met the goal, ringed muted on today, and its minutes ("25m").
struct ReportStreakCellView {
    Q_GADGET
    QML_VALUE_TYPE(reportStreakCellView)
    Q_PROPERTY(pelto::report::StreakCell day MEMBER day)
    Q_PROPERTY(QColor letterTone MEMBER letterTone)
    Q_PROPERTY(QColor fill MEMBER fill)
    Q_PROPERTY(QColor ring MEMBER ring)
    Q_PROPERTY(QString minutes MEMBER minutes)
public:
    StreakCell day;
    QColor letterTone;
    QColor fill;
    QColor ring;
    QString minutes;

    bool operator==(const ReportStreakCellView &) const = default;
};

// What the report's panels show of one state: the choices and texts that follow from the record,
// made once in C++ so that the views only lay them out.
struct ReportView {
    Q_GADGET
    QML_VALUE_TYPE(reportView)
    Q_PROPERTY(QString avgSession MEMBER avgSession)
    Q_PROPERTY(QString change MEMBER change)
    Q_PROPERTY(QString changeIcon MEMBER changeIcon)
    Q_PROPERTY(QColor changeTone MEMBER changeTone)
    Q_PROPERTY(QString split MEMBER split)
    Q_PROPERTY(QList<pelto::report::ReportSessionLine> sessions MEMBER sessions)
    Q_PROPERTY(bool showPatterns MEMBER showPatterns)
    Q_PROPERTY(QList<pelto::report::ReportDistractionLine> distractions MEMBER distractions)
    Q_PROPERTY(bool showLeak MEMBER showLeak)
    Q_PROPERTY(pelto::report::ReportLeakView leak MEMBER leak)
    Q_PROPERTY(QString muscleComparison MEMBER muscleComparison)
    Q_PROPERTY(QString muscleIcon MEMBER muscleIcon)
    Q_PROPERTY(QColor muscleTone MEMBER muscleTone)
    Q_PROPERTY(QColor levelTone MEMBER levelTone)
    Q_PROPERTY(QString focusScore MEMBER focusScore)
    Q_PROPERTY(QString avgBlock MEMBER avgBlock)
    Q_PROPERTY(QString streakUnit MEMBER streakUnit)
    Q_PROPERTY(QList<pelto::report::ReportStreakCellView> streakCells MEMBER streakCells)
    Q_PROPERTY(QString goalText MEMBER goalText)
    Q_PROPERTY(QColor goalBarTone MEMBER goalBarTone)
    Q_PROPERTY(QString todayFocused MEMBER todayFocused)
    Q_PROPERTY(QString goalToGo MEMBER goalToGo)
    Q_PROPERTY(QColor goalToGoTone MEMBER goalToGoTone)
    Q_PROPERTY(QColor refocusTone MEMBER refocusTone)
    Q_PROPERTY(QString refocusSummary MEMBER refocusSummary)
    Q_PROPERTY(QString refocusBack MEMBER refocusBack)
    Q_PROPERTY(QString refocusLost MEMBER refocusLost)
    Q_PROPERTY(QString earlyQuits MEMBER earlyQuits)
    Q_PROPERTY(QString milestonesReached MEMBER milestonesReached)
public:
    // The today panel: "45m" (the average session), "+275%" or "-12%" against the day before,
    // "2h 30m in session  ·  3h 19m off session".
    QString avgSession;
    QString change;
    QString split;
    // The change's arrow and colour: down and danger when it fell, else up and success.
    QString changeIcon;
    QColor changeTone;
    // The day's sessions, newest start first (equal starts in their listed order).
    QList<ReportSessionLine> sessions;
    // PATTERNS: a danger window or any distraction to show.
    bool showPatterns = false;
    // The first three distractions outside "Productivity".
    QList<ReportDistractionLine> distractions;
    // WHY YOU BREAK: any leak and a dominant one named.
    bool showLeak = false;
    // The dominant leak, else the first one listed.
    ReportLeakView leak;
    // The insights: "+10m vs previous", "day" or "days", "12m to go" or "Goal hit! 🔥",
    // "2 of 3 drifts refocused" or "No drifts detected".
    QString muscleComparison;
    QString streakUnit;
    QString goalToGo;
    QString refocusSummary;
    // FOCUS MUSCLE: the comparison's arrow and colour (danger when worse, else success), the
    // level chip's colour (orange when warm, else accent), "72 / 100" and the rich text
    // "Avg: <b>35m</b>".
    QString muscleIcon;
    QColor muscleTone;
    QColor levelTone;
    QString focusScore;
    QString avgBlock;
    // STREAK, about today: the seven day cells (ReportState::streakCells), the rich texts of the
    // goal ("Goal: 20m today", the figure orange) and of today's minutes ("45m focused", the word
    // muted); the bar is orange below the goal, else success; the words under it orange once the
    // goal is hit, else muted.
    QList<ReportStreakCellView> streakCells;
    QString goalText;
    QColor goalBarTone;
    QString todayFocused;
    QColor goalToGoTone;
    // REFOCUS RATE: accent from 70%, the primary text colour from 40%, orange below;
    // "2 back", "1 lost", "1 quit before 5m".
    QColor refocusTone;
    QString refocusBack;
    QString refocusLost;
    QString earlyQuits;
    // MILESTONES: "2 / 6".
    QString milestonesReached;

    bool operator==(const ReportView &) const = default;
};

} // namespace pelto::report
