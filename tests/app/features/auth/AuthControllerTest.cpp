#include "features/auth/AuthController.h"
#include "GatewayTestEnv.h"
#include "LogCapture.h"
#include "core/services/backend/RealtimeChannel.h"
#include "core/services/device/DeviceService.h"
#include "core/services/device/MachineInfo.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <chrono>
#include <memory>

using namespace pelto;
using namespace std::chrono_literals;
using auth::AuthController;
using auth::AuthMode;
using auth::AuthState;
using ojson = nlohmann::ordered_json;

namespace {

const QString kGeneric = QStringLiteral("Something went wrong. Please try again.");
const QString kWrongPassword = QStringLiteral("Invalid email or password.");
const QString kPassword = QStringLiteral("correct horse");

class FixedMachine : public services::MachineInfo {
public:
    QCoro::Task<std::optional<QString>> machineId() override {
        co_return std::optional<QString>(QStringLiteral("0123456789abcdef0123456789abcdef"));
    }
    QCoro::Task<std::optional<QString>> prettyHostName() override {
        co_return std::optional<QString>(QStringLiteral("desk"));
    }
    QString hostName() override { return QStringLiteral("desk"); }
};

// A unique address; with `localPart`, the uniqueness goes into the domain.
QString freshEmail(const QString &localPart = {}) {
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12);
    if (localPart.isEmpty())
        return unique + QStringLiteral("@example.test");
    return localPart + QLatin1Char('@') + unique + QStringLiteral(".example.test");
}

// A loopback server that answers every request with the same bytes and closes.
class GarbageServer : public QTcpServer {
public:
    explicit GarbageServer(QByteArray answer)
        : m_answer(std::move(answer)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->write(m_answer);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }

private:
    QByteArray m_answer;
};

QByteArray httpAnswer(const QByteArray &status, const QByteArray &body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Counts the client's warnings about login links while alive.
class CallbackFailures {
public:
    CallbackFailures() {
        s_count = 0;
        s_previous = qInstallMessageHandler(&CallbackFailures::handle);
    }
    ~CallbackFailures() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (type == QtWarningMsg &&
            text.startsWith(QLatin1String("Backend: login callback failed")))
            s_count += 1;
        else if (s_previous)
            s_previous(type, context, text);
    }
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

// One sign-in controller as the App wires it, over its own client; members go in reverse order.
struct AuthRig {
    std::unique_ptr<ClientHarness> harness;
    std::unique_ptr<supabase::SupabaseService> gateway;
    std::unique_ptr<services::DeviceService> device;
    std::unique_ptr<AuthController> controller;
    int afterSignIn = 0;

    const AuthState &state() const { return controller->state(); }
    platform::FakeClock &clock() const { return *harness->clock; }
};

} // namespace

class AuthControllerTest : public QObject {
    Q_OBJECT

    GatewayTestEnv m_env;

    // Without `withDevice` the post-sign-in registration fails at once (a registration still
    // on the wire when the rig goes would never finish).
    std::unique_ptr<AuthRig> rig(std::unique_ptr<ClientHarness> harness = {},
                                 bool withDevice = false) {
        auto r = std::make_unique<AuthRig>();
        r->harness = harness ? std::move(harness) : m_env.client();
        r->gateway = m_env.service(r->harness.get());
        r->device = std::make_unique<services::DeviceService>(r->harness->prefs.get(),
                                                              std::make_unique<FixedMachine>());
        AuthController::Dependencies deps;
        deps.supabase = r->gateway.get();
        deps.clock = r->harness->clock.get();
        deps.authClient = r->harness->auth();
        if (withDevice)
            deps.deviceService = r->device.get();
        AuthRig *raw = r.get();
        deps.afterSignIn = [raw] { raw->afterSignIn += 1; };
        r->controller = std::make_unique<AuthController>(deps);
        m_env.proxy->clear();
        return r;
    }

    // A user that exists on the backend (signed up through another client).
    QString existingUser() {
        auto other = rig();
        other->controller->setMode(AuthMode::SignUp);
        const QString email = freshEmail();
        if (!waitTask(other->controller->submitAsync(email, kPassword)))
            qFatal("sign-up of a test user failed");
        return email;
    }

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }
    void cleanup() {
        m_env.proxy->passAll();
        m_env.browserInstalled = true;
    }

    void friendlyError_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        // The devbackend's own refusal texts.
        QTest::addRow("wrong password") << "Invalid login credentials" << kWrongPassword;
        QTest::addRow("taken") << "User already registered"
                               << "An account with this email already exists.";
        QTest::addRow("unconfirmed") << "Email not confirmed"
                                     << "Please check your email to confirm your account.";
        QTest::addRow("weak password") << "Password should be at least 6 characters."
                                       << "Password must be at least 6 characters.";
        QTest::addRow("pairing code") << "Invalid or expired pairing code"
                                      << "Invalid or expired pairing code.";
        QTest::addRow("bad address")
            << "Unable to validate email address: invalid format" << kGeneric;
        QTest::addRow("provider timeout")
            << "Apple Sign In timed out. Please try again." << kGeneric;
        QTest::addRow("empty") << "" << kGeneric;
        // Matching is by substring and case-sensitive; the first rule wins.
        QTest::addRow("inside a longer text")
            << "AuthApiException(message: Invalid login credentials, statusCode: 400)"
            << kWrongPassword;
        QTest::addRow("other case") << "invalid login credentials" << kGeneric;
        QTest::addRow("two phrases")
            << "Email not confirmed / Invalid login credentials" << kWrongPassword;
    }
    void friendlyError() {
        QFETCH(QString, error);
        QFETCH(QString, message);
        QCOMPARE(AuthController::friendlyError(error), message);
    }

    // The form's own check, in its order: the address first, then the password's length.
    void validation_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString badEmail = QStringLiteral("Please enter a valid email address.");
        const QString shortPassword = QStringLiteral("Password must be at least 6 characters.");
        QTest::addRow("empty both") << ""
                                    << "" << badEmail;
        QTest::addRow("no @, good password") << "ada.example.test"
                                             << "secret1" << badEmail;
        QTest::addRow("five characters") << "ada@example.test"
                                         << "12345" << shortPassword;
        QTest::addRow("six characters") << "ada@example.test"
                                        << "123456"
                                        << "";
        QTest::addRow("six spaces") << "ada@example.test"
                                    << "      "
                                    << "";
        QTest::addRow("bare @") << "@"
                                << "123456"
                                << "";
        // Lengths in UTF-16 code units, as the backend counts them: an emoji is two.
        QTest::addRow("three emoji") << "ada@example.test"
                                     << "🔒🔒🔒"
                                     << "";
        QTest::addRow("two emoji and a letter") << "ada@example.test"
                                                << "🔒🔒a" << shortPassword;
        QTest::addRow("five accented letters") << "ada@example.test"
                                               << "ééééé" << shortPassword;
    }
    void validation() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QCOMPARE(AuthController::validationMessage(email, password), message);
    }

    void displayName_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("name");
        QTest::addRow("dotted") << "team.lead@example.test"
                                << "team.lead";
        QTest::addRow("second @") << "team.lead@corp@example.test"
                                  << "team.lead";
        QTest::addRow("no @") << "team.lead"
                              << "team.lead";
        QTest::addRow("leading @") << "@example.test"
                                   << "";
    }
    void displayName() {
        QFETCH(QString, email);
        QFETCH(QString, name);
        QCOMPARE(AuthController::displayNameFor(email), name);
    }

    void modes() {
        auto r = rig();
        auto &c = *r->controller;
        QCOMPARE(r->state().mode, AuthMode::SignIn);
        c.toggleMode();
        QCOMPARE(r->state().mode, AuthMode::SignUp);
        c.toggleMode();
        QCOMPARE(r->state().mode, AuthMode::SignIn);
        c.setMode(AuthMode::ForgotPassword);
        c.toggleMode();
        QCOMPARE(r->state().mode, AuthMode::SignIn);

        // Every mode change clears the error.
        QVERIFY(!waitTask(c.sendPasswordResetAsync(QStringLiteral("nobody"))));
        QVERIFY(r->state().error.has_value());
        c.setMode(AuthMode::ForgotPassword);
        QVERIFY(!r->state().error.has_value());
        QVERIFY(!waitTask(c.sendPasswordResetAsync(QString())));
        c.toggleMode();
        QVERIFY(!r->state().error.has_value());
    }

    // What the views will read and call: the state's fields and the actions, from QML.
    void reachableFromQml() {
        auto r = rig();
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("auth"), r->controller.get());
        const auto eval = [&engine](const char *code) {
            QQmlExpression expression(engine.rootContext(), nullptr, QString::fromUtf8(code));
            const QVariant value = expression.evaluate();
            if (expression.hasError())
                qWarning() << expression.error();
            return value;
        };
        QCOMPARE(eval("auth.state.mode").toInt(), int(AuthMode::SignIn));
        eval("auth.toggleMode()");
        QCOMPARE(r->state().mode, AuthMode::SignUp);
        eval("auth.setMode(2)");
        QCOMPARE(r->state().mode, AuthMode::ForgotPassword);
        eval("auth.sendPasswordReset('nobody')");
        QTRY_VERIFY(r->state().error.has_value());
        QCOMPARE(eval("auth.state.hasError").toBool(), true);
        QCOMPARE(eval("auth.state.error").toString(),
                 QStringLiteral("Please enter your email address first."));
        QCOMPARE(eval("auth.validationMessage('ada@example.test', '12345')").toString(),
                 QStringLiteral("Password must be at least 6 characters."));
        QCOMPARE(eval("auth.pairingPayload('AB12CD')").toString(),
                 QStringLiteral("ostrel-pair:AB12CD"));
        QCOMPARE(eval("auth.state.pairingCode").toString(), QString());
    }

    void signUpThenSignIn() {
        auto r = rig({}, true);
        QSignalSpy changes(r->controller.get(), &AuthController::stateChanged);
        QSignalSpy registered(r->controller.get(), &AuthController::deviceRegistrationFinished);
        r->controller->setMode(AuthMode::SignUp);
        const QString email = freshEmail(QStringLiteral("team.lead"));
        QVERIFY(waitTask(r->controller->submitAsync(email, kPassword)));
        QCOMPARE(r->state().isLoading, false);
        QVERIFY(!r->state().error);
        // A successful sign-in leaves the mode as it was.
        QCOMPARE(r->state().mode, AuthMode::SignUp);
        const auto user = r->gateway->currentUser();
        QVERIFY(user.has_value());
        QCOMPARE(QString::fromStdString(user->userMetadata.value("display_name", std::string())),
                 QStringLiteral("team.lead"));
        QCOMPARE(r->afterSignIn, 1);
        // This machine is registered as a linked device without the sign-in waiting for it.
        QTRY_COMPARE(
            m_env.proxy->requestsTo("POST", QStringLiteral("/rest/v1/linked_devices")).size(), 1);

        auto again = rig();
        QVERIFY(waitTask(again->controller->submitAsync(email, kPassword)));
        QVERIFY(again->gateway->currentUser().has_value());
        QCOMPARE(again->afterSignIn, 1);
        QVERIFY(changes.size() >= 2); // loading on, loading off
    }

    // The phone set a password of three emoji: six UTF-16 units to the backend, which keeps it.
    // Signing in with it here goes through.
    void passwordTheBackendHolds() {
        const QString email = freshEmail();
        const QString password = QStringLiteral("🔒🔒🔒");
        {
            auto phone = m_env.client();
            const auto session = QCoro::waitFor(
                phone->auth()->signUp(email, password, nlohmann::ordered_json::object()));
            QVERIFY(session.has_value());
        }
        auto r = rig();
        QVERIFY(waitTask(r->controller->submitAsync(email, password)));
        QVERIFY2(!r->state().error, qPrintable(r->state().error.value_or(QString())));
        QVERIFY(r->gateway->currentUser().has_value());
    }

    void refusals_data() {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<bool>("knownEmail");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addRow("wrong password") << false << true << "wrong horse" << kWrongPassword;
        QTest::addRow("unknown user") << false << false << kPassword << kWrongPassword;
        QTest::addRow("taken address")
            << true << true << kPassword << "An account with this email already exists.";
        // The page checks the length; the backend's own refusal maps to the same words.
        QTest::addRow("short password on sign-up") << true << false << "12345"
                                                   << "Password must be at least 6 characters.";
    }
    void refusals() {
        QFETCH(bool, signUp);
        QFETCH(bool, knownEmail);
        QFETCH(QString, password);
        QFETCH(QString, message);
        const QString email = knownEmail ? existingUser() : freshEmail();
        auto r = rig();
        if (signUp)
            r->controller->setMode(AuthMode::SignUp);
        testing::LogCapture log;
        QVERIFY(!waitTask(r->controller->submitAsync(email, password)));
        QCOMPARE(r->state().error, std::optional<QString>(message));
        QCOMPARE(r->state().isLoading, false);
        QVERIFY(!r->gateway->currentUser());
        QCOMPARE(r->afterSignIn, 0);
        const QStringList lines = log.lines().filter(QStringLiteral("Ostrel: Auth error: "));
        QCOMPARE(lines.size(), 1);
        QVERIFY(!lines.first().contains(password));
    }

    // Sign-up that waits for the address to be confirmed: success without a session; a sign-in
    // before the confirmation is told to confirm.
    void unconfirmedAddress() {
        GatewayTestEnv confirming;
        QVERIFY(confirming.backend.start({QStringLiteral("--confirm-email")}));
        confirming.proxy = std::make_unique<RecordingProxy>(confirming.backend.server.port());
        QVERIFY(confirming.proxy->listen());

        AuthRig r;
        r.harness = confirming.client();
        r.gateway = confirming.service(r.harness.get());
        AuthController::Dependencies deps;
        deps.supabase = r.gateway.get();
        deps.clock = r.harness->clock.get();
        deps.authClient = r.harness->auth();
        r.controller = std::make_unique<AuthController>(deps);

        const QString email = freshEmail();
        r.controller->setMode(AuthMode::SignUp);
        QVERIFY(waitTask(r.controller->submitAsync(email, kPassword)));
        QVERIFY(!r.state().error);
        QVERIFY(!r.gateway->currentUser());

        r.controller->setMode(AuthMode::SignIn);
        QVERIFY(!waitTask(r.controller->submitAsync(email, kPassword)));
        QCOMPARE(r.state().error, std::optional<QString>(QStringLiteral(
                                      "Please check your email to confirm your account.")));
    }

    // The backend unreachable, then slow: the form ends loading with a message each time and
    // the next try goes through.
    void backendDownOrSlow() {
        const QString email = existingUser();
        auto r = rig();
        auto &c = *r->controller;

        m_env.proxy->refuse("POST", QStringLiteral("/auth/v1/token"));
        QVERIFY(!waitTask(c.submitAsync(email, kPassword)));
        QCOMPARE(r->state().error, std::optional<QString>(kGeneric));
        QCOMPARE(r->state().isLoading, false);

        m_env.proxy->passAll();
        m_env.proxy->hold("POST", QStringLiteral("/auth/v1/token"));
        auto pending = c.submitAsync(email, QStringLiteral("wrong horse"));
        QTRY_COMPARE(m_env.proxy->heldCount(), 1);
        QCOMPARE(r->state().isLoading, true);
        QVERIFY(!r->state().error); // a new request clears the last message
        m_env.proxy->passAll();
        m_env.proxy->release();
        QVERIFY(!waitTask(std::move(pending)));
        QCOMPARE(r->state().error, std::optional<QString>(kWrongPassword));
        QCOMPARE(r->state().isLoading, false);

        QVERIFY(waitTask(c.submitAsync(email, kPassword)));
        QVERIFY(!r->state().error);
    }

    // Whatever is typed, the request ends, loading ends, any message is one the screen knows,
    // and the form still works afterwards.
    void hostileInput_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        const QString huge(10000, QLatin1Char('a'));
        QTest::addRow("10,000 character address")
            << huge + QStringLiteral("@example.test") << kPassword;
        QTest::addRow("10,000 character password") << freshEmail() << huge;
        QTest::addRow("control characters")
            << QStringLiteral("a\u0001b\tc@example.test")
            << QString::fromUtf16(u"pass\u0000word\r\n\u001b[0m", 16);
        QTest::addRow("right to left")
            << QStringLiteral("\u202Eمرحبا@مثال.اختبار") << QStringLiteral("كلمة السر الطويلة");
        QTest::addRow("emoji") << QStringLiteral("🦊🦊@🎉.test") << QStringLiteral("🔒🔒🔒🔒🔒🔒");
        QTest::addRow("lone surrogate")
            << QString(QChar(0xD800)) + QStringLiteral("@example.test") << kPassword;
    }
    void hostileInput() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        const QStringList known{kGeneric, kWrongPassword,
                                QStringLiteral("An account with this email already exists."),
                                QStringLiteral("Please check your email to confirm your account."),
                                QStringLiteral("Password must be at least 6 characters.")};
        for (const AuthMode mode : {AuthMode::SignIn, AuthMode::SignUp}) {
            auto r = rig();
            r->controller->setMode(mode);
            const bool ok = waitTask(r->controller->submitAsync(email, password));
            QCOMPARE(r->state().isLoading, false);
            if (ok)
                QVERIFY(!r->state().error);
            else
                QVERIFY2(known.contains(r->state().error.value_or(QString())),
                         qPrintable(r->state().error.value_or(QStringLiteral("<none>"))));
            r->controller->setMode(AuthMode::SignUp);
            QVERIFY(waitTask(r->controller->submitAsync(freshEmail(), kPassword)));
        }
    }

    // The provider sign-in through the devbackend's stand-in page and the login link back.
    void appleSignIn() {
        auto r = rig();
        m_env.openedUrls.clear();
        auto pending = r->controller->signInWithAppleAsync();
        QCOMPARE(r->state().isLoading, true);
        QCOMPARE(m_env.openedUrls.size(), 1);

        const QString email = freshEmail();
        const RawAnswer redirect =
            submitProviderPage(m_env.openedUrls[0], m_env.proxy->baseUrl(), email);
        QCOMPARE(redirect.status, 303);
        r->harness->client->acceptLoginCallback(QUrl::fromEncoded(redirect.location));

        QVERIFY(waitTask(std::move(pending)));
        QCOMPARE(r->state().isLoading, false);
        QVERIFY(!r->state().error);
        QCOMPARE(r->gateway->currentUser()->email, email);
        QCOMPARE(r->afterSignIn, 1);
    }

    // A login link of ours that cannot sign in (the provider's error, no code, a forged code)
    // ends the wait at once with the message it maps to, instead of leaving the form disabled
    // for two minutes; the form works again afterwards.
    void appleSignInFailedLink_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message"); // empty: no message
        QTest::addRow("provider error")
            << "org.quillfen.pelto://login-callback?error=access_denied&error_description=denied"
            << kGeneric;
        QTest::addRow("cancelled at the provider")
            << "org.quillfen.pelto://login-callback?error=access_denied&error_description="
               "The+user+canceled+the+request"
            << "";
        QTest::addRow("error in the fragment")
            << "org.quillfen.pelto://login-callback#error=server_error" << kGeneric;
        QTest::addRow("no code") << "org.quillfen.pelto://login-callback" << kGeneric;
        QTest::addRow("empty code") << "org.quillfen.pelto://login-callback?code=" << kGeneric;
        QTest::addRow("forged code")
            << "org.quillfen.pelto://login-callback?code=forged" << kGeneric;
    }
    void appleSignInFailedLink() {
        QFETCH(QString, link);
        QFETCH(QString, message);
        auto r = rig();
        CallbackFailures failures;
        testing::LogCapture log;
        auto pending = r->controller->signInWithAppleAsync();
        QCOMPARE(r->state().isLoading, true);
        r->harness->client->acceptLoginCallback(QUrl(link));
        // No clock movement: the link alone ends the wait.
        QTRY_COMPARE(r->state().isLoading, false);
        QVERIFY(!waitTask(std::move(pending)));
        QCOMPARE(failures.count(), 1);
        QCOMPARE(r->state().error.value_or(QString()), message);
        QVERIFY(!r->gateway->currentUser());
        QCOMPARE(r->afterSignIn, 0);
        QCOMPARE(log.lines().filter(QStringLiteral("Ostrel: Apple Sign In error: ")).size(), 1);
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QLatin1String("forged")), qPrintable(line));

        r->controller->setMode(AuthMode::SignUp);
        QVERIFY(waitTask(r->controller->submitAsync(freshEmail(), kPassword)));
    }

    // A link of another scheme is not a login link: it says nothing about the sign-in, which
    // waits on and ends at the time-out with the generic message.
    void appleSignInForeignLinkThenTimeout() {
        auto r = rig();
        CallbackFailures failures;
        testing::LogCapture log;
        auto pending = r->controller->signInWithAppleAsync();
        r->harness->client->acceptLoginCallback(
            QUrl(QStringLiteral("https://evil.example/login-callback?code=abc")));
        QTRY_VERIFY(log.lines().contains(
            QStringLiteral("Backend: ignored a link that is not a login callback")));
        QCOMPARE(failures.count(), 0);
        r->clock().advance(119s);
        QCOMPARE(r->state().isLoading, true);

        r->clock().advance(1s);
        QVERIFY(!waitTask(std::move(pending)));
        QCOMPARE(r->state().isLoading, false);
        QCOMPARE(r->state().error, std::optional<QString>(kGeneric));
        QVERIFY(log.lines().contains(QStringLiteral(
            "Ostrel: Apple Sign In error: Apple Sign In timed out. Please try again.")));

        r->controller->setMode(AuthMode::SignUp);
        QVERIFY(waitTask(r->controller->submitAsync(freshEmail(), kPassword)));
    }

    // A desktop without a browser: the page cannot open, so the sign-in ends at once with a
    // message that says why, rather than after two silent minutes.
    void appleSignInWithoutBrowser() {
        auto r = rig();
        m_env.openedUrls.clear();
        m_env.browserInstalled = false;
        testing::LogCapture log;
        QVERIFY(!waitTask(r->controller->signInWithAppleAsync()));
        QCOMPARE(m_env.openedUrls.size(), 1);
        QCOMPARE(r->state().isLoading, false);
        QCOMPARE(r->state().error, std::optional<QString>(QStringLiteral(
                                       "No web browser is installed to sign in with Apple.")));
        QVERIFY(log.lines().contains(QStringLiteral(
            "Ostrel: Apple Sign In error: No web browser could open the sign-in page")));

        // Nothing is left waiting: a link arriving later changes nothing.
        r->clock().advance(120s);
        QCOMPARE(r->state().error, std::optional<QString>(QStringLiteral(
                                       "No web browser is installed to sign in with Apple.")));
        // The password form still works, and so does the provider once a browser exists.
        m_env.browserInstalled = true;
        r->controller->setMode(AuthMode::SignUp);
        QVERIFY(waitTask(r->controller->submitAsync(freshEmail(), kPassword)));
        QVERIFY(!r->state().error);
    }

    // No backend at all (nothing listens on its port): every action ends at once with the
    // generic message, and nothing is left loading.
    void backendStopped() {
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        auto r = rig(m_env.backend.clientAt(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port))),
                     true);
        auto &c = *r->controller;
        for (const AuthMode mode : {AuthMode::SignIn, AuthMode::SignUp}) {
            c.setMode(mode);
            QVERIFY(!waitTask(c.submitAsync(QStringLiteral("ada@example.test"), kPassword)));
            QCOMPARE(r->state().isLoading, false);
            QCOMPARE(r->state().error, std::optional<QString>(kGeneric));
        }
        QVERIFY(!waitTask(c.sendPasswordResetAsync(QStringLiteral("ada@example.test"))));
        QCOMPARE(r->state().isLoading, false);
        QCOMPARE(r->state().error, std::optional<QString>(kGeneric));
        waitTask(c.generatePairingCodeAsync());
        QCOMPARE(r->state().isLoading, false);
        QVERIFY(!r->state().pairingCode);
        QCOMPARE(r->state().error, std::optional<QString>(kGeneric));
    }

    // A backend that answers nonsense: every action ends, with a message the screen knows, and
    // no code or session appears.
    void backendAnsweringGarbage_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addRow("not JSON") << httpAnswer("200 OK", "<html>hello</html>");
        QTest::addRow("JSON of another shape") << httpAnswer("200 OK", "[1,2,3]");
        QTest::addRow("an error without a message") << httpAnswer("500 Oops", "{}");
        QTest::addRow("not HTTP") << QByteArray("\x00\xff\xfe garbage\r\n\r\n", 16);
    }
    void backendAnsweringGarbage() {
        QFETCH(QByteArray, answer);
        GarbageServer server(answer);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        auto r = rig(m_env.backend.clientAt(server.baseUrl()), true);
        auto &c = *r->controller;
        const QStringList known{kGeneric, kWrongPassword};

        for (const AuthMode mode : {AuthMode::SignIn, AuthMode::SignUp}) {
            c.setMode(mode);
            const bool ok = waitTask(c.submitAsync(QStringLiteral("ada@example.test"), kPassword));
            QCOMPARE(r->state().isLoading, false);
            QVERIFY(!r->gateway->currentUser());
            if (ok)
                QVERIFY(!r->state().error); // a sign-up answered without a session
            else
                QVERIFY2(known.contains(r->state().error.value_or(QString())),
                         qPrintable(r->state().error.value_or(QStringLiteral("<none>"))));
        }

        waitTask(c.sendPasswordResetAsync(QStringLiteral("ada@example.test")));
        QCOMPARE(r->state().isLoading, false);

        waitTask(c.generatePairingCodeAsync());
        QCOMPARE(r->state().isLoading, false);
        QVERIFY(!r->state().pairingCode);
        QCOMPARE(r->state().error, std::optional<QString>(kGeneric));
    }

    void passwordReset() {
        auto r = rig();
        auto &c = *r->controller;
        testing::LogCapture log;

        // No address: nothing is sent and the flags stay as they were.
        for (const QString &bad : {QString(), QStringLiteral("ada.example.test")}) {
            QVERIFY(!waitTask(c.sendPasswordResetAsync(bad)));
            QCOMPARE(r->state().error, std::optional<QString>(QStringLiteral(
                                           "Please enter your email address first.")));
            QCOMPARE(r->state().isLoading, false);
            QCOMPARE(r->state().resetEmailSent, false);
        }
        QVERIFY(m_env.proxy->requestsTo(QStringLiteral("/auth/v1/recover")).isEmpty());

        QVERIFY(waitTask(c.sendPasswordResetAsync(QStringLiteral("ada@example.test"))));
        QCOMPARE(r->state().resetEmailSent, true);
        QVERIFY(!r->state().error);
        QCOMPARE(m_env.proxy->requestsTo("POST", QStringLiteral("/auth/v1/recover")).size(), 1);

        // The confirmation outlives a trip back to the sign-in form.
        c.setMode(AuthMode::SignIn);
        c.setMode(AuthMode::ForgotPassword);
        QCOMPARE(r->state().resetEmailSent, true);

        // A backend refusal (here an address the backend cannot read) and an unreachable
        // backend: the generic message, the confirmation gone.
        QVERIFY(!waitTask(c.sendPasswordResetAsync(QStringLiteral("@"))));
        QCOMPARE(r->state().error, std::optional<QString>(kGeneric));
        QCOMPARE(r->state().resetEmailSent, false);
        QVERIFY(waitTask(c.sendPasswordResetAsync(QStringLiteral("ada@example.test"))));
        m_env.proxy->refuse("POST", QStringLiteral("/auth/v1/recover"));
        QVERIFY(!waitTask(c.sendPasswordResetAsync(QStringLiteral("ada@example.test"))));
        QCOMPARE(r->state().error, std::optional<QString>(kGeneric));
        QCOMPARE(r->state().resetEmailSent, false);
        QCOMPARE(r->state().isLoading, false);
        // Reset failures are not logged.
        QVERIFY(log.lines().filter(QStringLiteral("Ostrel:")).isEmpty());
    }

    // A code counts down on the clock to its expiry; a new request starts over.
    void pairingCountdown() {
        auto r = rig(m_env.signedInClient(), true);
        auto &c = *r->controller;
        waitTask(c.generatePairingCodeAsync());
        QVERIFY(r->state().pairingCode.has_value());
        const QString first = *r->state().pairingCode;
        QCOMPARE(r->state().codeExpiresInSeconds, std::optional<int>(300));
        QCOMPARE(r->state().isLoading, false);
        QCOMPARE(AuthController::pairingPayload(first), QStringLiteral("ostrel-pair:") + first);

        r->clock().advance(1s);
        QCOMPARE(r->state().codeExpiresInSeconds, std::optional<int>(299));
        r->clock().advance(298s);
        QCOMPARE(r->state().codeExpiresInSeconds, std::optional<int>(1));
        QCOMPARE(r->state().pairingCode, std::optional<QString>(first));
        r->clock().advance(1s);
        QVERIFY(!r->state().pairingCode);
        QCOMPARE(r->state().codeExpiresInSeconds, std::optional<int>(0));
        r->clock().advance(10s);
        QCOMPARE(r->state().codeExpiresInSeconds, std::optional<int>(0));

        // A new code while one is shown: the countdown starts over at its full length.
        waitTask(c.generatePairingCodeAsync());
        r->clock().advance(100s);
        waitTask(c.generatePairingCodeAsync());
        QVERIFY(r->state().pairingCode.has_value());
        QCOMPARE(r->state().codeExpiresInSeconds, std::optional<int>(300));
        r->clock().advance(1s);
        QCOMPARE(r->state().codeExpiresInSeconds, std::optional<int>(299));

        // The countdown goes with the controller.
        r->controller.reset();
        r->clock().advance(10s);
    }

    // The Mac's own registration is passed over; a phone linking with the code ends the
    // countdown and shows the success.
    void pairingLink() {
        auto r = rig(m_env.signedInClient(), true);
        auto &c = *r->controller;
        waitTask(c.generatePairingCodeAsync());
        QVERIFY(waitTask(c.deviceLinkChannel()->waitUntilJoined(20s)));
        // A second request replaces the watch (the old one is closed); the new one hears the
        // phone.
        QPointer<backend::RealtimeChannel> firstWatch = c.deviceLinkChannel();
        waitTask(c.generatePairingCodeAsync());
        QVERIFY(firstWatch.isNull());
        QVERIFY(c.deviceLinkChannel());
        QVERIFY(waitTask(c.deviceLinkChannel()->waitUntilJoined(20s)));
        QSignalSpy changes(r->controller.get(), &AuthController::stateChanged);
        const QString code = *r->state().pairingCode;

        waitTask(r->gateway->registerDevice(QStringLiteral("mac-2"), QStringLiteral("Studio")));
        ojson phone = ojson::object();
        phone["code"] = code.toStdString();
        phone["device_id"] = "phone-1";
        phone["device_type"] = "ios";
        // The devbackend links with 201, which the client reports as a failure; the row is in.
        try {
            waitTask(r->gateway->callEdgeFunction(QStringLiteral("link-device"), phone));
        } catch (const backend::BackendError &) {
        }
        QTRY_VERIFY(r->state().pairingSuccess);
        QCOMPARE(r->state().pairingCode, std::optional<QString>(code));
        // Only the phone changed the state: the Mac's row was passed over.
        QCOMPARE(changes.size(), 1);
        const auto seconds = r->state().codeExpiresInSeconds;
        r->clock().advance(5s);
        QCOMPARE(r->state().codeExpiresInSeconds, seconds);

        // A new request starts from a clean slate.
        waitTask(c.generatePairingCodeAsync());
        QVERIFY(!r->state().pairingSuccess);
        QVERIFY(r->state().pairingCode.has_value());
    }

    // The link watch is open before the code is asked for: a phone quicker than the answer
    // still counts, and no countdown starts for a code already used.
    void pairingPhoneQuickerThanTheCode() {
        auto r = rig(m_env.signedInClient(), true);
        auto &c = *r->controller;
        m_env.proxy->hold("POST", QStringLiteral("/functions/v1/generate-pairing-code"));
        auto pending = c.generatePairingCodeAsync();
        QTRY_COMPARE(m_env.proxy->heldCount(), 1);
        QCOMPARE(r->state().isLoading, true);
        QVERIFY(c.deviceLinkChannel());
        QVERIFY(waitTask(c.deviceLinkChannel()->waitUntilJoined(20s)));

        ojson phone = ojson::object();
        phone["user_id"] = r->harness->userId().toStdString();
        phone["device_id"] = "phone-fast";
        phone["device_type"] = "android";
        waitTask(r->harness->rest()->insert(QStringLiteral("linked_devices"), phone));
        QTRY_VERIFY(r->state().pairingSuccess);

        m_env.proxy->passAll();
        m_env.proxy->release();
        waitTask(std::move(pending));
        QVERIFY(r->state().pairingCode.has_value());
        QVERIFY(r->state().pairingSuccess);
        r->clock().advance(3s);
        QCOMPARE(r->state().codeExpiresInSeconds, std::optional<int>(300));
    }

    void pairingFailures() {
        auto r = rig(m_env.signedInClient(), true);
        auto &c = *r->controller;
        waitTask(c.generatePairingCodeAsync());
        QVERIFY(r->state().pairingCode.has_value());

        testing::LogCapture log;
        m_env.proxy->refuse("POST", QStringLiteral("/functions/v1/generate-pairing-code"));
        waitTask(c.generatePairingCodeAsync());
        QVERIFY(!r->state().pairingCode);
        QCOMPARE(r->state().isLoading, false);
        QCOMPARE(r->state().error, std::optional<QString>(kGeneric));
        QCOMPARE(log.lines().filter(QStringLiteral("Ostrel: Generate pairing code error: ")).size(),
                 1);
        // The old code's countdown is gone with it.
        r->clock().advance(400s);
        QVERIFY(!r->state().pairingCode);

        // Signed out: the backend refuses the function.
        auto signedOut = rig({}, true);
        waitTask(signedOut->controller->generatePairingCodeAsync());
        QVERIFY(!signedOut->state().pairingCode);
        QVERIFY(signedOut->state().error.has_value());
        QCOMPARE(signedOut->state().isLoading, false);
    }

    // A request still running when the controller goes publishes nothing and does not crash.
    void controllerGoneDuringARequest() {
        const QString email = existingUser();
        auto r = rig();
        m_env.proxy->hold("POST", QStringLiteral("/auth/v1/token"));
        auto pending = r->controller->submitAsync(email, kPassword);
        QTRY_COMPARE(m_env.proxy->heldCount(), 1);
        r->controller.reset();
        m_env.proxy->passAll();
        m_env.proxy->release();
        QVERIFY(!waitTask(std::move(pending)));
        QCOMPARE(r->afterSignIn, 0);
    }
};

QTEST_GUILESS_MAIN(AuthControllerTest)
#include "AuthControllerTest.moc"
