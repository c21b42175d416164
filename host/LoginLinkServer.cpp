#include "LoginLinkServer.h"

#include <QCoro/QCoroLocalSocket>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <sys/un.h>
#include <unistd.h>

namespace {

// A login link is short; anything longer is not one and is not read further.
constexpr qint64 kMaxLineBytes = 8192;
constexpr auto kServeTimeout = std::chrono::seconds(5);

} // namespace

LoginLinkServer::LoginLinkServer(QObject *parent)
    : QObject(parent) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

LoginLinkServer::~LoginLinkServer() {
    m_server.close();
}

QString LoginLinkServer::serverName() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool hasRuntime = runtime.startsWith(QLatin1Char('/')) && QFileInfo(runtime).isDir();
    const QString folder =
        hasRuntime ? runtime : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = folder + QStringLiteral("/org.quillfen.pelto.links");
    if (QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path))) {
        if (!hasRuntime)
            QDir().mkpath(folder);
        return path;
    }
    // A plain name lies in the temporary folder; the digest keeps hosts of different folders
    // apart there.
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("org.quillfen.pelto.links-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLatin1(digest.left(16)));
}

bool LoginLinkServer::isLoginLink(const QUrl &url) {
    return url.isValid() && url.scheme() == QLatin1String("org.quillfen.pelto");
}

bool LoginLinkServer::listen(const QString &name) {
    // Taking the name from a host that still answers on it would cut that host off from every
    // later start and link. Qt binds an owner-only socket beside the name and renames it into
    // place, over whatever is there, so the check comes first: only a socket no one accepts on
    // is a crashed host's leftover.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000)) {
        probe.abort();
        return false;
    }
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(name))
        return true;
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

QCoro::Task<void> LoginLinkServer::serve(QLocalSocket *socket) {
    QPointer<LoginLinkServer> self(this);
    socket->setParent(this);
    auto client = qCoro(socket);
    QByteArray line;
    for (;;) {
        line += socket->read(kMaxLineBytes + 1 - line.size());
        if (line.contains('\n') || line.size() > kMaxLineBytes)
            break;
        // A client gone before its line (a start that was killed, a probe) is done with; its
        // socket would report "ready" at once, for ever.
        if (socket->state() != QLocalSocket::ConnectedState) {
            socket->deleteLater();
            co_return;
        }
        const bool ready = co_await client.waitForReadyRead(kServeTimeout);
        if (!self)
            co_return;
        if (!ready)
            break;
    }
    QByteArray answer = "rejected\n";
    if (line.contains('\n')) {
        const QString text = QString::fromUtf8(line.left(line.indexOf('\n'))).trimmed();
        const QUrl link(text, QUrl::StrictMode);
        if (text.isEmpty()) {
            answer = "ok\n";
            emit showRequested();
        } else if (isLoginLink(link)) {
            answer = "ok\n";
            emit linkReceived(link);
        }
    }
    if (!self)
        co_return;
    socket->write(answer);
    co_await client.waitForBytesWritten(kServeTimeout);
    if (!self)
        co_return;
    socket->disconnectFromServer();
    socket->deleteLater();
}

bool LoginLinkServer::handOff(const QString &line, std::chrono::milliseconds timeout,
                              const QString &name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(timeout.count())))
        return false;
    socket.write(line.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(int(timeout.count())))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(int(timeout.count())))
        answer += socket.readAll();
    return answer == "ok\n";
}
