#pragma once

#include <QCoro/QCoroTask>
#include <QLocalServer>
#include <QObject>
#include <QUrl>

#include <chrono>

// The running host's door for login-callback links. A second `pelto` started with a link (by
// the browser, through the URL-scheme handler) hands it over this per-user local socket and
// exits. One line per connection: the link, or an empty line to ask the running host to show
// its window; the server answers "ok" or "rejected". Only links of the org.quillfen.pelto
// scheme are accepted. Owns the listening socket; UI thread.
class LoginLinkServer : public QObject {
    Q_OBJECT
public:
    explicit LoginLinkServer(QObject *parent = nullptr);
    ~LoginLinkServer() override;

    // $XDG_RUNTIME_DIR/org.quillfen.pelto.links when that folder exists, else the same name in
    // the App's data folder (needs the application's organisation and name set); where that
    // path is too long for a socket, a name with the user's id and a digest of the folder in the
    // system's temporary folder. The running host writes the one it listens on beside its lock.
    static QString serverName();

    static bool isLoginLink(const QUrl &url);

    // Starts listening on `name`, replacing a socket file a crashed host left behind. False
    // when another host accepts on the socket (it is left alone) or the socket cannot be made.
    bool listen(const QString &name = serverName());

    // Client side: hands `line` (a link, or empty) to the host listening on `name`. True when
    // it answered "ok" within `timeout`.
    static bool handOff(const QString &line, std::chrono::milliseconds timeout,
                        const QString &name = serverName());

signals:
    void linkReceived(const QUrl &link);
    void showRequested();

private:
    QCoro::Task<void> serve(QLocalSocket *socket);

    QLocalServer m_server;
};
