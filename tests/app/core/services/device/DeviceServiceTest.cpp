#include "DbFixture.h"

#include "core/platform/Preferences.h"
#include "core/services/device/DeviceService.h"
#include "core/services/device/MachineInfo.h"
#include "core/services/device/SystemMachineInfo.h"

#include <QCoro/QCoroSignal>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace pelto;
using services::DeviceService;

namespace {

// Scripted machine answers. With `hold` set, machineId() waits for release() before answering.
class FakeMachineInfo : public QObject, public services::MachineInfo {
    Q_OBJECT
public:
    std::optional<QString> id;
    std::optional<QString> pretty;
    QString host = QStringLiteral("box");
    bool fail = false;
    bool hold = false;
    int idCalls = 0;

    QCoro::Task<std::optional<QString>> machineId() override {
        ++idCalls;
        if (hold)
            co_await qCoro(this, &FakeMachineInfo::released);
        if (fail)
            throw std::runtime_error("no machine id");
        co_return std::optional<QString>(id);
    }
    QCoro::Task<std::optional<QString>> prettyHostName() override {
        if (fail)
            throw std::runtime_error("no machine info");
        co_return std::optional<QString>(pretty);
    }
    QString hostName() override { return host; }

    void release() { emit released(); }

signals:
    void released();
};

const QString kMachineId = QStringLiteral("0123456789abcdef0123456789abcdef");

} // namespace

class DeviceServiceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    std::unique_ptr<platform::Preferences> freshPreferences() {
        return platform::Preferences::load(
            m_dir.filePath(QStringLiteral("p%1.json").arg(++m_files)));
    }
    QString writeFile(const QByteArray &content) {
        const QString path = m_dir.filePath(QStringLiteral("f%1").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void appSpecificIdIsAStableUuidThatHidesTheMachineId() {
        const QString id = DeviceService::appSpecificId(kMachineId);
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                   "[0-9a-f]{12}$"))
                    .match(id)
                    .hasMatch());
        QCOMPARE(DeviceService::appSpecificId(kMachineId), id);
        QVERIFY(!QString(id).remove(u'-').contains(kMachineId.left(8)));
        QVERIFY(DeviceService::appSpecificId(QStringLiteral("0123456789abcdef0123456789abcdee")) !=
                DeviceService::appSpecificId(kMachineId));
    }

    void deviceIdFallbacks_data() {
        QTest::addColumn<QString>("machineId"); // empty: none
        QTest::addColumn<bool>("machineInfoFails");
        QTest::addColumn<QString>("stored");   // null: absent
        QTest::addColumn<QString>("expected"); // "hash" / "random"
        QTest::addRow("machine id") << kMachineId << false << QString() << "hash";
        QTest::addRow("machine id replaces a stored random id")
            << kMachineId << false << QStringLiteral("stored-id") << "hash";
        QTest::addRow("no machine id, stored id")
            << QString() << false << QStringLiteral("stored-id") << "stored-id";
        QTest::addRow("no machine id, nothing stored")
            << QString() << false << QString() << "random";
        QTest::addRow("machine info fails, stored id")
            << kMachineId << true << QStringLiteral("stored-id") << "stored-id";
        QTest::addRow("machine info fails, nothing stored")
            << kMachineId << true << QString() << "random";
    }
    void deviceIdFallbacks() {
        QFETCH(QString, machineId);
        QFETCH(bool, machineInfoFails);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        auto prefs = freshPreferences();
        if (!stored.isNull())
            prefs->setString(QStringLiteral("ostrel_device_id"), stored);
        auto info = std::make_unique<FakeMachineInfo>();
        if (!machineId.isEmpty())
            info->id = machineId;
        info->fail = machineInfoFails;
        int randoms = 0;
        DeviceService service(prefs.get(), std::move(info),
                              [&randoms] { return QStringLiteral("random-%1").arg(++randoms); });

        const QString want = expected == "hash"     ? DeviceService::appSpecificId(kMachineId)
                             : expected == "random" ? QStringLiteral("random-1")
                                                    : expected;
        QCOMPARE(awaitOk(service.getDeviceId()), want);
        QCOMPARE(prefs->getString(QStringLiteral("ostrel_device_id")), want);
        QCOMPARE(awaitOk(service.getDeviceId()), want);
        QCOMPARE(randoms, expected == "random" ? 1 : 0);
    }

    void concurrentFirstCallsShareOneId() {
        auto prefs = freshPreferences();
        auto owned = std::make_unique<FakeMachineInfo>();
        FakeMachineInfo *info = owned.get();
        info->hold = true;
        int randoms = 0;
        DeviceService service(prefs.get(), std::move(owned),
                              [&randoms] { return QStringLiteral("random-%1").arg(++randoms); });

        QCoro::Task<QString> first = service.getDeviceId();
        QCoro::Task<QString> second = service.getDeviceId();
        QCOMPARE(info->idCalls, 1);
        info->release();
        QCOMPARE(awaitOk(std::move(first)), QStringLiteral("random-1"));
        QCOMPARE(awaitOk(std::move(second)), QStringLiteral("random-1"));
        QCOMPARE(randoms, 1);
        QCOMPARE(prefs->getString(QStringLiteral("ostrel_device_id")), QStringLiteral("random-1"));
    }

    void deviceName_data() {
        QTest::addColumn<QString>("pretty"); // null: none
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("expected");
        QTest::addRow("pretty name")
            << QStringLiteral(" Ana’s Laptop \n") << false << QStringLiteral("ana.local")
            << QStringLiteral("Ana’s Laptop");
        QTest::addRow("blank pretty name") << QStringLiteral("   ") << false
                                           << QStringLiteral("ana.local") << QStringLiteral("ana");
        QTest::addRow("no pretty name")
            << QString() << false << QStringLiteral("studio.local") << QStringLiteral("studio");
        QTest::addRow("every .local removed")
            << QString() << false << QStringLiteral("a.local.b.local") << QStringLiteral("a.b");
        QTest::addRow("machine info fails")
            << QStringLiteral("Pretty") << true << QStringLiteral("box") << QStringLiteral("box");
    }
    void deviceName() {
        QFETCH(QString, pretty);
        QFETCH(bool, fails);
        QFETCH(QString, host);
        QFETCH(QString, expected);
        auto prefs = freshPreferences();
        auto owned = std::make_unique<FakeMachineInfo>();
        FakeMachineInfo *info = owned.get();
        if (!pretty.isNull())
            info->pretty = pretty;
        info->fail = fails;
        info->host = host;
        DeviceService service(prefs.get(), std::move(owned));
        QCOMPARE(awaitOk(service.getDeviceName()), expected);
        info->host = QStringLiteral("renamed");
        info->pretty = QStringLiteral("Renamed");
        QCOMPARE(awaitOk(service.getDeviceName()), expected);
    }

    void systemMachineInfoReadsTheFiles_data() {
        QTest::addColumn<QByteArray>("machineIdFile"); // empty: missing file
        QTest::addColumn<QByteArray>("machineInfoFile");
        QTest::addColumn<QString>("machineId"); // null: none
        QTest::addColumn<QString>("pretty");    // null: none
        QTest::addRow("plain") << QByteArray("0123456789ABCDEF0123456789abcdef\n")
                               << QByteArray("PRETTY_HOSTNAME=Studio\n") << kMachineId
                               << QStringLiteral("Studio");
        QTest::addRow("double quotes, comments, other keys")
            << QByteArray("0123456789abcdef0123456789abcdef")
            << QByteArray("# set by hostnamectl\nCHASSIS=laptop\nPRETTY_HOSTNAME=\"Ana's "
                          "\\\"Work\\\" Laptop\"\nDEPLOYMENT=x\n")
            << kMachineId << QStringLiteral("Ana's \"Work\" Laptop");
        QTest::addRow("single quotes, UTF-8") << QByteArray("0123456789abcdef0123456789abcdef")
                                              << QByteArray("PRETTY_HOSTNAME='Łukasz – desk'\n")
                                              << kMachineId << QStringLiteral("Łukasz – desk");
        QTest::addRow("uninitialized machine id, no key")
            << QByteArray("uninitialized\n") << QByteArray("CHASSIS=desktop\n") << QString()
            << QString();
        QTest::addRow("short id") << QByteArray("0123456789abcdef") << QByteArray() << QString()
                                  << QString();
        QTest::addRow("zero id") << QByteArray(32, '0') << QByteArray() << QString() << QString();
        QTest::addRow("missing files") << QByteArray() << QByteArray() << QString() << QString();
    }
    void systemMachineInfoReadsTheFiles() {
        QFETCH(QByteArray, machineIdFile);
        QFETCH(QByteArray, machineInfoFile);
        QFETCH(QString, machineId);
        QFETCH(QString, pretty);
        const QString missing = m_dir.filePath(QStringLiteral("missing"));
        services::SystemMachineInfo info(
            machineIdFile.isEmpty() ? missing : writeFile(machineIdFile),
            machineInfoFile.isEmpty() ? missing : writeFile(machineInfoFile));
        QCOMPARE(awaitOk(info.machineId()).value_or(QString()), machineId);
        QCOMPARE(awaitOk(info.prettyHostName()).value_or(QString()), pretty);
    }
};

QTEST_GUILESS_MAIN(DeviceServiceTest)
#include "DeviceServiceTest.moc"
