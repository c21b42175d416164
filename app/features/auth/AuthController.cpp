#include "features/auth/AuthController.h"

#include "core/async/DetachedTask.h"
#include "core/platform/Clock.h"
#include "core/platform/LogLine.h"
#include "core/services/backend/AuthClient.h"
#include "core/services/backend/RealtimeChannel.h"
#include "core/services/device/DeviceService.h"
#include "core/services/supabase/SupabaseService.h"

#include <QDebug>

#include <array>
#include <chrono>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

namespace pelto::auth {

namespace {

constexpr auto kGenericMessage = "Something went wrong. Please try again.";

// Backend phrase -> user message; the first phrase the error text contains wins. The last one
// is ours: a desktop without a browser cannot show the provider's page, and the generic message
// would only make the user try again in vain.
constexpr std::array<std::pair<const char *, const char *>, 6> kFriendlyMessages{{
    {"Invalid login credentials", "Invalid email or password."},
    {"User already registered", "An account with this email already exists."},
    {"Email not confirmed", "Please check your email to confirm your account."},
    {"Password should be", "Password must be at least 6 characters."},
    {"Invalid or expired pairing code", "Invalid or expired pairing code."},
    {supabase::SupabaseService::kNoBrowserError,
     "No web browser is installed to sign in with Apple."},
}};

// The outcome of an action started by a view is in the state; the flag is not needed.
QCoro::Task<void> ignoreResult(QCoro::Task<bool> task) {
    co_await task;
}

} // namespace

AuthController::AuthController(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_supabase(dependencies.supabase)
    , m_clock(dependencies.clock)
    , m_authClient(dependencies.authClient)
    , m_deviceService(dependencies.deviceService)
    , m_afterSignIn(std::move(dependencies.afterSignIn)) {
    Q_ASSERT(m_supabase);
    Q_ASSERT(m_clock);
}

AuthController::~AuthController() {
    dispose();
}

QString AuthController::friendlyError(const QString &errorText) {
    for (const auto &[phrase, message] : kFriendlyMessages) {
        if (errorText.contains(QLatin1String(phrase), Qt::CaseSensitive))
            return QString::fromUtf8(message);
    }
    return QString::fromUtf8(kGenericMessage);
}

QString AuthController::validationMessage(const QString &email, const QString &password) {
    if (email.isEmpty() || !email.contains(QLatin1Char('@')))
        return QStringLiteral("Please enter a valid email address.");
    // Counted in UTF-16 code units, as the backend counts it (an emoji of the astral planes is
    // two): a password the backend holds must never be refused here.
    if (password.size() < kMinPasswordLength)
        return QStringLiteral("Password must be at least 6 characters.");
    return {};
}

QString AuthController::displayNameFor(const QString &email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at < 0 ? email : email.left(at);
}

QString AuthController::pairingPayload(const QString &code) {
    return QLatin1String(kQrPrefix) + code;
}

void AuthController::publish(AuthState next) {
    if (m_disposed || next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

// --- sign-in ---------------------------------------------------------------------------------

QCoro::Task<bool> AuthController::submitAsync(QString email, QString password) {
    QPointer<AuthController> self(this);
    publish(m_state.copyWith({.isLoading = true}));
    const bool signingIn = m_state.mode == AuthMode::SignIn;
    std::exception_ptr failure;
    try {
        if (!m_supabase)
            throw std::runtime_error("no backend gateway");
        if (signingIn) {
            co_await m_supabase->signIn(email, password);
        } else {
            const QString displayName = displayNameFor(email);
            co_await m_supabase->signUp(email, password, displayName);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        const QString text = async::errorText(failure);
        logLine(QStringLiteral("Ostrel: Auth error: ") + text);
        publish(m_state.copyWith({.isLoading = false, .error = friendlyError(text)}));
        co_return false;
    }
    publish(m_state.copyWith({.isLoading = false}));
    onSignInSuccess();
    co_return true;
}

QCoro::Task<bool> AuthController::signInWithAppleAsync() {
    QPointer<AuthController> self(this);
    publish(m_state.copyWith({.isLoading = true}));
    std::exception_ptr failure;
    try {
        if (!m_supabase)
            throw std::runtime_error("no backend gateway");
        co_await m_supabase->signInWithApple();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        const QString text = async::errorText(failure);
        logLine(QStringLiteral("Ostrel: Apple Sign In error: ") + text);
        if (text.contains(QLatin1String("canceled")))
            publish(m_state.copyWith({.isLoading = false}));
        else
            publish(m_state.copyWith({.isLoading = false, .error = friendlyError(text)}));
        co_return false;
    }
    publish(m_state.copyWith({.isLoading = false}));
    onSignInSuccess();
    co_return true;
}

void AuthController::onSignInSuccess() {
    async::startDetached(registerDevice(),
                         QStringLiteral("Ostrel: Device registration error (non-fatal)"));
    if (!m_afterSignIn)
        return;
    try {
        m_afterSignIn();
    } catch (...) {
        logLine(QStringLiteral("Ostrel: Post-sign-in error (non-fatal): ") +
                async::errorText(std::current_exception()));
    }
}

QCoro::Task<void> AuthController::registerDevice() {
    QPointer<AuthController> self(this);
    QPointer<services::DeviceService> device = m_deviceService;
    QPointer<supabase::SupabaseService> gateway = m_supabase;
    bool registered = false;
    try {
        if (!device || !gateway)
            throw std::runtime_error("device service unavailable");
        const QString deviceId = co_await device->getDeviceId();
        if (!device)
            throw std::runtime_error("device service unavailable");
        const QString deviceName = co_await device->getDeviceName();
        if (!gateway)
            throw std::runtime_error("backend gateway unavailable");
        co_await gateway->registerDevice(deviceId, deviceName);
        registered = true;
    } catch (...) {
        logLine(QStringLiteral("Ostrel: Device registration error (non-fatal): ") +
                async::errorText(std::current_exception()));
    }
    if (self)
        emit self->deviceRegistrationFinished(registered);
}

QCoro::Task<bool> AuthController::sendPasswordResetAsync(QString email) {
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        // Everything else stays as it is, the loading flag included.
        publish(
            m_state.copyWith({.error = QStringLiteral("Please enter your email address first.")}));
        co_return false;
    }
    QPointer<AuthController> self(this);
    publish(m_state.copyWith({.isLoading = true, .resetEmailSent = false}));
    bool sent = false;
    QString failureText;
    try {
        if (!m_authClient)
            throw std::runtime_error("no auth client");
        co_await m_authClient->resetPasswordForEmail(email);
        sent = true;
    } catch (...) {
        failureText = async::errorText(std::current_exception());
    }
    if (!self)
        co_return false;
    if (!sent) {
        publish(m_state.copyWith(
            {.isLoading = false, .error = friendlyError(failureText), .resetEmailSent = false}));
        co_return false;
    }
    publish(m_state.copyWith({.isLoading = false, .resetEmailSent = true}));
    co_return true;
}

void AuthController::submit(const QString &email, const QString &password) {
    async::startDetached(ignoreResult(submitAsync(email, password)),
                         QStringLiteral("Ostrel: Auth error"));
}

void AuthController::signInWithApple() {
    async::startDetached(ignoreResult(signInWithAppleAsync()),
                         QStringLiteral("Ostrel: Apple Sign In error"));
}

void AuthController::sendPasswordReset(const QString &email) {
    async::startDetached(ignoreResult(sendPasswordResetAsync(email)),
                         QStringLiteral("Ostrel: Password reset error"));
}

void AuthController::generatePairingCode() {
    async::startDetached(generatePairingCodeAsync(),
                         QStringLiteral("Ostrel: Generate pairing code error"));
}

// --- modes -----------------------------------------------------------------------------------

void AuthController::toggleMode() {
    const AuthMode next = m_state.mode == AuthMode::SignIn ? AuthMode::SignUp : AuthMode::SignIn;
    publish(m_state.copyWith({.mode = next}));
}

void AuthController::setMode(AuthMode mode) {
    publish(m_state.copyWith({.mode = mode}));
}

// --- pairing ---------------------------------------------------------------------------------

QCoro::Task<void> AuthController::generatePairingCodeAsync() {
    stopCountdown();
    publish(
        m_state.copyWith({.isLoading = true, .pairingSuccess = false, .clearPairingCode = true}));
    // Watch before asking, so a phone that is quicker than the answer is not missed.
    listenForDeviceLink();

    QPointer<AuthController> self(this);
    std::optional<QString> code;
    int seconds = 0;
    try {
        if (!m_deviceService || !m_supabase)
            throw std::runtime_error("device service unavailable");
        const QString deviceId = co_await m_deviceService->getDeviceId();
        if (!self || !m_supabase)
            co_return;
        const nlohmann::ordered_json answer = co_await m_supabase->generatePairingCode(deviceId);
        if (!answer.is_object())
            throw std::runtime_error("pairing answer is not an object");
        const auto codeField = answer.find("code");
        if (codeField == answer.end() || !codeField->is_string())
            throw std::runtime_error("pairing answer has no code");
        const auto secondsField = answer.find("expires_in_seconds");
        if (secondsField == answer.end() || !secondsField->is_number_integer())
            throw std::runtime_error("pairing answer has no expiry");
        const auto value = secondsField->get<long long>();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            throw std::runtime_error("pairing answer has an expiry out of range");
        code = QString::fromStdString(codeField->get<std::string>());
        seconds = static_cast<int>(value);
    } catch (...) {
        const QString text = async::errorText(std::current_exception());
        if (!self)
            co_return;
        logLine(QStringLiteral("Ostrel: Generate pairing code error: ") + text);
        publish(m_state.copyWith({.isLoading = false, .error = friendlyError(text)}));
        co_return;
    }
    if (!self || m_disposed)
        co_return;
    publish(m_state.copyWith(
        {.isLoading = false, .pairingCode = code, .codeExpiresInSeconds = seconds}));
    // A phone linked while the code was on its way: nothing left to count down.
    if (!m_state.pairingSuccess)
        startCountdown(seconds);
}

void AuthController::startCountdown(int seconds) {
    // One timer for the controller's life: stopping it from its own tick is safe, deleting it
    // there would not be.
    if (!m_countdown) {
        m_countdown = m_clock->createTimer();
        connect(m_countdown.get(), &platform::Timer::timeout, this,
                &AuthController::onCountdownTick);
    }
    m_countdown->stop();
    m_remainingSeconds = seconds;
    m_countdown->start(std::chrono::seconds(1), true);
}

void AuthController::stopCountdown() {
    if (m_countdown)
        m_countdown->stop();
}

void AuthController::onCountdownTick() {
    m_remainingSeconds -= 1;
    if (m_remainingSeconds <= 0) {
        stopCountdown();
        publish(m_state.copyWith({.codeExpiresInSeconds = 0, .clearPairingCode = true}));
        return;
    }
    publish(m_state.copyWith({.codeExpiresInSeconds = m_remainingSeconds}));
}

void AuthController::listenForDeviceLink() {
    if (m_linkChannel) {
        m_linkChannel->unsubscribe();
        m_linkChannel.reset();
    }
    if (!m_supabase || m_disposed)
        return;
    QPointer<AuthController> self(this);
    m_linkChannel = m_supabase->subscribeToLinkedDevices([self](const nlohmann::ordered_json &row) {
        if (!self || !row.is_object())
            return;
        const auto type = row.find("device_type");
        if (type == row.end() || !type->is_string())
            return;
        self->onLinkedDevice(QString::fromStdString(type->get<std::string>()));
    });
}

void AuthController::onLinkedDevice(const QString &deviceType) {
    // This Mac's own registration arrives here as well.
    if (deviceType == QLatin1String(supabase::SupabaseService::kDeviceType))
        return;
    stopCountdown();
    publish(m_state.copyWith({.pairingSuccess = true}));
}

void AuthController::dispose() {
    if (m_disposed)
        return;
    stopCountdown();
    if (m_linkChannel) {
        m_linkChannel->unsubscribe();
        m_linkChannel.reset();
    }
    m_disposed = true;
}

} // namespace pelto::auth
