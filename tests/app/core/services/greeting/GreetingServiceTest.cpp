#include "core/services/greeting/GreetingService.h"
#include "core/platform/FakeClock.h"

#include <QTest>

using namespace pelto;
using platform::FakeClock;
using services::GreetingService;

namespace {

enum class Screen { Home, Journey, Settings };

// -1 stands for a value that is still loading.
struct Situation {
    QTime time;
    bool active = false;
    qint64 minutes = 0;
    int streak = 0;
};

QDateTime at(QTime time) {
    return QDateTime(QDate(2026, 3, 10), time);
}

GreetingService::Inputs inputsOf(const Situation &s) {
    GreetingService::Inputs in;
    in.sessionActive = s.active;
    if (s.minutes >= 0)
        in.todayDeepWorkSeconds = s.minutes * 60;
    if (s.streak >= 0)
        in.streakDays = s.streak;
    return in;
}

QString greet(GreetingService &service, Screen screen) {
    switch (screen) {
    case Screen::Home:
        return service.homeGreeting();
    case Screen::Journey:
        return service.journeyGreeting();
    case Screen::Settings:
        return service.settingsGreeting();
    }
    return {};
}

// A service over a fake clock whose situation and random answers the test sets.
struct Harness {
    explicit Harness(const Situation &s)
        : clock(at(s.time))
        , situation(s) {}

    FakeClock clock;
    Situation situation;
    int nextIndex = 0;
    QList<int> sizesAsked;
    GreetingService service{&clock, [this] { return inputsOf(situation); },
                            [this](int size) {
                                sizesAsked.append(size);
                                return nextIndex;
                            }};

    void moveTo(const Situation &s) {
        situation = s;
        clock.setNowLocal(at(s.time));
    }
};

} // namespace

Q_DECLARE_METATYPE(Screen)
Q_DECLARE_METATYPE(Situation)

class GreetingServiceTest : public QObject {
    Q_OBJECT

private slots:
    void picksFromTheListOfTheSituation_data();
    void picksFromTheListOfTheSituation();
    void keepsTheLineWhileTheBucketStays_data();
    void keepsTheLineWhileTheBucketStays();
    void screensKeepTheirOwnLines();
    void defaultRandomSourceStaysInTheList();
};

void GreetingServiceTest::picksFromTheListOfTheSituation_data() {
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<QStringList>("lines");

    const QStringList locked{"Locked in.", "Deep work mode.", "In the zone.", "Focus on."};
    const QStringList early{"Up early. Let's get ahead.", "The quiet hours.",
                            "Early bird gets the focus."};
    const QStringList morning{"Fresh start. Make it count.", "Time to build.",
                              "Let's get after it."};
    const QStringList afternoon{"Still time to ship something.", "The day isn't over yet.",
                                "Afternoon grind."};
    const QStringList evening{"One more push?", "Golden hour for deep work.", "Finish strong."};
    const QStringList late{"Late night session?", "Night owl mode.", "Burning the midnight oil."};
    const QStringList journeyPlain{"The data tells the story.", "Every minute is a vote.",
                                   "Patterns reveal progress.", "Numbers don't lie.",
                                   "Your focus fingerprint."};
    const QStringList settings{"Dial it in.",
                               "Make it yours.",
                               "Fine-tune the machine.",
                               "Your workflow, your rules.",
                               "Optimize the setup.",
                               "Tweak. Test. Repeat."};

    QTest::addRow("home: a running session wins over minutes and streak")
        << Screen::Home << Situation{QTime(9, 0), true, 200, 10} << locked;
    QTest::addRow("home: 45 minutes and a streak of 2 in the afternoon")
        << Screen::Home << Situation{QTime(13, 0), false, 45, 2} << afternoon;
    QTest::addRow("home: 75 minutes name the minutes without a blank")
        << Screen::Home << Situation{QTime(13, 0), false, 75, 0}
        << QStringList{"75min deep today. Keep stacking.", "Solid grind today.",
                       "75min focused. Not bad."};
    QTest::addRow("home: 60 minutes beat a streak of 3")
        << Screen::Home << Situation{QTime(13, 0), false, 60, 3}
        << QStringList{"60min deep today. Keep stacking.", "Solid grind today.",
                       "60min focused. Not bad."};
    QTest::addRow("home: a streak of 3 with 59 minutes")
        << Screen::Home << Situation{QTime(13, 0), false, 59, 3}
        << QStringList{"3 day streak. Don't break it.", "Day 3. Compound effect is real.",
                       "3 days locked in."};
    QTest::addRow("home: 05:59 is early")
        << Screen::Home << Situation{QTime(5, 59), false, 0, 0} << early;
    QTest::addRow("home: 06:00 is morning")
        << Screen::Home << Situation{QTime(6, 0), false, 0, 0} << morning;
    QTest::addRow("home: 12:00 is afternoon")
        << Screen::Home << Situation{QTime(12, 0), false, 0, 0} << afternoon;
    QTest::addRow("home: 17:00 is evening")
        << Screen::Home << Situation{QTime(17, 0), false, 0, 0} << evening;
    QTest::addRow("home: 20:59 is evening")
        << Screen::Home << Situation{QTime(20, 59), false, 0, 0} << evening;
    QTest::addRow("home: 21:00 is late")
        << Screen::Home << Situation{QTime(21, 0), false, 0, 0} << late;
    QTest::addRow("home: loading minutes and streak count as 0")
        << Screen::Home << Situation{QTime(13, 0), false, -1, -1} << afternoon;

    QTest::addRow("journey: a streak of 7 whatever the minutes")
        << Screen::Journey << Situation{QTime(13, 0), false, 500, 7}
        << QStringList{"Week-long streak. Respect.", "7 days. You're on fire.",
                       "Consistency looks good on you."};
    QTest::addRow("journey: a streak of 6 and 150 minutes")
        << Screen::Journey << Situation{QTime(13, 0), false, 150, 6}
        << QStringList{"150min logged. Beast mode.", "Deep focus machine today."};
    QTest::addRow("journey: 119 minutes")
        << Screen::Journey << Situation{QTime(13, 0), false, 119, 6} << journeyPlain;
    QTest::addRow("journey: loading values count as 0")
        << Screen::Journey << Situation{QTime(13, 0), false, -1, -1} << journeyPlain;

    QTest::addRow("settings") << Screen::Settings << Situation{QTime(13, 0), false, 0, 0}
                              << settings;
}

void GreetingServiceTest::picksFromTheListOfTheSituation() {
    QFETCH(Screen, screen);
    QFETCH(Situation, situation);
    QFETCH(QStringList, lines);

    for (int i = 0; i < lines.size(); ++i) {
        Harness h(situation);
        h.nextIndex = i;
        QCOMPARE(greet(h.service, screen), lines.at(i));
        QCOMPARE(h.sizesAsked, QList<int>{int(lines.size())});
    }
}

void GreetingServiceTest::keepsTheLineWhileTheBucketStays_data() {
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<Situation>("before");
    QTest::addColumn<Situation>("after");
    QTest::addColumn<bool>("newPick");

    QTest::addRow("home: same situation") << Screen::Home << Situation{QTime(13, 0), false, 45, 2}
                                          << Situation{QTime(13, 0), false, 45, 2} << false;
    QTest::addRow("home: 75 to 89 minutes keeps the line naming 75")
        << Screen::Home << Situation{QTime(13, 0), false, 75, 0}
        << Situation{QTime(13, 30), false, 89, 0} << false;
    QTest::addRow("home: 89 to 90 minutes") << Screen::Home << Situation{QTime(13, 0), false, 89, 0}
                                            << Situation{QTime(13, 1), false, 90, 0} << true;
    QTest::addRow("home: streak 2 to 3") << Screen::Home << Situation{QTime(13, 0), false, 0, 2}
                                         << Situation{QTime(13, 0), false, 0, 3} << true;
    QTest::addRow("home: streak 3 to 4 stays")
        << Screen::Home << Situation{QTime(13, 0), false, 0, 3}
        << Situation{QTime(13, 0), false, 0, 4} << false;
    QTest::addRow("home: a session starts") << Screen::Home << Situation{QTime(13, 0), false, 0, 0}
                                            << Situation{QTime(13, 0), true, 0, 0} << true;
    QTest::addRow("home: within the afternoon")
        << Screen::Home << Situation{QTime(12, 0), false, 0, 0}
        << Situation{QTime(16, 59), false, 0, 0} << false;
    QTest::addRow("home: afternoon to evening")
        << Screen::Home << Situation{QTime(16, 59), false, 0, 0}
        << Situation{QTime(17, 0), false, 0, 0} << true;
    QTest::addRow("home: loaded zero equals loading")
        << Screen::Home << Situation{QTime(13, 0), false, -1, -1}
        << Situation{QTime(13, 0), false, 0, 0} << false;

    QTest::addRow("journey: 150 to 179 minutes")
        << Screen::Journey << Situation{QTime(13, 0), false, 150, 0}
        << Situation{QTime(13, 0), false, 179, 0} << false;
    QTest::addRow("journey: 179 to 180 minutes")
        << Screen::Journey << Situation{QTime(13, 0), false, 179, 0}
        << Situation{QTime(13, 0), false, 180, 0} << true;
    QTest::addRow("journey: streak 6 to 7")
        << Screen::Journey << Situation{QTime(13, 0), false, 0, 6}
        << Situation{QTime(13, 0), false, 0, 7} << true;
    QTest::addRow("journey: the time of day does not matter")
        << Screen::Journey << Situation{QTime(5, 0), false, 0, 0}
        << Situation{QTime(22, 0), false, 0, 0} << false;

    QTest::addRow("settings: within the morning")
        << Screen::Settings << Situation{QTime(6, 0), false, 0, 0}
        << Situation{QTime(11, 59), false, 300, 9} << false;
    QTest::addRow("settings: morning to afternoon")
        << Screen::Settings << Situation{QTime(11, 59), false, 0, 0}
        << Situation{QTime(12, 0), false, 0, 0} << true;
}

void GreetingServiceTest::keepsTheLineWhileTheBucketStays() {
    QFETCH(Screen, screen);
    QFETCH(Situation, before);
    QFETCH(Situation, after);
    QFETCH(bool, newPick);

    Harness h(before);
    const QString first = greet(h.service, screen);
    h.nextIndex = 1;
    h.moveTo(after);
    const QString second = greet(h.service, screen);

    QCOMPARE(h.sizesAsked.size(), newPick ? 2 : 1);
    if (!newPick)
        QCOMPARE(second, first);

    // Asking again without a change never picks anew.
    QCOMPARE(greet(h.service, screen), second);
    QCOMPARE(h.sizesAsked.size(), newPick ? 2 : 1);
}

void GreetingServiceTest::screensKeepTheirOwnLines() {
    Harness h(Situation{QTime(13, 0), false, 0, 0});
    const QString journey = h.service.journeyGreeting();
    const QString settings = h.service.settingsGreeting();
    h.service.homeGreeting();

    // New home lines replace only the home entry.
    h.nextIndex = 1;
    h.moveTo(Situation{QTime(13, 0), true, 0, 0});
    h.service.homeGreeting();
    h.moveTo(Situation{QTime(13, 0), false, 0, 0});
    h.service.homeGreeting();
    QCOMPARE(h.sizesAsked.size(), 5);

    QCOMPARE(h.service.journeyGreeting(), journey);
    QCOMPARE(h.service.settingsGreeting(), settings);
    QCOMPARE(h.sizesAsked.size(), 5);

    // Going back to the first home situation was a fresh pick (the fifth), and it is kept.
    QCOMPARE(h.service.homeGreeting(), QStringLiteral("The day isn't over yet."));
    QCOMPARE(h.sizesAsked.size(), 5);
}

void GreetingServiceTest::defaultRandomSourceStaysInTheList() {
    const QStringList lines{"Dial it in.",
                            "Make it yours.",
                            "Fine-tune the machine.",
                            "Your workflow, your rules.",
                            "Optimize the setup.",
                            "Tweak. Test. Repeat."};
    FakeClock clock(at(QTime(3, 0)));
    GreetingService service(&clock, [] { return GreetingService::Inputs{}; });
    for (int hour : {3, 9, 14, 19, 23, 3, 9, 14, 19, 23}) {
        clock.setNowLocal(at(QTime(hour, 0)));
        QVERIFY(lines.contains(service.settingsGreeting()));
    }
}

QTEST_GUILESS_MAIN(GreetingServiceTest)
#include "GreetingServiceTest.moc"
