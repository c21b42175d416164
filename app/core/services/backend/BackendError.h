#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace pelto::backend {

// A failure of a backend call. message() is the server's own text where it sent one (the
// sign-in screen matches phrases in it), otherwise a short description of the transport fault.
// Never carries tokens, passwords or codes. A value; any thread.
class BackendError : public std::runtime_error {
public:
    enum class Kind {
        Config,    // the build's base URL or key cannot be used
        Transport, // no answer: refused, reset, DNS, TLS
        Timeout,   // no answer in time
        Auth,      // /auth/v1 answered with an error
        Rest,      // /rest/v1 answered with an error
        Function,  // an edge function answered outside 2xx
        Realtime,  // a channel join was refused
        Protocol,  // an answer we could not read
    };

    BackendError(Kind kind, int status, const QString &message, const QString &code = {})
        : std::runtime_error(message.toStdString())
        , m_kind(kind)
        , m_status(status)
        , m_message(message)
        , m_code(code) {}

    Kind kind() const { return m_kind; }
    // The HTTP status, 0 when there was none.
    int status() const { return m_status; }
    QString message() const { return m_message; }
    // The server's machine-readable code ("invalid_credentials", "PGRST116", "23505"), if any.
    QString code() const { return m_code; }

private:
    Kind m_kind;
    int m_status;
    QString m_message;
    QString m_code;
};

} // namespace pelto::backend
