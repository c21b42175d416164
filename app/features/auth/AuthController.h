#pragma once

#include "features/auth/AuthState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace pelto::platform {
class Clock;
class Timer;
} // namespace pelto::platform
namespace pelto::backend {
class AuthClient;
class RealtimeChannel;
} // namespace pelto::backend
namespace pelto::supabase {
class SupabaseService;
}
namespace pelto::services {
class DeviceService;
}

namespace pelto::auth {

// The sign-in screen's and the pairing display's controller: password sign-in and sign-up, the
// provider sign-in in the browser, the password-reset e-mail, the form's modes, short user
// messages for backend refusals, and after an interactive sign-in the device registration and
// the post-sign-in hook. It also requests pairing codes, counts their lifetime down on the Clock
// and watches for a phone being linked. Lives for the run on the UI thread; a request running
// when it is destroyed publishes nothing afterwards.
class AuthController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The sign-in controller comes from the registry.")
    Q_PROPERTY(pelto::auth::AuthState state READ state NOTIFY stateChanged)
public:
    struct Dependencies {
        // Required.
        supabase::SupabaseService *supabase = nullptr;
        platform::Clock *clock = nullptr;
        // The client's auth part, for the password-recovery request; without it a reset request
        // fails with the generic message.
        backend::AuthClient *authClient = nullptr;
        // Without it device registration and pairing fail (logged; the sign-in stands).
        services::DeviceService *deviceService = nullptr;
        // Runs after every interactive sign-in: the settings pull and the device-event
        // listener. Its failures are logged and never reach the state.
        std::function<void()> afterSignIn = {};
    };

    static constexpr int kMinPasswordLength = 6;
    static constexpr auto kQrPrefix = "ostrel-pair:";

    explicit AuthController(Dependencies dependencies, QObject *parent = nullptr);
    ~AuthController() override;

    const AuthState &state() const { return m_state; }

    // The user message for a backend error text: the first known phrase it contains decides.
    static QString friendlyError(const QString &errorText);
    // The sign-in form's own check before anything is sent: the message to show, or empty when
    // the e-mail (already trimmed) and the password may be submitted.
    Q_INVOKABLE static QString validationMessage(const QString &email, const QString &password);
    // The display name a sign-up sends: the e-mail's text before its first "@".
    static QString displayNameFor(const QString &email);
    // What the pairing QR code encodes.
    Q_INVOKABLE static QString pairingPayload(const QString &code);

    // Completes with true on success; a failure becomes the state's error.
    QCoro::Task<bool> submitAsync(QString email, QString password);
    QCoro::Task<bool> signInWithAppleAsync();
    QCoro::Task<bool> sendPasswordResetAsync(QString email);
    // Completes when the request has ended, also on failure.
    QCoro::Task<void> generatePairingCodeAsync();

    // The same, for views, without waiting.
    Q_INVOKABLE void submit(const QString &email, const QString &password);
    Q_INVOKABLE void signInWithApple();
    Q_INVOKABLE void sendPasswordReset(const QString &email);
    Q_INVOKABLE void generatePairingCode();

    Q_INVOKABLE void toggleMode();
    Q_INVOKABLE void setMode(pelto::auth::AuthMode mode);

    // Stops the countdown and the link watch; the controller does nothing afterwards.
    void dispose();

    // The current link watch (none before the first pairing request), so a test can wait until
    // it is joined.
    backend::RealtimeChannel *deviceLinkChannel() const { return m_linkChannel.get(); }

signals:
    void stateChanged();
    // The device registration after a sign-in has ended, registered or not.
    void deviceRegistrationFinished(bool registered);

private:
    void publish(AuthState next);
    void onSignInSuccess();
    QCoro::Task<void> registerDevice();
    void startCountdown(int seconds);
    void stopCountdown();
    void onCountdownTick();
    void listenForDeviceLink();
    void onLinkedDevice(const QString &deviceType);

    QPointer<supabase::SupabaseService> m_supabase;
    platform::Clock *m_clock;
    QPointer<backend::AuthClient> m_authClient;
    QPointer<services::DeviceService> m_deviceService;
    std::function<void()> m_afterSignIn;

    AuthState m_state;
    std::unique_ptr<platform::Timer> m_countdown;
    int m_remainingSeconds = 0;
    std::unique_ptr<backend::RealtimeChannel> m_linkChannel;
    bool m_disposed = false;
};

} // namespace pelto::auth
