#include "BackendTestEnv.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrlQuery>

using namespace pelto::backend;
using ojson = nlohmann::ordered_json;

namespace {

// Records every auth event a client publishes, starting with the replayed latest one.
struct EventLog {
    QList<AuthEvent> events;
    QObject context;
    explicit EventLog(AuthClient *auth) {
        auth->subscribe(&context, [this](const AuthEvent &e) { events.append(e); });
    }
    QList<AuthEvent::Kind> kinds() const {
        QList<AuthEvent::Kind> k;
        for (const auto &e : events)
            k << e.kind;
        return k;
    }
};

const QByteArray kApiKey = BackendConfig::fromBuild().publishableKey.toUtf8();

} // namespace

// Sign-up, password sign-in, renewal and sign-out against the real devbackend, including the
// stored session surviving a restart of the client, refusals carrying the server's text and the
// provider (PKCE) sign-in through the login-callback link.
class AuthClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }

    void signUpSignInRefreshSignOut() {
        auto harness = m_env.client();
        EventLog log(harness->auth());
        QCOMPARE(log.kinds(), QList{AuthEvent::Kind::InitialSession});
        QVERIFY(!log.events.first().session);

        const QString email =
            QStringLiteral("ann.%1@example.test").arg(QDateTime::currentMSecsSinceEpoch());
        ojson metadata;
        metadata["display_name"] = "Ann";
        const auto signedUp =
            waitTask(harness->auth()->signUp(email, QStringLiteral("secret-1"), metadata));
        QVERIFY(signedUp);
        QCOMPARE(signedUp->user.email, email);
        QCOMPARE(signedUp->user.userMetadata.value("display_name", ""), "Ann");
        QVERIFY(harness->prefs->containsKey(QString::fromLatin1(AuthClient::kSessionKey)));

        waitTask(harness->auth()->signOut());
        QVERIFY(!harness->auth()->currentSession());
        QVERIFY(!harness->prefs->containsKey(QString::fromLatin1(AuthClient::kSessionKey)));

        const AuthSession signedIn =
            waitTask(harness->auth()->signInWithPassword(email, QStringLiteral("secret-1")));
        QCOMPARE(signedIn.user.id, signedUp->user.id);

        const AuthSession refreshed = waitTask(harness->auth()->refreshSession());
        QVERIFY(refreshed.refreshToken != signedIn.refreshToken);
        QCOMPARE(harness->auth()->currentSession()->refreshToken, refreshed.refreshToken);

        waitTask(harness->auth()->signOut());
        QCOMPARE(log.kinds(), (QList{AuthEvent::Kind::InitialSession, AuthEvent::Kind::SignedIn,
                                     AuthEvent::Kind::SignedOut, AuthEvent::Kind::SignedIn,
                                     AuthEvent::Kind::TokenRefreshed, AuthEvent::Kind::SignedOut}));

        // Local sign-out ended this device's session on the server: its refresh token is dead.
        const QByteArray body = QByteArray::fromStdString(
            ojson{{"refresh_token", refreshed.refreshToken.toStdString()}}.dump());
        QUrl url = m_env.server.baseUrl();
        url.setPath(QStringLiteral("/auth/v1/token"));
        url.setQuery(QStringLiteral("grant_type=refresh_token"));
        QCOMPARE(rawRequest("POST", url, body, "application/json", kApiKey).status, 400);
    }

    void refusalsCarryServerText_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("phrase");
        QTest::addRow("wrong password") << "signIn"
                                        << "not-the-password" << 400 << "Invalid login credentials";
        QTest::addRow("taken address") << "signUp"
                                       << "secret-2" << 422 << "User already registered";
        QTest::addRow("short password")
            << "signUpNew"
            << "12345" << 422 << "Password should be at least 6 characters";
    }

    void refusalsCarryServerText() {
        QFETCH(QString, action);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, phrase);
        auto harness = m_env.client();
        const QString email = QStringLiteral("taken@example.test");
        try {
            waitTask(harness->auth()->signUp(email, QStringLiteral("secret-2"), ojson::object()));
        } catch (const BackendError &) {
            // Already there from an earlier row.
        }
        waitTask(harness->auth()->signOut());
        BackendError error(BackendError::Kind::Protocol, -1, QString());
        if (action == QLatin1String("signIn"))
            error = expectBackendError(harness->auth()->signInWithPassword(email, password));
        else if (action == QLatin1String("signUp"))
            error = expectBackendError(harness->auth()->signUp(email, password, ojson::object()));
        else
            error = expectBackendError(harness->auth()->signUp(
                QStringLiteral("fresh.%1@example.test").arg(QDateTime::currentMSecsSinceEpoch()),
                password, ojson::object()));
        QCOMPARE(error.kind(), BackendError::Kind::Auth);
        QCOMPARE(error.status(), status);
        QVERIFY2(error.message().contains(phrase), qPrintable(error.message()));
        QVERIFY(!harness->auth()->currentSession());
    }

    void storedSessionSurvivesRestartOffline() {
        auto first = m_env.signedInClient(QStringLiteral("Bea"));
        const AuthSession session = *first->auth()->currentSession();
        QVERIFY(first->prefs->flush());
        const QString path = first->prefsPath;
        first.reset();

        // Set-up must not wait for the network: with the server down the session is current at
        // once and published as the initial session.
        m_env.server.stop();
        ClientHarness second(m_env.server.baseUrl(), path);
        EventLog log(second.auth());
        QCOMPARE(log.kinds(), QList{AuthEvent::Kind::InitialSession});
        QVERIFY(log.events.first().session);
        QCOMPARE(log.events.first().session->user.id, session.user.id);
        QCOMPARE(second.auth()->currentSession()->accessToken, session.accessToken);

        QVERIFY(m_env.server.restart());
        const auto profile =
            waitTask(second.rest()->selectSingle(RestQuery(QStringLiteral("profiles"))
                                                     .select(QStringLiteral("*"))
                                                     .eq(QStringLiteral("id"), session.user.id)));
        QCOMPARE(profile.value("display_name", ""), "Bea");
    }

    void renewsBeforeExpiry() {
        auto harness = m_env.signedInClient();
        const AuthSession before = *harness->auth()->currentSession();
        QSignalSpy changes(harness->auth(), &AuthClient::authStateChanged);

        const qint64 untilExpiry = before.expiresAt - harness->clock->nowUtc().toSecsSinceEpoch();
        harness->clock->advance(std::chrono::seconds(untilExpiry - 61));
        QCOMPARE(changes.size(), 0);
        harness->clock->advance(std::chrono::seconds(2));
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, 20000);
        const auto event = changes.first().first().value<AuthEvent>();
        QCOMPARE(event.kind, AuthEvent::Kind::TokenRefreshed);
        QVERIFY(event.session->refreshToken != before.refreshToken);

        // The renewed session is what the store holds, and a late listener first hears of it.
        const auto stored = harness->prefs->getString(QString::fromLatin1(AuthClient::kSessionKey));
        QVERIFY(stored && stored->contains(event.session->refreshToken));
        EventLog late(harness->auth());
        QCOMPARE(late.kinds().first(), AuthEvent::Kind::TokenRefreshed);
    }

    void expiredStoredSessionIsRenewedAtSetUp() {
        auto first = m_env.signedInClient();
        const QString key = QString::fromLatin1(AuthClient::kSessionKey);
        auto json = ojson::parse(first->prefs->getString(key)->toStdString());
        json["expires_at"] = QDateTime::currentSecsSinceEpoch() - 30;
        first->prefs->setString(key, QString::fromStdString(json.dump()));
        QVERIFY(first->prefs->flush());
        const QString path = first->prefsPath;
        first.reset();

        ClientHarness second(m_env.server.baseUrl(), path);
        EventLog log(second.auth());
        QCOMPARE(log.kinds(), QList{AuthEvent::Kind::InitialSession});
        QTRY_COMPARE_WITH_TIMEOUT(log.kinds().size(), 2, 20000);
        QCOMPARE(log.kinds().last(), AuthEvent::Kind::TokenRefreshed);
        QVERIFY(second.auth()->currentSession()->expiresAt > QDateTime::currentSecsSinceEpoch());
    }

    void revokedSessionSignsOutOnRenewal() {
        auto harness = m_env.signedInClient();
        // The same account signed out everywhere from elsewhere.
        QUrl url = m_env.server.baseUrl();
        url.setPath(QStringLiteral("/auth/v1/logout"));
        url.setQuery(QStringLiteral("scope=global"));
        QNetworkAccessManager nam;
        QNetworkRequest request(url);
        request.setRawHeader("apikey", BackendConfig::fromBuild().publishableKey.toUtf8());
        request.setRawHeader("Authorization",
                             "Bearer " + harness->auth()->currentSession()->accessToken.toUtf8());
        QNetworkReply *reply = nam.post(request, QByteArray());
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(20000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
        delete reply;

        EventLog log(harness->auth());
        harness->clock->advance(std::chrono::hours(1));
        QTRY_COMPARE_WITH_TIMEOUT(log.kinds().last(), AuthEvent::Kind::SignedOut, 20000);
        QVERIFY(!harness->auth()->currentSession());
        QVERIFY(!harness->prefs->containsKey(QString::fromLatin1(AuthClient::kSessionKey)));
    }

    void updateUserMetadata() {
        auto harness = m_env.signedInClient(QStringLiteral("Old"));
        EventLog log(harness->auth());
        ojson attributes;
        attributes["data"] = {{"display_name", "New"}};
        const AuthUser user = waitTask(harness->auth()->updateUser(attributes));
        QCOMPARE(user.userMetadata.value("display_name", ""), "New");
        QCOMPARE(log.kinds().last(), AuthEvent::Kind::UserUpdated);
        QCOMPARE(harness->auth()->currentSession()->user.userMetadata.value("display_name", ""),
                 "New");
    }

    void providerSignInThroughCallbackLink() {
        auto harness = m_env.client();
        EventLog log(harness->auth());
        const QUrl authorize = harness->auth()->authorizeUrl(QStringLiteral("apple"),
                                                             BackendConfig::loginCallbackUrl());
        const QUrlQuery query(authorize);
        QStringList keys;
        for (const auto &item : query.queryItems())
            keys << item.first;
        QCOMPARE(keys, (QStringList{"provider", "redirect_to", "flow_type", "code_challenge",
                                    "code_challenge_method"}));
        QCOMPARE(query.queryItemValue("redirect_to", QUrl::FullyDecoded),
                 QStringLiteral("org.quillfen.pelto://login-callback"));
        QVERIFY(harness->prefs->containsKey(QString::fromLatin1(AuthClient::kCodeVerifierKey)));

        // The browser's part: open the page, submit the stand-in provider's form.
        const RawAnswer redirect = submitProviderPage(
            authorize, m_env.server.baseUrl(), QStringLiteral("apple.user@example.test"), kApiKey);
        QCOMPARE(redirect.status, 303);
        const QUrl callback = QUrl::fromEncoded(redirect.location);
        QCOMPARE(callback.scheme(), QStringLiteral("org.quillfen.pelto"));

        harness->client->acceptLoginCallback(callback);
        QTRY_COMPARE_WITH_TIMEOUT(log.kinds().last(), AuthEvent::Kind::SignedIn, 20000);
        QCOMPARE(harness->auth()->currentSession()->user.email,
                 QStringLiteral("apple.user@example.test"));
        QVERIFY(!harness->prefs->containsKey(QString::fromLatin1(AuthClient::kCodeVerifierKey)));

        // The code is spent and the verifier gone: replaying the link signs nobody in.
        waitTask(harness->auth()->signOut());
        const BackendError replay =
            expectBackendError(harness->auth()->handleLoginCallback(callback));
        QCOMPARE(replay.kind(), BackendError::Kind::Auth);
        QVERIFY(!harness->auth()->currentSession());
    }

    void wrongVerifierIsRefused() {
        auto harness = m_env.client();
        const QUrl authorize = harness->auth()->authorizeUrl(QStringLiteral("apple"),
                                                             BackendConfig::loginCallbackUrl());
        QUrlQuery form;
        const QUrlQuery query(authorize);
        form.addQueryItem("redirect_to",
                          QString::fromLatin1(QUrl::toPercentEncoding(
                              query.queryItemValue("redirect_to", QUrl::FullyDecoded))));
        form.addQueryItem("code_challenge", query.queryItemValue("code_challenge"));
        form.addQueryItem("code_challenge_method", "s256");
        form.addQueryItem("email", "other%40example.test");
        QUrl submit = m_env.server.baseUrl();
        submit.setPath(QStringLiteral("/auth/v1/authorize/submit"));
        const RawAnswer redirect =
            rawRequest("POST", submit, form.toString(QUrl::FullyEncoded).toUtf8(),
                       "application/x-www-form-urlencoded", kApiKey);
        QCOMPARE(redirect.status, 303);
        // A different sign-in started meanwhile replaced the verifier.
        harness->auth()->authorizeUrl(QStringLiteral("apple"), BackendConfig::loginCallbackUrl());
        const BackendError error = expectBackendError(
            harness->auth()->handleLoginCallback(QUrl::fromEncoded(redirect.location)));
        QCOMPARE(error.status(), 400);
        QVERIFY2(error.message().contains("code challenge does not match"),
                 qPrintable(error.message()));
        QVERIFY(!harness->auth()->currentSession());
    }

    void callbackLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<QString>("error");
        QTest::addRow("other app") << "https://example.test/login-callback?code=abc" << false << "";
        QTest::addRow("provider error")
            << "org.quillfen.pelto://"
               "login-callback?error=access_denied&error_description=User+cancelled"
            << true << "User cancelled";
        QTest::addRow("no code") << "org.quillfen.pelto://login-callback" << true
                                 << "The login link carried no code";
    }

    void callbackLinks() {
        QFETCH(QString, link);
        QFETCH(bool, ours);
        QFETCH(QString, error);
        auto harness = m_env.client();
        if (!ours) {
            QVERIFY(!waitTask(harness->auth()->handleLoginCallback(QUrl(link))));
            return;
        }
        const BackendError e = expectBackendError(harness->auth()->handleLoginCallback(QUrl(link)));
        QCOMPARE(e.message(), error);
    }

private:
    BackendTestEnv m_env;
};

QTEST_GUILESS_MAIN(AuthClientTest)
#include "AuthClientTest.moc"
