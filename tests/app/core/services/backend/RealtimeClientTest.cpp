#include "BackendTestEnv.h"

#include <QSignalSpy>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace pelto::backend;
using ojson = nlohmann::ordered_json;

namespace {

// The rows a channel delivered.
struct Received {
    QList<ojson> rows;
    QObject context;
    explicit Received(RealtimeChannel *channel) {
        QObject::connect(channel, &RealtimeChannel::inserted, &context,
                         [this](const ojson &row, const QString &) { rows.append(row); });
    }
    QStringList field(const char *key) const {
        QStringList values;
        for (const auto &row : rows)
            values << QString::fromStdString(row.value(key, std::string()));
        return values;
    }
};

ojson deviceEvent(const QString &userId, const QString &type, const QString &source) {
    ojson row;
    row["user_id"] = userId.toStdString();
    row["session_id"] = nullptr;
    row["source_device_id"] = "device";
    row["source_device_type"] = source.toStdString();
    row["event_type"] = type.toStdString();
    row["payload"] = ojson::object();
    return row;
}

std::unique_ptr<RealtimeChannel> subscribed(ClientHarness &harness, const QString &name,
                                            const QString &table, const QString &filter) {
    auto channel = harness.client->realtime()->channel(name);
    channel->onInsert(table, filter);
    channel->subscribe();
    return channel;
}

} // namespace

// Realtime insert notifications from the real devbackend: filters, other users, unsubscribing
// and a socket that drops and comes back; and the heartbeats that keep the socket open.
class RealtimeClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }

    void insertReachesOnlyMatchingSubscribers() {
        auto ann = m_env.signedInClient();
        auto bob = m_env.signedInClient();
        auto anonymous = m_env.client();
        const QString annId = ann->userId();
        const QString bobId = bob->userId();

        auto annChannel =
            subscribed(*ann, "device_events_" + annId, "device_events", "user_id=eq." + annId);
        auto annPhoneOnly =
            subscribed(*ann, "phone_" + annId, "device_events", "source_device_type=eq.ios");
        auto bobChannel =
            subscribed(*bob, "device_events_" + bobId, "device_events", "user_id=eq." + bobId);
        // Bob asking for Ann's rows by filter still gets none of them.
        auto bobSpy = subscribed(*bob, "spy", "device_events", "user_id=eq." + annId);
        auto anonChannel = subscribed(*anonymous, "device_events_anon", "device_events", QString());
        for (RealtimeChannel *c : {annChannel.get(), annPhoneOnly.get(), bobChannel.get(),
                                   bobSpy.get(), anonChannel.get()})
            QVERIFY(waitTask(c->waitUntilJoined(std::chrono::seconds(20))));
        Received annRows(annChannel.get()), phoneRows(annPhoneOnly.get()),
            bobRows(bobChannel.get()), spyRows(bobSpy.get()), anonRows(anonChannel.get());

        waitTask(ann->rest()->insert(QStringLiteral("device_events"),
                                     deviceEvent(annId, "phone_unlocked", "ios")));
        waitTask(ann->rest()->insert(QStringLiteral("device_events"),
                                     deviceEvent(annId, "session_started", "macos")));
        waitTask(bob->rest()->insert(QStringLiteral("device_events"),
                                     deviceEvent(bobId, "bob_event", "ios")));

        QTRY_COMPARE_WITH_TIMEOUT(annRows.field("event_type"),
                                  (QStringList{"phone_unlocked", "session_started"}), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(bobRows.field("event_type"), QStringList{"bob_event"}, 20000);
        QCOMPARE(phoneRows.field("event_type"), QStringList{"phone_unlocked"});
        QCOMPARE(annRows.rows.first().value("user_id", ""), annId.toStdString());
        QVERIFY(annRows.rows.first()["payload"].is_object());
        // Bob's own event arrived after Ann's on the same server, so nothing is still on its way.
        QVERIFY(spyRows.rows.isEmpty());
        QVERIFY(anonRows.rows.isEmpty());
    }

    void unsubscribeStopsDelivery() {
        auto ann = m_env.signedInClient();
        const QString annId = ann->userId();
        auto leaving = subscribed(*ann, "leaving", "linked_devices", "user_id=eq." + annId);
        auto staying = subscribed(*ann, "staying", "linked_devices", "user_id=eq." + annId);
        QVERIFY(waitTask(leaving->waitUntilJoined(std::chrono::seconds(20))));
        QVERIFY(waitTask(staying->waitUntilJoined(std::chrono::seconds(20))));
        Received left(leaving.get()), stayed(staying.get());
        leaving->unsubscribe();
        QCOMPARE(leaving->state(), RealtimeChannel::State::Closed);

        ojson device;
        device["user_id"] = annId.toStdString();
        device["device_id"] = "phone";
        device["device_type"] = "ios";
        waitTask(ann->rest()->insert(QStringLiteral("linked_devices"), device));
        QTRY_COMPARE_WITH_TIMEOUT(stayed.rows.size(), 1, 20000);
        QVERIFY(left.rows.isEmpty());
    }

    void subscriptionSurvivesDroppedSocket() {
        auto ann = m_env.signedInClient();
        const QString annId = ann->userId();
        auto channel =
            subscribed(*ann, "device_events_" + annId, "device_events", "user_id=eq." + annId);
        QVERIFY(waitTask(channel->waitUntilJoined(std::chrono::seconds(20))));
        Received rows(channel.get());
        RealtimeClient *realtime = ann->client->realtime();

        // The server goes away and comes back on the same port and data (tokens stay valid).
        QVERIFY(m_env.server.restart());
        QTRY_VERIFY_WITH_TIMEOUT(!realtime->isConnected(), 20000);
        QCOMPARE(channel->state(), RealtimeChannel::State::Errored);

        // The first reconnect waits one second on the client's clock.
        ann->clock->advance(std::chrono::milliseconds(999));
        QTest::qWait(50);
        QVERIFY(!realtime->isConnected());
        ann->clock->advance(std::chrono::milliseconds(1));
        QVERIFY(waitTask(channel->waitUntilJoined(std::chrono::seconds(20))));

        waitTask(ann->rest()->insert(QStringLiteral("device_events"),
                                     deviceEvent(annId, "after_drop", "ios")));
        QTRY_COMPARE_WITH_TIMEOUT(rows.field("event_type"), QStringList{"after_drop"}, 20000);
    }

    void refreshedTokenReachesJoinedChannels() {
        auto ann = m_env.signedInClient();
        const QString annId = ann->userId();
        auto channel = subscribed(*ann, "tokens", "device_events", "user_id=eq." + annId);
        QVERIFY(waitTask(channel->waitUntilJoined(std::chrono::seconds(20))));
        const AuthSession renewed = waitTask(ann->auth()->refreshSession());
        QCOMPARE(ann->client->realtime()->accessToken(), renewed.accessToken);
        // The channel stays joined and keeps delivering under the new token.
        Received rows(channel.get());
        waitTask(ann->rest()->insert(QStringLiteral("device_events"),
                                     deviceEvent(annId, "renewed", "ios")));
        QTRY_COMPARE_WITH_TIMEOUT(rows.field("event_type"), QStringList{"renewed"}, 20000);
        waitTask(ann->auth()->signOut());
        QVERIFY(ann->client->realtime()->accessToken().isEmpty());
    }

    void refusedJoinIsRetried() {
        auto ann = m_env.signedInClient();
        auto channel = subscribed(*ann, "bad", "auth_users", QString());
        QTRY_COMPARE_WITH_TIMEOUT(channel->state(), RealtimeChannel::State::Errored, 20000);
        QSignalSpy states(channel.get(), &RealtimeChannel::stateChanged);
        ann->clock->advance(RealtimeChannel::kRejoinDelay);
        QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 2, 20000);
        QCOMPARE(channel->state(), RealtimeChannel::State::Errored);
    }

    // The client says it is alive at most 30 s apart on its clock (a server closes a socket that
    // sent no heartbeat for 60 s), for as long as the socket is open. The server here is a plain
    // one that answers every message "ok" and records when each heartbeat was sent.
    void heartbeatsAtMostThirtySecondsApart() {
        QWebSocketServer server(QStringLiteral("phoenix"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        auto harness =
            m_env.clientAt(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())));
        RealtimeClient *realtime = harness->client->realtime();
        auto channel = realtime->channel(QStringLiteral("beats"));
        channel->onInsert(QStringLiteral("device_events"), QString());
        channel->subscribe();
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 20000);
        const std::unique_ptr<QWebSocket> peer(server.nextPendingConnection());

        int second = 0;
        QList<int> beats;
        connect(peer.get(), &QWebSocket::textMessageReceived, this, [&](const QString &text) {
            const auto message = ojson::parse(text.toStdString(), nullptr, false);
            if (!message.is_object())
                return;
            if (message.value("topic", "") == "phoenix" &&
                message.value("event", "") == "heartbeat")
                beats << second;
            ojson reply;
            reply["topic"] = message.value("topic", "");
            reply["event"] = "phx_reply";
            reply["payload"] = {{"status", "ok"}, {"response", ojson::object()}};
            reply["ref"] = message.value("ref", ojson());
            peer->sendTextMessage(QString::fromStdString(reply.dump()));
        });
        QSignalSpy pongs(peer.get(), &QWebSocket::pong);
        QTRY_VERIFY_WITH_TIMEOUT(realtime->isConnected(), 20000);

        for (second = 1; second <= 120; ++second) {
            harness->clock->advance(std::chrono::seconds(1));
            // The pong comes after whatever the client sent before it, and after the client read
            // every answer sent before the ping.
            peer->ping();
            QVERIFY(pongs.wait(20000));
        }
        QVERIFY(!beats.isEmpty());
        QVERIFY2(beats.first() <= 30, qPrintable(QString::number(beats.first())));
        for (qsizetype i = 1; i < beats.size(); ++i)
            QVERIFY2(beats[i] - beats[i - 1] <= 30, qPrintable(QString::number(beats[i])));
        QVERIFY(beats.last() > 90);
        QVERIFY(realtime->isConnected());
        QCOMPARE(channel->state(), RealtimeChannel::State::Joined);
    }

private:
    BackendTestEnv m_env;
};

QTEST_GUILESS_MAIN(RealtimeClientTest)
#include "RealtimeClientTest.moc"
