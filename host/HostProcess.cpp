#include "HostProcess.h"

#include "DesktopIntegration.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTextStream>

using pelto::HostReply;
using pelto::Value;

HostProcess::HostProcess(QObject *parent)
    : QObject(parent)
    , m_view(std::make_unique<QQuickView>()) {
    // Every window of the host (main view, popover, overlay) shows the logo in the window
    // switcher and the task bar.
    QGuiApplication::setWindowIcon(DesktopIntegration::applicationIcon());
    m_view->setTitle(QStringLiteral("Pelto"));
    m_view->setColor(QColor(0x0B, 0x0B, 0x0F));
    m_view->resize(1200, 780);
    for (const char *name :
         {pelto::channels::kTracking, pelto::channels::kMenubar, pelto::channels::kMenubarEvents,
          pelto::channels::kOverlay, pelto::channels::kSettings, pelto::channels::kSidebar,
          pelto::channels::kUpdater}) {
        const QString key = QString::fromLatin1(name);
        m_channels.emplace(key, std::make_unique<pelto::LocalChannel>(key));
    }

    m_tracking = std::make_unique<TrackingHandler>(
        localChannel(QString::fromLatin1(pelto::channels::kTracking)), &m_windows,
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    m_overlay = std::make_unique<OverlayPanel>(
        localChannel(QString::fromLatin1(pelto::channels::kOverlay)));
    m_menuBar = std::make_unique<MenuBarPopover>(
        localChannel(QString::fromLatin1(pelto::channels::kMenubar)),
        localChannel(QString::fromLatin1(pelto::channels::kMenubarEvents)));
    m_menuBar->setOpenDashboardHandler([this] { showMainWindow(); });
    m_menuBar->setMainWindow(m_view.get());
    m_settings = std::make_unique<SettingsHandler>(
        localChannel(QString::fromLatin1(pelto::channels::kSettings)),
        QCoreApplication::applicationFilePath());

    pelto::LocalChannel *updater = localChannel(QString::fromLatin1(pelto::channels::kUpdater));
    updater->setHostHandler(QStringLiteral("checkForUpdates"),
                            [this](Value a) { return checkForUpdates(std::move(a)); });
    updater->setHostHandler(QStringLiteral("restartAndUpdate"),
                            [this](Value a) { return restartAndUpdate(std::move(a)); });

    // Matched by hand: a QShortcut that belongs to a QWindow never fires in a QApplication,
    // whose shortcut map only knows widget windows.
    m_view->installEventFilter(this);
}

HostProcess::~HostProcess() {
    // Hide and close the view while it is still a QQuickView, so no slot connected to its
    // signals runs against a half-destroyed window.
    QObject::disconnect(m_view.get(), nullptr, nullptr, nullptr);
    m_view->close();
    // The App lives under the view and keeps its channel listeners until it goes; it must go
    // while the channels and their handlers are still there.
    m_view.reset();
}

bool HostProcess::eventFilter(QObject *watched, QEvent *event) {
    // Without a tray, closing the main window ends the run: a nudge on the screen then goes
    // with it, instead of keeping a windowless Pelto running until its seconds are over.
    if (watched == m_view.get() && event->type() == QEvent::Close && !m_menuBar->hasTray())
        m_overlay->dismiss();
    if (watched == m_view.get() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        if (pressed == kSidebarShortcut) {
            sendSidebarToggle();
            return true;
        }
        if (pressed == kPopoverShortcut) {
            m_menuBar->togglePopover();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

pelto::HostChannel *HostProcess::channel(const QString &name) {
    return localChannel(name);
}

pelto::LocalChannel *HostProcess::localChannel(const QString &name) {
    const auto it = m_channels.find(name);
    return it == m_channels.end() ? nullptr : it->second.get();
}

void HostProcess::openUrl(const QUrl &url) {
    QDesktopServices::openUrl(url);
}

void HostProcess::setLoginLinkHandler(LoginLinkHandler handler) {
    m_loginLinkHandler = std::move(handler);
    const auto pending = std::exchange(m_pendingLinks, {});
    for (const QUrl &link : pending)
        m_loginLinkHandler(link);
}

void HostProcess::deliverLoginLink(const QUrl &link) {
    if (m_loginLinkHandler)
        m_loginLinkHandler(link);
    else
        m_pendingLinks.append(link);
}

void HostProcess::startFailed(const QString &reason) {
    if (m_failed)
        return;
    m_failed = true;
    QTextStream(stderr) << "Pelto cannot start: " << reason << Qt::endl;
    emit failed(reason);
}

void HostProcess::showMainWindow() {
    m_view->show();
    m_view->raise();
    m_view->requestActivate();
}

QCoro::Task<void> HostProcess::sendSidebarToggle() {
    pelto::LocalChannel *sidebar = localChannel(QString::fromLatin1(pelto::channels::kSidebar));
    const HostReply reply = co_await sidebar->callApp(QStringLiteral("toggle"), nullptr);
    if (!reply.isValue()) {
        QTextStream(stderr) << "pelto: the App did not take the sidebar toggle: "
                            << reply.failureText(QStringLiteral("toggle"), sidebar->name())
                            << Qt::endl;
    }
}

QCoro::Task<HostReply> HostProcess::checkForUpdates(Value) {
    // No update feed is configured for this build: there is never an update to report.
    co_return HostReply::ok();
}

QCoro::Task<HostReply> HostProcess::restartAndUpdate(Value) {
    // Nothing was downloaded, so there is nothing to install.
    co_return HostReply::ok();
}
