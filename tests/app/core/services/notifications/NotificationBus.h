#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QProcess>
#include <QtTest>

namespace notificationtest {

// A notification server of our own on the test's bus: records what it is sent.
class RecordingServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString appName;
        uint replaces;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout;
    };
    QList<Shown> shown;
    uint nextId = 41;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout) {
        Q_UNUSED(appIcon);
        Q_UNUSED(actions);
        shown.append({appName, replacesId, summary, body, hints, expireTimeout});
        return ++nextId;
    }
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("recording-server");
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// Returns once the server has handled everything the client sent before: the bus keeps one
// sender's messages in order.
inline void flush(QDBusConnection &client) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    const QDBusPendingCall call = client.asyncCall(message, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(call.isFinished(), 10000);
    QVERIFY(!call.isError());
}

// A session bus of the test's own (a dbus-daemon child), with a client and a server connection.
struct PrivateBus {
    QProcess daemon;
    QDBusConnection client{QString()};
    QDBusConnection server{QString()};
    // Where other processes reach the bus (DBUS_SESSION_BUS_ADDRESS).
    QString address;

    bool start() {
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address")});
        daemon.setProcessChannelMode(QProcess::SeparateChannels);
        daemon.start();
        if (!daemon.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(10000);
        while (!daemon.canReadLine() && !deadline.hasExpired())
            daemon.waitForReadyRead(100);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        if (address.isEmpty())
            return false;
        client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
        server = QDBusConnection::connectToBus(address, QStringLiteral("server"));
        return client.isConnected() && server.isConnected();
    }
    bool serve(RecordingServer *recorder) {
        return server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), recorder,
                                     QDBusConnection::ExportAllSlots) &&
               server.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        daemon.terminate();
        daemon.waitForFinished(5000);
    }
};

// The two notifications as the user sees them.
inline const QString kSummaryTitle = QStringLiteral("Your daily focus summary \U0001F4CA");
inline const QString kSummaryBody = QStringLiteral("Tap to see how you focused today.");
inline const QString kStreakTitle = QStringLiteral("Keep your streak alive \U0001F525");
inline const QString kStreakBody =
    QStringLiteral("You haven't focused yet today. Don't break the streak!");

} // namespace notificationtest
