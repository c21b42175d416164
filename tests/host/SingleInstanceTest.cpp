// One Pelto per user: two real `pelto` hosts started at the same moment, round after round,
// under Xvfb with the real devbackend. Exactly one keeps running and keeps its login-link
// socket; the other hands over to it and ends with status 0. Each round's survivor is killed,
// as a crash would end it, so the next round also starts over a stale socket. The same holds in
// a session without a usable runtime folder, where lock and socket live in the App's data
// folder.
#include "DevBackendProcess.h"
#include "LoginLinkServer.h"
#include "PeltoProcess.h"
#include "SingleInstanceLock.h"

#include <QtTest>

#include <memory>

using namespace pelto::testing;

class SingleInstanceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevBackendProcess> m_backend;

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "runs under tests/support/with-x11");
        m_backend = std::make_unique<DevBackendProcess>(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(m_backend->start());
    }

    void cleanupTestCase() {
        if (m_backend)
            m_backend->stop();
    }

    void twoStartsAtOnceLeaveOneRunning_data() {
        QTest::addColumn<QString>("runtime");
        QTest::addRow("runtime folder") << QStringLiteral("set");
        QTest::addRow("XDG_RUNTIME_DIR unset") << QStringLiteral("unset");
        QTest::addRow("XDG_RUNTIME_DIR names a missing folder") << QStringLiteral("missing");
    }

    void twoStartsAtOnceLeaveOneRunning() {
        QFETCH(QString, runtime);
        // This process hands over to the one left as a third start would: with the same
        // environment, and the App's names for its data folder.
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const auto restoreRuntime = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
        QTemporaryDir scratch;
        if (runtime == QLatin1String("unset"))
            qunsetenv("XDG_RUNTIME_DIR");
        else if (runtime == QLatin1String("missing"))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("gone"))));
        QCoreApplication::setOrganizationName(QStringLiteral("quillfen"));
        QCoreApplication::setApplicationName(QStringLiteral("Pelto"));
        const auto environment = [&runtime](PeltoProcess &pelto) {
            QProcessEnvironment env = pelto.process().processEnvironment();
            if (runtime != QLatin1String("set")) {
                env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
                if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
                    env.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                               qEnvironmentVariable("XDG_RUNTIME_DIR"));
            }
            pelto.process().setProcessEnvironment(env);
        };
        // Without a runtime folder the socket lies in the App's data folder, beside the lock.
        const QString socketFolder =
            runtime == QLatin1String("set")
                ? qEnvironmentVariable("XDG_RUNTIME_DIR")
                : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

        const QString link =
            QStringLiteral("org.quillfen.pelto://login-callback?code=c0de&state=s");
        for (int round = 0; round < 5; ++round) {
            // A host makes the missing runtime folder as it starts (Qt does); each round starts
            // without it again, with the next start finding it there.
            if (runtime == QLatin1String("missing"))
                QVERIFY(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).removeRecursively());
            PeltoProcess first(m_backend->baseUrl());
            PeltoProcess second(m_backend->baseUrl());
            environment(first);
            environment(second);
            // Started from elsewhere (a browser handing over a link, a sandbox) a host may see
            // a temporary folder of its own: no place for a lock that every start must find.
            if (runtime == QLatin1String("unset")) {
                const QString ownTemp = scratch.filePath(QStringLiteral("tmp"));
                QVERIFY(QDir().mkpath(ownTemp));
                QProcessEnvironment env = second.process().processEnvironment();
                env.insert(QStringLiteral("TMPDIR"), ownTemp);
                second.process().setProcessEnvironment(env);
            }
            // Every other round the second start carries a login link.
            QVERIFY(first.start());
            QVERIFY(second.start(round % 2 ? QStringList{link} : QStringList{}));
            const auto ended = [&] {
                return first.process().state() == QProcess::NotRunning ||
                       second.process().state() == QProcess::NotRunning;
            };
            QVERIFY2(QTest::qWaitFor(ended, kStartMs),
                     qPrintable(QStringLiteral("round %1: both still run\nfirst:\n%2\nsecond:\n%3")
                                    .arg(round)
                                    .arg(first.recentOutput(), second.recentOutput())));
            const bool firstEnded = first.process().state() == QProcess::NotRunning;
            PeltoProcess &gone = firstEnded ? first : second;
            PeltoProcess &kept = firstEnded ? second : first;
            QVERIFY2(gone.process().exitStatus() == QProcess::NormalExit &&
                         gone.process().exitCode() == 0,
                     qPrintable(gone.output()));
            QVERIFY2(!gone.waitForLine(QStringLiteral("^pelto: Pelto is already running \\(pid "
                                                      "\\d+\\); handed the "),
                                       kStepMs)
                          .isEmpty(),
                     qPrintable(gone.output()));

            // The one left shows its window and still answers on its socket.
            QVERIFY2(!kept.waitForLine(QStringLiteral("^pelto: first frame of /auth at "), kStartMs)
                          .isEmpty(),
                     qPrintable(kept.output()));
            QCOMPARE(kept.process().state(), QProcess::Running);
            // Where the one left listens, as a third start learns it: from beside the lock.
            const SingleInstanceLock held;
            QVERIFY(!held.isHeld());
            QVERIFY2(held.holderServerName().startsWith(socketFolder + QLatin1Char('/')),
                     qPrintable(held.holderServerName()));
            QVERIFY2(LoginLinkServer::handOff(QString(), std::chrono::seconds(10),
                                              held.holderServerName()),
                     qPrintable(kept.output()));
            QCOMPARE(kept.process().state(), QProcess::Running);

            kept.process().kill();
            QVERIFY(kept.process().waitForFinished(kStepMs));
        }
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
