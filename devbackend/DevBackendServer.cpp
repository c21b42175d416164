#include "DevBackendServer.h"

#include "AvatarArt.h"
#include "DevLog.h"
#include "JsonDepth.h"
#include "RequestGuard.h"

#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTextStream>
#include <QUrlQuery>
#include <QWebSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto::devbackend {

namespace {

using ojson = nlohmann::ordered_json;

// Larger bodies are refused while they arrive (RequestGuard), before any is buffered whole.
constexpr auto kMaxBodyBytes = 1024 * 1024;

HttpReply plainError(int status, const char *message) {
    ojson body;
    body["code"] = status;
    body["message"] = message;
    return HttpReply::json(status, body);
}

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    default:
        return "OTHER";
    }
}

// The key travels in the "apikey" header, or in the query string where a header cannot be set
// (a browser, a WebSocket); in the query it is only ever the key, never a column filter.
QByteArray apiKeyOf(const QHttpServerRequest &request) {
    const QByteArray header = request.value(QByteArrayLiteral("apikey"));
    if (!header.isEmpty())
        return header;
    return request.query().queryItemValue(QStringLiteral("apikey"), QUrl::FullyDecoded).toUtf8();
}

// A body nested too deep, refused in the error shape of the endpoint family it was sent to.
HttpReply avatarReply(const QString &seed) {
    HttpReply r;
    r.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("image/svg+xml")});
    r.body = drawThumbsAvatar(seed);
    return r;
}

HttpReply tooDeep(const QString &path) {
    const QString detail = QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonDepth);
    if (path.startsWith(QLatin1String("/rest/v1/")))
        return RestApi::error(400, "PGRST102", QStringLiteral("Empty or invalid json"), detail);
    ojson body;
    if (path.startsWith(QLatin1String("/auth/v1/"))) {
        body["code"] = 400;
        body["error_code"] = "bad_json";
        body["msg"] =
            QStringLiteral("Could not parse request body as JSON: %1").arg(detail).toStdString();
    } else if (path.startsWith(QLatin1String("/functions/v1/"))) {
        body["error"] = detail.toStdString();
    } else {
        body["code"] = 400;
        body["message"] = detail.toStdString();
    }
    return HttpReply::json(400, body);
}

bool isWebSocketUpgrade(const QHttpServerRequest &request) {
    return request.value(QByteArrayLiteral("upgrade")).compare("websocket", Qt::CaseInsensitive) ==
           0;
}

[[noreturn]] void failOn(const QString &path, const char *what) {
    throw std::runtime_error(
        QStringLiteral("cannot %1 %2: %3")
            .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)))
            .toStdString());
}

// The folder holds password hashes, every user's rows and the token secret: it and its files are
// the owner's alone, also when an older version (or a wide umask) made them readable to others.
// SQLite gives the -wal and -shm files it creates the database file's own mode.
void makeOwnerOnly(const QString &dataDir, const QString &dbPath) {
    const QByteArray dir = QFile::encodeName(dataDir);
    struct stat info {};
    if (::stat(dir.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        failOn(dataDir, "use the data folder");
    // A shared folder such as /tmp must keep its mode; the data need a folder of their own.
    if (info.st_mode & S_ISVTX)
        throw std::runtime_error(
            QStringLiteral("%1 is a shared folder; give --data a folder of its own")
                .arg(dataDir)
                .toStdString());
    if ((info.st_mode & 07777) != 0700 && ::chmod(dir.constData(), 0700) != 0)
        failOn(dataDir, "make owner-only");

    const QByteArray db = QFile::encodeName(dbPath);
    const int fd = ::open(db.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        failOn(dbPath, "open");
    const int rc = ::fchmod(fd, 0600);
    ::close(fd);
    if (rc != 0)
        failOn(dbPath, "make owner-only");
    for (const char *suffix : {"-wal", "-shm"}) {
        const QByteArray side = db + suffix;
        if (::chmod(side.constData(), 0600) != 0 && errno != ENOENT)
            failOn(QFile::decodeName(side), "make owner-only");
    }
    const QByteArray secret =
        QFile::encodeName(QDir(dataDir).filePath(QStringLiteral("jwt_secret")));
    if (::chmod(secret.constData(), 0600) != 0 && errno != ENOENT)
        failOn(QFile::decodeName(secret), "make owner-only");
}

} // namespace

DevBackendServer::DevBackendServer(Options options, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_options(std::move(options)) {
    QDir().mkpath(m_options.dataDir);
    const QString dbPath = QDir(m_options.dataDir).filePath(QStringLiteral("devbackend.db"));
    makeOwnerOnly(m_options.dataDir, dbPath);
    m_db = std::make_unique<SqliteDatabase>(dbPath);
    m_signer = std::make_unique<TokenSigner>(m_options.dataDir);
    AuthService::Options authOptions;
    authOptions.confirmEmail = m_options.confirmEmail;
    authOptions.accessTokenSeconds = m_options.accessTokenSeconds;
    m_auth = std::make_unique<AuthService>(*m_db, *m_signer, authOptions);
    m_rest = std::make_unique<RestApi>(*m_db, *m_auth);
    m_functions = std::make_unique<EdgeFunctions>(*m_db);
    m_realtime = std::make_unique<RealtimeHub>(*m_auth);
    m_auth->createTables();
    m_rest->createTables();
    m_functions->createTables();
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this,
            &DevBackendServer::onWebSocket);
}

DevBackendServer::~DevBackendServer() = default;

quint16 DevBackendServer::start(quint16 port) {
    RequestGuard::Limits limits = m_options.limits;
    limits.maxBodyBytes = kMaxBodyBytes;
    auto *guard = new RequestGuard(limits, this, this);
    if (!guard->listen(QHostAddress::LocalHost, port)) {
        delete guard;
        return 0;
    }
    bind(guard);
    m_guard = guard;
    connect(m_realtime.get(), &RealtimeHub::heartbeat, guard, [guard](QWebSocket *socket) {
        guard->heartbeat(socket->peerAddress(), socket->peerPort());
    });
    const quint16 bound = guard->serverPort();
    m_auth->setPublicOrigin(QStringLiteral("http://127.0.0.1:%1").arg(bound));
    return bound;
}

bool DevBackendServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    // Qt 6.4 offers the WebSocket upgrade request here and upgrades it only when it was handled;
    // an answer written now would go out ahead of the 101.
    if (isWebSocketUpgrade(request))
        return true;
    HttpReply reply;
    try {
        reply = route(request);
    } catch (const std::exception &e) {
        // A database failure is the server's fault, not the caller's; its text carries no
        // secrets (values are bound, never part of the SQL).
        logLine(QStringLiteral("internal error: %1").arg(QString::fromUtf8(e.what())));
        reply = plainError(500, "Internal server error");
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    for (const auto &[key, value] : reply.headers)
        responder.writeHeader(key, value);
    responder.writeHeader(QByteArrayLiteral("Content-Length"),
                          QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
    return true;
}

void DevBackendServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    if (isWebSocketUpgrade(request))
        return;
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

std::optional<Caller> DevBackendServer::bearer(const QHttpServerRequest &request) const {
    const QByteArray header = request.value(QByteArrayLiteral("authorization"));
    if (!header.startsWith("Bearer ") && !header.startsWith("bearer "))
        return std::nullopt;
    return m_auth->authenticate(header.mid(7).trimmed());
}

HttpReply DevBackendServer::route(const QHttpServerRequest &request) {
    const QString path = request.url().path();
    const QByteArray method = methodName(request.method());
    if (request.body().size() > kMaxBodyBytes)
        return plainError(413, "Payload too large");
    // Every body but the provider page's form is JSON; refused here, before any handler parses,
    // stores or writes it.
    if (path != QLatin1String("/auth/v1/authorize/submit") && jsonNestedDeeperThan(request.body()))
        return tooDeep(path);

    if (path.startsWith(QLatin1String("/auth/v1/")))
        return routeAuth(request, path.mid(8));
    // The avatar service's stand-in is public, like the real one: no key, no token.
    if (path == QLatin1String("/avatar/9.x/thumbs/svg") && method == "GET")
        return avatarReply(
            request.query().queryItemValue(QStringLiteral("seed"), QUrl::FullyDecoded));

    const QByteArray apikey = apiKeyOf(request);
    if (apikey.isEmpty())
        return plainError(401, "No API key found in request");
    if (apikey != m_options.publishableKey.toUtf8())
        return plainError(401, "Invalid API key");

    const auto caller = bearer(request);
    if (path.startsWith(QLatin1String("/rest/v1/"))) {
        if (!caller)
            return RestApi::error(401, "PGRST301",
                                  QStringLiteral("Invalid or missing access token"));
        RestApi::Request rest;
        rest.method = method;
        rest.query = request.query().queryItems(QUrl::FullyDecoded);
        rest.query.removeIf(
            [](const QPair<QString, QString> &item) { return item.first == u"apikey"; });
        rest.prefer = request.value(QByteArrayLiteral("prefer"));
        rest.accept = request.value(QByteArrayLiteral("accept"));
        rest.body = request.body();
        rest.caller = *caller;
        const QString rest_path = path.mid(9);
        RestApi::Result result;
        if (rest_path.startsWith(QLatin1String("rpc/"))) {
            rest.name = rest_path.mid(4);
            result = m_rest->handleRpc(rest);
        } else {
            rest.name = rest_path;
            result = m_rest->handleTable(rest);
        }
        for (const InsertedRow &row : result.inserted)
            m_realtime->publish(row);
        // delete_user ends the account's sessions, and with them its channels.
        if (rest.name == QLatin1String("delete_user"))
            m_realtime->revalidate();
        return result.reply;
    }
    if (path.startsWith(QLatin1String("/functions/v1/"))) {
        if (!caller)
            return plainError(401, "Invalid JWT");
        if (method != "POST")
            return plainError(405, "Method not allowed");
        RestApi::Result result = m_functions->handle(path.mid(14), request.body(), *caller);
        for (const InsertedRow &row : result.inserted)
            m_realtime->publish(row);
        return result.reply;
    }
    return plainError(404, "no Route matched with those values");
}

HttpReply DevBackendServer::routeAuth(const QHttpServerRequest &request, const QString &path) {
    const QByteArray method = methodName(request.method());
    // Pages a browser opens carry no headers of ours.
    if (path == QLatin1String("/authorize") && method == "GET")
        return m_auth->authorizePage(request.query());
    if (path == QLatin1String("/authorize/submit") && method == "POST")
        return m_auth->authorizeSubmit(request.body());
    if (path == QLatin1String("/verify") && method == "GET")
        return m_auth->verify(request.query());

    const QByteArray apikey = apiKeyOf(request);
    if (apikey.isEmpty())
        return plainError(401, "No API key found in request");
    if (apikey != m_options.publishableKey.toUtf8())
        return plainError(401, "Invalid API key");

    if (path == QLatin1String("/signup") && method == "POST")
        return m_auth->signUp(request.body());
    if (path == QLatin1String("/token") && method == "POST")
        return m_auth->token(request.query().queryItemValue(QStringLiteral("grant_type")),
                             request.body());
    if (path == QLatin1String("/recover") && method == "POST")
        return m_auth->recover(request.body());

    const auto caller = bearer(request);
    const bool userPath = path == QLatin1String("/user") || path == QLatin1String("/logout");
    if (userPath && !caller) {
        ojson body;
        body["code"] = 401;
        body["error_code"] = "bad_jwt";
        body["msg"] = "invalid JWT: unable to parse or verify signature";
        return HttpReply::json(401, body);
    }
    if (path == QLatin1String("/user") && method == "GET")
        return m_auth->getUser(*caller);
    if (path == QLatin1String("/user") && method == "PUT")
        return m_auth->updateUser(*caller, request.body());
    if (path == QLatin1String("/logout") && method == "POST") {
        HttpReply reply =
            m_auth->logout(*caller, request.query().queryItemValue(QStringLiteral("scope")));
        m_realtime->revalidate();
        return reply;
    }
    return plainError(404, "no Route matched with those values");
}

void DevBackendServer::onWebSocket() {
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (!socket)
            continue;
        const QUrl url = socket->requestUrl();
        const QString apikey = QUrlQuery(url).queryItemValue(QStringLiteral("apikey"));
        if (url.path() != QLatin1String("/realtime/v1/websocket") ||
            apikey != m_options.publishableKey) {
            logLine(QStringLiteral("refused a realtime connection to %1 (wrong path or key)")
                        .arg(url.path()));
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("Invalid API key or path"));
            socket.release()->deleteLater();
            continue;
        }
        // The guard keeps the socket's place and ends it when its heartbeats stop or a new
        // connection needs the place.
        const QPointer<QWebSocket> guarded(socket.get());
        const bool kept = m_guard->adoptWebSocket(
            socket->peerAddress(), socket->peerPort(), [guarded](const QString &reason) {
                if (guarded)
                    guarded->close(QWebSocketProtocol::CloseCodeGoingAway, reason);
            });
        if (!kept) {
            socket->abort();
            socket.release()->deleteLater();
            continue;
        }
        m_realtime->accept(std::move(socket));
    }
}

} // namespace pelto::devbackend
