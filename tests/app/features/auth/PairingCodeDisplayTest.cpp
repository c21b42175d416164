#include "AuthViewRig.h"
#include "GraphicsDriverPin.h"

#include "core/services/backend/RealtimeChannel.h"
#include "core/services/backend/RestClient.h"
#include "core/services/supabase/SupabaseService.h"

#include <QColor>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <chrono>

using namespace pelto;
using namespace std::chrono_literals;

namespace {

const QColor kMuted(0xFF6B6B7A);
const QColor kDanger(0xFFF87171);

// The pairing display as the settings page's dialog shows it.
const QByteArray kDialog = R"(
import QtQuick
import Pelto

Rectangle {
    color: OstrelColorsX.colors.background
    Rectangle {
        anchors.centerIn: parent
        width: 440
        height: 560
        radius: 16
        color: OstrelColorsX.colors.surface
        border.color: OstrelColorsX.colors.border
        Text {
            x: 24
            y: 22
            text: "Link iPhone"
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: OstrelColorsX.colors.textPrimary
        }
        PairingCodeDisplay {
            controller: Registry.authController
            anchors.fill: parent
            anchors.margins: 24
            anchors.topMargin: 64
        }
    }
}
)";

// What a phone's camera reads in the window where the QR item is.
QString decodeQr(AuthViewRig &rig) {
    QQuickItem *qr = rig.item("pairingQr");
    if (!qr)
        return QStringLiteral("<no QR item>");
    const QRectF area = qr->mapRectToScene(QRectF(0, 0, qr->width(), qr->height()));
    const QImage shot = rig.view->grabWindow().copy(area.toAlignedRect().adjusted(-8, -8, 8, 8));
    const QString path = rig.dir.filePath(QStringLiteral("qr.png"));
    if (!shot.save(path))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("<zbarimg did not finish>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

class PairingCodeDisplayTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<DevBackendProcess> m_backend;

    QString expiryText(AuthViewRig &rig) { return rig.text("pairingExpiry"); }
    QColor expiryColor(AuthViewRig &rig) {
        return rig.read("pairingExpiry", "color").value<QColor>();
    }

private slots:
    void initTestCase() {
        testsupport::pinGraphicsDriver();
        useTemporaryHome(m_home);
        m_backend = std::make_unique<DevBackendProcess>(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(m_backend->start());
    }
    void cleanupTestCase() { m_backend->stop(); }

    // The countdown on the clock: minutes and padded seconds, muted while more than a minute
    // is left and in the danger colour during the last one; the code expires one second after
    // 0:01, and a code that arrives with no time left shows 0:00 for one second.
    void countdown_data() {
        QTest::addColumn<int>("lifetime");
        // Each step: seconds to move the clock, then the time shown ("" once expired) and
        // whether it is in the danger colour.
        QTest::addColumn<QList<int>>("advances");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QList<bool>>("danger");
        QTest::addRow("90 seconds") << 90 << QList<int>{0, 1, 29, 1, 58, 1}
                                    << QStringList{"1:30", "1:29", "1:00", "0:59", "0:01", ""}
                                    << QList<bool>{false, false, false, true, true, false};
        QTest::addRow("no time left")
            << 0 << QList<int>{0, 1} << QStringList{"0:00", ""} << QList<bool>{true, false};
        QTest::addRow("over ten minutes")
            << 725 << QList<int>{0, 5} << QStringList{"12:05", "12:00"}
            << QList<bool>{false, false};
        QTest::addRow("negative from the backend")
            << -5 << QList<int>{0, 1} << QStringList{"0:00", ""} << QList<bool>{true, false};
    }
    void countdown() {
        QFETCH(int, lifetime);
        QFETCH(QList<int>, advances);
        QFETCH(QStringList, times);
        QFETCH(QList<bool>, danger);
        PairingCodeServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        server.answer(QStringLiteral("K7Q2ZD"), lifetime);
        AuthViewRig rig(server.baseUrl());
        server.hold();
        QVERIFY(rig.show(kDialog));
        // Until the code is there, the spinner: never "Code expired" for a code not yet asked
        // for.
        QVERIFY(rig.shown("pairingSpinner"));
        QVERIFY(!rig.shown("pairingExpired"));
        QTRY_COMPARE(server.held(), 1);
        QVERIFY(rig.shown("pairingSpinner"));
        server.release();
        QTRY_VERIFY(rig.shown("pairingCodeView"));
        QCOMPARE(rig.text("pairingCodeText"), QStringLiteral("K 7 Q 2 Z D"));

        for (qsizetype i = 0; i < advances.size(); ++i) {
            rig.clock->advance(std::chrono::seconds(advances[i]));
            if (times[i].isEmpty()) {
                QVERIFY(!rig.shown("pairingCodeView"));
                QVERIFY(rig.shown("pairingExpired"));
                QCOMPARE(rig.text("pairingExpiredText"), QStringLiteral("Code expired"));
                QVERIFY(rig.shown("expiredGenerateButton"));
                continue;
            }
            QVERIFY2(rig.shown("pairingCodeView"), qPrintable(times[i]));
            QCOMPARE(expiryText(rig), QStringLiteral("Expires in ") + times[i]);
            QCOMPARE(expiryColor(rig), danger[i] ? kDanger : kMuted);
        }
        if (QTest::currentDataTag() == QLatin1String("90 seconds"))
            rig.saveScreen(QStringLiteral("pairing-expired"));
        // One request, after the first frame, however often the view is drawn again.
        QCOMPARE(server.pairingRequests(), 1);
    }

    // "Generate New Code" while a code is shown: the code goes, the spinner shows while the
    // request runs, then the new code with a fresh countdown. From the expired state too.
    void newCode() {
        PairingCodeServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        server.answer(QStringLiteral("AB12CD"), 300);
        AuthViewRig rig(server.baseUrl());
        QVERIFY(rig.show(kDialog));
        QTRY_VERIFY(rig.shown("pairingCodeView"));
        rig.clock->advance(100s);
        QCOMPARE(expiryText(rig), QStringLiteral("Expires in 3:20"));

        server.hold();
        server.answer(QStringLiteral("ZZ9Y8X"), 120);
        rig.click("generateNewCodeButton");
        QTRY_COMPARE(server.held(), 1);
        QVERIFY(rig.shown("pairingSpinner"));
        QVERIFY(!rig.shown("pairingCodeView"));
        QVERIFY(!rig.shown("pairingExpired"));
        server.release();
        QTRY_VERIFY(rig.shown("pairingCodeView"));
        QCOMPARE(rig.text("pairingCodeText"), QStringLiteral("Z Z 9 Y 8 X"));
        QCOMPARE(expiryText(rig), QStringLiteral("Expires in 2:00"));
        rig.clock->advance(1s);
        QCOMPARE(expiryText(rig), QStringLiteral("Expires in 1:59"));

        rig.clock->advance(119s);
        QVERIFY(rig.shown("pairingExpired"));
        server.answer(QStringLiteral("QQ1234"), 60);
        rig.click("expiredGenerateButton");
        QTRY_VERIFY(rig.shown("pairingCodeView"));
        QCOMPARE(rig.text("pairingCodeText"), QStringLiteral("Q Q 1 2 3 4"));
        QCOMPARE(expiryText(rig), QStringLiteral("Expires in 1:00"));
        QCOMPARE(server.pairingRequests(), 3);
    }

    // A request that fails shows the expired state with its button, and no error text.
    void failedRequest_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("no code") << QByteArray(R"({"expires_in_seconds":300})");
        QTest::addRow("seconds as text")
            << QByteArray(R"({"code":"AB12CD","expires_in_seconds":"300"})");
        QTest::addRow("not JSON") << QByteArray("<html>oops</html>");
    }
    void failedRequest() {
        QFETCH(QByteArray, body);
        PairingCodeServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        server.answerRaw(body);
        AuthViewRig rig(server.baseUrl());
        QVERIFY(rig.show(kDialog));
        QTRY_COMPARE(server.pairingRequests(), 1);
        QTRY_VERIFY(rig.controller()->state().error.has_value());
        QVERIFY(!rig.controller()->state().isLoading);
        QVERIFY(rig.shown("pairingExpired"));
        const auto texts = rig.view->rootObject()->findChildren<QQuickItem *>();
        for (QQuickItem *item : texts) {
            const QString text = item->property("text").toString();
            QVERIFY2(!(item->isVisible() && text.contains(QLatin1String("went wrong"))),
                     qPrintable(text));
        }
        server.answer(QStringLiteral("AB12CD"), 300);
        rig.click("expiredGenerateButton");
        QTRY_VERIFY(rig.shown("pairingCodeView"));
    }

    // Against the devbackend: the QR code reads back as the payload, the Mac's own row changes
    // nothing, and a phone's row shows the success at once and stops the countdown.
    void linkedPhone() {
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            QFAIL("zbarimg (zbar-tools) is needed to read the code back");
        AuthViewRig rig(m_backend->baseUrl());
        rig.signUp();
        QVERIFY(rig.show(kDialog));
        QTRY_VERIFY_WITH_TIMEOUT(rig.shown("pairingCodeView"), 20000);
        const QString code = *rig.controller()->state().pairingCode;
        QCOMPARE(decodeQr(rig), QStringLiteral("ostrel-pair:") + code);
        QStringList spaced;
        for (const QChar c : code)
            spaced << QString(c);
        QCOMPARE(rig.text("pairingCodeText"), spaced.join(QLatin1Char(' ')));
        rig.saveScreen(QStringLiteral("pairing-code"));

        backend::RealtimeChannel *watch = rig.controller()->deviceLinkChannel();
        QVERIFY(watch);
        QVERIFY(waitTask(watch->waitUntilJoined(20s)));

        // A second client of the same user, as the phone's side would be.
        BackendTestEnv other;
        auto phone = other.clientAt(m_backend->baseUrl());
        waitTask(phone->auth()->signInWithPassword(rig.email, QStringLiteral("correct horse")));
        // A probe on the App's own socket: once it has the row, so has the display's watch.
        int seen = 0;
        auto probe = rig.registry->supabaseServiceProvider()->subscribeToLinkedDevices(
            [&seen](const nlohmann::ordered_json &) { seen += 1; });
        QVERIFY(waitTask(probe->waitUntilJoined(20s)));

        const auto insert = [&](const char *deviceId, const char *type) {
            nlohmann::ordered_json row = nlohmann::ordered_json::object();
            row["user_id"] = phone->userId().toStdString();
            row["device_id"] = deviceId;
            row["device_type"] = type;
            waitTask(phone->rest()->insert(QStringLiteral("linked_devices"), row));
        };
        insert("another-mac", "macos");
        QTRY_COMPARE_WITH_TIMEOUT(seen, 1, 20000);
        QVERIFY(rig.shown("pairingCodeView"));
        rig.clock->advance(1s);
        QCOMPARE(expiryText(rig), QStringLiteral("Expires in 4:59"));

        insert("phone-1", "ios");
        QTRY_VERIFY_WITH_TIMEOUT(rig.shown("pairingSuccess"), 20000);
        QCOMPARE(rig.text("pairingSuccessText"), QStringLiteral("iPhone connected!"));
        QVERIFY(!rig.shown("pairingCodeView"));
        const auto left = rig.controller()->state().codeExpiresInSeconds;
        rig.clock->advance(10s);
        QCOMPARE(rig.controller()->state().codeExpiresInSeconds, left);
        QVERIFY(rig.shown("pairingSuccess"));
        rig.saveScreen(QStringLiteral("pairing-linked"));
        probe->unsubscribe();
    }
};

QTEST_MAIN(PairingCodeDisplayTest)
#include "PairingCodeDisplayTest.moc"
