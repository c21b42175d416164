#include "core/platform/network/ConnectivityMonitor.h"
#include "core/platform/network/AlwaysOnlineConnectivityMonitor.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/platform/network/GLibConnectivityMonitor.h"

#include "PendingTask.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>

#include <cstring>
#include <stdexcept>

using pelto::platform::AlwaysOnlineConnectivityMonitor;
using pelto::platform::ConnectivityMonitor;
using pelto::platform::FakeConnectivityMonitor;
using pelto::platform::GLibConnectivityMonitor;
using Kind = ConnectivityMonitor::LinkKind;

namespace {

// Every monitor here answers without waiting, so the task is finished when it returns.
ConnectivityMonitor::Links checkNow(ConnectivityMonitor &monitor) {
    auto outcome = startTracking(monitor.checkConnectivity());
    if (!outcome->done)
        throw std::runtime_error("the check did not answer at once");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return *outcome->value;
}

constexpr auto kProbeFlag = "--probe-connectivity";

// Runs inside the test's own empty network namespace: prints the real monitor's state, then
// gives the namespace a default route and prints the change event the monitor sends.
int runProbe(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    auto monitor = GLibConnectivityMonitor::create();
    if (!monitor) {
        out << "no-monitor" << Qt::endl;
        return 3;
    }
    out << "initial=" << ConnectivityMonitor::describe(checkNow(*monitor)) << Qt::endl;

    QSignalSpy changes(monitor.get(), &ConnectivityMonitor::connectivityChanged);
    const int up = QProcess::execute(QStringLiteral("ip"), {"link", "set", "lo", "up"});
    const int route =
        QProcess::execute(QStringLiteral("ip"), {"route", "add", "default", "dev", "lo"});
    if (up != 0 || route != 0) {
        out << "route-failed" << Qt::endl;
        return 0;
    }
    // GLib may report the loopback link coming up first; wait for a state with a link.
    for (int i = 0; i < 20; ++i) {
        for (const QList<QVariant> &args : changes) {
            const auto links = args.at(0).value<ConnectivityMonitor::Links>();
            if (ConnectivityMonitor::isOnline(links)) {
                out << "changed=" << ConnectivityMonitor::describe(links) << Qt::endl;
                return 0;
            }
        }
        changes.wait(500);
    }
    out << "changed=none" << Qt::endl;
    return 0;
}

} // namespace

// The connectivity seam: what counts as online, the fake tests switch, the always-online
// stand-in, and GLib's real monitor in an empty network namespace of the test's own.
class ConnectivityMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void onlineWhenAnyKindIsALink_data() {
        QTest::addColumn<ConnectivityMonitor::Links>("links");
        QTest::addColumn<bool>("online");
        QTest::addRow("empty") << ConnectivityMonitor::Links{} << false;
        QTest::addRow("none") << ConnectivityMonitor::Links{Kind::None} << false;
        QTest::addRow("network") << ConnectivityMonitor::Links{Kind::Network} << true;
        QTest::addRow("none and network")
            << ConnectivityMonitor::Links{Kind::None, Kind::Network} << true;
    }

    void onlineWhenAnyKindIsALink() {
        QFETCH(ConnectivityMonitor::Links, links);
        QFETCH(bool, online);
        QCOMPARE(ConnectivityMonitor::isOnline(links), online);
    }

    void fakeSendsEverySwitchAndCanFail() {
        FakeConnectivityMonitor monitor(false);
        QSignalSpy changes(&monitor, &ConnectivityMonitor::connectivityChanged);
        QVERIFY(!ConnectivityMonitor::isOnline(checkNow(monitor)));
        monitor.setOnline(true);
        monitor.setOnline(true);
        QCOMPARE(changes.size(), 2);
        QVERIFY(ConnectivityMonitor::isOnline(checkNow(monitor)));
        // A check does not use up the state: the next one still sees the link.
        QVERIFY(ConnectivityMonitor::isOnline(checkNow(monitor)));
        monitor.setCheckFailure(QStringLiteral("gone"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, checkNow(monitor));
        QCOMPARE(monitor.checkCount(), 4);
    }

    void alwaysOnlineReportsALink() {
        AlwaysOnlineConnectivityMonitor monitor;
        QVERIFY(ConnectivityMonitor::isOnline(checkNow(monitor)));
    }

    void realMonitorSeesNoLinkInAnEmptyNamespace() {
        QProcess probe;
        probe.start(QStringLiteral("unshare"),
                    {QStringLiteral("-n"), QCoreApplication::applicationFilePath(),
                     QString::fromLatin1(kProbeFlag)});
        QVERIFY(probe.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(probe.readAllStandardError());
        const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            if (out.isEmpty())
                QSKIP(qPrintable(QStringLiteral("unshare -n is not permitted here: ") + err));
            QFAIL(qPrintable(out + err));
        }
        QVERIFY2(out.contains(QStringLiteral("initial=[None]")), qPrintable(out + err));
        if (out.contains(QStringLiteral("route-failed")))
            QSKIP("the namespace could not be given a route, so no change was seen");
        QVERIFY2(out.contains(QStringLiteral("changed=[Network]")), qPrintable(out + err));
    }
};

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], kProbeFlag) == 0)
        return runProbe(argc, argv);
    QCoreApplication app(argc, argv);
    ConnectivityMonitorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ConnectivityMonitorTest.moc"
