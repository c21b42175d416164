// One Pelto per user: two real `pelto` hosts started at the same moment, round after round,
// under Xvfb with the real devbackend. Exactly one keeps running and keeps its login-link
// socket; the other hands over to it and ends with status 0. Each round's survivor is killed,
// as a crash would end it, so the next round also starts over a stale socket.
#include "DevBackendProcess.h"
#include "LoginLinkServer.h"
#include "PeltoProcess.h"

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

    void twoStartsAtOnceLeaveOneRunning() {
        const QString link =
            QStringLiteral("org.quillfen.pelto://login-callback?code=c0de&state=s");
        for (int round = 0; round < 5; ++round) {
            PeltoProcess first(m_backend->baseUrl());
            PeltoProcess second(m_backend->baseUrl());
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
            QVERIFY2(LoginLinkServer::handOff(QString(), std::chrono::seconds(10)),
                     qPrintable(kept.output()));
            QCOMPARE(kept.process().state(), QProcess::Running);

            kept.process().kill();
            QVERIFY(kept.process().waitForFinished(kStepMs));
        }
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
