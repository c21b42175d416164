#pragma once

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

// What the report's panels show of one state: the choices and texts that follow from the record,
// made once in C++ so that the views only lay them out.
struct ReportView {
    Q_GADGET
    QML_VALUE_TYPE(reportView)
    Q_PROPERTY(QString avgSession MEMBER avgSession)
    Q_PROPERTY(QString change MEMBER change)
    Q_PROPERTY(QString split MEMBER split)
    Q_PROPERTY(QList<pelto::report::ReportSessionLine> sessions MEMBER sessions)
    Q_PROPERTY(bool showPatterns MEMBER showPatterns)
    Q_PROPERTY(QList<pelto::report::ReportDistractionLine> distractions MEMBER distractions)
    Q_PROPERTY(bool showLeak MEMBER showLeak)
    Q_PROPERTY(pelto::report::ReportLeakView leak MEMBER leak)
    Q_PROPERTY(QString muscleComparison MEMBER muscleComparison)
    Q_PROPERTY(QString streakUnit MEMBER streakUnit)
    Q_PROPERTY(QString goalToGo MEMBER goalToGo)
    Q_PROPERTY(QString refocusSummary MEMBER refocusSummary)
public:
    // The today panel: "45m" (the average session), "+275%" or "-12%" against the day before,
    // "2h 30m in session  ·  3h 19m off session".
    QString avgSession;
    QString change;
    QString split;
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

    bool operator==(const ReportView &) const = default;
};

} // namespace pelto::report
