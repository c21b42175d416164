#include "TrackingHandler.h"
#include "X11Windows.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <QTest>

#include <paths/Paths.h>

#include <memory>

using pelto::HostReply;
using pelto::Value;

namespace {

void writeFile(const QString &path, const QByteArray &text) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

void writeIcon(const QString &path, QColor color) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    QVERIFY(image.save(path, "PNG"));
}

QString dataHome() {
    return qEnvironmentVariable("XDG_DATA_HOME");
}

// Another application's window, in a process of its own.
struct TestWindow {
    TestWindow(const QString &instance, const QString &wmClass, const QString &title) {
        process.start(QStringLiteral(PELTO_TEST_WINDOW), {instance, wmClass, title});
        if (process.waitForReadyRead(10000))
            id = process.readLine().trimmed().toULong();
    }
    ~TestWindow() {
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
    unsigned long id = 0;
};

} // namespace

class TrackingHandlerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void indexListsApplicationsAndExportsTheirIcons();
    void appSupportPathIsCreated();
    void appSupportPathBlockedByAFile();
    void runningAppsAndActivation();
    void activateAppRefusals_data();
    void activateAppRefusals();
    void withoutAnXServer();

private:
    HostReply call(const QString &method, Value arguments = nullptr) {
        return QCoro::waitFor(m_channel->invoke(method, std::move(arguments)));
    }

    QTemporaryDir m_dir;
    QString m_appSupport;
    X11Windows m_windows;
    std::unique_ptr<pelto::LocalChannel> m_channel;
    std::unique_ptr<TrackingHandler> m_handler;
};

void TrackingHandlerTest::initTestCase() {
    // Only the test's applications, not the system's. Set here, not for the whole test: the
    // window manager needs the system folders for its theme.
    qputenv("XDG_DATA_DIRS", "/nonexistent-pelto-data");
    const QString apps = dataHome() + "/applications/";
    writeFile(apps + "org.example.Alpha.desktop", "[Desktop Entry]\nType=Application\n"
                                                  "Name=Alpha Editor\nExec=alpha\n"
                                                  "StartupWMClass=AlphaEdit\n"
                                                  "Icon=pelto-test-icon\n");
    const QString betaIcon = m_dir.filePath("beta.png");
    writeIcon(betaIcon, Qt::blue);
    writeFile(apps + "org.example.Beta.desktop", "[Desktop Entry]\nType=Application\n"
                                                 "Name=Beta Viewer\nExec=beta\n"
                                                 "StartupWMClass=BetaView\nIcon=" +
                                                     betaIcon.toUtf8() + "\n");
    writeFile(apps + "gone.desktop",
              "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone\nHidden=true\n");
    writeFile(apps + "helper.desktop",
              "[Desktop Entry]\nType=Application\nName=Helper\nExec=helper\nNoDisplay=true\n");
    writeFile(apps + "site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://x/\n");
    writeFile(apps + ".dotted.desktop", "[Desktop Entry]\nType=Application\nName=Dotted\n"
                                        "Exec=dotted\nIcon=pelto-test-icon\n");
    writeFile(apps + "vendor/tool.desktop",
              "[Desktop Entry]\nType=Application\nName=Vendor Tool\nExec=tool\n");
    // A minimal icon theme in the user's data folder, where the desktop looks first.
    const QString theme = dataHome() + "/icons/hicolor/";
    writeFile(theme + "index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n"
                                     "[32x32/apps]\nSize=32\nType=Fixed\n");
    writeIcon(theme + "32x32/apps/pelto-test-icon.png", Qt::red);

    m_appSupport = m_dir.filePath("support");
    m_channel =
        std::make_unique<pelto::LocalChannel>(QString::fromLatin1(pelto::channels::kTracking));
    m_handler = std::make_unique<TrackingHandler>(m_channel.get(), &m_windows, m_appSupport);
}

void TrackingHandlerTest::indexListsApplicationsAndExportsTheirIcons() {
    const HostReply reply = call("indexAllApps");
    QVERIFY(reply.isValue());
    QCOMPARE(
        QString::fromStdString(reply.value.dump()),
        QStringLiteral(R"([[".dotted","Dotted"],["org.example.Alpha","Alpha Editor"],)"
                       R"(["org.example.Beta","Beta Viewer"],["vendor-tool","Vendor Tool"]])"));

    const QDir icons(m_appSupport + "/app_icons");
    QCOMPARE(icons.entryList(QDir::Files | QDir::Hidden),
             (QStringList{"org.example.Alpha.png", "org.example.Beta.png"}));
    const QImage alpha(icons.filePath("org.example.Alpha.png"));
    QVERIFY(!alpha.isNull());
    QCOMPARE(alpha.pixelColor(alpha.width() / 2, alpha.height() / 2), QColor(Qt::red));
    const QImage beta(icons.filePath("org.example.Beta.png"));
    QCOMPARE(beta.pixelColor(beta.width() / 2, beta.height() / 2), QColor(Qt::blue));
}

void TrackingHandlerTest::appSupportPathIsCreated() {
    const HostReply reply = call("getAppSupportPath");
    QVERIFY(reply.isValue());
    QCOMPARE(QString::fromStdString(reply.value.get<std::string>()), m_appSupport);
    QVERIFY(QFileInfo(m_appSupport + "/app_icons").isDir());
}

void TrackingHandlerTest::appSupportPathBlockedByAFile() {
    const QString blocked = m_dir.filePath("blocked");
    writeFile(blocked, "a file where the folder must be");
    pelto::LocalChannel channel(QString::fromLatin1(pelto::channels::kTracking));
    TrackingHandler handler(&channel, &m_windows, blocked);
    const HostReply reply =
        QCoro::waitFor(channel.invoke(QStringLiteral("getAppSupportPath"), nullptr));
    QVERIFY(reply.isError());
}

void TrackingHandlerTest::runningAppsAndActivation() {
    TestWindow alpha("alphaedit", "AlphaEdit", "Alpha — document");
    TestWindow beta("betaview", "BetaView", "Beta");
    QVERIFY(alpha.id != 0 && beta.id != 0);

    // The window manager lists a window once it manages it.
    auto running = [this] {
        const HostReply reply = call("getRunningAppBundleIds");
        return reply.isValue() ? QString::fromStdString(reply.value.dump()) : QString("error");
    };
    QTRY_VERIFY_WITH_TIMEOUT(running().contains("\"org.example.Alpha\"") &&
                                 running().contains("\"org.example.Beta\""),
                             10000);
    // The display answers, but the agent has not marked itself trusted yet.
    const QString trustFlag = QString::fromStdString(pelto::paths::axTrustedFlagPath());
    QFile::remove(trustFlag);
    QVERIFY(call("hasPermissions").value == Value(false));
    QVERIFY(QDir().mkpath(QFileInfo(trustFlag).path()));
    QFile flag(trustFlag);
    QVERIFY(flag.open(QIODevice::WriteOnly));
    flag.close();
    QVERIFY(call("hasPermissions").value == Value(true));

    Value toAlpha = Value::object();
    toAlpha["bundleId"] = "org.example.Alpha";
    QVERIFY(call("activateApp", toAlpha).isValue());
    QTRY_COMPARE_WITH_TIMEOUT(m_windows.activeWindow().value_or(X11Windows::Window{}).id, alpha.id,
                              10000);
    QCOMPARE(QString::fromStdString(call("getActiveAppName").value.dump()),
             QStringLiteral("\"Alpha Editor\""));

    Value toBeta = Value::object();
    toBeta["bundleId"] = "org.example.Beta";
    QVERIFY(call("activateApp", toBeta).isValue());
    QTRY_COMPARE_WITH_TIMEOUT(m_windows.activeWindow().value_or(X11Windows::Window{}).id, beta.id,
                              10000);
    QCOMPARE(QString::fromStdString(call("getActiveAppName").value.dump()),
             QStringLiteral("\"Beta Viewer\""));
}

void TrackingHandlerTest::activateAppRefusals_data() {
    QTest::addColumn<QString>("argumentsJson");
    QTest::addColumn<QString>("errorCode");
    QTest::addRow("not running") << R"({"bundleId":"org.example.Missing"})"
                                 << "not-running";
    // An id is only ever compared, never run.
    QTest::addRow("shell text") << R"({"bundleId":"x; touch /tmp/pelto-pwned"})"
                                << "not-running";
    QTest::addRow("not a map") << R"("org.example.Alpha")"
                               << "bad-arguments";
    QTest::addRow("id not a text") << R"({"bundleId":7})"
                                   << "bad-arguments";
}

void TrackingHandlerTest::activateAppRefusals() {
    QFETCH(QString, argumentsJson);
    QFETCH(QString, errorCode);
    const HostReply reply = call("activateApp", Value::parse(argumentsJson.toStdString()));
    QVERIFY(reply.isError());
    QCOMPARE(reply.errorCode, errorCode);
    QVERIFY(!QFile::exists("/tmp/pelto-pwned"));
}

void TrackingHandlerTest::withoutAnXServer() {
    X11Windows nowhere(":987");
    QVERIFY(!nowhere.serverAnswers());
    pelto::LocalChannel channel(QString::fromLatin1(pelto::channels::kTracking));
    TrackingHandler handler(&channel, &nowhere, m_appSupport);
    auto invoke = [&channel](const char *method) {
        return QCoro::waitFor(channel.invoke(QString::fromLatin1(method), nullptr));
    };
    QVERIFY(invoke("hasPermissions").value == Value(false));
    QVERIFY(invoke("getActiveAppName").value.is_null());
    QVERIFY(invoke("getRunningAppBundleIds").isError());
}

QTEST_MAIN(TrackingHandlerTest)
#include "TrackingHandlerTest.moc"
