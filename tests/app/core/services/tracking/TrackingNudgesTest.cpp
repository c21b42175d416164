#include "LogCapture.h"
#include "TrackingHarness.h"

using namespace pelto;
using namespace trackingtest;
using domain::EventType;
using testing::LogCapture;

namespace {

// What a row sets up, plays and expects. The session (when `minutes` > 0) starts before
// tracking, `elapsedBefore` seconds earlier.
struct Rule {
    QStringList focusApps = {};
    int minutes = 60;
    int elapsedBefore = 0;
    // "+N" moves time N seconds; "switch|id|title|name" and "tab|id|title|name" deliver an
    // event (empty title or name: none); "answer|text" is the overlay's answer; "session|minutes"
    // starts a session without focus applications; "end" ends it; "wall|N" sets the wall clock
    // N seconds on (or back) while running time stands; "sleep|N" sleeps N seconds and wakes.
    QStringList script = {};
    // "avatar|seconds|message|buttons|mode", in the order shown.
    QStringList overlays = {};
    QStringList activated = {};
    int urges = 0;
    int resisted = 0;
    QStringList logs = {};
    int cooldown = 0;
    bool withOverlay = true;
};

const QList<Classified> kApps = {
    {"code", "Code", "Development", 3},
    {"firefox", "Firefox", "Browser", 5},
    {"com.slack.Slack", "Slack", "Communication", 5},
    {"org.example.Social", "Social", "Social Media", 9},
    {"org.example.Movies", "Movies", "Entertainment", 8},
    {"org.example.Game", "Game", "Games", 8},
    {"org.example.Chat", "Chat", "Communication", 7},
    {"org.example.News", "News", "News", 6},
};

QString nudge(const QString &message) {
    return QStringLiteral("concerned|10|") + message + QStringLiteral("|true|");
}

const QString kBrowse = nudge(QStringLiteral("Browsing can be a rabbit hole. Stay on task."));
const QString kGame = nudge(QStringLiteral("Game is pulling you away. Let's refocus."));
const QString kMovies = nudge(QStringLiteral("Movies is fun, but not right now. Back to work?"));
const QString kSocial =
    nudge(QStringLiteral("Social media can wait — your focus session is running."));
const QString kChat = nudge(QStringLiteral("Chat isn't in your focus zone. Back to your session?"));
const QString kRapidText =
    QStringLiteral("You've been bouncing between apps. Pick a lane — I'll wait.");
const QString kRapid = nudge(kRapidText);
const QString kAlmost = QStringLiteral("happy|10|You're so close.|false|");
const QString kBreakOver = QStringLiteral("happy|15|Break's over. Ready to get back?|true|");
const QString kEncourage = QStringLiteral("happy|4|You're in the zone. Keep going.|false|");
const QString kWarmup =
    QStringLiteral("happy|30|You've been focused for 15m. Want to make it a session?|false|warmup");

const QString kToGame = QStringLiteral("switch|org.example.Game||Game");
const QString kToMovies = QStringLiteral("switch|org.example.Movies||Movies");
const QString kToSocial = QStringLiteral("switch|org.example.Social||Social");
const QString kToCode = QStringLiteral("switch|code||Code");
const QString kToSlack = QStringLiteral("switch|com.slack.Slack||Slack");
const QString kMaxLog = QStringLiteral("Ostrel: Max drift nudges (2) reached — silent");

// Four switches a second apart: more than three in 30 s.
QStringList burst() {
    return {kToCode, "+1", kToSlack, "+1", kToCode, "+1", kToSlack};
}

void play(Harness &h, const QStringList &script) {
    for (const QString &line : script) {
        if (line.startsWith(QLatin1Char('+'))) {
            h.advance(std::chrono::seconds(line.mid(1).toInt()));
            continue;
        }
        const QStringList f = line.split(QLatin1Char('|'));
        const QString verb = f.value(0);
        if (verb == QLatin1String("answer")) {
            h.host.callApp(QString::fromLatin1(channels::kOverlay), QStringLiteral("nudgeResponse"),
                           Value(f.value(1).toStdString()));
        } else if (verb == QLatin1String("session")) {
            h.controller.startSession(f.value(1).toInt());
        } else if (verb == QLatin1String("end")) {
            h.controller.endSession();
        } else if (verb == QLatin1String("wall")) {
            h.clock.setNowLocal(h.clock.nowLocal().addSecs(f.value(1).toInt()));
        } else if (verb == QLatin1String("sleep")) {
            h.clock.sleepAndWake(std::chrono::seconds(f.value(1).toInt()));
            settle();
        } else {
            const QString title = f.value(2).isEmpty() ? QString() : f.value(2);
            const QString name = f.value(3).isEmpty() ? QString() : f.value(3);
            h.deliver(verb == QLatin1String("tab") ? EventType::tabChange : EventType::appSwitch,
                      f.value(1), title, name);
        }
    }
}

} // namespace

Q_DECLARE_METATYPE(Rule)

// The nudge half of the tracking service against the real session controller and a loaded
// classification: drift nudges and their limits, the cooldown, the distraction overlay, the
// almost-there, encouragement and warm-up overlays, and the overlay's answers.
class TrackingNudgesTest : public QObject {
    Q_OBJECT

private:
    HarnessFolders m_folders;

private slots:
    void nudgeRules_data() {
        QTest::addColumn<Rule>("rule");
        const QStringList focusCode{"code"};

        // --- appSwitch rules in a session with focus applications ---
        QTest::addRow("focus browser on a distracting site: drift nudge") << Rule{
            .focusApps = {"code", "firefox"},
            .script = {"switch|firefox|YouTube - cats|Firefox"},
            .overlays = {kBrowse},
            .urges = 1,
            .logs = {"Ostrel: Per-session nudge state reset",
                     "Ostrel: New session detected — nudge state reset",
                     "Ostrel: Focus-app nudge — Browsing can be a rabbit hole. Stay on task."}};
        QTest::addRow("focus browser on a plain page: the app to return to")
            << Rule{.focusApps = {"code", "firefox"},
                    .script = {"switch|firefox|Rust docs|Firefox", "answer|refocus"},
                    .overlays = {},
                    .activated = {"firefox"},
                    .resisted = 1,
                    .logs = {"Ostrel: Refocus → switching to firefox"}};
        QTest::addRow("browser outside the focus apps: nudge whatever the title")
            << Rule{.focusApps = focusCode,
                    .script = {"switch|firefox|Rust docs|Firefox"},
                    .overlays = {kBrowse},
                    .urges = 1};
        QTest::addRow("focus app: nothing") << Rule{
            .focusApps = focusCode, .script = {"switch|code|main.cpp|Code"}, .overlays = {}};
        QTest::addRow("two drift nudges at most")
            << Rule{.focusApps = focusCode,
                    .script = {kToGame, "+31", kToMovies, "+31", kToSocial},
                    .overlays = {kGame, kMovies},
                    .urges = 2,
                    .logs = {kMaxLog}};
        QTest::addRow("refocus restarts the count and returns to the first focus app") << Rule{
            .focusApps = {"code", "kitty"},
            .script = {kToGame, "+31", kToMovies, "+31", kToSocial, "answer|refocus", kToGame},
            .overlays = {kGame, kMovies, kGame},
            .activated = {"code"},
            .urges = 3,
            .resisted = 1};
        QTest::addRow("a nudge held back by the cooldown still counts")
            << Rule{.focusApps = focusCode,
                    .script = {kToGame, "+5", kToMovies, "+31", kToSocial},
                    .overlays = {kGame},
                    .urges = 1,
                    .logs = {"Ostrel: Focus-app nudge suppressed — cooldown active", kMaxLog}};
        QTest::addRow("the cooldown comes from the settings")
            << Rule{.focusApps = focusCode,
                    .script = {kToGame, "+31", kToMovies},
                    .overlays = {kGame},
                    .urges = 1,
                    .logs = {"Ostrel: Focus-app nudge suppressed — cooldown active"},
                    .cooldown = 60};
        QTest::addRow("switching to the App itself resets the count")
            << Rule{.focusApps = focusCode,
                    .script = {kToGame, "+31", kToMovies, "+31", "switch|org.quillfen.pelto||Pelto",
                               "+31", kToSocial},
                    .overlays = {kGame, kMovies, kSocial},
                    .urges = 3};
        QTest::addRow("almost there once, then the nudge")
            << Rule{.focusApps = focusCode,
                    .minutes = 25,
                    .elapsedBefore = 1250,
                    .script = {kToGame, "+31", kToMovies},
                    .overlays = {kAlmost, kMovies},
                    .urges = 2,
                    .logs = {"Ostrel: Almost-there nudge (250s left)"}};
        QTest::addRow("without the overlay the counts move all the same")
            << Rule{.focusApps = focusCode,
                    .script = {kToGame, "+31", kToMovies, "+31", kToSocial},
                    .overlays = {},
                    .urges = 2,
                    .logs = {kMaxLog},
                    .withOverlay = false};

        // --- a session without focus applications ---
        QTest::addRow("no focus apps: a distracting app")
            << Rule{.script = {kToGame}, .overlays = {kGame}, .urges = 1};
        QTest::addRow("no focus apps: a browser on a distracting site")
            << Rule{.script = {"switch|firefox|x.com / Home|Firefox"},
                    .overlays = {nudge("That looks like a distraction. Stay focused!")},
                    .urges = 1};
        QTest::addRow("no focus apps: a plain switch is the app to return to")
            << Rule{.script = {"switch|firefox|Rust docs|Firefox", kToSlack, "answer|refocus"},
                    .overlays = {},
                    .activated = {"com.slack.Slack"},
                    .resisted = 1};
        QTest::addRow("no focus apps: rapid switching")
            << Rule{.script = burst() + QStringList{"+1", kToCode},
                    .overlays = {kRapid},
                    .urges = 1,
                    .logs = {"Ostrel: Distraction detected! (drift nudge 1/2)",
                             "Ostrel: Showing overlay - " + kRapidText,
                             "Ostrel: Nudge suppressed — cooldown active (30s)"}};
        QTest::addRow("no focus apps: two distraction overlays, then silent")
            << Rule{.script = burst() + QStringList{"+31"} + burst() + QStringList{"+31"} + burst(),
                    .overlays = {kRapid, kRapid},
                    .urges = 2,
                    .logs = {"Ostrel: Distraction detected! (drift nudge 2/2)", kMaxLog}};
        QTest::addRow("no focus apps: a longer cooldown holds the second burst back")
            << Rule{.script = burst() + QStringList{"+31"} + burst(),
                    .overlays = {kRapid},
                    .urges = 1,
                    .logs = {"Ostrel: Nudge suppressed — cooldown active (60s)"},
                    .cooldown = 60};

        // --- snooze and the break ---
        // The session is noticed at the first event; noticing it cancels a pending break, so the
        // break rows answer after a first event.
        QTest::addRow("a snooze holds every nudge back")
            << Rule{.focusApps = focusCode,
                    .script = {"answer|snooze", kToGame, "+299"},
                    .overlays = {},
                    .logs = {"Ostrel: Nudge snoozed until 2026-03-10T09:05:00.000"}};
        QTest::addRow("break over 300 s after the snooze")
            << Rule{.focusApps = focusCode,
                    .script = {kToCode, "answer|snooze", "+300"},
                    .overlays = {kBreakOver},
                    .logs = {"Ostrel: Break-over nudge"}};
        QTest::addRow("no break over once the session has ended")
            << Rule{.focusApps = focusCode,
                    .script = {kToCode, "answer|snooze", "+100", "end", "+200"},
                    .overlays = {}};
        QTest::addRow("a new snooze restarts the break")
            << Rule{.focusApps = focusCode,
                    .script = {"answer|snooze", "+200", "answer|snooze", "+300"},
                    .overlays = {kBreakOver}};

        // --- the one-minute check ---
        // The session starts a second before tracking, so at each minute's check it has counted
        // exactly that many seconds more: 1,800 of 2,400 at the 30th check.
        QTest::addRow("no encouragement before 75 %%") << Rule{.minutes = 40,
                                                               .elapsedBefore = 1,
                                                               .script = {kToCode, "+1799"},
                                                               .overlays = {},
                                                               .urges = 0};
        QTest::addRow("encouragement once")
            << Rule{.minutes = 40,
                    .elapsedBefore = 1,
                    .script = {kToCode, "+1800", "+540"},
                    .overlays = {kEncourage},
                    .logs = {"Ostrel: Mid-session encouragement at 75%"}};
        QTest::addRow("encouragement for a focus app") << Rule{.focusApps = focusCode,
                                                               .minutes = 40,
                                                               .elapsedBefore = 1,
                                                               .script = {kToCode, "+1800"},
                                                               .overlays = {kEncourage}};
        QTest::addRow("no encouragement for a focus browser")
            << Rule{.focusApps = {"firefox"},
                    .minutes = 40,
                    .script = {"switch|firefox|Rust docs|Firefox", "+1800"},
                    .overlays = {}};
        QTest::addRow("no focus apps: an app scored 7 is nudged again a minute later")
            << Rule{.script = {"switch|org.example.Chat||Chat", "+60", "+60"},
                    .overlays = {kChat, kChat},
                    .urges = 2};
        QTest::addRow("no focus apps: an app scored 6 is left alone")
            << Rule{.script = {"switch|org.example.News||News", "+300"}, .overlays = {}};
        QTest::addRow("focus browser turning to a distracting tab")
            << Rule{.focusApps = {"firefox"},
                    .script = {"switch|firefox|Docs|Firefox", "tab|firefox|YouTube|Firefox", "+60"},
                    .overlays = {kBrowse},
                    .urges = 1};

        // --- the warm-up invitation outside sessions ---
        QTest::addRow("warm-up after 15 minutes of focus, once")
            << Rule{.minutes = 0,
                    .script = {kToCode, "+900", "+1800"},
                    .overlays = {kWarmup},
                    .logs = {"Ostrel: Warm-up invitation after 15m of untracked focus"}};
        QTest::addRow("a distracting app restarts the stretch")
            << Rule{.minutes = 0,
                    .script = {kToCode, "+600", kToGame, "+60", kToCode, "+840"},
                    .overlays = {}};
        QTest::addRow("fifteen minutes after the return")
            << Rule{.minutes = 0,
                    .script = {kToCode, "+600", kToGame, "+60", kToCode, "+900"},
                    .overlays = {kWarmup}};
        QTest::addRow("the App itself is not focused work") << Rule{
            .minutes = 0, .script = {"switch|org.quillfen.pelto||Pelto", "+1200"}, .overlays = {}};
        QTest::addRow("a browser on a distracting site is not focused work") << Rule{
            .minutes = 0, .script = {"switch|firefox|YouTube|Firefox", "+1200"}, .overlays = {}};
        QTest::addRow("a second warm-up only after a session has run and ended")
            << Rule{.minutes = 0,
                    .script = {kToCode, "+900", "session|25", "+60", "end", "+960"},
                    .overlays = {kWarmup, kWarmup}};

        // --- the wall clock moved by the user or by a sleep: lengths are running time ---
        QTest::addRow("warm-up: a clock set back an hour and forward again is no focus")
            << Rule{.minutes = 0,
                    .script = {"wall|-3600", kToCode, "+60", "wall|3600", "+840"},
                    .overlays = {kWarmup},
                    .logs = {"Ostrel: Warm-up invitation after 15m of untracked focus"}};
        QTest::addRow("warm-up: a night asleep is no focus") << Rule{
            .minutes = 0, .script = {kToCode, "+60", "sleep|28800", "+840"}, .overlays = {kWarmup}};
        QTest::addRow("cooldown: a clock set back does not stretch it")
            << Rule{.focusApps = focusCode,
                    .script = {kToGame, "wall|-3600", "+31", kToMovies},
                    .overlays = {kGame, kMovies},
                    .urges = 2};
        QTest::addRow("snooze: a clock set back does not stretch it")
            << Rule{.focusApps = focusCode,
                    .script = {"answer|snooze", kToGame, "wall|-3600", "+300"},
                    .overlays = {kGame},
                    .urges = 1};
    }

    void nudgeRules() {
        QFETCH(Rule, rule);

        LogCapture log;
        Harness h(m_folders.next());
        h.classify(kApps);
        h.cooldown = rule.cooldown;
        h.create(rule.withOverlay);
        if (rule.minutes > 0)
            h.controller.startSession(rule.minutes, true, rule.focusApps);
        if (rule.elapsedBefore > 0)
            h.advance(std::chrono::seconds(rule.elapsedBefore));
        h.start();
        play(h, rule.script);

        QCOMPARE(h.overlays(), rule.overlays);
        QStringList activated;
        for (const QString &id : rule.activated)
            activated << QStringLiteral(R"({"bundleId":"%1"})").arg(id);
        QCOMPARE(h.activated(), activated);
        QCOMPARE(h.controller.state().urgesTotal, rule.urges);
        QCOMPARE(h.controller.state().urgesResisted, rule.resisted);
        for (const QString &line : rule.logs)
            QVERIFY2(log.lines().contains(line),
                     qPrintable(line + QStringLiteral("\n--- logged:\n") +
                                log.lines().join(QLatin1Char('\n'))));
    }

    // The nudge text for a switch away from the focus apps, by the application's classification
    // and the name the host gives.
    void nudgeText_data() {
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<bool>("classified");
        QTest::addColumn<QString>("message");

        QTest::addRow("above 7, social media")
            << "org.example.Social"
            << "Social" << true << "Social media can wait — your focus session is running.";
        QTest::addRow("above 7, entertainment")
            << "org.example.Movies"
            << "Movies" << true << "Movies is fun, but not right now. Back to work?";
        QTest::addRow("above 7, another category")
            << "org.example.Game"
            << "Game" << true << "Game is pulling you away. Let's refocus.";
        QTest::addRow("7") << "org.example.Chat"
                           << "Chat" << true
                           << "Chat isn't in your focus zone. Back to your session?";
        QTest::addRow("6") << "org.example.News"
                           << "News" << true
                           << "News isn't in your focus zone. Back to your session?";
        QTest::addRow("5, communication")
            << "com.slack.Slack"
            << "Slack" << true << "Quick Slack check? Don't let it spiral.";
        QTest::addRow("5, browser")
            << "firefox"
            << "Firefox" << true << "Browsing can be a rabbit hole. Stay on task.";
        QTest::addRow("unclassified: the default")
            << "org.example.Scratch"
            << "Scratchpad" << true << "You've drifted to Scratchpad. Back to your session?";
        QTest::addRow("no name from the host: the id's last part")
            << "org.example.Scratch" << QString() << true
            << "You've drifted to Scratch. Back to your session?";
        QTest::addRow("an empty name from the host: the id's last part")
            << "org.example.Scratch"
            << "" << true << "You've drifted to Scratch. Back to your session?";
        QTest::addRow("no classification service: everything is the default")
            << "org.example.Social"
            << "Social" << false << "You've drifted to Social. Back to your session?";
    }

    void nudgeText() {
        QFETCH(QString, bundleId);
        QFETCH(QString, hostName);
        QFETCH(bool, classified);
        QFETCH(QString, message);

        Harness h(m_folders.next());
        h.classify(kApps);
        h.create(true, classified);
        h.controller.startSession(60, true, {QStringLiteral("code")});
        h.start();
        h.deliver(EventType::appSwitch, bundleId, QString(), hostName);
        QCOMPARE(h.overlays(), QStringList{nudge(message)});
    }

    void startSessionAnswer() {
        LogCapture log;
        Harness h(m_folders.next());
        h.create();
        h.start();
        const QString overlay = QString::fromLatin1(channels::kOverlay);
        const QString method = QStringLiteral("nudgeResponse");

        h.host.callApp(overlay, method, Value("later"));
        QVERIFY(!h.controller.state().isActive);

        h.host.callApp(overlay, method, Value("start_session"));
        QVERIFY(log.lines().contains(
            QStringLiteral("Ostrel: User chose to start session from warmup prompt")));
        const domain::DeepSessionState &session = h.controller.state();
        QVERIFY(session.isActive);
        QCOMPARE(session.durationSeconds, 3600);
        QCOMPARE(session.intention.value_or(QStringLiteral("<none>")), QString());
        QVERIFY(session.focusApps.isEmpty());
        QVERIFY(h.overlays().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TrackingNudgesTest)
#include "TrackingNudgesTest.moc"
