#include "SlotHolders.h"

#include "DevBackendClient.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

namespace {

QByteArray firstBytes(SlotHolders::Kind kind) {
    const QByteArray key = DevBackendClient::kKey;
    if (kind == SlotHolders::Kind::DrippingHeader)
        return "GET /rest/v1/device_events HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + key +
               "\r\nX-Drip: ";
    return "POST /rest/v1/device_events HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + key +
           "\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{\"a\":\"";
}

} // namespace

SlotHolders::SlotHolders(quint16 port)
    : m_port(port) {}

SlotHolders::~SlotHolders() = default;

bool SlotHolders::open(Kind kind, int count) {
    if (kind == Kind::IdleWebSocket) {
        const QUrl url(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=%2&vsn=1.0.0")
                           .arg(m_port)
                           .arg(QString::fromUtf8(DevBackendClient::kKey)));
        const auto first = m_webSockets.size();
        for (int i = 0; i < count; ++i) {
            m_webSockets.push_back(std::make_unique<QWebSocket>());
            m_webSockets.back()->open(url);
        }
        QDeadlineTimer deadline(60000);
        const auto upgraded = [&] {
            for (auto i = first; i < m_webSockets.size(); ++i) {
                if (m_webSockets[i]->state() != QAbstractSocket::ConnectedState)
                    return false;
            }
            return true;
        };
        while (!upgraded() && !deadline.hasExpired())
            QTest::qWait(20);
        return upgraded();
    }
    for (int i = 0; i < count; ++i) {
        Request request{std::make_unique<QTcpSocket>(), {}};
        request.socket->connectToHost(QHostAddress::LocalHost, m_port);
        if (!request.socket->waitForConnected(10000))
            return false;
        request.socket->write(firstBytes(kind));
        if (!request.socket->waitForBytesWritten(10000))
            return false;
        m_requests.push_back(std::move(request));
    }
    return true;
}

void SlotHolders::drip() {
    readAnswers();
    for (Request &request : m_requests) {
        if (request.answer.isEmpty() && request.socket->state() == QAbstractSocket::ConnectedState)
            request.socket->write("a");
    }
}

void SlotHolders::readAnswers() {
    for (Request &request : m_requests) {
        // Reading notices an answer, and a close the server made.
        request.socket->waitForReadyRead(0);
        request.answer += request.socket->readAll();
    }
}

int SlotHolders::stillOpen() {
    readAnswers();
    QCoreApplication::processEvents();
    int open = 0;
    for (const Request &request : m_requests) {
        if (request.answer.isEmpty() && request.socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    for (const auto &socket : m_webSockets) {
        if (socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

QStringList SlotHolders::endings() {
    readAnswers();
    QStringList lines;
    for (const Request &request : m_requests) {
        if (!request.answer.isEmpty())
            lines << QString::fromUtf8(request.answer.left(request.answer.indexOf("\r\n")));
        else if (request.socket->state() != QAbstractSocket::ConnectedState)
            lines << QStringLiteral("closed without an answer");
    }
    for (const auto &socket : m_webSockets) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            lines
                << QStringLiteral("%1 %2").arg(int(socket->closeCode())).arg(socket->closeReason());
    }
    return lines;
}
