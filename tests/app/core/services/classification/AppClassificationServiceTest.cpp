#include "DbFixture.h"
#include "FakeHost.h"
#include "LogCapture.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/AppCategoryDao.h"
#include "core/platform/FakeClock.h"
#include "core/services/AppIndexService.h"
#include "core/services/classification/AppClassificationService.h"
#include "data/datasources/platform/TrackingPlatform.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <functional>

using namespace pelto;
using domain::AppCategoryInfo;
using services::AppClassificationService;

namespace {

// A loopback HTTP/1.1 server that records each request and answers it through `respond`
// (request number from 1, body) with a status and a body. One request per connection.
class RecordingHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // lower-cased names
        QByteArray body;
    };
    using Respond = std::function<QPair<int, QByteArray>(int, const QByteArray &)>;

    explicit RecordingHttpServer(Respond respond)
        : m_respond(std::move(respond)) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("cannot listen");
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/functions/v1/classify-apps")
                        .arg(m_server.serverPort()));
    }
    QList<Request> requests;

private:
    void read(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        request.path = lines.value(0).split(' ').value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        m_buffers.remove(socket);
        requests.append(request);
        const auto [status, body] = m_respond(int(requests.size()), request.body);
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: "
                      "application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    Respond m_respond;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Answers every app of the request the way the backend does: its id, name and a category.
QPair<int, QByteArray> classifyAll(int, const QByteArray &body) {
    const nlohmann::json request = nlohmann::json::parse(body.toStdString());
    nlohmann::json categories = nlohmann::json::array();
    for (const nlohmann::json &app : request.at("apps")) {
        nlohmann::json entry;
        entry["bundle_id"] = app.at("bundle_id");
        entry["name"] = app.at("name");
        entry["category"] = "Social Media";
        entry["subcategory"] = "Chat";
        entry["distraction_score"] = 8;
        categories.push_back(entry);
    }
    nlohmann::json answer;
    answer["categories"] = categories;
    return {200, QByteArray::fromStdString(answer.dump())};
}

QCoro::Task<std::optional<QString>> tokenTask(std::optional<QString> token) {
    co_return token;
}

QByteArray appPairs(int count) {
    nlohmann::json pairs = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        const std::string n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
        pairs.push_back({"org.example.app" + n, "App " + n});
    }
    return QByteArray::fromStdString(pairs.dump());
}

const QString kToken = QStringLiteral("secret-access-token");

// The service over a real category table, a fake host's app list and `url`.
struct Fixture {
    Fixture(const QString &folder, const QByteArray &pairs, const QUrl &url,
            std::optional<QString> token = kToken)
        : database(folder + QStringLiteral("/pelto.db"))
        , dao(&database)
        , service(
              &dao, &appIndex, [token] { return tokenTask(token); }, url,
              QStringLiteral("publishable-key"), &clock) {
        host.answer(QString::fromLatin1(channels::kTracking), QStringLiteral("getAppSupportPath"),
                    folder.toStdString());
        host.answer(QString::fromLatin1(channels::kTracking), QStringLiteral("indexAllApps"),
                    Value::parse(pairs.constData()));
    }

    QHash<QString, AppCategoryInfo> stored() { return awaitOk(dao.getAllCategoryInfo()); }

    platform::FakeClock clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0))};
    testing::FakeHost host;
    data::TrackingPlatform platform{&host};
    services::AppIndexService appIndex{&platform};
    db::AppDatabase database;
    db::AppCategoryDao dao;
    AppClassificationService service;
};

const AppCategoryInfo kDefault{QStringLiteral("Other"), QStringLiteral("General"), 5};
const AppCategoryInfo kSocial{QStringLiteral("Social Media"), QStringLiteral("Chat"), 8};

} // namespace

class AppClassificationServiceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_folders = 0;

    QString newFolder() {
        const QString path = m_dir.filePath(QString::number(++m_folders));
        QDir().mkpath(path);
        return path;
    }

private slots:
    void batchesOfAHundredAndAFailedBatch() {
        RecordingHttpServer server([](int n, const QByteArray &body) -> QPair<int, QByteArray> {
            if (n == 2)
                return {500, QByteArray(R"({"error":"boom"})")};
            return classifyAll(n, body);
        });
        Fixture f(newFolder(), appPairs(250), server.url());
        testing::LogCapture capture;
        awaitOk(f.service.initialize());

        QCOMPARE(server.requests.size(), 3);
        QList<qsizetype> sizes;
        for (const auto &request : server.requests) {
            QCOMPARE(request.path, QByteArray("/functions/v1/classify-apps"));
            QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
            QCOMPARE(request.headers.value("authorization"), "Bearer " + kToken.toUtf8());
            QCOMPARE(request.headers.value("apikey"), QByteArray("publishable-key"));
            sizes << qsizetype(nlohmann::json::parse(request.body.toStdString()).at("apps").size());
        }
        QCOMPARE(sizes, (QList<qsizetype>{100, 100, 50}));
        QVERIFY(server.requests[0].body.startsWith(
            R"({"apps":[{"bundle_id":"org.example.app000","name":"App 000"},)"));
        QCOMPARE(capture.lines(),
                 (QStringList{"Pelto: 250 uncategorized apps, classifying...",
                              "Pelto: Batch 1: 100 apps classified.",
                              R"(Pelto: classify batch 2 failed: {"error":"boom"})",
                              "Pelto: Batch 3: 50 apps classified."}));
        QCOMPARE(f.service.getInfo("org.example.app000"), kSocial);
        QCOMPARE(f.service.getInfo("org.example.app150"), kDefault);
        QCOMPARE(f.service.getInfo("org.example.app249"), kSocial);
        const QHash<QString, AppCategoryInfo> stored = f.stored();
        QCOMPARE(stored.size(), 150);
        QVERIFY(!stored.contains("org.example.app150"));

        // Never asked twice in one run.
        awaitOk(f.service.initialize());
        QCOMPARE(server.requests.size(), 3);
    }

    void answerDefaultsAndErrors_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<AppCategoryInfo>("expected");
        QTest::addColumn<QString>("log");
        QTest::addRow("bundle id alone")
            << QByteArray(R"({"categories":[{"bundle_id":"com.apple.mail"}]})") << 200 << kDefault
            << "Pelto: Batch 1: 1 apps classified.";
        QTest::addRow("fraction cut toward zero")
            << QByteArray(R"({"categories":[{"bundle_id":"com.apple.mail","category":"Browser",)"
                          R"("subcategory":"Web","distraction_score":7.9}]})")
            << 200 << AppCategoryInfo{"Browser", "Web", 7} << "Pelto: Batch 1: 1 apps classified.";
        QTest::addRow("no categories key") << QByteArray("{}") << 200 << kDefault << QString();
        QTest::addRow("element without bundle id")
            << QByteArray(R"({"categories":[{"name":"Mail"}]})") << 200 << kDefault
            << "Pelto: classify batch 1 error: an answer element has no bundle_id";
        QTest::addRow("not JSON") << QByteArray("<html>") << 200 << kDefault
                                  << "Pelto: classify batch 1 error: ";
    }
    void answerDefaultsAndErrors() {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(AppCategoryInfo, expected);
        QFETCH(QString, log);
        RecordingHttpServer server(
            [answer, status](int, const QByteArray &) -> QPair<int, QByteArray> {
                return {status, answer};
            });
        Fixture f(newFolder(), R"([["com.apple.mail","Mäil 日本"]])", server.url());
        testing::LogCapture capture;
        awaitOk(f.service.initialize());
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(server.requests[0].body.contains("\"Mäil 日本\""));
        QCOMPARE(f.service.getInfo("com.apple.mail"), expected);
        QCOMPARE(capture.lines().value(0),
                 QStringLiteral("Pelto: 1 uncategorized apps, classifying..."));
        if (log.isEmpty())
            QCOMPARE(capture.lines().size(), 1);
        else
            QVERIFY2(capture.lines().value(1).startsWith(log),
                     qPrintable(capture.lines().value(1)));
        if (log.startsWith("Pelto: Batch")) {
            const QHash<QString, AppCategoryInfo> stored = f.stored();
            QCOMPARE(stored.value("com.apple.mail"), expected);
        }
    }

    void cachedOrSignedOutSendsNothing() {
        RecordingHttpServer server(&classifyAll);
        {
            Fixture f(newFolder(), R"([["a.one","One"],["b.two","Two"]])", server.url());
            awaitOk(f.dao.upsertCategories(
                {db::AppCategoryCacheCompanion{.bundleId = QStringLiteral("a.one"),
                                               .name = QStringLiteral("One"),
                                               .category = QStringLiteral("Browser"),
                                               .subcategory = QStringLiteral("Web"),
                                               .distractionScore = 3,
                                               .cachedAt = f.clock.nowLocal(),
                                               .rowid = {}},
                 db::AppCategoryCacheCompanion{.bundleId = QStringLiteral("b.two"),
                                               .name = QStringLiteral("Two"),
                                               .category = QStringLiteral("Entertainment"),
                                               .subcategory = QStringLiteral("Video"),
                                               .distractionScore = 9,
                                               .cachedAt = f.clock.nowLocal(),
                                               .rowid = {}}}));
            testing::LogCapture capture;
            QCOMPARE(f.service.getInfo("a.one"), kDefault);
            awaitOk(f.service.initialize());
            QCOMPARE(capture.lines(), QStringList{"Pelto: All 2 apps classified locally."});
            QCOMPARE(f.service.getInfo("b.two"), (AppCategoryInfo{"Entertainment", "Video", 9}));
        }
        {
            Fixture f(newFolder(), R"([["a.one","One"]])", server.url(), std::nullopt);
            testing::LogCapture capture;
            awaitOk(f.service.initialize());
            QCOMPARE(capture.lines(), QStringList{"Pelto: 1 uncategorized apps, classifying..."});
            QVERIFY(f.service.isLoaded());
            QCOMPARE(f.service.getInfo("a.one"), kDefault);
        }
        {
            Fixture f(newFolder(), "[]", server.url());
            testing::LogCapture capture;
            awaitOk(f.service.initialize());
            QVERIFY(capture.lines().isEmpty());
            QVERIFY(!f.service.isLoaded());
        }
        QCOMPARE(server.requests.size(), 0);
    }

    void unreachableBackendCostsEachBatch() {
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        const QUrl url(
            QStringLiteral("http://127.0.0.1:%1/functions/v1/classify-apps").arg(closedPort));
        Fixture f(newFolder(), appPairs(101), url);
        testing::LogCapture capture;
        awaitOk(f.service.initialize());
        QCOMPARE(capture.lines().size(), 3);
        QVERIFY(capture.lines()[1].startsWith("Pelto: classify batch 1 error: "));
        QVERIFY(capture.lines()[2].startsWith("Pelto: classify batch 2 error: "));
        for (const QString &line : capture.lines())
            QVERIFY(!line.contains(kToken));
        QVERIFY(f.service.isLoaded());
    }
};

QTEST_GUILESS_MAIN(AppClassificationServiceTest)
#include "AppClassificationServiceTest.moc"
