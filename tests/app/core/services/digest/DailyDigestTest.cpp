#include "AgentDbFixture.h"
#include "DbFixture.h"
#include "LogCapture.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/services/digest/DailyDigestBootstrap.h"
#include "core/services/digest/DailyDigestService.h"
#include "core/services/digest/DigestUploader.h"
#include "core/services/digest/SyncedDatesTracker.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace pelto;
using services::DailyDigest;
using services::DailyDigestBootstrap;
using services::DailyDigestService;
using testing::AgentDbFixture;

namespace {

// One agent event at a local time on the test day.
struct E {
    QTime time;
    QString type;
    std::optional<QString> bundle;
};

const QString kWork = QStringLiteral("com.microsoft.vscode");
const QString kSocial = QStringLiteral("com.twitter.client");
const QString kFun = QStringLiteral("com.spotify.client");
const QString kOther = QStringLiteral("org.example.calculator");

// Records the payloads it is given; fails the `failAt`-th upsert (from 1).
class RecordingUploader : public services::DigestUploader {
public:
    std::optional<QString> user;
    int failAt = 0;
    QStringList payloads;

    std::optional<QString> userId() override { return user; }
    QCoro::Task<void> upsert(nlohmann::ordered_json payload) override {
        if (int(payloads.size()) + 1 == failAt)
            throw std::runtime_error("queue store failed");
        payloads.append(QString::fromStdString(payload.dump()));
        co_return;
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<E>)

// Runs with TZ=America/New_York: local evenings are the next UTC date, and 8 March 2026 has 23
// hours.
class DailyDigestTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    QString newPath(const QString &name) {
        return m_dir.filePath(QStringLiteral("%1-%2").arg(++m_files).arg(name));
    }

private slots:
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("America/New_York")); }

    void computeForDate_data() {
        QTest::addColumn<QList<E>>("events");
        QTest::addColumn<QString>("expected"); // toJson() text, or empty for none
        QTest::addRow("worked example")
            << QList<E>{{QTime(10, 0), "appSwitch", kWork},
                        {QTime(10, 5), "appSwitch", kSocial},
                        {QTime(10, 20), "appSwitch", kWork},
                        {QTime(10, 21), "idle", kWork},
                        {QTime(11, 0), "appSwitch", kWork}}
            << R"({"date":"2026-06-10","total_screen_min":16,"focus_min":6,"social_min":10,)"
               R"("entertainment_min":0,"idle_min":10,"app_switches":4,"avg_focus_score":0,)"
               R"("peak_hour":10,"danger_hour":10,"longest_streak_min":5,)"
               R"("top_apps":["com.twitter.client","com.microsoft.vscode"],)"
               R"("top_distractors":["com.twitter.client"],"sessions_completed":0,)"
               R"("sessions_cancelled":0})";
        // Inserted in this order, so the second row (11:00) has the smaller id.
        QTest::addRow("a later row that is older gives 0")
            << QList<E>{{QTime(12, 0), "appSwitch", kWork},
                        {QTime(11, 0), "appSwitch", kFun},
                        {QTime(11, 10), "appSwitch", kOther}}
            << R"({"date":"2026-06-10","total_screen_min":10,"focus_min":0,"social_min":0,)"
               R"("entertainment_min":10,"idle_min":0,"app_switches":3,"avg_focus_score":0,)"
               R"("peak_hour":0,"danger_hour":11,"longest_streak_min":0,)"
               R"("top_apps":["com.spotify.client","com.microsoft.vscode","org.example.calculator"],)"
               R"("top_distractors":["com.spotify.client"],"sessions_completed":0,)"
               R"("sessions_cancelled":0})";
        QTest::addRow("all idle")
            << QList<E>{{QTime(9, 0), "idle", kWork}, {QTime(9, 30), "idle", std::nullopt}}
            << R"({"date":"2026-06-10","total_screen_min":0,"focus_min":0,"social_min":0,)"
               R"("entertainment_min":0,"idle_min":10,"app_switches":0,"avg_focus_score":0,)"
               R"("peak_hour":0,"danger_hour":0,"longest_streak_min":0,"top_apps":[],)"
               R"("top_distractors":[],"sessions_completed":0,"sessions_cancelled":0})";
        QTest::addRow("ties keep first-seen order, other neither extends nor breaks the streak")
            << QList<E>{{QTime(9, 0), "appSwitch", kOther},
                        {QTime(9, 2), "appSwitch", kWork},
                        {QTime(9, 4), "appSwitch", kOther},
                        {QTime(9, 5), "appSwitch", kWork},
                        {QTime(9, 6), "windowChange", std::nullopt},
                        {QTime(9, 7), "appSwitch", kWork}}
            << R"({"date":"2026-06-10","total_screen_min":7,"focus_min":3,"social_min":0,)"
               R"("entertainment_min":0,"idle_min":0,"app_switches":5,"avg_focus_score":0,)"
               R"("peak_hour":9,"danger_hour":0,"longest_streak_min":3,)"
               R"("top_apps":["org.example.calculator","com.microsoft.vscode","unknown"],)"
               R"("top_distractors":[],"sessions_completed":0,"sessions_cancelled":0})";
        QTest::addRow("late evening is the next UTC date")
            << QList<E>{{QTime(23, 30), "appSwitch", kSocial},
                        {QTime(23, 40), "appSwitch", QStringLiteral("com.apple.mail.music")}}
            << R"({"date":"2026-06-10","total_screen_min":10,"focus_min":0,"social_min":10,)"
               R"("entertainment_min":0,"idle_min":0,"app_switches":2,"avg_focus_score":0,)"
               R"("peak_hour":0,"danger_hour":23,"longest_streak_min":0,)"
               R"("top_apps":["com.twitter.client","com.apple.mail.music"],)"
               R"("top_distractors":["com.twitter.client"],"sessions_completed":0,)"
               R"("sessions_cancelled":0})";
        QTest::addRow("no events") << QList<E>{} << QString();
    }
    void computeForDate() {
        QFETCH(QList<E>, events);
        QFETCH(QString, expected);
        const QDate day(2026, 6, 10);
        AgentDbFixture agent(newPath("agent_events.db"));
        // Neighbours just outside the day's window.
        agent.insert(QDateTime(day.addDays(-1), QTime(23, 59, 59)), "appSwitch", kWork);
        for (const E &e : events)
            agent.insert(QDateTime(day, e.time), e.type, e.bundle);
        agent.insert(QDateTime(day.addDays(1), QTime(0, 0)), "appSwitch", kSocial);
        // Inside the window as text, but no date-time: skipped.
        agent.insertStamp(QStringLiteral("2026-06-10T15:00:00Zjunk"), "appSwitch", kSocial);

        DailyDigestService service(agent.path());
        const std::optional<DailyDigest> digest =
            service.computeForDate(QDateTime(day, QTime(17, 45)));
        QCOMPARE(digest ? QString::fromStdString(digest->toJson().dump()) : QString(), expected);
    }

    void computeForDateFailures() {
        const QDateTime day(QDate(2026, 6, 10), QTime(12, 0));
        QVERIFY(!DailyDigestService(newPath("missing.db")).computeForDate(day));

        // A row without a type (the agent never writes one) fails the whole day, logged.
        const QString path = newPath("loose.db");
        {
            RawDb raw(path);
            raw.exec("CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp TEXT, "
                     "type TEXT, bundle_id TEXT, window_title TEXT, synced INTEGER DEFAULT 0)");
            raw.exec("INSERT INTO events (timestamp, type, bundle_id) VALUES "
                     "('2026-06-10T14:00:00Z', 'appSwitch', 'a'), "
                     "('2026-06-10T14:01:00Z', NULL, 'b')");
        }
        testing::LogCapture capture;
        QVERIFY(!DailyDigestService(path).computeForDate(day));
        QCOMPARE(capture.lines(),
                 QStringList{"DailyDigest: Failed to compute for 2026-06-10: event row without "
                             "timestamp or type"});
    }

    void categorize_data() {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<int>("category");
        using C = DailyDigestService::AppCategory;
        QTest::addRow("mail and music is work") << "com.apple.mail.music" << int(C::Work);
        QTest::addRow("social and entertainment is social")
            << "com.reddit.youtube" << int(C::Social);
        QTest::addRow("upper case") << "COM.SPOTIFY.CLIENT" << int(C::Entertainment);
        QTest::addRow("terminal") << "org.gnome.Terminal" << int(C::Work);
        QTest::addRow("other") << "org.example.calculator" << int(C::Other);
    }
    void categorize() {
        QFETCH(QString, bundle);
        QFETCH(int, category);
        QCOMPARE(int(DailyDigestService::categorize(bundle)), category);
    }

    void syncedDatesKeepTheNewest30() {
        auto prefs = platform::Preferences::load(newPath("prefs.json"));
        services::SyncedDatesTracker tracker(prefs.get());
        QVERIFY(tracker.dates().isEmpty());
        QStringList thirty;
        for (int i = 1; i <= 30; ++i)
            thirty << QDate(2026, 4, i).toString(Qt::ISODate);
        prefs->setStringList(QStringLiteral("digest_synced_dates"), thirty);
        tracker.markSynced(QStringLiteral("2026-05-01"));
        const QStringList stored = *prefs->getStringList(QStringLiteral("digest_synced_dates"));
        QCOMPARE(stored.size(), 30);
        QCOMPARE(stored.front(), QStringLiteral("2026-04-02"));
        QCOMPARE(stored.back(), QStringLiteral("2026-05-01"));
    }

    void bootstrap_data() {
        QTest::addColumn<QString>("user"); // empty: signed out
        QTest::addColumn<int>("failAt");
        QTest::addColumn<QStringList>("alreadySynced");
        QTest::addColumn<QString>("lastRun"); // empty: absent
        QTest::addColumn<QStringList>("uploadedDates");
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<QStringList>("syncedAfter");
        QTest::addColumn<QString>("lastRunAfter");
        const QString done =
            QStringLiteral("DailyDigest: Bootstrap complete \u2014 2 digests processed");
        QTest::addRow("uploads by calendar date across the short day")
            << "user-1" << 0 << QStringList{} << QString()
            << QStringList{"2026-03-08", "2026-03-02"}
            << QStringList{"DailyDigest: Synced 2026-03-08", "DailyDigest: Synced 2026-03-02", done}
            << QStringList{"2026-03-02", "2026-03-08"} << "2026-03-09";
        QTest::addRow("synced dates are skipped")
            << "user-1" << 0 << QStringList{"2026-03-08"} << QString() << QStringList{"2026-03-02"}
            << QStringList{"DailyDigest: Synced 2026-03-02",
                           "DailyDigest: Bootstrap complete \u2014 1 digests processed"}
            << QStringList{"2026-03-02", "2026-03-08"} << "2026-03-09";
        QTest::addRow("a failed upload ends the loop")
            << "user-1" << 1 << QStringList{} << QString() << QStringList{}
            << QStringList{"DailyDigest: Sync failed: queue store failed", done} << QStringList{}
            << "2026-03-09";
        QTest::addRow("signed out uploads and marks nothing")
            << QString() << 0 << QStringList{} << QString() << QStringList{} << QStringList{}
            << QStringList{} << QString();
        QTest::addRow("already run today")
            << "user-1" << 0 << QStringList{} << "2026-03-09" << QStringList{} << QStringList{}
            << QStringList{} << "2026-03-09";
        QTest::addRow("nothing to compute marks the day")
            << "user-1" << 0 << QStringList{"2026-03-08", "2026-03-02"} << QString()
            << QStringList{} << QStringList{} << QStringList{"2026-03-08", "2026-03-02"}
            << "2026-03-09";
    }
    void bootstrap() {
        QFETCH(QString, user);
        QFETCH(int, failAt);
        QFETCH(QStringList, alreadySynced);
        QFETCH(QString, lastRun);
        QFETCH(QStringList, uploadedDates);
        QFETCH(QStringList, logs);
        QFETCH(QStringList, syncedAfter);
        QFETCH(QString, lastRunAfter);

        // 00:30 after the 23-hour 8 March: 24-hour steps back would land on 7 March.
        platform::FakeClock clock(QDateTime(QDate(2026, 3, 9), QTime(0, 30)));
        QCOMPARE(clock.nowLocal().addSecs(-86400).date(), QDate(2026, 3, 7));
        AgentDbFixture agent(newPath("agent_events.db"));
        agent.insert(QDateTime(QDate(2026, 3, 8), QTime(12, 0)), "appSwitch", kWork);
        agent.insert(QDateTime(QDate(2026, 3, 8), QTime(12, 45)), "appSwitch", kSocial);
        agent.insert(QDateTime(QDate(2026, 3, 2), QTime(9, 0)), "appSwitch", kWork);
        agent.insert(QDateTime(QDate(2026, 3, 2), QTime(9, 5)), "idle", kWork);
        agent.insert(QDateTime(QDate(2026, 3, 1), QTime(9, 0)), "appSwitch", kWork); // 8 days
        agent.insert(QDateTime(QDate(2026, 3, 1), QTime(9, 5)), "idle", kWork);
        // Today, after the end of the 8 March window (its local midnight + 86,400 s is 01:00).
        agent.insert(QDateTime(QDate(2026, 3, 9), QTime(1, 10)), "appSwitch", kWork);
        agent.insert(QDateTime(QDate(2026, 3, 9), QTime(1, 20)), "idle", kWork);

        db::AppDatabase database(newPath("pelto.db"));
        db::FocusScoreDao scores(&database);
        db::DeepSessionDao sessions(&database, &clock);
        const QDate sunday(2026, 3, 8);
        awaitOk(scores.insertScore(db::FocusScoresCompanion::insert(
            QDateTime(sunday, QTime(0, 0)), 70, QStringLiteral("focused"), 0, 0, 0)));
        awaitOk(scores.insertScore(db::FocusScoresCompanion::insert(
            QDateTime(sunday, QTime(23, 59, 59)), 81, QStringLiteral("focused"), 0, 0, 0)));
        awaitOk(scores.insertScore(db::FocusScoresCompanion::insert(
            QDateTime(sunday.addDays(1), QTime(0, 0)), 5, QStringLiteral("focused"), 0, 0, 0)));
        int n = 0;
        for (const char *status : {"completed", "completed", "cancelled", "active"}) {
            ++n;
            db::DeepSessionRecordsCompanion c = db::DeepSessionRecordsCompanion::insert(
                QStringLiteral("s%1").arg(n), QDateTime(sunday, QTime(8 + n, 0)), 1500);
            c.status = QString::fromLatin1(status);
            awaitOk(sessions.insertSession(c));
        }

        auto prefs = platform::Preferences::load(newPath("prefs.json"));
        if (!alreadySynced.isEmpty())
            prefs->setStringList(QStringLiteral("digest_synced_dates"), alreadySynced);
        if (!lastRun.isEmpty())
            prefs->setString(QStringLiteral("digest_last_run"), lastRun);
        RecordingUploader uploader;
        if (!user.isEmpty())
            uploader.user = user;
        uploader.failAt = failAt;
        DailyDigestService service(agent.path());
        DailyDigestBootstrap job(prefs.get(), &service, &scores, &sessions, &uploader, &clock);

        testing::LogCapture capture;
        awaitOk(job.run());
        awaitOk(job.run());
        QCOMPARE(job.status(), state::AsyncStatus::Data);
        QStringList dates;
        for (const QString &payload : uploader.payloads)
            dates << QString::fromStdString(
                nlohmann::json::parse(payload.toStdString()).at("date").get<std::string>());
        QCOMPARE(dates, uploadedDates);
        QCOMPARE(capture.lines(), logs);
        QCOMPARE(
            prefs->getStringList(QStringLiteral("digest_synced_dates")).value_or(QStringList()),
            syncedAfter);
        QCOMPARE(prefs->getString(QStringLiteral("digest_last_run")).value_or(QString()),
                 lastRunAfter);
        if (uploadedDates.value(0) == QLatin1String("2026-03-08")) {
            QCOMPARE(
                uploader.payloads.front(),
                QStringLiteral(
                    "{\"user_id\":\"user-1\",\"date\":\"2026-03-08\","
                    "\"total_screen_min\":10,\"focus_min\":10,\"social_min\":0,"
                    "\"entertainment_min\":0,\"idle_min\":0,\"app_switches\":2,"
                    "\"avg_focus_score\":75,\"peak_hour\":12,\"danger_hour\":0,"
                    "\"longest_streak_min\":10,"
                    "\"top_apps\":\"[\\\"com.microsoft.vscode\\\",\\\"com.twitter.client\\\"]\","
                    "\"top_distractors\":\"[\\\"com.twitter.client\\\"]\","
                    "\"sessions_completed\":2,\"sessions_cancelled\":1}"));
        }
    }
};

QTEST_GUILESS_MAIN(DailyDigestTest)
#include "DailyDigestTest.moc"
