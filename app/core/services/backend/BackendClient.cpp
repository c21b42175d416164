#include "BackendClient.h"

#include "BackendError.h"

#include <QDebug>
#include <QPointer>

namespace pelto::backend {

BackendClient::BackendClient(BackendConfig config, platform::Preferences *preferences,
                             platform::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_http(this)
    , m_auth(m_config, &m_http, preferences, clock, this)
    , m_rest(m_config, &m_http, &m_auth, this)
    , m_functions(m_config, &m_http, &m_auth, this)
    , m_realtime(m_config, clock, this) {
    // Children by value: keep Qt from deleting them a second time.
    m_http.setParent(nullptr);
    m_auth.setParent(nullptr);
    m_rest.setParent(nullptr);
    m_functions.setParent(nullptr);
    m_realtime.setParent(nullptr);
    connect(&m_auth, &AuthClient::authStateChanged, this, [this](const AuthEvent &event) {
        m_realtime.setAccessToken(event.session ? event.session->accessToken : QString());
    });
}

BackendClient::~BackendClient() = default;

void BackendClient::setUp() {
    m_config.validate();
    m_auth.restoreSession();
}

void BackendClient::acceptLoginCallback(const QUrl &url) {
    completeLoginCallback(url);
}

QCoro::Task<void> BackendClient::completeLoginCallback(QUrl url) {
    QPointer<BackendClient> self(this);
    bool failed = false;
    QString failure;
    try {
        const auto session = co_await m_auth.handleLoginCallback(url);
        if (!session)
            qInfo().noquote() << "Backend: ignored a link that is not a login callback";
    } catch (const BackendError &error) {
        failed = true;
        failure = error.message();
    } catch (const std::exception &error) {
        failed = true;
        failure = QString::fromUtf8(error.what());
    }
    if (!failed)
        co_return;
    qWarning().noquote() << "Backend: login callback failed:" << failure;
    if (self)
        emit self->loginCallbackFailed(failure);
}

} // namespace pelto::backend
