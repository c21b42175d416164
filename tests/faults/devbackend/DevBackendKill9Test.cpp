#include "DevBackendClient.h"
#include "DevBackendProcess.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <memory>

using json = nlohmann::json;

namespace {

constexpr auto kRounds = 10;
constexpr auto kClients = 16;

// One client inserting rows one after another, each with a marker of its own, and remembering
// the markers the server acknowledged (answered 2xx).
class Inserter {
public:
    Inserter(int index, QByteArray token, QString userId)
        : m_index(index)
        , m_token(std::move(token))
        , m_userId(std::move(userId)) {}

    void start(const QUrl &base, int round) {
        m_base = base;
        m_round = round;
        m_running = true;
        next();
    }
    void stop() { m_running = false; }
    bool idle() const { return m_inFlight == 0; }
    const QSet<QString> &acknowledged() const { return m_acknowledged; }
    const QByteArray &token() const { return m_token; }

private:
    void next() {
        if (!m_running)
            return;
        const QString marker = QStringLiteral("c%1-r%2-n%3").arg(m_index).arg(m_round).arg(m_seq++);
        QNetworkRequest request(QUrl(m_base.toString() + "/rest/v1/deep_sessions"));
        request.setRawHeader("apikey", DevBackendClient::kKey);
        request.setRawHeader("Authorization", "Bearer " + m_token);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        const json row = {{"user_id", m_userId.toStdString()}, {"intention", marker.toStdString()}};
        QNetworkReply *reply = m_nam.post(request, QByteArray::fromStdString(row.dump()));
        ++m_inFlight;
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, marker] {
            --m_inFlight;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
                m_acknowledged.insert(marker);
            reply->deleteLater();
            next();
        });
    }

    int m_index;
    QByteArray m_token;
    QString m_userId;
    QNetworkAccessManager m_nam;
    QUrl m_base;
    int m_round = 0;
    int m_seq = 0;
    int m_inFlight = 0;
    bool m_running = false;
    QSet<QString> m_acknowledged;
};

} // namespace

// Kills the devbackend with SIGKILL while clients insert, restarts it on the same data folder,
// and checks that every row it acknowledged is there. The closing line gives the figures.
class DevBackendKill9Test : public QObject {
    Q_OBJECT

private slots:
    void acknowledgedRowsSurviveKill9() {
        DevBackendProcess server(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(server.start());
        DevBackendClient client;
        client.setBase(server.baseUrl());
        std::vector<std::unique_ptr<Inserter>> inserters;
        for (int i = 0; i < kClients; ++i) {
            const auto [token, userId] = client.newUser();
            QVERIFY(!token.isEmpty());
            inserters.push_back(std::make_unique<Inserter>(i, token, userId));
        }

        QSet<QString> lost;
        qsizetype acknowledged = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (auto &inserter : inserters)
                inserter->start(server.baseUrl(), round);
            // The kill lands at a different point of the load each round, measured in rows
            // acknowledged, so it never waits on a clock.
            const qsizetype before = acknowledged;
            const qsizetype target = before + QRandomGenerator::global()->bounded(100, 400);
            const auto total = [&] {
                qsizetype n = 0;
                for (const auto &inserter : inserters)
                    n += inserter->acknowledged().size();
                return n;
            };
            QTRY_VERIFY_WITH_TIMEOUT(total() >= target, 30000);
            server.kill();
            for (auto &inserter : inserters)
                inserter->stop();
            QTRY_VERIFY_WITH_TIMEOUT(
                std::all_of(inserters.begin(), inserters.end(),
                            [](const auto &inserter) { return inserter->idle(); }),
                30000);
            acknowledged = total();

            QVERIFY(server.startAgain());
            for (const auto &inserter : inserters) {
                const DevBackendAnswer rows = client.call(
                    "GET", "/rest/v1/deep_sessions?select=intention", {}, inserter->token());
                QCOMPARE(rows.status, 200);
                QSet<QString> stored;
                for (const auto &row : rows.value())
                    stored.insert(QString::fromStdString(row["intention"].get<std::string>()));
                for (const QString &marker : inserter->acknowledged()) {
                    if (!stored.contains(marker))
                        lost.insert(marker);
                }
            }
        }
        const QLocale english(QLocale::English);
        qInfo().noquote() << QStringLiteral(
                                 "devbackend-kill9: %1 rounds, %2 acknowledged rows, %3 lost")
                                 .arg(kRounds)
                                 .arg(english.toString(acknowledged),
                                      english.toString(lost.size()));
        QVERIFY2(lost.isEmpty(), qPrintable(QStringList(lost.values()).join(' ')));
    }
};

QTEST_GUILESS_MAIN(DevBackendKill9Test)
#include "DevBackendKill9Test.moc"
