#include "DevBackendProcess.h"

#include "core/platform/Preferences.h"
#include "core/services/avatar/AvatarLoader.h"
#include "core/services/avatar/AvatarService.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using pelto::platform::Preferences;
using pelto::services::AvatarLoader;
using pelto::services::AvatarService;

namespace {

const QString kSvg =
    QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                   "<circle cx=\"5\" cy=\"5\" r=\"4\" fill=\"#f4a261\"/></svg>");

QString svgOf(const QString &color) {
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect fill=\"%1\" "
                          "width=\"4\" height=\"4\"/></svg>")
        .arg(color);
}

// A loopback HTTP server that answers each request with the next scripted reply, or holds it
// until release(). Records each request's target (path and query as sent).
class ScriptedServer : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        bool hold = false;
    };

    ScriptedServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { onData(socket); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl avatarBase() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/avatar/").arg(m_server.serverPort()));
    }
    void script(Reply reply) { m_script.append(std::move(reply)); }
    const QStringList &targets() const { return m_targets; }
    int held() const { return int(m_held.size()); }

    // Answers the oldest held request.
    void release() {
        const auto [socket, reply] = m_held.takeFirst();
        if (socket)
            write(socket, reply);
    }

private:
    void onData(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_targets.append(QString::fromLatin1(requestLine.value(1)));
        Reply reply = m_script.isEmpty() ? Reply{404, {}, false} : m_script.takeFirst();
        if (reply.hold) {
            m_held.append({socket, reply});
            return;
        }
        write(socket, reply);
    }

    static void write(QTcpSocket *socket, const Reply &reply) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        head += "Content-Type: image/svg+xml\r\nConnection: close\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
        socket->write(head + reply.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<Reply> m_script;
    QStringList m_targets;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, Reply>> m_held;
};

} // namespace

class AvatarServiceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<AvatarService> m_service;

    std::unique_ptr<AvatarLoader> loaderFor(const QString &seed) {
        auto loader = std::make_unique<AvatarLoader>();
        loader->setSeed(seed);
        loader->setService(m_service.get());
        return loader;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = Preferences::load(m_dir->filePath(QStringLiteral("prefs.json")));
        m_server = std::make_unique<ScriptedServer>();
        m_service = std::make_unique<AvatarService>(m_prefs.get(), m_server->avatarBase());
    }

    void cleanup() {
        m_service.reset();
        m_server.reset();
        m_prefs.reset();
        m_dir.reset();
    }

    void replyOutcome_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stored");
        const QByteArray svg = kSvg.toUtf8();
        QTest::addRow("200 with an SVG is stored and shown") << 200 << svg << true;
        QTest::addRow("200 with an XML prolog and comment")
            << 200 << QByteArray("<?xml version=\"1.0\"?><!-- drawn -->" + svg) << true;
        QTest::addRow("404 leaves the initial") << 404 << svg << false;
        QTest::addRow("500 leaves the initial") << 500 << svg << false;
        QTest::addRow("204 is not 200") << 204 << QByteArray() << false;
        QTest::addRow("an HTML error page is not a picture")
            << 200 << QByteArray("<html><body>rate limited</body></html>") << false;
        QTest::addRow("JSON is not a picture") << 200 << QByteArray("{\"error\":\"x\"}") << false;
        QTest::addRow("a cut-off SVG is not stored")
            << 200 << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><circle") << false;
        QTest::addRow("an SVG with a DTD is not stored")
            << 200
            << QByteArray("<!DOCTYPE svg [<!ENTITY a \"aaaa\">]><svg "
                          "xmlns=\"http://www.w3.org/2000/svg\">&a;</svg>")
            << false;
        QByteArray big = "<svg xmlns=\"http://www.w3.org/2000/svg\"><!--";
        big += QByteArray(AvatarService::kMaxSvgBytes, 'x');
        big += "--></svg>";
        QTest::addRow("an SVG past 256 KB is not stored") << 200 << big << false;
    }

    void replyOutcome() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, stored);
        m_server->script({status, body, false});
        auto loader = loaderFor(QStringLiteral("Ana"));
        QVERIFY(m_service->isFetching(QStringLiteral("Ana")));
        QTRY_VERIFY(!m_service->isFetching(QStringLiteral("Ana")));
        QCOMPARE(m_server->targets().size(), 1);
        const auto entry = m_prefs->getString(QStringLiteral("dicebear_thumbs_Ana"));
        QCOMPARE(entry.has_value(), stored);
        QCOMPARE(loader->hasPicture(), stored);
        if (stored) {
            QCOMPARE(*entry, QString::fromUtf8(body));
            QCOMPARE(loader->svg(), QString::fromUtf8(body));
            QVERIFY(loader->source().toString().startsWith(
                QStringLiteral("data:image/svg+xml;base64,")));
        } else {
            QCOMPARE(m_prefs->keys(), QStringList());
            // The next view asks again.
            m_server->script({200, kSvg.toUtf8(), false});
            auto again = loaderFor(QStringLiteral("Ana"));
            QTRY_VERIFY(again->hasPicture());
            QCOMPARE(m_server->targets().size(), 2);
        }
    }

    void seedEncoding_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("initial");
        QTest::addRow("empty seed") << QString() << QStringLiteral("/avatar/9.x/thumbs/svg?seed=")
                                    << QStringLiteral("dicebear_thumbs_") << QStringLiteral("?");
        QTest::addRow("spaces and accents")
            << QStringLiteral("ana María")
            << QStringLiteral("/avatar/9.x/thumbs/svg?seed=ana%20Mar%C3%ADa")
            << QStringLiteral("dicebear_thumbs_ana María") << QStringLiteral("A");
        QTest::addRow("query characters stay in the seed")
            << QStringLiteral("a+b&seed=c")
            << QStringLiteral("/avatar/9.x/thumbs/svg?seed=a%2Bb%26seed%3Dc")
            << QStringLiteral("dicebear_thumbs_a+b&seed=c") << QStringLiteral("A");
        QTest::addRow("accented first letter")
            << QStringLiteral("élodie") << QStringLiteral("/avatar/9.x/thumbs/svg?seed=%C3%A9lodie")
            << QStringLiteral("dicebear_thumbs_élodie") << QStringLiteral("É");
        QTest::addRow("emoji first")
            << QStringLiteral("🦊 fox")
            << QStringLiteral("/avatar/9.x/thumbs/svg?seed=%F0%9F%A6%8A%20fox")
            << QStringLiteral("dicebear_thumbs_🦊 fox") << QStringLiteral("🦊");
    }

    void seedEncoding() {
        QFETCH(QString, seed);
        QFETCH(QString, target);
        QFETCH(QString, key);
        QFETCH(QString, initial);
        m_server->script({200, kSvg.toUtf8(), false});
        auto loader = loaderFor(seed);
        QCOMPARE(loader->initial(), initial);
        QTRY_VERIFY(loader->hasPicture());
        QCOMPARE(m_server->targets(), QStringList{target});
        QCOMPARE(m_prefs->keys(), QStringList{key});
        QCOMPARE(AvatarService::cacheKey(seed), key);
    }

    void storedPictureMeansNoRequest() {
        m_prefs->setString(QStringLiteral("dicebear_thumbs_Ana"), kSvg);
        auto loader = loaderFor(QStringLiteral("Ana"));
        QCOMPARE(loader->svg(), kSvg);
        QVERIFY(!m_service->isFetching(QStringLiteral("Ana")));
        QCoreApplication::processEvents();
        QCOMPARE(m_server->targets(), QStringList());
    }

    // Two views of one seed at once fetch it once.
    void oneFetchPerSeed() {
        m_server->script({200, kSvg.toUtf8(), true});
        auto first = loaderFor(QStringLiteral("Ana"));
        auto second = loaderFor(QStringLiteral("Ana"));
        QTRY_COMPARE(m_server->held(), 1);
        m_server->release();
        QTRY_VERIFY(first->hasPicture());
        QTRY_VERIFY(second->hasPicture());
        QCOMPARE(m_server->targets().size(), 1);
    }

    void replyAfterTheViewIsGoneIsStoredOnly() {
        m_server->script({200, kSvg.toUtf8(), true});
        auto loader = loaderFor(QStringLiteral("Ana"));
        QTRY_COMPARE(m_server->held(), 1);
        QSignalSpy stored(m_service.get(), &AvatarService::avatarStored);
        loader.reset();
        m_server->release();
        QTRY_COMPARE(stored.size(), 1);
        QCOMPARE(m_prefs->getString(QStringLiteral("dicebear_thumbs_Ana")), kSvg);
    }

    void newSeedKeepsTheOldPictureUntilItsOwnArrives() {
        const QString ana = svgOf(QStringLiteral("#111111"));
        const QString bo = svgOf(QStringLiteral("#222222"));
        m_prefs->setString(QStringLiteral("dicebear_thumbs_Ana"), ana);
        auto loader = loaderFor(QStringLiteral("Ana"));
        QCOMPARE(loader->svg(), ana);
        QSignalSpy seedChanged(loader.get(), &AvatarLoader::seedChanged);

        m_server->script({200, bo.toUtf8(), true});
        loader->setSeed(QStringLiteral("Bo"));
        QCOMPARE(loader->initial(), QStringLiteral("B"));
        QTRY_COMPARE(m_server->held(), 1);
        QCOMPARE(loader->svg(), ana);
        m_server->release();
        QTRY_COMPARE(loader->svg(), bo);

        // The same seed again asks nothing.
        loader->setSeed(QStringLiteral("Bo"));
        QCOMPARE(seedChanged.size(), 1);
        QCOMPARE(m_server->targets().size(), 1);
    }

    // A picture for a seed the view has left is stored but not shown.
    void lateReplyForAnOldSeedIsNotShown() {
        const QString bo = svgOf(QStringLiteral("#222222"));
        m_prefs->setString(QStringLiteral("dicebear_thumbs_Bo"), bo);
        m_server->script({200, svgOf(QStringLiteral("#111111")).toUtf8(), true});
        auto loader = loaderFor(QStringLiteral("Ana"));
        QTRY_COMPARE(m_server->held(), 1);
        loader->setSeed(QStringLiteral("Bo"));
        QCOMPARE(loader->svg(), bo);
        m_server->release();
        QTRY_VERIFY(m_prefs->getString(QStringLiteral("dicebear_thumbs_Ana")).has_value());
        QCOMPARE(loader->svg(), bo);
    }

    void unreachableServiceLeavesTheInitial() {
        m_service->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1/avatar/")));
        auto loader = loaderFor(QStringLiteral("Ana"));
        QTRY_VERIFY(!m_service->isFetching(QStringLiteral("Ana")));
        QVERIFY(!loader->hasPicture());
        QCOMPARE(m_prefs->keys(), QStringList());
    }

    void devbackendDrawsAvatars() {
        DevBackendProcess backend(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(backend.start());
        m_service->setBaseUrl(QUrl(backend.baseUrl().toString() + QStringLiteral("/avatar/")));
        const QStringList seeds = {QStringLiteral("Ana"), QStringLiteral("ana María"),
                                   QStringLiteral("🦊"), QString()};
        QStringList pictures;
        for (const QString &seed : seeds) {
            auto loader = loaderFor(seed);
            QTRY_VERIFY2(loader->hasPicture(), qPrintable(seed));
            QVERIFY(AvatarService::isAcceptableSvg(loader->svg().toUtf8()));
            pictures.append(loader->svg());
        }
        // Different seeds draw different faces.
        QCOMPARE(QSet<QString>(pictures.begin(), pictures.end()).size(), seeds.size());
        // The same seed draws the same face, in another installation too.
        QTemporaryDir otherDir;
        auto otherPrefs = Preferences::load(otherDir.filePath(QStringLiteral("prefs.json")));
        AvatarService other(otherPrefs.get(), m_service->baseUrl());
        AvatarLoader again;
        again.setSeed(QStringLiteral("ana María"));
        again.setService(&other);
        QTRY_VERIFY(again.hasPicture());
        QCOMPARE(again.svg(), pictures.at(1));
    }
};

QTEST_GUILESS_MAIN(AvatarServiceTest)

#include "AvatarServiceTest.moc"
