#include "DevBackendClient.h"
#include "DevBackendProcess.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

using json = nlohmann::json;

namespace {

// A realtime client as the App's is, recording every message the server sends.
class Probe {
public:
    Probe(quint16 port) {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            m_messages.push_back(json::parse(text.toStdString(), nullptr, false));
        });
        QSignalSpy connected(&m_socket, &QWebSocket::connected);
        m_socket.open(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=%2&vsn=1.0.0")
                     .arg(port)
                     .arg(QString::fromUtf8(DevBackendClient::kKey))));
        connected.wait(10000);
    }

    void send(const QString &topic, const char *event, const json &payload) {
        const json message = {{"topic", topic.toStdString()},
                              {"event", event},
                              {"payload", payload},
                              {"ref", std::to_string(++m_ref)},
                              {"join_ref", "1"}};
        m_socket.sendTextMessage(QString::fromStdString(message.dump()));
    }

    // Joins `topic` for the inserts of device_events owned by `userId`; true once accepted.
    bool join(const QString &topic, const QByteArray &token, const QString &userId) {
        const json change = {{"event", "INSERT"},
                             {"schema", "public"},
                             {"table", "device_events"},
                             {"filter", ("user_id=eq." + userId).toStdString()}};
        send(topic, "phx_join",
             {{"config", {{"postgres_changes", json::array({change})}}},
              {"access_token", token.toStdString()}});
        return waitFor(topic, "phx_reply") && last(topic, "phx_reply")["payload"]["status"] == "ok";
    }

    bool waitFor(const QString &topic, const char *event, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (!last(topic, event).is_null())
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    json last(const QString &topic, const char *event) const {
        for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it) {
            if ((*it).is_object() && (*it).value("topic", "") == topic.toStdString() &&
                (*it).value("event", "") == event)
                return *it;
        }
        return nullptr;
    }

    QWebSocket &socket() { return m_socket; }

private:
    QWebSocket m_socket;
    std::vector<json> m_messages;
    int m_ref = 0;
};

// A WebSocket client frame with a zero mask (the payload goes as it is).
QByteArray frame(bool fin, int opcode, quint64 declaredLength, const QByteArray &payload) {
    QByteArray f;
    f += char((fin ? 0x80 : 0) | opcode);
    if (declaredLength < 126) {
        f += char(0x80 | declaredLength);
    } else if (declaredLength < 65536) {
        f += char(0x80 | 126);
        f += char(declaredLength >> 8);
        f += char(declaredLength & 0xff);
    } else {
        f += char(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            f += char((declaredLength >> shift) & 0xff);
    }
    f += QByteArray(4, '\0');
    return f + payload;
}

} // namespace

// The realtime endpoint against careless and hostile clients: a channel ends with its token or
// its session, and oversized messages are refused at the socket.
class RealtimeHubTest : public QObject {
    Q_OBJECT

    // The session id inside one of the server's own tokens.
    static std::string sessionOf(const QByteArray &token) {
        const QByteArray payload =
            QByteArray::fromBase64(token.split('.').value(1),
                                   QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        return json::parse(payload.toStdString()).value("session_id", "");
    }

    QByteArray tokenFor(const QString &userId, const std::string &session, qint64 expiresAt) {
        return DevBackendClient::signToken({{"sub", userId.toStdString()},
                                            {"exp", expiresAt},
                                            {"role", "authenticated"},
                                            {"session_id", session}},
                                           DevBackendClient::serverSecret(m_server.dataDir()));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_server.start());
        m_client.setBase(m_server.baseUrl());
    }

    void channelLivesAsLongAsItsToken_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("delivered");
        QTest::addRow("signed out") << "logout" << false;
        QTest::addRow("signed out everywhere from another session") << "logout-global" << false;
        QTest::addRow("token expired while joined") << "expiry" << false;
        QTest::addRow("expired token sent as a refresh") << "stale-refresh" << false;
        QTest::addRow("fresh token sent as a refresh") << "refresh" << true;
        QTest::addRow("nothing happens") << "none" << true;
    }

    void channelLivesAsLongAsItsToken() {
        QFETCH(QString, ending);
        QFETCH(bool, delivered);
        const auto [token, userId] = m_client.newUser();
        QVERIFY(!token.isEmpty());
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QByteArray joinToken = token;
        if (ending == "expiry")
            joinToken = tokenFor(userId, sessionOf(token), now + 2);

        Probe probe(m_server.port());
        const QString topic = "realtime:events-" + userId;
        QVERIFY(probe.join(topic, joinToken, userId));

        if (ending == "logout") {
            QCOMPARE(m_client.call("POST", "/auth/v1/logout", {}, token).status, 204);
        } else if (ending == "logout-global") {
            const json email = json::parse(
                m_client.call("GET", "/auth/v1/user", {}, token).body.toStdString())["email"];
            const DevBackendAnswer second = m_client.call(
                "POST", "/auth/v1/token?grant_type=password",
                QByteArray::fromStdString(json{{"email", email}, {"password", "secret-1"}}.dump()));
            const QByteArray other =
                QByteArray::fromStdString(second.value()["access_token"].get<std::string>());
            QCOMPARE(m_client.call("POST", "/auth/v1/logout?scope=global", {}, other).status, 204);
        } else if (ending == "stale-refresh") {
            probe.send(
                topic, "access_token",
                {{"access_token", tokenFor(userId, sessionOf(token), now - 1).toStdString()}});
        } else if (ending == "refresh") {
            probe.send(
                topic, "access_token",
                {{"access_token", tokenFor(userId, sessionOf(token), now + 600).toStdString()}});
        }
        if (!delivered) {
            // Told, as the hosted service tells it, rather than left to find out.
            QVERIFY(probe.waitFor(topic, "phx_close"));
            QVERIFY(probe.last(topic, "system")["payload"]["status"] == "error");
        }

        // The access token stays good for REST until it expires; the row is the user's own.
        const QByteArray writer = tokenFor(userId, sessionOf(token), now + 600);
        const json row = {{"user_id", userId.toStdString()}, {"event_type", "probe"}};
        QCOMPARE(m_client
                     .call("POST", "/rest/v1/device_events", QByteArray::fromStdString(row.dump()),
                           writer)
                     .status,
                 201);
        // A marker row on a second, healthy channel shows when delivery has happened.
        const auto [otherToken, otherId] = m_client.newUser();
        Probe marker(m_server.port());
        QVERIFY(marker.join("realtime:marker", otherToken, otherId));
        QCOMPARE(
            m_client
                .call("POST", "/rest/v1/device_events",
                      QByteArray::fromStdString(
                          json{{"user_id", otherId.toStdString()}, {"event_type", "m"}}.dump()),
                      otherToken)
                .status,
            201);
        QVERIFY(marker.waitFor("realtime:marker", "postgres_changes"));
        QCOMPARE(!probe.last(topic, "postgres_changes").is_null(), delivered);
    }

    void oversizedMessagesAreRefusedAtTheSocket_data() {
        QTest::addColumn<QByteArray>("frames");
        // Only the start of the message is sent: the refusal must not wait for the rest.
        QTest::addRow("one frame declaring 100 MB")
            << frame(true, 1, 100'000'000, QByteArray(64 * 1024, 'a'));
        QByteArray fragments = frame(false, 1, 16 * 1024, QByteArray(16 * 1024, 'a'));
        for (int i = 0; i < 5; ++i)
            fragments += frame(false, 0, 16 * 1024, QByteArray(16 * 1024, 'a'));
        QTest::addRow("fragments past 64 KiB, message not finished") << fragments;
    }

    void oversizedMessagesAreRefusedAtTheSocket() {
        QFETCH(QByteArray, frames);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /realtime/v1/websocket?apikey=" + DevBackendClient::kKey +
                     "&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\n\r\n");
        QByteArray answer;
        QDeadlineTimer handshake(10000);
        while (!answer.contains("\r\n\r\n") && !handshake.hasExpired()) {
            socket.waitForReadyRead(100);
            answer += socket.readAll();
        }
        QVERIFY2(answer.startsWith("HTTP/1.1 101"), answer.constData());
        answer = answer.mid(answer.indexOf("\r\n\r\n") + 4);

        socket.write(frames);
        QDeadlineTimer deadline(10000);
        while (socket.state() == QAbstractSocket::ConnectedState && answer.size() < 4 &&
               !deadline.hasExpired()) {
            socket.waitForReadyRead(100);
            answer += socket.readAll();
        }
        // A close frame saying "message too big" (1009).
        QVERIFY2(answer.size() >= 4, answer.toHex().constData());
        QCOMPARE(quint8(answer[0]), quint8(0x88));
        QCOMPARE((quint8(answer[2]) << 8) | quint8(answer[3]), 1009);
    }

private:
    DevBackendProcess m_server{QStringLiteral(PELTO_DEVBACKEND_PATH)};
    DevBackendClient m_client;
};

QTEST_GUILESS_MAIN(RealtimeHubTest)
#include "RealtimeHubTest.moc"
