#include "DevBackendClient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>

using json = nlohmann::json;

namespace {

// The server on its own process, with the data folder a test chose; exposes what it printed.
struct Server {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray out;
    QByteArray err;
    quint16 port = 0;

    void start(const QString &dataDir) {
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process->start(
            QStringLiteral(PELTO_DEVBACKEND_PATH),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataDir});
        process->waitForStarted(10000);
    }
    // Waits for the port line; false when the process ended (or hung) without one.
    bool waitListening() {
        static const QRegularExpression re(
            QStringLiteral(R"(listening on http://127\.0\.0\.1:(\d+))"));
        for (int i = 0; i < 200; ++i) {
            out += process->readAllStandardOutput();
            err += process->readAllStandardError();
            const auto m = re.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                port = quint16(m.captured(1).toUInt());
                return true;
            }
            if (process->state() == QProcess::NotRunning)
                return false;
            process->waitForReadyRead(100);
        }
        return false;
    }
    // Waits for the process to end on its own; its exit code, or -1 when it kept running.
    int waitExit() {
        if (!process->waitForFinished(20000)) {
            process->kill();
            process->waitForFinished();
            return -1;
        }
        out += process->readAllStandardOutput();
        err += process->readAllStandardError();
        return process->exitCode();
    }
    void kill() {
        process->kill();
        process->waitForFinished();
    }
    void stop() {
        process->terminate();
        process->waitForFinished(10000);
    }
};

int modeOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Fills a database with a user and rows, through the server itself.
void addRows(quint16 port, int count) {
    DevBackendClient client;
    client.setBase(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    const auto [token, userId] = client.newUser();
    QVERIFY(!token.isEmpty());
    for (int i = 0; i < count; ++i) {
        const json row = {{"user_id", userId.toStdString()},
                          {"intention", std::string(3000, char('a' + i % 26))}};
        QCOMPARE(client
                     .call("POST", "/rest/v1/deep_sessions", QByteArray::fromStdString(row.dump()),
                           token)
                     .status,
                 201);
    }
}

} // namespace

// What the devbackend does with the files in its data folder: who may read them, and a database
// it must not serve from.
class DevBackendStorageTest : public QObject {
    Q_OBJECT

private slots:
    void refusesToStartOnABadDatabase_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("line");
        QTest::addRow("pages damaged, header intact") << "pages"
                                                      << "is damaged (quick_check:";
        QTest::addRow("not a database") << "whole"
                                        << "file is not a database";
    }

    void refusesToStartOnABadDatabase() {
        QFETCH(QString, damage);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString data = dir.filePath("data");
        {
            Server server;
            server.start(data);
            QVERIFY(server.waitListening());
            addRows(server.port, 40);
            if (QTest::currentTestFailed())
                return;
            server.stop();
        }
        QFile db(data + "/devbackend.db");
        QVERIFY(db.open(QIODevice::ReadWrite));
        const qint64 size = db.size();
        QVERIFY2(size > 60 * 4096, "too few pages to damage");
        // The first pages keep the header and the schema (written at the first start, before any
        // row), so the file still opens as a database; the last third, rows, is overwritten.
        db.seek(damage == "pages" ? size / 4096 * 2 / 3 * 4096 : 0);
        db.write(QByteArray(size - db.pos(), '\xa5'));
        db.close();

        Server server;
        server.start(data);
        QCOMPARE(server.waitExit(), 1);
        QVERIFY2(!server.out.contains("listening"), server.out.constData());
        QVERIFY2(server.err.contains(line.toUtf8()), server.err.constData());
    }

    void dataFilesAreOwnerOnly_data() {
        QTest::addColumn<bool>("loosenFirst");
        QTest::addRow("new folder") << false;
        QTest::addRow("folder left readable by an older version") << true;
    }

    void dataFilesAreOwnerOnly() {
        QFETCH(bool, loosenFirst);
        QTemporaryDir dir;
        const QString data = dir.filePath("nested/data");
        if (loosenFirst) {
            Server first;
            first.start(data);
            QVERIFY(first.waitListening());
            addRows(first.port, 3);
            // Killed, so the -wal and -shm files stay behind as well.
            first.kill();
            QVERIFY(QFile::exists(data + "/devbackend.db-wal"));
            for (const QString name :
                 {"devbackend.db", "devbackend.db-wal", "devbackend.db-shm", "jwt_secret"})
                QVERIFY(::chmod(QFile::encodeName(data + "/" + name).constData(), 0644) == 0);
            QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
        }

        Server server;
        server.start(data);
        QVERIFY(server.waitListening());
        addRows(server.port, 2);
        QCOMPARE(modeOf(data), 0700);
        for (const QString name :
             {"devbackend.db", "devbackend.db-wal", "devbackend.db-shm", "jwt_secret"}) {
            QVERIFY2(QFile::exists(data + "/" + name), qPrintable(name));
            QVERIFY2(modeOf(data + "/" + name) == 0600,
                     qPrintable(
                         QStringLiteral("%1: %2").arg(name).arg(modeOf(data + "/" + name), 0, 8)));
        }
        server.stop();
    }

    void sharedFolderIsRefused() {
        // A sticky world-writable folder (like /tmp) belongs to everyone; its mode stays.
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
        Server server;
        server.start(dir.path());
        QCOMPARE(server.waitExit(), 1);
        QVERIFY2(server.err.contains("shared folder"), server.err.constData());
        QCOMPARE(modeOf(dir.path()), 01777);
    }
};

QTEST_GUILESS_MAIN(DevBackendStorageTest)
#include "DevBackendStorageTest.moc"
