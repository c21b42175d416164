#include "DevBackendClient.h"
#include "DevBackendProcess.h"
#include "SlotHolders.h"

#include <QDeadlineTimer>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

using json = nlohmann::json;

namespace {

// The devbackend's default number of places.
constexpr auto kPlaces = 256;
constexpr auto kWebSockets = kPlaces / 2;
constexpr auto kHeaders = kPlaces / 4;
constexpr auto kBodies = kPlaces - kWebSockets - kHeaders;

bool fillEveryPlace(SlotHolders &holders) {
    return holders.open(SlotHolders::Kind::IdleWebSocket, kWebSockets) &&
           holders.open(SlotHolders::Kind::DrippingHeader, kHeaders) &&
           holders.open(SlotHolders::Kind::DrippingBody, kBodies);
}

// A realtime client as the App's is: it sends heartbeats and joins a channel for a user's rows.
class RealtimeListener {
public:
    RealtimeListener() {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            m_messages.push_back(json::parse(text.toStdString(), nullptr, false));
        });
    }

    bool open(quint16 port) {
        QSignalSpy connected(&m_socket, &QWebSocket::connected);
        m_socket.open(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=%2&vsn=1.0.0")
                     .arg(port)
                     .arg(QString::fromUtf8(DevBackendClient::kKey))));
        return connected.wait(20000);
    }

    void send(const std::string &topic, const char *event, const json &payload) {
        const json message = {
            {"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ++m_ref}};
        m_socket.sendTextMessage(QString::fromStdString(message.dump()));
    }

    bool join(const std::string &topic, const QByteArray &token, const QString &userId) {
        const json change = {{"event", "INSERT"},
                             {"schema", "public"},
                             {"table", "device_events"},
                             {"filter", "user_id=eq." + userId.toStdString()}};
        send(topic, "phx_join",
             {{"config", {{"postgres_changes", json::array({change})}}},
              {"access_token", token.toStdString()}});
        const json reply = waitFor(topic, "phx_reply");
        return reply.is_object() && reply["payload"]["status"] == "ok";
    }

    json waitFor(const std::string &topic, const char *event) {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && m_socket.state() == QAbstractSocket::ConnectedState) {
            for (const json &message : m_messages) {
                if (message.is_object() && message.value("topic", "") == topic &&
                    message.value("event", "") == event)
                    return message;
            }
            QTest::qWait(20);
        }
        return nullptr;
    }

    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    QWebSocket m_socket;
    std::vector<json> m_messages;
    int m_ref = 0;
};

} // namespace

// Every place of the devbackend held by connections that never get anywhere: realtime sockets
// that send no heartbeat and requests that arrive a byte at a time. A new client (signing up,
// listening on realtime, writing and reading rows) is served all the same while they stay, and
// they do not stay past their time limits however steadily they trickle. The closing line of the
// first case gives the figures.
class DevBackendSlotsTest : public QObject {
    Q_OBJECT

private slots:
    void newClientIsServedWhilePlacesAreHeld() {
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        // Time limits longer than the test, so that only making room lets the new client in.
        QVERIFY(server.start({QStringLiteral("--idle-timeout"), QStringLiteral("600"),
                              QStringLiteral("--request-timeout"), QStringLiteral("600"),
                              QStringLiteral("--heartbeat-timeout"), QStringLiteral("600")}));
        SlotHolders holders(server.port());
        QVERIFY(fillEveryPlace(holders));
        QCOMPARE(holders.stillOpen(), kPlaces);

        int calls = 0;
        DevBackendClient client;
        client.setBase(server.baseUrl());
        const auto [token, userId] = client.newUser();
        ++calls;
        QVERIFY(!token.isEmpty());

        holders.drip();
        RealtimeListener realtime;
        QVERIFY(realtime.open(server.port()));
        realtime.send("phoenix", "heartbeat", json::object());
        QVERIFY(!realtime.waitFor("phoenix", "phx_reply").is_null());
        const std::string topic = "realtime:device_events_" + userId.toStdString();
        QVERIFY(realtime.join(topic, token, userId));

        holders.drip();
        const json row = {{"user_id", userId.toStdString()},
                          {"source_device_id", "laptop"},
                          {"source_device_type", "macos"},
                          {"event_type", "session_started"},
                          {"payload", json::object()}};
        const DevBackendAnswer inserted =
            client.call("POST", QStringLiteral("/rest/v1/device_events"),
                        QByteArray::fromStdString(row.dump()), token);
        ++calls;
        QVERIFY2(inserted.status == 201, inserted.body.constData());
        const json change = realtime.waitFor(topic, "postgres_changes");
        QVERIFY(change.is_object());
        QCOMPARE(
            QString::fromStdString(change["payload"]["data"]["record"].value("event_type", "")),
            QStringLiteral("session_started"));

        holders.drip();
        const DevBackendAnswer read = client.call(
            "GET", QStringLiteral("/rest/v1/device_events?select=event_type"), {}, token);
        ++calls;
        QVERIFY2(read.status == 200, read.body.constData());
        QCOMPARE(int(read.value().size()), 1);
        QVERIFY(realtime.isOpen());

        // The holders that made room were told why; the others are still there (the new client's
        // connections took a few places, one of them twice).
        const int held = holders.stillOpen();
        const QStringList endings = holders.endings();
        for (const QString &ending : endings)
            QVERIFY2(ending == QLatin1String("HTTP/1.1 503 Service Unavailable") ||
                         ending == QLatin1String("1001 Server busy"),
                     qPrintable(ending));
        QVERIFY(held >= kPlaces - 8);
        qInfo().noquote() << QStringLiteral(
                                 "devbackend-slots: %1 places held (%2 idle WebSockets, %3 "
                                 "requests a byte at a time); a new client made %4 calls and a "
                                 "realtime join, all served; %5 holders made room")
                                 .arg(kPlaces)
                                 .arg(kWebSockets)
                                 .arg(kHeaders + kBodies)
                                 .arg(calls)
                                 .arg(endings.size());
    }

    void heldPlacesEndWithTheirTimeLimits() {
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(server.start({QStringLiteral("--idle-timeout"), QStringLiteral("600"),
                              QStringLiteral("--request-timeout"), QStringLiteral("2"),
                              QStringLiteral("--heartbeat-timeout"), QStringLiteral("3")}));
        SlotHolders holders(server.port());
        QVERIFY(fillEveryPlace(holders));
        // A byte now and then keeps no request alive past its time.
        QDeadlineTimer deadline(120000);
        while (holders.stillOpen() > 0 && !deadline.hasExpired()) {
            holders.drip();
            QTest::qWait(250);
        }
        QCOMPARE(holders.stillOpen(), 0);
        QMap<QString, int> endings;
        for (const QString &ending : holders.endings())
            ++endings[ending];
        const QMap<QString, int> expected{
            {QStringLiteral("1001 Heartbeat timeout"), kWebSockets},
            {QStringLiteral("HTTP/1.1 408 Request Timeout"), kHeaders + kBodies}};
        QCOMPARE(endings, expected);

        DevBackendClient client;
        client.setBase(server.baseUrl());
        QCOMPARE(client.call("GET", QStringLiteral("/rest/v1/device_events")).status, 401);
    }
};

QTEST_GUILESS_MAIN(DevBackendSlotsTest)
#include "DevBackendSlotsTest.moc"
