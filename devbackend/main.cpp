// pelto-devbackend: a local stand-in for the hosted backend, speaking its wire protocol on one
// loopback port.
#include "DevBackendServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

#include <chrono>
#include <csignal>
#include <optional>

#ifndef PELTO_BACKEND_KEY
#error "PELTO_BACKEND_KEY must be defined by the build"
#endif

namespace {

void quitOnSignal(int) {
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelto-devbackend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local development backend: auth, tables, functions and realtime over "
                       "SQLite on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
                                        QStringLiteral("port"), QStringLiteral("54321"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("Folder for the database and the token secret."),
        QStringLiteral("dir"),
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("pelto-devbackend")));
    const QCommandLineOption keyOption(QStringLiteral("key"),
                                       QStringLiteral("Publishable key clients must send."),
                                       QStringLiteral("key"), QStringLiteral(PELTO_BACKEND_KEY));
    const QCommandLineOption confirmOption(
        QStringLiteral("confirm-email"),
        QStringLiteral("New users must open the confirmation link printed to the log."));
    const QCommandLineOption expiryOption(QStringLiteral("jwt-expiry"),
                                          QStringLiteral("Access token lifetime in seconds."),
                                          QStringLiteral("seconds"), QStringLiteral("3600"));
    const QCommandLineOption connectionsOption(
        QStringLiteral("max-connections"),
        QStringLiteral("Connections kept open at once; at the limit a new one takes the place of "
                       "the one idle the longest, or else of the one silent the longest (a "
                       "request still arriving, a realtime socket without a recent heartbeat)."),
        QStringLiteral("count"), QStringLiteral("256"));
    const QCommandLineOption bufferedOption(
        QStringLiteral("max-buffered-bytes"),
        QStringLiteral("Bytes of unfinished requests held across all connections."),
        QStringLiteral("bytes"), QString::number(64 * 1024 * 1024));
    const QCommandLineOption idleOption(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds after which a silent HTTP connection is closed."),
        QStringLiteral("seconds"), QStringLiteral("60"));
    const QCommandLineOption requestOption(
        QStringLiteral("request-timeout"),
        QStringLiteral("Seconds a request may take to arrive whole, header and body, from its "
                       "first byte; a slower one is answered 408 and closed."),
        QStringLiteral("seconds"), QStringLiteral("15"));
    const QCommandLineOption heartbeatOption(
        QStringLiteral("heartbeat-timeout"),
        QStringLiteral("Seconds after which a realtime socket whose client sent no heartbeat is "
                       "closed."),
        QStringLiteral("seconds"), QStringLiteral("60"));
    parser.addOptions({portOption, dataOption, keyOption, confirmOption, expiryOption,
                       connectionsOption, bufferedOption, idleOption, requestOption,
                       heartbeatOption});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    bool expiryOk = false;
    const int expiry = parser.value(expiryOption).toInt(&expiryOk);
    if (!portOk || port > 65535 || !expiryOk || expiry <= 0) {
        QTextStream(stderr) << "devbackend: --port and --jwt-expiry take whole numbers\n";
        return 2;
    }
    bool connectionsOk = false;
    const int connections = parser.value(connectionsOption).toInt(&connectionsOk);
    bool bufferedOk = false;
    const qint64 buffered = parser.value(bufferedOption).toLongLong(&bufferedOk);
    // A time limit in seconds (fractions allowed), at most a day; none when not positive.
    const auto timeLimit = [&parser](const QCommandLineOption &option) {
        bool ok = false;
        const double seconds = parser.value(option).toDouble(&ok);
        return ok && seconds > 0 && seconds <= 24 * 3600
                   ? std::optional(std::chrono::milliseconds(qint64(seconds * 1000)))
                   : std::nullopt;
    };
    const auto idle = timeLimit(idleOption);
    const auto request = timeLimit(requestOption);
    const auto heartbeat = timeLimit(heartbeatOption);
    if (!connectionsOk || connections < 1 || !bufferedOk || buffered < 1 || !idle || !request ||
        !heartbeat) {
        QTextStream(stderr) << "devbackend: --max-connections, --max-buffered-bytes, "
                               "--idle-timeout, --request-timeout and --heartbeat-timeout take "
                               "positive numbers\n";
        return 2;
    }

    pelto::devbackend::DevBackendServer::Options options;
    options.dataDir = parser.value(dataOption);
    options.publishableKey = parser.value(keyOption);
    options.confirmEmail = parser.isSet(confirmOption);
    options.accessTokenSeconds = expiry;
    options.limits.maxConnections = connections;
    options.limits.maxBufferedBytes = buffered;
    options.limits.idleTimeout = *idle;
    options.limits.requestTimeout = *request;
    options.limits.heartbeatTimeout = *heartbeat;

    std::unique_ptr<pelto::devbackend::DevBackendServer> server;
    try {
        server = std::make_unique<pelto::devbackend::DevBackendServer>(options);
    } catch (const std::exception &e) {
        QTextStream(stderr) << "devbackend: cannot open the data folder: " << e.what() << "\n";
        return 1;
    }
    const quint16 bound = server->start(quint16(port));
    if (bound == 0) {
        QTextStream(stderr) << "devbackend: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QTextStream(stdout) << "devbackend: listening on http://127.0.0.1:" << bound << Qt::endl;

    std::signal(SIGTERM, quitOnSignal);
    std::signal(SIGINT, quitOnSignal);
    const int rc = app.exec();
    server.reset();
    return rc;
}
