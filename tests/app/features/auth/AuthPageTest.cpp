#include "AuthViewRig.h"
#include "GraphicsDriverPin.h"
#include "RecordingProxy.h"

#include "core/state/SettableBool.h"

#include <QColor>

#include <memory>

using namespace pelto;

namespace {

const QString kBadEmail = QStringLiteral("Please enter a valid email address.");
const QString kShortPassword = QStringLiteral("Password must be at least 6 characters.");
const QString kWrongPassword = QStringLiteral("Invalid email or password.");
const QString kPassword = QStringLiteral("correct horse");
const QString kToken = QStringLiteral("/auth/v1/token");
const QString kRecover = QStringLiteral("/auth/v1/recover");

const QByteArray kPage = R"(
import QtQuick
import Pelto

AuthPage {}
)";

QString freshEmail() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
           QStringLiteral("@example.test");
}

} // namespace

class AuthPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<DevBackendProcess> m_backend;
    std::unique_ptr<RecordingProxy> m_proxy;

    // The page over a registry without a signed-in user, its client behind the proxy.
    std::unique_ptr<AuthViewRig> page() {
        auto rig = std::make_unique<AuthViewRig>(m_proxy->baseUrl());
        if (!rig->show(kPage))
            return nullptr;
        m_proxy->clear();
        return rig;
    }

    // A user that exists on the backend.
    QString existingUser() {
        auto harness = BackendTestEnv().clientAt(m_backend->baseUrl());
        const QString email = freshEmail();
        waitTask(harness->auth()->signUp(email, kPassword, nlohmann::ordered_json::object()));
        return email;
    }

private slots:
    void initTestCase() {
        testsupport::pinGraphicsDriver();
        useTemporaryHome(m_home);
        m_backend = std::make_unique<DevBackendProcess>(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(m_backend->start());
        m_proxy = std::make_unique<RecordingProxy>(m_backend->port());
        QVERIFY(m_proxy->listen());
    }
    void cleanup() {
        m_proxy->passAll();
        m_proxy->release();
    }
    void cleanupTestCase() {
        m_proxy.reset();
        m_backend->stop();
    }

    // The page's own check before anything is sent, in its order (the address, then the
    // password's length); what passes goes to the backend with the address trimmed, by the
    // button or by Enter in the password field.
    void submission_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("message"); // the page's own, or empty when sent
        QTest::addRow("empty") << ""
                               << "" << false << kBadEmail;
        QTest::addRow("no @, good password")
            << "ada.example.test" << kPassword << false << kBadEmail;
        QTest::addRow("both wrong: address first") << "ada"
                                                   << "1" << true << kBadEmail;
        QTest::addRow("five characters") << "ada@example.test"
                                         << "12345" << true << kShortPassword;
        QTest::addRow("six spaces pass") << "ada@example.test"
                                         << "      " << false << "";
        QTest::addRow("address trimmed") << "  ada@example.test  "
                                         << "wrong horse" << true << "";
    }
    void submission() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, enter);
        QFETCH(QString, message);
        auto rig = page();
        QVERIFY(rig);
        rig->type("emailField", email);
        rig->type("passwordField", password);
        if (enter)
            QTest::keyClick(rig->view.get(), Qt::Key_Return);
        else
            rig->click("primaryButton");

        if (!message.isEmpty()) {
            QVERIFY(rig->shown("signInError"));
            QCOMPARE(rig->text("signInErrorText"), message);
            QVERIFY(m_proxy->requestsTo(kToken).isEmpty());
            QCOMPARE(rig->controller()->state().isLoading, false);
            return;
        }
        // Sent: the backend refuses these credentials, and its message replaces nothing local.
        QTRY_COMPARE(rig->text("signInErrorText"), kWrongPassword);
        const auto sent = m_proxy->requestsTo("POST", kToken);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromStdString(sent[0].json().value("email", std::string())),
                 email.trimmed());
        QCOMPARE(QString::fromStdString(sent[0].json().value("password", std::string())), password);
        // The fields keep what was typed.
        QCOMPARE(rig->text("emailField"), email);
    }

    // The links between the forms, and what each shows. A local message goes with every
    // switch; the bottom link toggles sign-in and sign-up.
    void modes() {
        auto rig = page();
        QVERIFY(rig);
        QCOMPARE(rig->text("formTitle"), QStringLiteral("Welcome back"));
        QCOMPARE(rig->text("formSubtitle"),
                 QStringLiteral("Sign in to sync across all your devices"));
        QCOMPARE(rig->text("primaryButton"), QStringLiteral("Sign In"));
        QVERIFY(rig->shown("forgotPasswordLink"));
        QVERIFY(!rig->shown("signInError"));
        QCOMPARE(rig->read("modeSwitchLink", "text").toString(),
                 QStringLiteral("Don't have an account? Sign up"));
        QCOMPARE(rig->text("appleButton"), QStringLiteral("Sign in with Apple"));

        rig->type("emailField", QStringLiteral("not-an-address"));
        rig->click("primaryButton");
        QVERIFY(rig->shown("signInError"));
        rig->click("modeSwitchAction");
        QCOMPARE(rig->controller()->state().mode, auth::AuthMode::SignUp);
        QVERIFY(!rig->shown("signInError"));
        QCOMPARE(rig->text("formTitle"), QStringLiteral("Create account"));
        QCOMPARE(rig->text("formSubtitle"), QStringLiteral("Sign up to start your focus journey"));
        QCOMPARE(rig->text("primaryButton"), QStringLiteral("Sign Up"));
        QVERIFY(!rig->shown("forgotPasswordLink"));
        QCOMPARE(rig->read("modeSwitchLink", "text").toString(),
                 QStringLiteral("Already have an account? Sign in"));
        rig->click("modeSwitchAction");
        QCOMPARE(rig->text("formTitle"), QStringLiteral("Welcome back"));

        // An invalid address, then "Forgot password?": the reset form without an error box.
        rig->click("primaryButton");
        QVERIFY(rig->shown("signInError"));
        rig->click("forgotPasswordLink");
        QVERIFY(rig->shown("resetForm"));
        QVERIFY(!rig->shown("signInForm"));
        QVERIFY(!rig->shown("resetError"));
        QCOMPARE(rig->text("resetTitle"), QStringLiteral("Reset password"));
        QCOMPARE(
            rig->text("resetSubtitle"),
            QStringLiteral("Enter your email and we'll send you a link to reset your password."));
        QCOMPARE(rig->text("resetEmailField"), QStringLiteral("not-an-address"));
        rig->click("backToSignInLink");
        QVERIFY(rig->shown("signInForm"));
        QCOMPARE(rig->controller()->state().mode, auth::AuthMode::SignIn);

        // By keyboard: Tab goes from the e-mail to the password to "Forgot password?", which
        // Enter follows.
        rig->item("emailField")->forceActiveFocus();
        QTest::keyClick(rig->view.get(), Qt::Key_Tab);
        QVERIFY(rig->item("passwordField")->hasActiveFocus());
        QTest::keyClick(rig->view.get(), Qt::Key_Tab);
        QVERIFY(rig->item("forgotPasswordLink")->hasActiveFocus());
        QTest::keyClick(rig->view.get(), Qt::Key_Return);
        QVERIFY(rig->shown("resetForm"));
    }

    // The reset request: the controller's own check, the confirmation with the address on its
    // own line, the way back with the address still filled in, the confirmation again on the
    // next visit, and "Resend email" showing the form's spinner while it runs.
    void passwordReset() {
        auto rig = page();
        QVERIFY(rig);
        rig->click("forgotPasswordLink");
        rig->type("resetEmailField", QStringLiteral("ada.example.test"));
        rig->click("sendResetButton");
        QTRY_VERIFY(rig->shown("resetError"));
        QCOMPARE(rig->text("resetErrorText"),
                 QStringLiteral("Please enter your email address first."));
        QVERIFY(m_proxy->requestsTo(kRecover).isEmpty());
        // The message goes with the next mode change.
        rig->click("backToSignInLink");
        rig->click("forgotPasswordLink");
        QVERIFY(!rig->shown("resetError"));

        rig->type("resetEmailField", QStringLiteral("  ada@example.test "));
        QCOMPARE(rig->text("emailField"), QStringLiteral("  ada@example.test "));
        rig->saveScreen(QStringLiteral("signin-forgot"));
        rig->click("sendResetButton");
        QTRY_VERIFY(rig->shown("resetSent"));
        QCOMPARE(rig->text("resetSentTitle"), QStringLiteral("Check your email"));
        QCOMPARE(rig->text("resetSentText"),
                 QStringLiteral("We sent a password reset link to\nada@example.test"));
        QCOMPARE(rig->text("resetSentHint"),
                 QStringLiteral("Didn't get it? Check your spam folder."));
        QCOMPARE(m_proxy->requestsTo("POST", kRecover).size(), 1);
        rig->saveScreen(QStringLiteral("signin-reset-sent"));

        rig->click("backToSignInButton");
        QVERIFY(rig->shown("signInForm"));
        QCOMPARE(rig->text("emailField"), QStringLiteral("  ada@example.test "));
        rig->click("forgotPasswordLink");
        QVERIFY(rig->shown("resetSent"));

        m_proxy->hold("POST", kRecover);
        rig->click("resendLink");
        QTRY_COMPARE(m_proxy->heldCount(), 1);
        QVERIFY(rig->shown("resetForm"));
        QVERIFY(rig->spinnerShown("sendResetButton"));
        m_proxy->passAll();
        m_proxy->release();
        QTRY_VERIFY(rig->shown("resetSent"));
        QCOMPARE(m_proxy->requestsTo("POST", kRecover).size(), 2);
    }

    // While a sign-in runs: the spinner in place of the label, and neither the button nor the
    // Apple button nor Enter starts anything else; the outcome's message shows in the box.
    void loading() {
        const QString email = existingUser();
        auto rig = page();
        QVERIFY(rig);
        rig->type("emailField", email);
        rig->type("passwordField", QStringLiteral("wrong horse"));
        m_proxy->hold("POST", kToken);
        rig->click("primaryButton");
        QTRY_COMPARE(m_proxy->heldCount(), 1);
        QVERIFY(rig->spinnerShown("primaryButton"));
        QCOMPARE(rig->read("appleButton", "enabled").toBool(), false);
        rig->click("primaryButton");
        rig->click("appleButton");
        rig->item("passwordField")->forceActiveFocus();
        QTest::keyClick(rig->view.get(), Qt::Key_Return);
        QCOMPARE(m_proxy->heldCount(), 1);
        QVERIFY(rig->openedUrls.isEmpty());
        QCOMPARE(rig->controller()->state().isLoading, true);

        m_proxy->passAll();
        m_proxy->release();
        QTRY_COMPARE(rig->text("signInErrorText"), kWrongPassword);
        QVERIFY(!rig->spinnerShown("primaryButton"));
        QCOMPARE(rig->read("appleButton", "enabled").toBool(), true);
        QCOMPARE(m_proxy->requestsTo("POST", kToken).size(), 1);
    }

    // The controller's message in the box: a sign-up with an address that is taken.
    void backendMessage() {
        const QString email = existingUser();
        auto rig = page();
        QVERIFY(rig);
        rig->saveScreen(QStringLiteral("signin-signin"));
        rig->click("modeSwitchAction");
        rig->type("emailField", email);
        rig->type("passwordField", kPassword);
        rig->click("primaryButton");
        QTRY_VERIFY(rig->shown("signInError"));
        QCOMPARE(rig->text("signInErrorText"),
                 QStringLiteral("An account with this email already exists."));
        QCOMPARE(rig->controller()->state().isLoading, false);
        rig->saveScreen(QStringLiteral("signin-signup-error"));
        // The next valid submission clears the box while it runs.
        rig->type("passwordField", QStringLiteral("another horse"));
        m_proxy->hold("POST", QStringLiteral("/auth/v1/signup"));
        rig->click("primaryButton");
        QTRY_COMPARE(m_proxy->heldCount(), 1);
        QVERIFY(!rig->shown("signInError"));
        m_proxy->passAll();
        m_proxy->release();
        QTRY_COMPARE(rig->text("signInErrorText"),
                     QStringLiteral("An account with this email already exists."));
    }

    // Whatever is typed, the page stays usable: the request ends and any message is one the
    // page knows.
    void hostileInput_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addRow("10,000 characters")
            << QString(10000, QLatin1Char('a')) + QStringLiteral("@example.test")
            << QString(10000, QLatin1Char('b'));
        QTest::addRow("control characters")
            << QStringLiteral("a\u0001b@example.test") << QStringLiteral("pass\u001b[0mword");
        QTest::addRow("right to left")
            << QStringLiteral("\u202Eمرحبا@مثال.اختبار") << QStringLiteral("كلمة السر الطويلة");
        QTest::addRow("emoji") << QStringLiteral("🦊🦊@🎉.test") << QStringLiteral("🔒🔒🔒🔒🔒🔒");
    }
    void hostileInput() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        auto rig = page();
        QVERIFY(rig);
        // Set rather than typed: key by key, ten thousand characters take minutes.
        rig->item("emailField")->setProperty("text", email);
        rig->item("passwordField")->setProperty("text", password);
        rig->click("primaryButton");
        // Ten thousand characters each way through the proxy and the backend: seconds on a
        // loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(!rig->controller()->state().isLoading, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(rig->shown("signInError"), 60000);
        const QStringList known{kWrongPassword, kBadEmail, kShortPassword,
                                QStringLiteral("Something went wrong. Please try again.")};
        QVERIFY2(known.contains(rig->text("signInErrorText")),
                 qPrintable(rig->text("signInErrorText")));
        QVERIFY(!rig->spinnerShown("primaryButton"));
        QCOMPARE(rig->text("emailField"), email);
    }

    // The background: the wallpaper with its veil at 0.6 times the overlay strength, or the
    // plain fill without a veil when the video background is off.
    void background() {
        auto rig = page();
        QVERIFY(rig);
        QVERIFY(rig->shown("authWallpaper"));
        QTRY_VERIFY(rig->shown("videoBackgroundBox"));
        QVERIFY(rig->shown("authVeil"));
        QVERIFY(!rig->shown("authPlainFill"));
        // The logo from the installed assets, so no paw stands in.
        QTRY_VERIFY(rig->shown("logoImage"));
        QVERIFY(!rig->shown("logoFallback"));
        QCOMPARE(rig->read("authVeil", "opacity").toDouble(), 0.24);
        rig->registry->videoBgEnabledProvider()->setValue(false);
        QVERIFY(!rig->shown("authWallpaper"));
        QVERIFY(!rig->shown("authVeil"));
        QVERIFY(rig->shown("authPlainFill"));
        QCOMPARE(rig->read("authPlainFill", "color").value<QColor>(), QColor(0xFF0D0D0F));
        QTRY_VERIFY(!rig->item("videoBackground"));

        // A logo that cannot be loaded: the paw in its place.
        rig->view->rootObject()->setProperty(
            "logoSource", QUrl::fromLocalFile(rig->dir.filePath(QStringLiteral("missing.png"))));
        QTRY_VERIFY(rig->shown("logoFallback"));
        QVERIFY(!rig->shown("logoImage"));
    }

    // A page given its own controller shows that controller's state and sends the forms'
    // actions to it, never to the registry's.
    void givenController() {
        auto rig = page();
        QVERIFY(rig);
        auto given = std::make_unique<auth::AuthController>(auth::AuthController::Dependencies{
            .supabase = rig->registry->supabaseServiceProvider(),
            .clock = rig->clock.get(),
            .authClient = rig->client->auth(),
        });
        rig->view->rootObject()->setProperty("controller", QVariant::fromValue(given.get()));

        rig->click("modeSwitchAction");
        QCOMPARE(given->state().mode, auth::AuthMode::SignUp);
        QCOMPARE(rig->controller()->state().mode, auth::AuthMode::SignIn);
        QCOMPARE(rig->text("formTitle"), QStringLiteral("Create account"));

        given->setMode(auth::AuthMode::ForgotPassword);
        QVERIFY(rig->shown("resetForm"));
        rig->click("backToSignInLink");
        QCOMPARE(given->state().mode, auth::AuthMode::SignIn);
        QVERIFY(rig->shown("signInForm"));
        QCOMPARE(rig->controller()->state().mode, auth::AuthMode::SignIn);

        // The view goes before the controller it shows.
        rig->view.reset();
    }
};

QTEST_MAIN(AuthPageTest)
#include "AuthPageTest.moc"
