#include "DevBackendClient.h"
#include "DevBackendProcess.h"
#include "SlotHolders.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <memory>
#include <vector>

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

namespace {

std::unique_ptr<QTcpSocket> connectTo(quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

// What arrived on `socket` up to the end of an answer's header, or until it was closed.
QByteArray answerHead(QTcpSocket &socket, int ms = 60000) {
    QByteArray answer;
    QDeadlineTimer deadline(ms);
    while (!answer.contains("\r\n\r\n") && !deadline.hasExpired() &&
           (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0)) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    return answer;
}

// A whole answer: its header and as much body as its Content-Length gives.
QByteArray wholeAnswer(QTcpSocket &socket) {
    QByteArray answer = answerHead(socket);
    const qsizetype bodyAt = answer.indexOf("\r\n\r\n") + 4;
    qint64 length = 0;
    for (const QByteArray &line : answer.left(bodyAt).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    QDeadlineTimer deadline(60000);
    while (answer.size() < bodyAt + length && !deadline.hasExpired() &&
           socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    return answer;
}

int stillConnected(const Sockets &sockets) {
    int open = 0;
    for (const auto &socket : sockets) {
        // Reading notices a close the server made.
        socket->waitForReadyRead(0);
        socket->readAll();
        if (socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

const QByteArray kKey = DevBackendClient::kKey;

QByteArray postHead(qint64 length) {
    return "POST /rest/v1/device_events HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + kKey +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(length) +
           "\r\n\r\n";
}

const QByteArray kGet =
    "GET /rest/v1/device_events HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + kKey + "\r\n\r\n";

// Time limits far beyond any test's length, so that only what a test sets can end a connection.
QStringList noDeadlines() {
    return {QStringLiteral("--idle-timeout"),      QStringLiteral("600"),
            QStringLiteral("--request-timeout"),   QStringLiteral("600"),
            QStringLiteral("--heartbeat-timeout"), QStringLiteral("600")};
}

std::unique_ptr<QWebSocket> realtimeSocket(quint16 port) {
    auto socket = std::make_unique<QWebSocket>();
    QSignalSpy connected(socket.get(), &QWebSocket::connected);
    socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=%2&vsn=1.0.0")
                          .arg(port)
                          .arg(QString::fromUtf8(kKey))));
    if (!connected.wait(20000))
        return nullptr;
    return socket;
}

QString phoenixMessage(const char *topic, const char *event, int ref) {
    return QStringLiteral(R"({"topic":"%1","event":"%2","payload":{},"ref":"%3"})")
        .arg(QLatin1String(topic), QLatin1String(event))
        .arg(ref);
}

} // namespace

// The devbackend's bounds over the whole server, not one request: how many connections it keeps
// and which one makes room for a new one, how many bytes of unfinished requests it holds across
// them, and how long a silent connection, a slow request or a realtime socket without heartbeats
// stays. Each case runs its own server with small bounds, over real sockets on loopback.
class DevBackendLimitsTest : public QObject {
    Q_OBJECT

private slots:
    // Connections that send nothing do not keep anyone else out: at the limit the one silent the
    // longest makes room, and a client gets its answer.
    void idleConnectionsPastTheLimitMakeRoom() {
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(server.start({QStringLiteral("--max-connections"), QStringLiteral("8")}));
        Sockets idle;
        for (int i = 0; i < 40; ++i) {
            idle.push_back(connectTo(server.port()));
            QVERIFY(idle.back());
        }
        DevBackendClient client;
        client.setBase(server.baseUrl());
        QCOMPARE(client.call("GET", QStringLiteral("/rest/v1/device_events")).status, 401);
        QTRY_VERIFY_WITH_TIMEOUT(stillConnected(idle) < 8, 60000);
    }

    // When every connection is in the middle of a request, a new one still gets in: the request
    // that began the longest ago makes room (answered 503, to be sent again), the others are
    // answered once they finish.
    void busyConnectionsAtTheLimitMakeRoomForANewOne() {
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(server.start(QStringList{QStringLiteral("--max-connections"), QStringLiteral("4")} +
                             noDeadlines()));
        Sockets busy;
        for (int i = 0; i < 4; ++i) {
            busy.push_back(connectTo(server.port()));
            QVERIFY(busy.back());
            busy.back()->write(postHead(2));
            QVERIFY(busy.back()->waitForBytesWritten(5000));
        }
        auto late = connectTo(server.port());
        QVERIFY(late);
        late->write(kGet);
        const QByteArray served = answerHead(*late);
        QVERIFY2(served.startsWith("HTTP/1.1 401"), served.constData());
        // The place was made before the new connection was read, so its answer is there now.
        int madeRoom = 0;
        for (const auto &socket : busy) {
            socket->waitForReadyRead(0);
            if (socket->bytesAvailable() > 0) {
                const QByteArray refused = answerHead(*socket);
                QVERIFY2(refused.startsWith("HTTP/1.1 503") && refused.contains("Retry-After: 1"),
                         refused.constData());
                ++madeRoom;
                continue;
            }
            socket->write("{}");
            const QByteArray answer = answerHead(*socket);
            QVERIFY2(answer.startsWith("HTTP/1.1 401"), answer.constData());
        }
        QCOMPARE(madeRoom, 1);
    }

    // Every place held by a connection that never gets anywhere: realtime sockets without a
    // heartbeat, requests arriving a byte at a time. A new client is served all the same, before
    // any of their time limits has passed; each that made room was told why.
    void newClientIsServedWhileEveryPlaceIsHeld_data() {
        QTest::addColumn<int>("webSockets");
        QTest::addColumn<int>("headers");
        QTest::addColumn<int>("bodies");
        QTest::addRow("idle WebSockets") << 24 << 0 << 0;
        QTest::addRow("headers arriving a byte at a time") << 0 << 24 << 0;
        QTest::addRow("bodies arriving a byte at a time") << 0 << 0 << 24;
        QTest::addRow("all three") << 8 << 8 << 8;
    }

    void newClientIsServedWhileEveryPlaceIsHeld() {
        QFETCH(int, webSockets);
        QFETCH(int, headers);
        QFETCH(int, bodies);
        const int places = webSockets + headers + bodies;
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(
            server.start(QStringList{QStringLiteral("--max-connections"), QString::number(places)} +
                         noDeadlines()));
        SlotHolders holders(server.port());
        QVERIFY(holders.open(SlotHolders::Kind::IdleWebSocket, webSockets));
        QVERIFY(holders.open(SlotHolders::Kind::DrippingHeader, headers));
        QVERIFY(holders.open(SlotHolders::Kind::DrippingBody, bodies));
        QCOMPARE(holders.stillOpen(), places);

        // Each new client stays connected, so the next one also finds every place taken.
        std::vector<std::unique_ptr<DevBackendClient>> clients;
        for (int round = 0; round < 3; ++round) {
            holders.drip();
            clients.push_back(std::make_unique<DevBackendClient>());
            clients.back()->setBase(server.baseUrl());
            const DevBackendAnswer answer =
                clients.back()->call("GET", QStringLiteral("/rest/v1/device_events"));
            QVERIFY2(answer.status == 401, answer.body.constData());
        }
        // The first new client took a holder's place; later ones may have taken the place of
        // the client before them, idle by then. None was ended by a time limit.
        QTRY_VERIFY_WITH_TIMEOUT(!holders.endings().isEmpty(), 20000);
        const QStringList endings = holders.endings();
        QVERIFY(endings.size() <= 3);
        for (const QString &ending : endings)
            QVERIFY2(ending == QLatin1String("HTTP/1.1 503 Service Unavailable") ||
                         ending == QLatin1String("1001 Server busy"),
                     qPrintable(ending));
    }

    // A request must arrive whole within the request time from its first byte, however steadily
    // it trickles in (each byte keeps the idle time from passing).
    void requestsMustArriveInTime_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("drop");
        QTest::addRow("header") << QByteArray("GET /rest/v1/device_events HTTP/1.1\r\nX-Drip: ")
                                << QByteArray("a");
        QTest::addRow("body") << postHead(100000) + "{\"a\":\"" << QByteArray("a");
        QTest::addRow("chunked body")
            << QByteArray("POST /rest/v1/device_events HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n")
            << QByteArray("1\r\na\r\n");
    }

    void requestsMustArriveInTime() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, drop);
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(server.start({QStringLiteral("--request-timeout"), QStringLiteral("2"),
                              QStringLiteral("--idle-timeout"), QStringLiteral("600")}));
        auto socket = connectTo(server.port());
        QVERIFY(socket);
        socket->write(head);
        QByteArray answer;
        QDeadlineTimer deadline(60000);
        while (!answer.contains("\r\n\r\n") && !deadline.hasExpired() &&
               socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(drop);
            socket->waitForReadyRead(200);
            answer += socket->readAll();
        }
        QVERIFY2(answer.startsWith("HTTP/1.1 408"), answer.constData());
    }

    // The request time counts from a request's first byte, not from the connection's: a
    // connection that waits between two requests is not cut off by it.
    void requestTimeCountsPerRequest() {
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(server.start({QStringLiteral("--request-timeout"), QStringLiteral("2"),
                              QStringLiteral("--idle-timeout"), QStringLiteral("600")}));
        auto waiting = connectTo(server.port());
        QVERIFY(waiting);
        waiting->write(kGet);
        QVERIFY(wholeAnswer(*waiting).startsWith("HTTP/1.1 401"));
        // A request that began after the first one ended runs out of time; the first connection,
        // which has waited longer, is still there.
        auto stalled = connectTo(server.port());
        QVERIFY(stalled);
        stalled->write("GET /rest/v1/device_events HTTP/1.1\r\n");
        const QByteArray timedOut = answerHead(*stalled);
        QVERIFY2(timedOut.startsWith("HTTP/1.1 408"), timedOut.constData());
        waiting->write(kGet);
        const QByteArray again = answerHead(*waiting);
        QVERIFY2(again.startsWith("HTTP/1.1 401"), again.constData());
    }

    // A realtime socket is closed when its client sends no heartbeat for the heartbeat time;
    // other messages do not count. One that keeps sending heartbeats stays.
    void webSocketWithoutHeartbeatIsClosed() {
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(server.start({QStringLiteral("--heartbeat-timeout"), QStringLiteral("5")}));
        auto beating = realtimeSocket(server.port());
        auto chatty = realtimeSocket(server.port());
        QVERIFY(beating && chatty);
        QSignalSpy replies(beating.get(), &QWebSocket::textMessageReceived);
        int ref = 0;
        QDeadlineTimer deadline(60000);
        while (chatty->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            beating->sendTextMessage(phoenixMessage("phoenix", "heartbeat", ++ref));
            chatty->sendTextMessage(phoenixMessage("realtime:nothing", "phx_leave", ref));
            QTest::qWait(250);
        }
        QCOMPARE(chatty->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(chatty->closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
        QCOMPARE(chatty->closeReason(), QStringLiteral("Heartbeat timeout"));
        QCOMPARE(beating->state(), QAbstractSocket::ConnectedState);
        replies.clear();
        beating->sendTextMessage(phoenixMessage("phoenix", "heartbeat", ++ref));
        QVERIFY(replies.wait(20000));
        QVERIFY(replies.last().first().toString().contains(QLatin1String("\"status\":\"ok\"")));
    }

    // Slow uploads, each under the body cap, together past the total: the one that would pass
    // it is answered 503 and closed; the others go on and are answered.
    void bufferedBytesAreCappedAcrossConnections() {
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(server.start({QStringLiteral("--max-buffered-bytes"), QStringLiteral("1000000")}));
        constexpr qint64 kLength = 300000;
        constexpr qint64 kFirstPart = 260000;
        Sockets uploads;
        for (int i = 0; i < 4; ++i) {
            uploads.push_back(connectTo(server.port()));
            QVERIFY(uploads.back());
            uploads.back()->write(postHead(kLength) + QByteArray(kFirstPart, 'a'));
            QVERIFY(uploads.back()->waitForBytesWritten(5000));
        }
        int refused = -1;
        QByteArray answer;
        QDeadlineTimer deadline(60000);
        while (refused < 0 && !deadline.hasExpired()) {
            for (int i = 0; i < 4 && refused < 0; ++i) {
                uploads[i]->waitForReadyRead(50);
                if (uploads[i]->bytesAvailable() > 0) {
                    answer = answerHead(*uploads[i]);
                    refused = i;
                }
            }
        }
        QVERIFY2(answer.startsWith("HTTP/1.1 503"), answer.constData());
        for (int i = 0; i < 4; ++i) {
            if (i == refused)
                continue;
            uploads[i]->write(QByteArray(kLength - kFirstPart, 'a'));
            const QByteArray finished = answerHead(*uploads[i]);
            QVERIFY2(finished.startsWith("HTTP/1.1 4") && !finished.startsWith("HTTP/1.1 503"),
                     finished.constData());
        }
    }

    // A connection that goes silent is closed after the idle time: between requests, and in
    // the middle of one.
    void silentConnectionsAreClosed_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addRow("nothing sent") << QByteArray();
        QTest::addRow("after an answered request")
            << QByteArray("GET /rest/v1/device_events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTest::addRow("header never ended")
            << QByteArray("GET /rest/v1/device_events HTTP/1.1\r\n");
        QTest::addRow("body never ended") << postHead(100) + "{\"a\":";
    }

    void silentConnectionsAreClosed() {
        QFETCH(QByteArray, sent);
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(server.start({QStringLiteral("--idle-timeout"), QStringLiteral("1")}));
        auto socket = connectTo(server.port());
        QVERIFY(socket);
        socket->write(sent);
        QVERIFY(sent.isEmpty() || socket->waitForBytesWritten(5000));
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 60000);
    }
};

QTEST_GUILESS_MAIN(DevBackendLimitsTest)
#include "DevBackendLimitsTest.moc"
