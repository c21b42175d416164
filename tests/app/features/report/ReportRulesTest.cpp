// What the report's panels show of a state: the order of the sessions, the distractions and the
// leak picked from the agent's analyses, the texts and the colours.
#include "features/report/ReportRules.h"
#include "core/theme/OstrelTheme.h"
#include "features/report/ReportInsights.h"

#include <QtTest>

using namespace pelto::report;
using pelto::data::ConcentrationLeak;
using pelto::data::DistractionBreakdownEntry;

namespace {

const QDate kDay(2026, 6, 10);

const pelto::theme::OstrelColorScheme &palette() {
    return pelto::theme::ostrelDarkTheme().colors;
}

// "HH:MM ELAPSED STATUS [INTENTION]", started on kDay in local time.
ReportSession session(const QString &spec) {
    const QStringList f = spec.split(QLatin1Char(' '));
    ReportSession s;
    s.startedAt = QDateTime(kDay, QTime::fromString(f.at(0), QStringLiteral("HH:mm")));
    s.elapsedSeconds = f.at(1).toInt();
    s.status = f.at(2);
    if (f.size() > 3)
        s.intention = f.mid(3).join(QLatin1Char(' '));
    return s;
}

// "START LENGTH INTENTION", one per tile in the order shown.
QStringList tiles(const ReportView &view) {
    QStringList out;
    for (const ReportSessionLine &line : view.sessions)
        out << line.start + QLatin1Char(' ') + line.length + QLatin1Char(' ') +
                   line.session.intentionText();
    return out;
}

DistractionBreakdownEntry entry(const QString &app, int count, const QString &category) {
    return DistractionBreakdownEntry{app, QStringLiteral("org.example.") + app, count, category};
}

ConcentrationLeak leakOf(const QString &type, const QString &icon) {
    return ConcentrationLeak{type, icon, 50, type + QStringLiteral(" evidence"),
                             type + QStringLiteral(" tip")};
}

ReportState stateOf(const ReportMetrics &metrics, int goalMinutes = 20) {
    ReportState state;
    state.metrics = metrics;
    state.goalMinutes = goalMinutes;
    state.focusMuscle = focusMuscle(metrics);
    state.refocus = refocusCard(metrics);
    state.goalProgress = goalProgress(metrics, goalMinutes, kDay);
    return state;
}

} // namespace

class ReportRulesTest : public QObject {
    Q_OBJECT

private slots:
    void sessions_data() {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("shown");
        QTest::addRow("none") << QStringList{} << QStringList{};
        QTest::addRow("oldest first in the record, newest first on screen")
            << QStringList{"09:05 1500 completed a", "14:00 3600 completed b",
                           "20:07 180 cancelled c"}
            << QStringList{"8:07 PM 3m c", "2:00 PM 1h 0m b", "9:05 AM 25m a"};
        QTest::addRow("equal starts keep their listed order")
            << QStringList{"10:00 60 completed first", "10:00 120 completed second",
                           "08:00 60 completed early"}
            << QStringList{"10:00 AM 1m first", "10:00 AM 2m second", "8:00 AM 1m early"};
        QTest::addRow("midnight and noon are 12, seconds round down to minutes")
            << QStringList{"00:05 59 completed night", "12:00 3599 completed noon",
                           "23:59 7265 completed late"}
            << QStringList{"11:59 PM 2h 1m late", "12:00 PM 59m noon", "12:05 AM 0m night"};
    }
    void sessions() {
        QFETCH(QStringList, listed);
        ReportMetrics metrics;
        for (const QString &spec : listed)
            metrics.daySessions << session(spec);
        QTEST(tiles(ReportRules::present(stateOf(metrics))), "shown");
    }

    void sessionTone_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QRgb>("tone");
        QTest::addRow("completed") << "completed" << palette().accent;
        QTest::addRow("cancelled") << "cancelled" << palette().orange;
        QTest::addRow("still running") << "active" << palette().orange;
    }
    void sessionTone() {
        QFETCH(QString, status);
        ReportMetrics metrics;
        metrics.daySessions << session(QStringLiteral("09:00 600 ") + status);
        const ReportView view = ReportRules::present(stateOf(metrics));
        QCOMPARE(view.sessions.size(), 1);
        QTEST(view.sessions.first().tone.rgba(), "tone");
    }

    void categoryColors_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QRgb>("color");
        QTest::addRow("social media") << "Social Media" << palette().danger;
        QTest::addRow("messaging") << "Messaging" << palette().orange;
        QTest::addRow("entertainment") << "Entertainment" << QRgb(0xFFE879F9);
        QTest::addRow("email") << "Email" << palette().warning;
        QTest::addRow("browsing") << "Browsing" << palette().accent;
        QTest::addRow("productivity") << "Productivity" << palette().success;
        QTest::addRow("unknown") << "Other" << palette().textMuted;
        QTest::addRow("names are matched exactly") << "social media" << palette().textMuted;
        QTest::addRow("none") << "" << palette().textMuted;
    }
    void categoryColors() {
        QFETCH(QString, category);
        QTEST(ReportRules::categoryColor(category).rgba(), "color");
    }

    void distractions_data() {
        QTest::addColumn<QList<DistractionBreakdownEntry>>("entries");
        QTest::addColumn<QString>("dangerLabel");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("showPatterns");
        QTest::addRow("nothing to say")
            << QList<DistractionBreakdownEntry>{} << "" << QStringList{} << false;
        QTest::addRow("a danger window alone")
            << QList<DistractionBreakdownEntry>{} << "9 AM–11 AM" << QStringList{} << true;
        QTest::addRow("productive ones are skipped, at most three shown")
            << QList<DistractionBreakdownEntry>{entry("Code", 9, "Productivity"),
                                                entry("Discord", 5, "Messaging"),
                                                entry("Docs", 4, "Productivity"),
                                                entry("YouTube", 2, "Entertainment"),
                                                entry("Spotify", 1, ""),
                                                entry("Mail", 1, "Email")}
            << "" << QStringList{"Discord 5x", "YouTube 2x", "Spotify 1x"} << true;
        // The card still shows for the danger window's sake; the list is empty.
        QTest::addRow("only productive ones")
            << QList<DistractionBreakdownEntry>{entry("Code", 9, "Productivity")} << ""
            << QStringList{} << true;
    }
    void distractions() {
        QFETCH(QList<DistractionBreakdownEntry>, entries);
        QFETCH(QString, dangerLabel);
        ReportMetrics metrics;
        metrics.distractions = entries;
        metrics.dangerLabel = dangerLabel;
        const ReportView view = ReportRules::present(stateOf(metrics));
        QStringList shown;
        for (const ReportDistractionLine &line : view.distractions) {
            shown << line.app + QLatin1Char(' ') + line.count;
            const auto source =
                std::find_if(entries.cbegin(), entries.cend(),
                             [&](const DistractionBreakdownEntry &e) { return e.app == line.app; });
            QCOMPARE(line.tone, ReportRules::categoryColor(source->category));
        }
        QTEST(shown, "shown");
        QTEST(view.showPatterns, "showPatterns");
    }

    void leak_data() {
        QTest::addColumn<QList<ConcentrationLeak>>("leaks");
        QTest::addColumn<QString>("dominant");
        QTest::addColumn<bool>("showLeak");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QRgb>("tone");
        const QList<ConcentrationLeak> four{
            leakOf("Boredom Leak", "yawn"), leakOf("Energy Leak", "battery"),
            leakOf("Urge Leak", "magnet"), leakOf("External Leak", "bell")};
        QTest::addRow("no leaks") << QList<ConcentrationLeak>{} << "" << false << ""
                                  << "" << QRgb(0);
        QTest::addRow("leaks but none dominant") << four << "" << false << "Boredom Leak"
                                                 << "bedtime" << palette().orange;
        QTest::addRow("boredom") << four << "Boredom Leak" << true << "Boredom Leak"
                                 << "bedtime" << palette().orange;
        QTest::addRow("energy") << four << "Energy Leak" << true << "Energy Leak"
                                << "battery_alert" << palette().warning;
        QTest::addRow("urge") << four << "Urge Leak" << true << "Urge Leak"
                              << "repeat" << palette().danger;
        QTest::addRow("external") << four << "External Leak" << true << "External Leak"
                                  << "notifications_active" << palette().accent;
        QTest::addRow("a dominant one not listed: the first")
            << four << "Other Leak" << true << "Boredom Leak"
            << "bedtime" << palette().orange;
        QTest::addRow("an unknown kind") << QList<ConcentrationLeak>{leakOf("Odd Leak", "spiral")}
                                         << "Odd Leak" << true << "Odd Leak"
                                         << "warning" << palette().textMuted;
    }
    void leak() {
        QFETCH(QList<ConcentrationLeak>, leaks);
        QFETCH(QString, dominant);
        QFETCH(QString, type);
        ReportMetrics metrics;
        metrics.leaks = leaks;
        metrics.dominantLeak = dominant;
        const ReportView view = ReportRules::present(stateOf(metrics));
        QTEST(view.showLeak, "showLeak");
        QCOMPARE(view.leak.type, type);
        QTEST(view.leak.icon, "icon");
        if (type.isEmpty()) {
            QVERIFY(!view.leak.tone.isValid());
            return;
        }
        QTEST(view.leak.tone.rgba(), "tone");
        QCOMPARE(view.leak.evidence, type + QStringLiteral(" evidence"));
        QCOMPARE(view.leak.tip, type + QStringLiteral(" tip"));
    }

    void texts_data() {
        QTest::addColumn<ReportMetrics>("metrics");
        QTest::addColumn<int>("goal");
        QTest::addColumn<QStringList>("texts");
        ReportMetrics rising;
        rising.avgSessionMin = 45;
        rising.changePct = 275;
        rising.dayMin = 150;
        rising.agentOffSessionMin = 199;
        rising.bestBlock = 50;
        rising.prevBestBlock = 40;
        rising.currentStreak = 1;
        rising.urges = 3;
        rising.resisted = 2;
        rising.minutesByDay[kDay] = 150;
        QTest::addRow("a good day") << rising << 20
                                    << QStringList{"45m",
                                                   "+275%",
                                                   "2h 30m in session  ·  3h 19m off session",
                                                   "+10m vs previous",
                                                   "day",
                                                   "Goal hit! 🔥",
                                                   "2 of 3 drifts refocused"};
        ReportMetrics falling;
        falling.avgSessionMin = 75;
        falling.changePct = -12;
        falling.dayMin = 12;
        falling.bestBlock = 20;
        falling.prevBestBlock = 35;
        falling.currentStreak = 0;
        falling.minutesByDay[kDay] = 12;
        QTest::addRow("a worse day, the goal not reached")
            << falling << 30
            << QStringList{"75m",
                           "-12%",
                           "0h 12m in session  ·  0h 0m off session",
                           "-15m vs previous",
                           "days",
                           "18m to go",
                           "No drifts detected"};
        ReportMetrics flat;
        flat.changePct = 0;
        flat.currentStreak = 2;
        QTest::addRow("no change, nothing yet")
            << flat << 20
            << QStringList{"0m",
                           "+0%",
                           "0h 0m in session  ·  0h 0m off session",
                           "0m vs previous",
                           "days",
                           "20m to go",
                           "No drifts detected"};
        QTest::addRow("no day before to compare with")
            << ReportMetrics{} << 20
            << QStringList{"0m",
                           "",
                           "0h 0m in session  ·  0h 0m off session",
                           "0m vs previous",
                           "days",
                           "20m to go",
                           "No drifts detected"};
    }
    void texts() {
        QFETCH(ReportMetrics, metrics);
        QFETCH(int, goal);
        const ReportView view = ReportRules::present(stateOf(metrics, goal));
        QTEST((QStringList{view.avgSession, view.change, view.split, view.muscleComparison,
                           view.streakUnit, view.goalToGo, view.refocusSummary}),
              "texts");
    }

    // The rich texts go to a StyledText label as they are: the tags and the colour names matter.
    void richTexts_data() {
        QTest::addColumn<ReportMetrics>("metrics");
        QTest::addColumn<int>("goal");
        QTest::addColumn<QStringList>("texts");
        ReportMetrics short_;
        short_.avgBlock = 35;
        short_.focusScore = 72;
        short_.minutesByDay[kDay] = 12;
        QTest::addRow("below the goal")
            << short_ << 30
            << QStringList{"Avg: <b>35m</b>", "72 / 100",
                           "<b>Goal: </b><b><font color=\"#e87a3e\">30m today</font></b>",
                           "<b>12m</b><font color=\"#6b6b7a\"> focused</font>"};
        QTest::addRow("nothing yet")
            << ReportMetrics{} << 20
            << QStringList{"Avg: <b>0m</b>", "0 / 100",
                           "<b>Goal: </b><b><font color=\"#e87a3e\">20m today</font></b>",
                           "<b>0m</b><font color=\"#6b6b7a\"> focused</font>"};
    }
    void richTexts() {
        QFETCH(ReportMetrics, metrics);
        QFETCH(int, goal);
        const ReportView view = ReportRules::present(stateOf(metrics, goal));
        QTEST((QStringList{view.avgBlock, view.focusScore, view.goalText, view.todayFocused}),
              "texts");
    }

    // The colour choices of the today panel and the insights, at the edges where they turn.
    void tones_data() {
        QTest::addColumn<ReportMetrics>("metrics");
        QTest::addColumn<int>("goal");
        // change, muscle comparison, level chip, goal bar, words under the bar
        QTest::addColumn<QList<QRgb>>("tones");
        QTest::addColumn<QStringList>("icons");
        const auto &p = palette();
        ReportMetrics worse;
        worse.changePct = -1;
        worse.bestBlock = 20;
        worse.prevBestBlock = 35;
        worse.focusScore = 59;
        worse.minutesByDay[kDay] = 19;
        QTest::addRow("fell, warm level, one minute short")
            << worse << 20 << QList<QRgb>{p.danger, p.danger, p.orange, p.orange, p.textMuted}
            << QStringList{"trending_down", "arrow_downward"};
        ReportMetrics even;
        even.changePct = 0;
        even.bestBlock = 30;
        even.prevBestBlock = 30;
        even.focusScore = 60;
        even.minutesByDay[kDay] = 20;
        // An unchanged best block counts as worse: no gain.
        QTest::addRow("no change, level 60, goal just hit")
            << even << 20 << QList<QRgb>{p.success, p.danger, p.accent, p.success, p.orange}
            << QStringList{"trending_up", "arrow_downward"};
        ReportMetrics better;
        better.changePct = 275;
        better.bestBlock = 50;
        better.prevBestBlock = 40;
        better.focusScore = 90;
        better.minutesByDay[kDay] = 150;
        QTest::addRow("rose, past the goal")
            << better << 20 << QList<QRgb>{p.success, p.success, p.accent, p.success, p.orange}
            << QStringList{"trending_up", "arrow_upward"};
    }
    void tones() {
        QFETCH(ReportMetrics, metrics);
        QFETCH(int, goal);
        const ReportView view = ReportRules::present(stateOf(metrics, goal));
        QTEST((QList<QRgb>{view.changeTone.rgba(), view.muscleTone.rgba(), view.levelTone.rgba(),
                           view.goalBarTone.rgba(), view.goalToGoTone.rgba()}),
              "tones");
        QTEST((QStringList{view.changeIcon, view.muscleIcon}), "icons");
    }

    void refocus_data() {
        QTest::addColumn<int>("urges");
        QTest::addColumn<int>("resisted");
        QTest::addColumn<int>("earlyQuits");
        QTest::addColumn<QRgb>("tone");
        QTest::addColumn<QStringList>("texts");
        const auto &p = palette();
        QTest::addRow("no drifts")
            << 0 << 0 << 0 << p.orange << QStringList{"0 back", "0 lost", "0 quit before 5m"};
        QTest::addRow("39 of 100")
            << 100 << 39 << 0 << p.orange << QStringList{"39 back", "61 lost", "0 quit before 5m"};
        QTest::addRow("4 of 10") << 10 << 4 << 2 << p.textPrimary
                                 << QStringList{"4 back", "6 lost", "2 quit before 5m"};
        QTest::addRow("69 of 100") << 100 << 69 << 0 << p.textPrimary
                                   << QStringList{"69 back", "31 lost", "0 quit before 5m"};
        QTest::addRow("7 of 10") << 10 << 7 << 1 << p.accent
                                 << QStringList{"7 back", "3 lost", "1 quit before 5m"};
        QTest::addRow("all") << 3 << 3 << 0 << p.accent
                             << QStringList{"3 back", "0 lost", "0 quit before 5m"};
    }
    void refocus() {
        QFETCH(int, urges);
        QFETCH(int, resisted);
        QFETCH(int, earlyQuits);
        ReportMetrics metrics;
        metrics.urges = urges;
        metrics.resisted = resisted;
        metrics.earlyQuits = earlyQuits;
        const ReportView view = ReportRules::present(stateOf(metrics));
        QTEST(view.refocusTone.rgba(), "tone");
        QTEST((QStringList{view.refocusBack, view.refocusLost, view.earlyQuits}), "texts");
    }

    void streakCells_data() {
        QTest::addColumn<bool>("today");
        QTest::addColumn<bool>("goalDay");
        QTest::addColumn<int>("minutes");
        // letter, fill, ring
        QTest::addColumn<QList<QRgb>>("tones");
        QTest::addColumn<QString>("text");
        const auto &p = palette();
        const QRgb faintWhite = qRgba(255, 255, 255, qRound(0.04 * 255));
        const QRgb orangeTint =
            qRgba(qRed(p.orange), qGreen(p.orange), qBlue(p.orange), qRound(0.2 * 255));
        QTest::addRow("an empty day")
            << false << false << 0 << QList<QRgb>{p.textMuted, faintWhite, p.border} << "0m";
        QTest::addRow("a short day")
            << false << false << 7 << QList<QRgb>{p.textMuted, faintWhite, p.border} << "7m";
        QTest::addRow("today, short")
            << true << false << 12 << QList<QRgb>{p.textPrimary, faintWhite, p.textMuted} << "12m";
        QTest::addRow("a goal day")
            << false << true << 40 << QList<QRgb>{p.textMuted, orangeTint, p.orange} << "40m";
        // The goal's ring wins over today's.
        QTest::addRow("today, goal met")
            << true << true << 25 << QList<QRgb>{p.textPrimary, orangeTint, p.orange} << "25m";
    }
    void streakCells() {
        QFETCH(bool, today);
        QFETCH(bool, goalDay);
        QFETCH(int, minutes);
        ReportState state = stateOf(ReportMetrics{});
        StreakCell cell;
        cell.date = kDay;
        cell.letter = QStringLiteral("W");
        cell.minutes = minutes;
        cell.goalDay = goalDay;
        cell.today = today;
        state.streakCells = {StreakCell{}, cell};
        const ReportView view = ReportRules::present(state);
        QCOMPARE(view.streakCells.size(), 2);
        const ReportStreakCellView &shown = view.streakCells.at(1);
        QCOMPARE(shown.day, cell);
        QTEST((QList<QRgb>{shown.letterTone.rgba(), shown.fill.rgba(), shown.ring.rgba()}),
              "tones");
        QTEST(shown.minutes, "text");
    }

    void milestonesReached() {
        ReportMetrics metrics;
        metrics.longestSessionMin = 60;
        ReportState state = stateOf(metrics);
        state.milestones = milestones(metrics);
        state.reachedMilestones = reachedCount(state.milestones);
        QCOMPARE(ReportRules::present(state).milestonesReached, QStringLiteral("2 / 6"));
    }
};

QTEST_GUILESS_MAIN(ReportRulesTest)
#include "ReportRulesTest.moc"
