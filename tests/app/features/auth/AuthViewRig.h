#pragma once

#include "BackendTestEnv.h"
#include "FakeHost.h"
#include "ScreensFolder.h"
#include "SettledScene.h"

#include "PeltoApp.h"
#include "core/di/AppRegistry.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/services/backend/AuthClient.h"
#include "core/services/backend/BackendClient.h"
#include "core/wallpaper/StillWallpaperPlayer.h"
#include "features/auth/AuthController.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

// A view of the sign-in feature as the App shows it: the real registry (over a fake host, a
// FakeClock and its own preferences and database in a temporary folder) with its backend client
// at `baseUrl`, handed to QML as `Registry`, and one QQuickView of 1280 x 800 showing the given
// QML. Members go in reverse order: the view before the registry, the registry before the client.
struct AuthViewRig {
    QTemporaryDir dir;
    std::unique_ptr<pelto::platform::FakeClock> clock;
    std::unique_ptr<pelto::platform::Preferences> prefs;
    std::unique_ptr<pelto::backend::BackendClient> client;
    pelto::testing::FakeHost host;
    std::unique_ptr<pelto::di::AppRegistry> registry;
    std::unique_ptr<QQuickView> view;
    QString email;
    // What the App asked the desktop to open (provider sign-in pages).
    QList<QUrl> openedUrls;

    explicit AuthViewRig(const QUrl &baseUrl) {
        // The server's tokens expire on real time, so the clock starts there.
        clock = std::make_unique<pelto::platform::FakeClock>(QDateTime::currentDateTime());
        prefs = pelto::platform::Preferences::load(dir.filePath(QStringLiteral("prefs.json")));
        pelto::backend::BackendConfig config = pelto::backend::BackendConfig::fromBuild();
        config.baseUrl = baseUrl;
        client = std::make_unique<pelto::backend::BackendClient>(config, prefs.get(), clock.get());
        client->http()->setTimeout(std::chrono::seconds(20));
        client->setUp();
        pelto::di::AppRegistryOptions options;
        options.databasePath = dir.filePath(QStringLiteral("pelto.db"));
        options.openUrl = [this](const QUrl &url) { openedUrls.append(url); };
        options.connectivityMonitor = [] {
            return std::make_unique<pelto::platform::FakeConnectivityMonitor>(true);
        };
        // The wallpapers' stills: the screens show a wallpaper without waiting for a decoder.
        options.wallpaperPlayer =
            [](QString assetPath) -> std::unique_ptr<pelto::wallpaper::WallpaperPlayer> {
            return std::make_unique<pelto::wallpaper::StillWallpaperPlayer>(std::move(assetPath));
        };
        registry = std::make_unique<pelto::di::AppRegistry>(&host, clock.get(), prefs.get(),
                                                            client.get(), std::move(options));
        pelto::di::AppRegistry::setQmlInstance(registry.get());
    }

    ~AuthViewRig() {
        view.reset();
        pelto::di::AppRegistry::setQmlInstance(nullptr);
        registry.reset();
        client.reset();
    }

    pelto::auth::AuthController *controller() { return registry->authControllerProvider(); }

    // Signs a fresh user up (and so in) through the registry's client.
    void signUp() {
        email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                QStringLiteral("@example.test");
        nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
        metadata["display_name"] = "Ana";
        waitTask(client->auth()->signUp(email, QStringLiteral("correct horse"), metadata));
    }

    // Shows `qml` (a document importing QtQuick and Pelto) at 1280 x 800.
    bool show(const QByteArray &qml) {
        const QString path = dir.filePath(QStringLiteral("Host.qml"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(qml) != qml.size())
            return false;
        file.close();
        view = std::make_unique<QQuickView>();
        pelto::app::prepareEngine(view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1280, 800);
        view->setSource(QUrl::fromLocalFile(path));
        if (view->status() != QQuickView::Ready) {
            for (const auto &error : view->errors())
                qWarning().noquote() << error.toString();
            return false;
        }
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }

    QQuickItem *item(const char *objectName) const {
        return view->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(objectName));
    }
    QVariant read(const char *objectName, const char *property) const {
        QQuickItem *found = item(objectName);
        return found ? found->property(property) : QVariant();
    }
    QString text(const char *objectName) const { return read(objectName, "text").toString(); }
    // Shown on screen: visible itself and inside every parent.
    bool shown(const char *objectName) const {
        QQuickItem *found = item(objectName);
        return found && found->isVisible();
    }

    // A filled button shows its spinner (in place of its label) while it waits.
    bool spinnerShown(const char *buttonName) const {
        QQuickItem *button = item(buttonName);
        auto *spinner =
            button ? button->findChild<QQuickItem *>(QStringLiteral("buttonSpinner")) : nullptr;
        return spinner && spinner->isVisible();
    }

    // Clicks the middle of the item once it stands still (see SettledLayout.h).
    void click(const char *objectName) {
        QQuickItem *target = item(objectName);
        QVERIFY2(target, objectName);
        const QRect settled = pelto::testing::waitSettled(target);
        QVERIFY2(!settled.isEmpty(), objectName);
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, settled.center());
    }

    // Types into a field as a person does: focus, then key presses.
    void type(const char *objectName, const QString &text) {
        QQuickItem *field = item(objectName);
        QVERIFY2(field, objectName);
        field->forceActiveFocus();
        QMetaObject::invokeMethod(field, "selectAll");
        QTest::keyClick(view.get(), Qt::Key_Delete);
        // One key per character as typed (a surrogate pair is one character).
        for (const uint codePoint : text.toUcs4())
            QTest::sendKeyEvent(
                QTest::Click, view.get(), Qt::Key_unknown,
                QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1),
                Qt::NoModifier);
    }

    // Writes the window into the build's screens folder when it is drawn by a real X server
    // (offscreen drawing skips the blur and the shadows).
    void saveScreen(const QString &name) {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        const QImage image = view->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(pelto::testing::screenPath(name)));
    }
};

// Points the test's HOME and XDG folders at a temporary folder, so nothing touches the real home.
inline void useTemporaryHome(const QTemporaryDir &home) {
    for (const char *name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        qputenv(name, folder.toUtf8());
    }
}

// A loopback stand-in for the backend that answers the pairing-code function with a scripted
// code and lifetime, and every other request with 404. With `hold` set, pairing requests wait
// until release(), like a slow backend.
class PairingCodeServer : public QTcpServer {
public:
    PairingCodeServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, this,
                        [this, socket] { m_buffers.erase(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }

    // The function's answer body as it stands, for answers of the wrong shape.
    void answerRaw(const QByteArray &body) { m_body = body; }
    void answer(const QString &code, int seconds) {
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        body["code"] = code.toStdString();
        body["expires_in_seconds"] = seconds;
        m_body = QByteArray::fromStdString(body.dump());
    }
    void hold() { m_hold = true; }
    void release() {
        m_hold = false;
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {}))
            if (socket)
                respond(socket, true);
    }
    int pairingRequests() const { return m_pairingRequests; }
    int held() const { return int(m_held.size()); }

private:
    void read(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        buffer.remove(0, end + 4 + length);
        const bool pairing = head.startsWith("POST /functions/v1/generate-pairing-code");
        if (!pairing) {
            respond(socket, false);
            return;
        }
        m_pairingRequests += 1;
        if (m_hold)
            m_held.push_back(socket);
        else
            respond(socket, true);
    }

    void respond(QTcpSocket *socket, bool pairing) {
        const QByteArray body = pairing ? m_body : QByteArray("{\"message\":\"not here\"}");
        const QByteArray status = pairing ? "200 OK" : "404 Not Found";
        socket->write("HTTP/1.1 " + status +
                      "\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QByteArray m_body;
    bool m_hold = false;
    int m_pairingRequests = 0;
    std::vector<QPointer<QTcpSocket>> m_held;
    std::map<QTcpSocket *, QByteArray> m_buffers;
};
