#pragma once

#include "features/report/ReportState.h"
#include "features/report/ReportView.h"

#include <QColor>
#include <QDateTime>
#include <QString>

namespace pelto::report {

// The report's presentation rules as pure functions of a state: which sessions, distractions
// and leak the panels show, in which order, their texts and their colours. Colours come from the
// App's one palette. Stateless; any thread.
class ReportRules {
public:
    static constexpr int kShownDistractions = 3;
    // The REFOCUS RATE figure is drawn in the accent from this share of drifts refocused, in the
    // primary text colour from the fair one, in orange below it.
    static constexpr int kStrongRefocus = 70;
    static constexpr int kFairRefocus = 40;
    // The milestones the insights count toward (milestones()).
    static constexpr int kMilestoneCount = 6;
    // The one category colour the palette has no slot for.
    static constexpr QRgb kEntertainmentColor = 0xFFE879F9;

    // "9:05 AM": the local start on the 12-hour clock.
    static QString startText(const QDateTime &start);
    // The colour of an application category; muted for one the report does not know.
    static QColor categoryColor(const QString &category);
    // The icon font's name and the colour of a leak's kind (its "icon" value).
    static QString leakIcon(const QString &kind);
    static QColor leakColor(const QString &kind);
    // The colour of a refocus rate in percent.
    static QColor refocusColor(int rate);

    static ReportView present(const ReportState &state);
};

} // namespace pelto::report
