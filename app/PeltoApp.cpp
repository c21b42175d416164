#include "PeltoApp.h"

#include "core/async/DetachedTask.h"
#include "core/di/AppRegistry.h"
#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/backend/BackendConfig.h"
#include "core/services/notifications/NotificationService.h"

#include <QDebug>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>

#include <exception>
#include <memory>

namespace pelto::app {

void prepareEngine(QQmlEngine *engine) {
    // Qt 6.4 does not put the resource root on the import path by itself.
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

namespace {

// Everything the running App owns: the preferences store, the backend client and the registry
// built over them. Lives under the host's main view, so it goes with the view, while the event
// loop and the database's worker can still finish what was sent; UI thread.
class AppRuntime : public QObject {
public:
    AppRuntime(Host *host, QObject *parent)
        : QObject(parent) {
        platform::Clock *clock = platform::Clock::system();
        m_preferences = platform::Preferences::load(platform::Preferences::defaultPath());
        m_client = std::make_unique<backend::BackendClient>(backend::BackendConfig::fromBuild(),
                                                            m_preferences.get(), clock);
        m_client->setUp();
        QPointer<backend::BackendClient> client(m_client.get());
        host->setLoginLinkHandler([client](const QUrl &link) {
            if (client)
                client->acceptLoginCallback(link);
        });
        async::startDetached(initNotifications(),
                             QStringLiteral("NotificationService init failed"));
        m_registry =
            std::make_unique<di::AppRegistry>(host, clock, m_preferences.get(), m_client.get());
    }

    ~AppRuntime() override {
        // The registry's values hold the client and the store; they go first.
        m_registry.reset();
        m_client.reset();
    }

    di::AppRegistry *registry() const { return m_registry.get(); }

private:
    static QCoro::Task<void> initNotifications() {
        try {
            co_await services::NotificationService::instance().init();
        } catch (...) {
            qInfo().noquote() << QStringLiteral("NotificationService init failed: ") +
                                     async::errorText(std::current_exception());
        }
    }

    std::unique_ptr<platform::Preferences> m_preferences;
    std::unique_ptr<backend::BackendClient> m_client;
    std::unique_ptr<di::AppRegistry> m_registry;
};

} // namespace

} // namespace pelto::app

extern "C" Q_DECL_EXPORT void pelto_app_start(pelto::Host *host) {
    QQuickView *view = host->mainView();
    if (!view) {
        host->startFailed(QStringLiteral("the host has no main view"));
        return;
    }
    pelto::app::AppRuntime *runtime = nullptr;
    try {
        runtime = new pelto::app::AppRuntime(host, view);
    } catch (const std::exception &error) {
        host->startFailed(QString::fromUtf8(error.what()));
        return;
    }
    pelto::di::AppRegistry *registry = runtime->registry();
    pelto::di::AppRegistry::setQmlInstance(registry);

    pelto::app::prepareEngine(view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QString::fromLatin1(pelto::app::kRootUrl)));
    if (view->status() == QQuickView::Error) {
        QStringList errors;
        for (const auto &e : view->errors())
            errors << e.toString();
        host->startFailed(errors.join(QLatin1Char('\n')));
        return;
    }
    // The root view keeps these jobs alive for the run.
    registry->startStartupJobs();
}
