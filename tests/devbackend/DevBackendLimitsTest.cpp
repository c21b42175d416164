#include "DevBackendClient.h"
#include "DevBackendProcess.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTest>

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

} // namespace

// The devbackend's bounds over the whole server, not one request: how many connections it keeps,
// how many bytes of unfinished requests it holds across them, and how long a silent connection
// stays. Each case runs its own server with small bounds, over real sockets on loopback.
class DevBackendLimitsTest : public QObject {
    Q_OBJECT

private slots:
    // Connections that send nothing do not keep anyone else out: at the limit the one idle the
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

    // When every connection is in the middle of a request, a new one is told to come back
    // rather than queued; the busy ones are answered once they finish.
    void busyConnectionsAtTheLimitTurnNewOnesAway() {
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(server.start({QStringLiteral("--max-connections"), QStringLiteral("4")}));
        Sockets busy;
        for (int i = 0; i < 4; ++i) {
            busy.push_back(connectTo(server.port()));
            QVERIFY(busy.back());
            busy.back()->write(postHead(2));
            QVERIFY(busy.back()->waitForBytesWritten(5000));
        }
        // It is answered before it sends anything.
        auto late = connectTo(server.port());
        QVERIFY(late);
        const QByteArray refused = answerHead(*late);
        QVERIFY2(refused.startsWith("HTTP/1.1 503"), refused.constData());
        for (const auto &socket : busy) {
            socket->write("{}");
            const QByteArray answer = answerHead(*socket);
            QVERIFY2(answer.startsWith("HTTP/1.1 4"), answer.constData());
        }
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
