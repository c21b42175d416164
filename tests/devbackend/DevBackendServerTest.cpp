#include "DevBackendClient.h"
#include "DevBackendProcess.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>

#include <nlohmann/json.hpp>

using json = nlohmann::json;
using Answer = DevBackendAnswer;

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

// The devbackend's own guarantees, over raw HTTP: refusal texts, e-mail confirmation, token and
// key checks, and bad input answered with a 4xx that changes nothing.
class DevBackendServerTest : public QObject {
    Q_OBJECT

    Answer call(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
                const QByteArray &token = {}, const QByteArray &apikey = kKey,
                const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
        return m_client.call(method, pathAndQuery, body, token, apikey, headers);
    }

    static inline const QByteArray kKey = DevBackendClient::kKey;

private slots:
    void initTestCase() {
        QVERIFY(m_server.start());
        m_client.setBase(m_server.baseUrl());
        std::tie(m_token, m_userId) = m_client.newUser();
        const QByteArray row = QByteArray::fromStdString(json{
            {"user_id", m_userId.toStdString()},
            {"intention", "keep me"},
            {"duration_seconds", 60}}.dump());
        QCOMPARE(call("POST", "/rest/v1/deep_sessions", row, m_token).status, 201);
    }

    void badInputChangesNothing_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("auth");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const QByteArray row = "{\"user_id\":\"%1\",\"intention\":\"x\"}";
        QTest::addRow("malformed json")
            << QByteArray("POST") << "/rest/v1/deep_sessions" << QByteArray("{\"user_id\": ")
            << "user" << 400 << "PGRST102";
        QTest::addRow("unknown table") << QByteArray("GET") << "/rest/v1/auth_users" << QByteArray()
                                       << "user" << 404 << "PGRST205";
        QTest::addRow("unknown column")
            << QByteArray("POST") << "/rest/v1/deep_sessions"
            << QByteArray("{\"user_id\":\"%1\",\"password_hash\":\"x\"}") << "user" << 400
            << "PGRST204";
        QTest::addRow("unknown filter column")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?rowid=eq.1"
            << QByteArray("{\"intention\":\"changed\"}") << "user" << 400 << "42703";
        QTest::addRow("text for integer")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?user_id=eq.%1"
            << QByteArray("{\"duration_seconds\":\"ten\"}") << "user" << 400 << "22P02";
        QTest::addRow("number for text")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?user_id=eq.%1"
            << QByteArray("{\"intention\":5}") << "user" << 400 << "22P02";
        QTest::addRow("bad timestamp")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?user_id=eq.%1"
            << QByteArray("{\"started_at\":\"yesterday\"}") << "user" << 400 << "22P02";
        QTest::addRow("integer filter value")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?duration_seconds=eq.1%20OR%201=1"
            << QByteArray("{\"intention\":\"changed\"}") << "user" << 400 << "22P02";
        QTest::addRow("sql in text filter")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?intention=eq.x'%20OR%20'1'='1"
            << QByteArray("{\"intention\":\"changed\"}") << "user" << 204 << "";
        QTest::addRow("sql in select")
            << QByteArray("GET")
            << "/rest/v1/deep_sessions?select=id,(select%20password_hash%20from%20auth_users)"
            << QByteArray() << "user" << 400 << "42703";
        QTest::addRow("sql in order")
            << QByteArray("GET")
            << "/rest/v1/deep_sessions?order=started_at;DROP%20TABLE%20deep_sessions"
            << QByteArray() << "user" << 400 << "PGRST100";
        QTest::addRow("unknown operator")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?intention=like.*"
            << QByteArray("{\"intention\":\"changed\"}") << "user" << 400 << "PGRST100";
        QTest::addRow("bad conflict target")
            << QByteArray("POST") << "/rest/v1/deep_sessions?on_conflict=intention" << row << "user"
            << 400 << "42P10";
        QTest::addRow("someone else's row")
            << QByteArray("POST") << "/rest/v1/deep_sessions"
            << QByteArray("{\"user_id\":\"another-user\",\"intention\":\"x\"}") << "user" << 403
            << "42501";
        QTest::addRow("oversized body") << QByteArray("POST") << "/rest/v1/deep_sessions"
                                        << QByteArray("{\"user_id\":\"%1\",\"intention\":\"") +
                                               QByteArray(2 * 1024 * 1024, 'a') + "\"}"
                                        << "user" << 413 << "";
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        QTest::addRow("metadata nested 100,000 deep")
            << QByteArray("POST") << "/auth/v1/signup"
            << QByteArray("{\"email\":\"deep@example.test\",\"password\":\"secret-1\","
                          "\"data\":{\"x\":") +
                   deep + "}}"
            << "none" << 400 << "";
        QTest::addRow("json column nested 100,000 deep")
            << QByteArray("PATCH") << "/rest/v1/profiles?id=eq.%1"
            << QByteArray("{\"quiz_answers\":") + deep + "}"
            << "user" << 400 << "PGRST102";
        QTest::addRow("row nested 100,000 deep") << QByteArray("POST") << "/rest/v1/deep_sessions"
                                                 << deep << "user" << 400 << "PGRST102";
        QTest::addRow("function body nested 100,000 deep")
            << QByteArray("POST") << "/functions/v1/classify-apps"
            << QByteArray("{\"apps\":") + deep + "}"
            << "user" << 400 << "";
        // The body's own object is the first level.
        QTest::addRow("json column nested to the limit")
            << QByteArray("PATCH") << "/rest/v1/profiles?id=eq.%1"
            << QByteArray("{\"quiz_answers\":") + QByteArray(63, '[') + QByteArray(63, ']') + "}"
            << "user" << 204 << "";
        QTest::addRow("json column nested past the limit")
            << QByteArray("PATCH") << "/rest/v1/profiles?id=eq.%1"
            << QByteArray("{\"quiz_answers\":") + QByteArray(64, '[') + QByteArray(64, ']') + "}"
            << "user" << 400 << "PGRST102";
        QTest::addRow("brackets inside a string are text")
            << QByteArray("PATCH") << "/rest/v1/profiles?id=eq.%1"
            << QByteArray("{\"display_name\":\"a \\\" ") + QByteArray(100, '[') + "\"}"
            << "user" << 204 << "";
        QTest::addRow("key in the query string, not a filter")
            << QByteArray("GET") << "/rest/v1/deep_sessions?apikey=%K&intention=eq.keep%20me"
            << QByteArray() << "no-key" << 200 << "";
        QTest::addRow("wrong key in the query string")
            << QByteArray("GET") << "/rest/v1/deep_sessions?apikey=sb_publishable_wrong"
            << QByteArray() << "no-key" << 401 << "";
        QTest::addRow("no token") << QByteArray("PATCH") << "/rest/v1/deep_sessions?user_id=eq.%1"
                                  << QByteArray("{\"intention\":\"changed\"}") << "none" << 401
                                  << "PGRST301";
        QTest::addRow("key as token")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?user_id=eq.%1"
            << QByteArray("{\"intention\":\"changed\"}") << "key" << 401 << "PGRST301";
        QTest::addRow("forged signature")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?user_id=eq.%1"
            << QByteArray("{\"intention\":\"changed\"}") << "forged" << 401 << "PGRST301";
        QTest::addRow("unsigned token")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?user_id=eq.%1"
            << QByteArray("{\"intention\":\"changed\"}") << "alg-none" << 401 << "PGRST301";
        QTest::addRow("expired token")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?user_id=eq.%1"
            << QByteArray("{\"intention\":\"changed\"}") << "expired" << 401 << "PGRST301";
        QTest::addRow("wrong key")
            << QByteArray("PATCH") << "/rest/v1/deep_sessions?user_id=eq.%1"
            << QByteArray("{\"intention\":\"changed\"}") << "wrong-key" << 401 << "";
        QTest::addRow("no key") << QByteArray("PATCH") << "/rest/v1/deep_sessions?user_id=eq.%1"
                                << QByteArray("{\"intention\":\"changed\"}") << "no-key" << 401
                                << "";
    }

    void badInputChangesNothing() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, auth);
        QFETCH(int, status);
        QFETCH(QString, code);
        path.replace("%1", m_userId);
        path.replace("%K", QString::fromUtf8(kKey));
        body.replace("%1", m_userId.toUtf8());

        QByteArray token = m_token;
        QByteArray apikey = kKey;
        const QByteArray secret = DevBackendClient::serverSecret(m_server.dataDir());
        QVERIFY(!secret.isEmpty());
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const json claims = {
            {"sub", m_userId.toStdString()}, {"exp", now + 600}, {"role", "authenticated"}};
        if (auth == "none")
            token.clear();
        else if (auth == "key")
            token = kKey;
        else if (auth == "forged")
            token = DevBackendClient::signToken(claims, "not the server's secret");
        else if (auth == "alg-none")
            token = QByteArray("{\"alg\":\"none\",\"typ\":\"JWT\"}").toBase64(kBase64Url) + '.' +
                    QByteArray::fromStdString(claims.dump()).toBase64(kBase64Url) + '.';
        else if (auth == "expired")
            token = DevBackendClient::signToken(
                json{{"sub", m_userId.toStdString()}, {"exp", now - 1}}, secret);
        else if (auth == "wrong-key")
            apikey = "sb_publishable_not_the_right_key_at_all_0000000";
        else if (auth == "no-key")
            apikey.clear();

        const Answer answer = call(method, path, body, token, apikey);
        QCOMPARE(answer.status, status);
        if (!code.isEmpty())
            QCOMPARE(answer.text("code"), code);
        if (status >= 400)
            QVERIFY2(!answer.text("message").isEmpty() || !answer.text("msg").isEmpty() ||
                         !answer.text("error").isEmpty(),
                     answer.body.constData());

        // The one stored row is exactly as it was.
        const Answer rows =
            call("GET", "/rest/v1/deep_sessions?select=intention,duration_seconds", {}, m_token);
        QCOMPARE(rows.status, 200);
        const json expected = json::parse("[{\"intention\":\"keep me\",\"duration_seconds\":60}]");
        QVERIFY2(rows.value() == expected, rows.body.constData());
    }

    void oversizedRequestsAreRefusedWhileArriving_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray request = "POST /rest/v1/deep_sessions HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "apikey: " +
                                   kKey + "\r\nContent-Type: application/json\r\n";
        // Only a small part of each body is ever sent: the answer must come without the rest.
        QTest::addRow("declared length of 300 MB") << request + "Content-Length: 300000000\r\n\r\n"
                                                   << QByteArray(64 * 1024, 'a') << 413;
        QByteArray chunks;
        for (int i = 0; i < 24; ++i)
            chunks += "10000\r\n" + QByteArray(0x10000, 'a') + "\r\n";
        QTest::addRow("chunked body past 1 MiB, not yet ended")
            << request + "Transfer-Encoding: chunked\r\n\r\n"
            << chunks << 413;
        QByteArray header = request;
        for (int i = 0; i < 2000; ++i)
            header += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(50, 'x') + "\r\n";
        QTest::addRow("header that does not end") << header << QByteArray() << 431;
        // About 100 KiB, ended, in one write: it arrives whole or in two reads, the second
        // holding the end, and the cap holds there too.
        QByteArray ended = request;
        for (int i = 0; ended.size() < 100 * 1024; ++i)
            ended += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(50, 'x') + "\r\n";
        QTest::addRow("header of 100 KiB that ends") << ended + "\r\n" << QByteArray() << 431;
    }

    void oversizedRequestsAreRefusedWhileArriving() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(head);
        socket.write(body);
        QByteArray answer;
        QDeadlineTimer deadline(15000);
        while (!answer.contains("\r\n\r\n") && !deadline.hasExpired() &&
               socket.state() == QAbstractSocket::ConnectedState) {
            socket.waitForReadyRead(100);
            answer += socket.readAll();
        }
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status)), answer.constData());
        // The connection ends; the server goes on serving everyone else.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 10000);
        QCOMPARE(call("GET", "/rest/v1/deep_sessions?select=intention", {}, m_token).status, 200);
    }

    void requestsUnderTheCapKeepTheirConnection() {
        // Chunked and sized bodies under the cap, one after the other on one connection: the
        // framing the guard follows must stay in step with the requests.
        const QByteArray head = "POST /rest/v1/device_events HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "apikey: " +
                                kKey + "\r\nAuthorization: Bearer " + m_token +
                                "\r\nContent-Type: application/json\r\n";
        const QByteArray event = QByteArray::fromStdString(json{
            {"user_id", m_userId.toStdString()},
            {"event_type", "probe"},
            {"payload",
             {{"filler", std::string(300000, 'e')}}}}.dump());
        QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
        for (qsizetype at = 0; at < event.size(); at += 100000) {
            const QByteArray part = event.mid(at, 100000);
            chunked += QByteArray::number(part.size(), 16) + ";ext=1\r\n" + part + "\r\n";
        }
        // No trailer: Qt 6.4's own parser loses the connection's next request after one.
        chunked += "0\r\n\r\n";
        const QByteArray sized =
            head + "Content-Length: " + QByteArray::number(event.size()) + "\r\n\r\n" + event;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server.port());
        QVERIFY(socket.waitForConnected(5000));
        for (const QByteArray &request : {chunked, sized, chunked}) {
            socket.write(request);
            QByteArray answer;
            QDeadlineTimer deadline(15000);
            while (!answer.contains("\r\n\r\n") && !deadline.hasExpired()) {
                socket.waitForReadyRead(100);
                answer += socket.readAll();
            }
            QVERIFY2(answer.startsWith("HTTP/1.1 201"), answer.constData());
        }
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }

    void pairingGuessesAreThrottled() {
        const auto [macToken, macUser] = m_client.newUser();
        const auto [guesser, guesserId] = m_client.newUser();
        const auto [phone, phoneId] = m_client.newUser();
        const auto newCode = [&] {
            const Answer a = call("POST", "/functions/v1/generate-pairing-code",
                                  R"({"device_id":"mac-1","device_type":"macos"})", macToken);
            return QString::fromStdString(a.value().value("code", ""));
        };
        const auto link = [&](const QString &code, const QByteArray &token) {
            const json body = {{"code", code.toStdString()},
                               {"device_id", "phone-" + code.toStdString()},
                               {"device_type", "ios"}};
            return call("POST", "/functions/v1/link-device", QByteArray::fromStdString(body.dump()),
                        token);
        };
        const QString code = newCode();
        QCOMPARE(code.size(), 6);

        for (int i = 1; i <= 5; ++i) {
            const QString wrong =
                QStringLiteral("%1").arg((code.toInt() + i) % 1000000, 6, 10, QLatin1Char('0'));
            const Answer miss = link(wrong, guesser);
            QCOMPARE(miss.status, 404);
            QVERIFY(!miss.body.contains(macUser.toUtf8()));
        }
        // Locked out: not even the right code links, and nothing names the code's owner.
        const Answer locked = link(code, guesser);
        QCOMPARE(locked.status, 429);
        QVERIFY(!locked.body.contains(macUser.toUtf8()));
        // The code has seen its share of guesses and is withdrawn, also for its rightful phone.
        QCOMPARE(link(code, phone).status, 404);
        const Answer devices =
            call("GET", "/rest/v1/linked_devices?select=device_type", {}, macToken);
        QCOMPARE(devices.value().size(), 0u);

        // A new code is untouched by the old guesses, and only the guesser is still locked out.
        const QString fresh = newCode();
        QCOMPARE(link(fresh, guesser).status, 429);
        const Answer linked = link(fresh, phone);
        QCOMPARE(linked.status, 201);
        QCOMPARE(QString::fromStdString(linked.value()["device"].value("user_id", "")), macUser);
        Q_UNUSED(guesserId);
        Q_UNUSED(phoneId);
    }

    void confirmEmailMode() {
        DevBackendProcess confirming(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(confirming.start({QStringLiteral("--confirm-email")}));
        m_client.setBase(confirming.baseUrl());
        const QByteArray credentials = "{\"email\":\"new@example.test\",\"password\":\"secret-1\"}";
        const Answer signUp = call("POST", "/auth/v1/signup", credentials);
        QCOMPARE(signUp.status, 200);
        QVERIFY(!signUp.value().contains("access_token"));
        const Answer early = call("POST", "/auth/v1/token?grant_type=password", credentials);
        QCOMPARE(early.status, 400);
        QCOMPARE(early.text("msg"), QStringLiteral("Email not confirmed"));

        const QString link = confirming.waitForOutput(QStringLiteral("confirmation link: (\\S+)"));
        QVERIFY(!link.isEmpty());
        QCOMPARE(call("GET", QUrl(link).path() + "?" + QUrl(link).query()).status, 200);
        const Answer signedIn = call("POST", "/auth/v1/token?grant_type=password", credentials);
        QCOMPARE(signedIn.status, 200);
        QVERIFY(signedIn.value().contains("access_token"));
        // The link works once.
        QCOMPARE(call("GET", QUrl(link).path() + "?" + QUrl(link).query()).status, 403);
        m_client.setBase(m_server.baseUrl());
    }

    void providerPageSignsInOnlyItsOwnAccounts_data() {
        QTest::addColumn<bool>("confirmEmail");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<int>("status");
        QTest::addRow("new address") << false << "none" << 303;
        QTest::addRow("address the page signed in before") << false << "apple" << 303;
        QTest::addRow("address of a password account") << false << "password" << 422;
        QTest::addRow("new address, confirmation required") << true << "none" << 403;
    }

    void providerPageSignsInOnlyItsOwnAccounts() {
        QFETCH(bool, confirmEmail);
        QFETCH(QString, existing);
        QFETCH(int, status);
        DevBackendProcess confirming(QStringLiteral(PELTO_DEVBACKEND_PATH));
        const auto backToMain = qScopeGuard([&] { m_client.setBase(m_server.baseUrl()); });
        if (confirmEmail) {
            QVERIFY(confirming.start({QStringLiteral("--confirm-email")}));
            m_client.setBase(confirming.baseUrl());
        }
        const QString email =
            QUuid::createUuid().toString(QUuid::WithoutBraces).left(10) + "@example.test";
        const auto submit = [&] {
            QUrlQuery form;
            form.addQueryItem("redirect_to", "http%3A%2F%2F127.0.0.1%3A9%2Fcallback");
            form.addQueryItem("code_challenge", QString(43, QLatin1Char('c')));
            form.addQueryItem("code_challenge_method", "s256");
            form.addQueryItem("email", QString::fromLatin1(QUrl::toPercentEncoding(email)));
            return call("POST", "/auth/v1/authorize/submit",
                        form.toString(QUrl::FullyEncoded).toUtf8(), {}, {},
                        {{"Content-Type", "application/x-www-form-urlencoded"}});
        };
        if (existing == "password") {
            const json credentials = {{"email", email.toStdString()}, {"password", "secret-1"}};
            QCOMPARE(call("POST", "/auth/v1/signup", QByteArray::fromStdString(credentials.dump()))
                         .status,
                     200);
        } else if (existing == "apple") {
            QCOMPARE(submit().status, 303);
        }

        const Answer answer = submit();
        QCOMPARE(answer.status, status);
        // A code (and so a session) only with a sign-in.
        QCOMPARE(answer.header("Location").contains("code="), status == 303);

        if (confirmEmail) {
            const QString link =
                confirming.waitForOutput(QStringLiteral("confirmation link: (\\S+)"));
            QVERIFY(!link.isEmpty());
            QCOMPARE(call("GET", QUrl(link).path() + "?" + QUrl(link).query()).status, 200);
            const Answer confirmed = submit();
            QCOMPARE(confirmed.status, 303);
            QVERIFY(confirmed.header("Location").contains("code="));
        }
    }

    void refreshTokensRotate() {
        const Answer signIn = call("POST", "/auth/v1/signup",
                                   "{\"email\":\"rotate@example.test\",\"password\":\"secret-1\"}");
        const QByteArray first =
            QByteArray::fromStdString(signIn.value()["refresh_token"].get<std::string>());
        const QByteArray body = "{\"refresh_token\":\"" + first + "\"}";
        QCOMPARE(call("POST", "/auth/v1/token?grant_type=refresh_token", body).status, 200);
        const Answer reused = call("POST", "/auth/v1/token?grant_type=refresh_token", body);
        QCOMPARE(reused.status, 400);
        QVERIFY(reused.text("msg").startsWith("Invalid Refresh Token"));
    }

    void tokensAndUsersSurviveRestart() {
        QVERIFY(m_server.restart());
        m_client.setBase(m_server.baseUrl());
        const Answer rows = call("GET", "/rest/v1/deep_sessions?select=intention", {}, m_token);
        QCOMPARE(rows.status, 200);
        QCOMPARE(rows.value().size(), 1u);
    }

    void classifyApps_data() {
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("score");
        QTest::addRow("social") << "com.reddit.app"
                                << "Reddit"
                                << "Social Media" << 9;
        QTest::addRow("video") << "org.videolan.vlc"
                               << "VLC"
                               << "Entertainment" << 8;
        QTest::addRow("chat") << "org.telegram.desktop"
                              << "Telegram"
                              << "Communication" << 5;
        QTest::addRow("browser") << "firefox-esr"
                                 << "Firefox ESR"
                                 << "Browser" << 5;
        QTest::addRow("office") << "libreoffice-writer"
                                << "LibreOffice Writer"
                                << "Productivity" << 2;
        QTest::addRow("editor") << "code"
                                << "Visual Studio Code"
                                << "Development" << 1;
        QTest::addRow("unknown") << "org.example.thing"
                                 << "Thing"
                                 << "Other" << 5;
    }

    void classifyApps() {
        QFETCH(QString, bundleId);
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(int, score);
        const json request = {{"apps", json::array({{{"bundle_id", bundleId.toStdString()},
                                                     {"name", name.toStdString()}}})}};
        const Answer answer = call("POST", "/functions/v1/classify-apps",
                                   QByteArray::fromStdString(request.dump()), m_token);
        QCOMPARE(answer.status, 200);
        const json entry = answer.value()["categories"][0];
        QCOMPARE(entry["bundle_id"].get<std::string>(), bundleId.toStdString());
        QCOMPARE(entry["category"].get<std::string>(), category.toStdString());
        QCOMPARE(entry["distraction_score"].get<int>(), score);
    }

private:
    DevBackendProcess m_server{QStringLiteral(PELTO_DEVBACKEND_PATH)};
    DevBackendClient m_client;
    QByteArray m_token;
    QString m_userId;
};

QTEST_GUILESS_MAIN(DevBackendServerTest)
#include "DevBackendServerTest.moc"
