#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pelto::auth {
Q_NAMESPACE
// Views name the modes as Auth.SignIn, Auth.SignUp and Auth.ForgotPassword.
QML_NAMED_ELEMENT(Auth)

// Which form the sign-in page shows.
enum class AuthMode { SignIn, SignUp, ForgotPassword };
Q_ENUM_NS(AuthMode)

// One immutable snapshot of the sign-in screen and the pairing display, published by
// AuthController. Changes go through copyWith: every field it is not given keeps its value,
// except the error, which a copy without one clears.
struct AuthState {
    Q_GADGET
    QML_VALUE_TYPE(authState)
    Q_PROPERTY(pelto::auth::AuthMode mode MEMBER mode)
    // The mode as a number, compared in QML with Auth.SignIn, Auth.SignUp, Auth.ForgotPassword
    // (compiled bindings cannot convert the enum property itself in Qt 6.4).
    Q_PROPERTY(int modeIndex READ modeIndex)
    Q_PROPERTY(bool isLoading MEMBER isLoading)
    Q_PROPERTY(bool hasError READ hasError)
    Q_PROPERTY(QString error READ errorText)
    Q_PROPERTY(bool hasPairingCode READ hasPairingCode)
    Q_PROPERTY(QString pairingCode READ pairingCodeText)
    Q_PROPERTY(bool hasCodeExpiresInSeconds READ hasCodeExpiresInSeconds)
    Q_PROPERTY(int codeExpiresInSeconds READ codeExpiresInSecondsValue)
    Q_PROPERTY(bool pairingSuccess MEMBER pairingSuccess)
    Q_PROPERTY(bool resetEmailSent MEMBER resetEmailSent)
public:
    AuthMode mode = AuthMode::SignIn;
    bool isLoading = false;
    // The user message of the last failure.
    std::optional<QString> error;
    std::optional<QString> pairingCode;
    std::optional<int> codeExpiresInSeconds;
    bool pairingSuccess = false;
    bool resetEmailSent = false;

    struct Changes {
        std::optional<AuthMode> mode = std::nullopt;
        std::optional<bool> isLoading = std::nullopt;
        // Replaces the error whether given or not.
        std::optional<QString> error = std::nullopt;
        std::optional<QString> pairingCode = std::nullopt;
        std::optional<int> codeExpiresInSeconds = std::nullopt;
        std::optional<bool> pairingSuccess = std::nullopt;
        std::optional<bool> resetEmailSent = std::nullopt;
        // Clears the code whatever pairingCode says.
        bool clearPairingCode = false;
    };
    AuthState copyWith(const Changes &changes) const;

    bool operator==(const AuthState &other) const = default;

    int modeIndex() const { return static_cast<int>(mode); }
    // For QML, where absent reads as empty (or 0).
    bool hasError() const { return error.has_value(); }
    QString errorText() const { return error.value_or(QString()); }
    bool hasPairingCode() const { return pairingCode.has_value(); }
    QString pairingCodeText() const { return pairingCode.value_or(QString()); }
    bool hasCodeExpiresInSeconds() const { return codeExpiresInSeconds.has_value(); }
    int codeExpiresInSecondsValue() const { return codeExpiresInSeconds.value_or(0); }
};

} // namespace pelto::auth

Q_DECLARE_METATYPE(pelto::auth::AuthState)
