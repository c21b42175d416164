#include "LoginLinkServer.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs a second `pelto` with `arguments` while this process keeps serving its socket.
int runSecondHost(const QStringList &arguments) {
    QProcess pelto;
    pelto.setProcessChannelMode(QProcess::ForwardedChannels);
    QSignalSpy finished(&pelto, &QProcess::finished);
    pelto.start(QStringLiteral(PELTO_HOST_EXE), arguments);
    if (!finished.wait(60000))
        return -1;
    return pelto.exitStatus() == QProcess::NormalExit ? pelto.exitCode() : -2;
}

// What the running host answers to one raw line.
QByteArray answerTo(const QByteArray &bytes) {
    QLocalSocket socket;
    socket.connectToServer(LoginLinkServer::serverName());
    if (!socket.waitForConnected(5000))
        return "<no connection>";
    socket.write(bytes);
    QSignalSpy ready(&socket, &QLocalSocket::readyRead);
    QByteArray answer;
    while (!answer.contains('\n') && (socket.bytesAvailable() > 0 || ready.wait(5000)))
        answer += socket.readAll();
    return answer;
}

} // namespace

class LoginLinkServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void aSecondHostHandsItsLinkToTheRunningOne();
    void aSecondHostRefusesOtherSchemes();
    void linesOnTheSocket_data();
    void linesOnTheSocket();
    void listenLeavesALiveHostsSocketAlone();
    void listenReplacesADeadHostsSocket();

private:
    LoginLinkServer m_server;
    QList<QUrl> m_links;
    int m_showRequests = 0;
};

void LoginLinkServerTest::initTestCase() {
    QVERIFY(LoginLinkServer::serverName().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    QVERIFY(m_server.listen());
    connect(&m_server, &LoginLinkServer::linkReceived, this,
            [this](const QUrl &link) { m_links.append(link); });
    connect(&m_server, &LoginLinkServer::showRequested, this, [this] { ++m_showRequests; });
}

void LoginLinkServerTest::init() {
    m_links.clear();
    m_showRequests = 0;
}

void LoginLinkServerTest::aSecondHostHandsItsLinkToTheRunningOne() {
    const QString link = QStringLiteral("org.quillfen.pelto://login-callback?code=c0de&state=s1");
    QCOMPARE(runSecondHost({link}), 0);
    QCOMPARE(m_links, QList<QUrl>{QUrl(link)});

    // Started without a link, it only brings the running host's window forward.
    QCOMPARE(runSecondHost({}), 0);
    QCOMPARE(m_showRequests, 1);
}

void LoginLinkServerTest::aSecondHostRefusesOtherSchemes() {
    QCOMPARE(runSecondHost({QStringLiteral("https://example.com/login-callback?code=x")}), 2);
    QCOMPARE(runSecondHost({QStringLiteral("/etc/passwd")}), 2);
    QVERIFY(m_links.isEmpty());
}

void LoginLinkServerTest::linesOnTheSocket_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("links");
    QTest::addRow("link") << QByteArray("org.quillfen.pelto://login-callback?code=1\n")
                          << QByteArray("ok\n") << 1;
    QTest::addRow("other scheme") << QByteArray("https://example.com/?code=1\n")
                                  << QByteArray("rejected\n") << 0;
    QTest::addRow("scheme as a path")
        << QByteArray("file:///org.quillfen.pelto\n") << QByteArray("rejected\n") << 0;
    QTest::addRow("too long") << QByteArray("org.quillfen.pelto://x?") + QByteArray(9000, 'a')
                              << QByteArray("rejected\n") << 0;
}

void LoginLinkServerTest::linesOnTheSocket() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, answer);
    QFETCH(int, links);
    QCOMPARE(answerTo(bytes), answer);
    QCOMPARE(m_links.size(), links);
}

// A second host that fails to take the socket must not remove it: the running host would be cut
// off from every later start and link.
void LoginLinkServerTest::listenLeavesALiveHostsSocketAlone() {
    LoginLinkServer second;
    QVERIFY(!second.listen());
    QCOMPARE(answerTo("\n"), QByteArray("ok\n"));
    QCOMPARE(m_showRequests, 1);
}

// The socket file of a host that crashed answers no one: the next host takes its place.
void LoginLinkServerTest::listenReplacesADeadHostsSocket() {
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", saved); });

    // Bound and closed without unlinking, as a killed process leaves it.
    const QByteArray path = QFile::encodeName(LoginLinkServer::serverName());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFile::exists(LoginLinkServer::serverName()));

    LoginLinkServer next;
    int shown = 0;
    connect(&next, &LoginLinkServer::showRequested, this, [&shown] { ++shown; });
    QVERIFY(next.listen());
    QCOMPARE(answerTo("\n"), QByteArray("ok\n"));
    QCOMPARE(shown, 1);
    QCOMPARE(m_showRequests, 0);
}

QTEST_MAIN(LoginLinkServerTest)
#include "LoginLinkServerTest.moc"
