#include "Logger.h"
#include "AgentTestSupport.h"
#include "FakeClock.h"

#include <QtTest>

using namespace pelto::agent;

class LoggerTest : public QObject {
    Q_OBJECT

private slots:
    void appendsStampedLines() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/pelto-agent.log";
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("written by someone else\n");
        }
        FakeClock clock(FakeClock::at("2025-03-07T14:05:09.999Z"));
        Logger logger(path.toStdString(), clock);
        QVERIFY(logger.hasFile());
        logger.log("PeltoAgent running — entering run loop");

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QString("written by someone else\n"
                         "[2025-03-07T14:05:09Z] PeltoAgent running — entering run loop\n"));
    }

    void neverCreatesTheFolder() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/missing/pelto-agent.log";
        Logger logger(path.toStdString());
        QVERIFY(!logger.hasFile());
        logger.log("goes to standard error only");
        QVERIFY(!QFileInfo::exists(dir.path() + "/missing"));
    }
};

QTEST_APPLESS_MAIN(LoggerTest)
#include "LoggerTest.moc"
