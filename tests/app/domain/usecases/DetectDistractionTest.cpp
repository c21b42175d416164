#include "domain/usecases/DetectDistraction.h"

#include <QtTest>

using namespace pelto::domain;

namespace {
// One event, `ago` seconds before now.
struct Ev {
    int ago;
    EventType type = EventType::appSwitch;
    AppCategory category = AppCategory::unknown;
    std::optional<qint64> duration = std::nullopt;
    bool isPrivate = false;
};
} // namespace

Q_DECLARE_METATYPE(QList<Ev>)

class DetectDistractionTest : public QObject {
    Q_OBJECT

private slots:
    void detect_data() {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QList<Ev>>("events");
        QTest::addColumn<QList<DistractionReason>>("reasons");
        QTest::addColumn<DistractionSeverity>("severity");

        using R = DistractionReason;
        using S = DistractionSeverity;
        const QTime noon(12, 0);
        const auto work = AppCategory::work;
        const auto social = AppCategory::social;
        const auto study = AppCategory::study;
        const auto fun = AppCategory::entertainment;
        const auto tab = EventType::tabChange;
        const auto sw = EventType::appSwitch;

        QTest::addRow("no events") << noon << QList<Ev>{} << QList<R>{} << S::soft;
        QTest::addRow("4 switches in 30 s")
            << noon << QList<Ev>{{25}, {20}, {10}, {1}} << QList<R>{R::rapidSwitching} << S::soft;
        QTest::addRow("3 switches in 30 s")
            << noon << QList<Ev>{{25}, {20}, {10}} << QList<R>{} << S::soft;
        QTest::addRow("one of 4 exactly 30 s ago")
            << noon << QList<Ev>{{30}, {20}, {10}, {1}} << QList<R>{} << S::soft;
        QTest::addRow("4 tab changes")
            << noon << QList<Ev>{{25, tab}, {20, tab}, {10, tab}, {1, tab}} << QList<R>{}
            << S::soft;
        QTest::addRow("work, social, study")
            << noon << QList<Ev>{{170, sw, work}, {120, sw, social}, {60, sw, study}}
            << QList<R>{R::socialBounce} << S::soft;
        QTest::addRow("work, social, unknown, work") << noon
                                                     << QList<Ev>{{170, sw, work},
                                                                  {120, sw, social},
                                                                  {90, sw, AppCategory::unknown},
                                                                  {60, sw, work}}
                                                     << QList<R>{} << S::soft;
        QTest::addRow("bounce starting 180 s ago")
            << noon << QList<Ev>{{180, sw, work}, {120, sw, social}, {60, sw, work}} << QList<R>{}
            << S::soft;
        QTest::addRow("rapid switching and a bounce")
            << noon << QList<Ev>{{29, sw, work}, {20, sw, social}, {10, sw, work}, {1, sw, work}}
            << QList<R>{R::rapidSwitching, R::socialBounce} << S::medium;
        QTest::addRow("three reasons")
            << noon
            << QList<Ev>{{29, sw, work, 5}, {20, sw, social, 5}, {10, sw, work, 5}, {1, sw, work}}
            << QList<R>{R::rapidSwitching, R::microSessions, R::socialBounce} << S::hard;
        QTest::addRow("short events without a duration")
            << noon << QList<Ev>{{200, tab}, {150, tab}, {100, tab}, {50, tab}} << QList<R>{}
            << S::soft;
        QTest::addRow("private events") << noon
                                        << QList<Ev>{{3000, tab, work, {}, true},
                                                     {2000, tab, work, {}, true},
                                                     {1000, tab, work, {}, true}}
                                        << QList<R>{R::privateSpike} << S::soft;
        QTest::addRow("late-night social time at 02:00")
            << QTime(2, 0) << QList<Ev>{{1400, tab, social, 600}, {700, tab, fun, 600}}
            << QList<R>{R::lateNightDrift} << S::soft;
        QTest::addRow("the same at 06:00")
            << QTime(6, 0) << QList<Ev>{{1400, tab, social, 600}, {700, tab, fun, 600}}
            << QList<R>{} << S::soft;
        QTest::addRow("late night without durations")
            << QTime(1, 0) << QList<Ev>{{1400, tab, social}, {700, tab, fun}} << QList<R>{}
            << S::soft;
    }
    void detect() {
        QFETCH(QTime, now);
        QFETCH(QList<Ev>, events);
        QFETCH(QList<DistractionReason>, reasons);
        QFETCH(DistractionSeverity, severity);
        const QDateTime at(QDate(2026, 5, 4), now);
        QList<ActivityEvent> list;
        int n = 0;
        for (const Ev &e : events) {
            ActivityEvent a;
            a.id = QStringLiteral("agent_%1").arg(++n);
            a.timestamp = at.addSecs(-e.ago);
            a.type = e.type;
            a.appBundleId = QStringLiteral("app");
            a.category = e.category;
            a.durationSeconds = e.duration;
            a.isPrivate = e.isPrivate;
            list << a;
        }
        const DistractionResult result = DetectDistraction().call(list, at);
        QStringList got;
        for (DistractionReason r : result.reasons)
            got << nameOf(r);
        QStringList expected;
        for (DistractionReason r : reasons)
            expected << nameOf(r);
        QCOMPARE(got, expected);
        QCOMPARE(result.isDistracted, !reasons.isEmpty());
        QCOMPARE(nameOf(result.severity), nameOf(severity));
    }
};

QTEST_GUILESS_MAIN(DetectDistractionTest)
#include "DetectDistractionTest.moc"
