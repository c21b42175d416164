#include "core/services/AppIndexService.h"
#include "FakeHost.h"
#include "LogCapture.h"
#include "data/datasources/platform/TrackingPlatform.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using pelto::Value;
using pelto::data::TrackingPlatform;
using pelto::services::AppEntry;
using pelto::services::AppIndexService;
using pelto::testing::FakeHost;
using pelto::testing::LogCapture;

namespace {

const QString kTracking = QString::fromLatin1(pelto::channels::kTracking);
const QString kIndexAllApps = QStringLiteral("indexAllApps");

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList names(const QList<AppEntry> &apps) {
    QStringList out;
    for (const AppEntry &app : apps)
        out.append(app.name);
    return out;
}

// The error text of a failed getApps, or an empty text when it succeeded.
QCoro::Task<QString> getAppsFailure(AppIndexService *service) {
    try {
        co_await service->getApps();
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

// A host whose tracking channel serves one folder and one list of installed applications.
struct Fixture {
    explicit Fixture(const QString &folder, const char *pairs = "[]") {
        host.answer(kTracking, QStringLiteral("getAppSupportPath"), folder.toStdString());
        host.answer(kTracking, kIndexAllApps, Value::parse(pairs));
    }
    qsizetype indexCalls() const { return host.calls(kTracking, kIndexAllApps).size(); }

    FakeHost host;
    TrackingPlatform platform{&host};
    AppIndexService service{&platform};
};

} // namespace

class AppIndexServiceTest : public QObject {
    Q_OBJECT
private slots:
    void buildsSortsAndStoresTheHostsList_data();
    void buildsSortsAndStoresTheHostsList();
    void aGoodFileIsUsedWithoutAskingTheHost_data();
    void aGoodFileIsUsedWithoutAskingTheHost();
    void aBadFileIsLoggedAndReplaced_data();
    void aBadFileIsLoggedAndReplaced();
    void aSecondCallIsServedFromMemory();
    void rebuildIndexReplacesTheFile();
    void failures_data();
    void failures();
    void aFailedHostIndexIsNeitherKeptNorStored();
    void anEmptyFolderMeansNoFile();
    void runningIdsAreASet();
    void iconPaths_data();
    void iconPaths();
};

void AppIndexServiceTest::buildsSortsAndStoresTheHostsList_data() {
    QTest::addColumn<QByteArray>("pairs");
    QTest::addColumn<QStringList>("expectedNames");
    QTest::addColumn<QByteArray>("expectedFile");
    QTest::addRow("lower-cased names")
        << QByteArray(R"([["b","beta"],["a","Alpha"],["g","Gamma"]])")
        << QStringList{"Alpha", "beta", "Gamma"}
        << QByteArray(R"([{"bundleId":"a","name":"Alpha"},{"bundleId":"b","name":"beta"},)"
                      R"({"bundleId":"g","name":"Gamma"}])");
    // Code units, not a locale: '_' sorts before letters and 'ä' after 'z'.
    QTest::addRow("code units")
        << QByteArray(R"([["z","zeal"],["u","Ärger"],["t","_tool"]])")
        << QStringList{"_tool", "zeal", "Ärger"}
        << QByteArray(R"([{"bundleId":"t","name":"_tool"},{"bundleId":"z","name":"zeal"},)"
                      R"({"bundleId":"u","name":"Ärger"}])");
    QTest::addRow("extra values ignored")
        << QByteArray(R"([["code","Code","extra"]])") << QStringList{"Code"}
        << QByteArray(R"([{"bundleId":"code","name":"Code"}])");
    QTest::addRow("empty host list is stored")
        << QByteArray("[]") << QStringList{} << QByteArray("[]");
}

void AppIndexServiceTest::buildsSortsAndStoresTheHostsList() {
    QFETCH(QByteArray, pairs);
    QFETCH(QStringList, expectedNames);
    QFETCH(QByteArray, expectedFile);
    QTemporaryDir dir;
    Fixture f(dir.path(), pairs.constData());

    const QList<AppEntry> apps = QCoro::waitFor(f.service.getApps());

    QCOMPARE(names(apps), expectedNames);
    QCOMPARE(readAll(dir.filePath("app_index.json")), expectedFile);
    QCOMPARE(f.indexCalls(), 1);
}

void AppIndexServiceTest::aGoodFileIsUsedWithoutAskingTheHost_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expectedNames");
    QTest::addRow("empty list") << QByteArray("[]") << QStringList{};
    QTest::addRow("kept in the file's order")
        << QByteArray(R"([{"bundleId":"z","name":"Zed"},{"name":"Ant","bundleId":"a","x":1}])")
        << QStringList{"Zed", "Ant"};
}

void AppIndexServiceTest::aGoodFileIsUsedWithoutAskingTheHost() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expectedNames);
    QTemporaryDir dir;
    writeAll(dir.filePath("app_index.json"), file);
    Fixture f(dir.path(), R"([["h","From host"]])");
    LogCapture log;

    QCOMPARE(names(QCoro::waitFor(f.service.getApps())), expectedNames);
    QCOMPARE(f.indexCalls(), 0);
    QCOMPARE(readAll(dir.filePath("app_index.json")), file);
    QVERIFY(log.lines().isEmpty());
}

void AppIndexServiceTest::aBadFileIsLoggedAndReplaced_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addRow("an object") << QByteArray(R"({"bundleId":"a","name":"A"})");
    QTest::addRow("not JSON") << QByteArray("[{\"bundleId\":");
    QTest::addRow("empty file") << QByteArray();
    QTest::addRow("name missing") << QByteArray(R"([{"bundleId":"a"}])");
    QTest::addRow("id not a text") << QByteArray(R"([{"bundleId":1,"name":"A"}])");
    QTest::addRow("element not a map") << QByteArray(R"(["a"])");
}

void AppIndexServiceTest::aBadFileIsLoggedAndReplaced() {
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    writeAll(dir.filePath("app_index.json"), file);
    Fixture f(dir.path(), R"([["h","From host"]])");
    LogCapture log;

    QCOMPARE(names(QCoro::waitFor(f.service.getApps())), QStringList{"From host"});

    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().startsWith("Ostrel: bad app_index.json, rebuilding: "),
             qPrintable(log.lines().first()));
    QCOMPARE(readAll(dir.filePath("app_index.json")),
             QByteArray(R"([{"bundleId":"h","name":"From host"}])"));
}

void AppIndexServiceTest::aSecondCallIsServedFromMemory() {
    QTemporaryDir dir;
    Fixture f(dir.path(), R"([["a","Alpha"]])");
    const QList<AppEntry> first = QCoro::waitFor(f.service.getApps());
    writeAll(dir.filePath("app_index.json"), R"([{"bundleId":"x","name":"Changed"}])");

    // Served from memory again and again: returning the kept list must not use it up.
    QCOMPARE(QCoro::waitFor(f.service.getApps()), first);
    QCOMPARE(QCoro::waitFor(f.service.getApps()), first);
    QCOMPARE(QCoro::waitFor(f.service.getAppSupportPath()), dir.path());
    QCOMPARE(QCoro::waitFor(f.service.getAppSupportPath()), dir.path());
    QCOMPARE(f.indexCalls(), 1);
    QCOMPARE(f.host.calls(kTracking, QStringLiteral("getAppSupportPath")).size(), 1);
}

void AppIndexServiceTest::rebuildIndexReplacesTheFile() {
    QTemporaryDir dir;
    writeAll(dir.filePath("app_index.json"), R"([{"bundleId":"old","name":"Old"}])");
    Fixture f(dir.path(), R"([["new","New"]])");
    QCOMPARE(names(QCoro::waitFor(f.service.getApps())), QStringList{"Old"});

    QCOMPARE(names(QCoro::waitFor(f.service.rebuildIndex())), QStringList{"New"});
    QCOMPARE(names(QCoro::waitFor(f.service.getApps())), QStringList{"New"});
    QCOMPARE(readAll(dir.filePath("app_index.json")),
             QByteArray(R"([{"bundleId":"new","name":"New"}])"));
}

void AppIndexServiceTest::failures_data() {
    QTest::addColumn<QString>("folderInside"); // relative to the temporary folder
    QTest::addColumn<QByteArray>("pairs");
    QTest::addColumn<QString>("expectedError");
    QTest::addRow("short pair") << QString() << QByteArray(R"([["a","A"],["b"]])")
                                << "indexAllApps: an application has 1 of its two values";
    // A file where the folder must be: the index cannot be written.
    QTest::addRow("folder is a file")
        << "blocker" << QByteArray(R"([["a","A"]])") << "cannot write";
}

void AppIndexServiceTest::failures() {
    QFETCH(QString, folderInside);
    QFETCH(QByteArray, pairs);
    QFETCH(QString, expectedError);
    QTemporaryDir dir;
    QString folder = dir.path();
    if (!folderInside.isEmpty()) {
        folder = dir.filePath(folderInside);
        writeAll(folder, "not a folder");
    }
    Fixture f(folder, pairs.constData());

    const QString error = QCoro::waitFor(getAppsFailure(&f.service));
    QVERIFY2(error.startsWith(expectedError), qPrintable(error));
    QVERIFY(!QFile::exists(dir.filePath("app_index.json")));
}

void AppIndexServiceTest::aFailedHostIndexIsNeitherKeptNorStored() {
    QTemporaryDir dir;
    Fixture f(dir.path());
    f.host.fail(kTracking, kIndexAllApps, QStringLiteral("E_SCAN"));
    LogCapture log;

    QVERIFY(QCoro::waitFor(f.service.getApps()).isEmpty());
    QCOMPARE(log.lines(), QStringList{"Ostrel: indexAllApps error: E_SCAN"});
    QVERIFY(!QFile::exists(dir.filePath("app_index.json")));

    // The host recovered: the next call asks again and stores its list.
    f.host.answer(kTracking, kIndexAllApps, Value::parse(R"([["a","Alpha"]])"));
    QCOMPARE(names(QCoro::waitFor(f.service.getApps())), QStringList{"Alpha"});
    QCOMPARE(readAll(dir.filePath("app_index.json")),
             QByteArray(R"([{"bundleId":"a","name":"Alpha"}])"));
}

void AppIndexServiceTest::anEmptyFolderMeansNoFile() {
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    Fixture f(QString(), R"([["b","Beta"],["a","Alpha"]])");

    QCOMPARE(names(QCoro::waitFor(f.service.getApps())), (QStringList{"Alpha", "Beta"}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QVERIFY(!QFile::exists(QStringLiteral("/app_index.json")));
    QCOMPARE(f.service.cachedAppSupportPath(), std::nullopt);

    // The empty folder is not kept: a later call asks the host for it again.
    QCOMPARE(QCoro::waitFor(f.service.getAppSupportPath()), QString());
    QCOMPARE(f.host.calls(kTracking, QStringLiteral("getAppSupportPath")).size(), 3);
}

void AppIndexServiceTest::runningIdsAreASet() {
    FakeHost host;
    host.answer(kTracking, QStringLiteral("getRunningAppBundleIds"),
                Value::parse(R"(["firefox","code","firefox"])"));
    TrackingPlatform platform(&host);
    AppIndexService service(&platform);

    QCOMPARE(QCoro::waitFor(service.getRunningBundleIds()), (QSet<QString>{"firefox", "code"}));
    QCoro::waitFor(service.getRunningBundleIds());
    QCOMPARE(host.calls(kTracking, QStringLiteral("getRunningAppBundleIds")).size(), 2);

    host.fail(kTracking, QStringLiteral("getRunningAppBundleIds"), QStringLiteral("E"));
    LogCapture log;
    QVERIFY(QCoro::waitFor(service.getRunningBundleIds()).isEmpty());
}

void AppIndexServiceTest::iconPaths_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    const QString base = QStringLiteral("/home/u/.local/share/quillfen/Pelto");
    QTest::addRow("plain id") << base << "org.gnome.Terminal"
                              << base + "/app_icons/org.gnome.Terminal.png";
    QTest::addRow("dashes") << base << "firefox-esr" << base + "/app_icons/firefox-esr.png";
    QTest::addRow("slash") << base << "../../.bashrc" << QString();
    QTest::addRow("inner slash") << base << "a/b" << QString();
    QTest::addRow("dot dot inside") << base << "a..b" << QString();
    QTest::addRow("leading dot") << base << ".hidden" << QString();
    QTest::addRow("empty id") << base << "" << QString();
    QTest::addRow("no folder") << QString() << "firefox" << QString();
}

void AppIndexServiceTest::iconPaths() {
    QFETCH(QString, folder);
    QFETCH(QString, id);
    QFETCH(QString, expected);
    QCOMPARE(AppIndexService::iconPath(folder, id), expected);
    QCOMPARE(AppIndexService::iconFolder(folder),
             folder.isEmpty() ? QString() : folder + "/app_icons");
}

QTEST_GUILESS_MAIN(AppIndexServiceTest)
#include "AppIndexServiceTest.moc"
