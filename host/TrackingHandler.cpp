#include "TrackingHandler.h"

#include <paths/Paths.h>

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>

#include <algorithm>

using pelto::HostReply;
using pelto::Value;

namespace {

constexpr int kIconSize = 64;

// An id that names a file inside app_icons/ and nothing else.
bool isSafeFileName(const std::string &id) {
    return !id.empty() && id.front() != '.' && id.find('/') == std::string::npos &&
           id.find("..") == std::string::npos && id.find('\0') == std::string::npos;
}

HostReply badArguments(const QString &why) {
    return HostReply::error(QStringLiteral("bad-arguments"), why);
}

} // namespace

TrackingHandler::TrackingHandler(pelto::LocalChannel *channel, X11Windows *windows,
                                 QString appSupportPath)
    : m_windows(windows)
    , m_appSupportPath(std::move(appSupportPath)) {
    channel->setHostHandler(QStringLiteral("getAppSupportPath"),
                            [this](Value a) { return getAppSupportPath(std::move(a)); });
    channel->setHostHandler(QStringLiteral("getRunningAppBundleIds"),
                            [this](Value a) { return getRunningAppBundleIds(std::move(a)); });
    channel->setHostHandler(QStringLiteral("indexAllApps"),
                            [this](Value a) { return indexAllAppsReply(std::move(a)); });
    channel->setHostHandler(QStringLiteral("hasPermissions"),
                            [this](Value a) { return hasPermissions(std::move(a)); });
    channel->setHostHandler(QStringLiteral("getActiveAppName"),
                            [this](Value a) { return getActiveAppName(std::move(a)); });
    channel->setHostHandler(QStringLiteral("activateApp"),
                            [this](Value a) { return activateApp(std::move(a)); });
}

const pelto::appid::DesktopEntryIndex &TrackingHandler::index() {
    // Applications installed while the host runs show up at the next request.
    m_index.reloadIfChanged();
    return m_index;
}

QCoro::Task<HostReply> TrackingHandler::getAppSupportPath(Value) {
    if (!QDir().mkpath(m_appSupportPath + QStringLiteral("/app_icons"))) {
        co_return HostReply::error(QStringLiteral("no-folder"),
                                   QStringLiteral("cannot create %1").arg(m_appSupportPath));
    }
    co_return HostReply::ok(m_appSupportPath.toStdString());
}

QCoro::Task<HostReply> TrackingHandler::getRunningAppBundleIds(Value) {
    const auto windows = m_windows->clientWindows();
    if (!windows)
        co_return HostReply::error(QStringLiteral("no-display"), QStringLiteral("no X server"));
    const auto &entries = index();
    Value ids = Value::array();
    for (const X11Windows::Window &window : *windows) {
        const auto id = pelto::appid::resolveApplicationId(window.identity, entries);
        if (id && std::find(ids.begin(), ids.end(), Value(*id)) == ids.end())
            ids.push_back(*id);
    }
    co_return HostReply::ok(std::move(ids));
}

Value TrackingHandler::indexAllApps() {
    const QString iconFolder = m_appSupportPath + QStringLiteral("/app_icons");
    const bool canExport = QDir().mkpath(iconFolder);
    Value apps = Value::array();
    for (const pelto::appid::DesktopEntry &entry : index().entries()) {
        if (!entry.isListedApplication())
            continue;
        Value pair = Value::array();
        pair.push_back(entry.id);
        pair.push_back(entry.name.empty() ? entry.id : entry.name);
        apps.push_back(std::move(pair));
        if (canExport)
            exportIcon(entry, iconFolder);
    }
    return apps;
}

QCoro::Task<HostReply> TrackingHandler::indexAllAppsReply(Value) {
    co_return HostReply::ok(indexAllApps());
}

void TrackingHandler::exportIcon(const pelto::appid::DesktopEntry &entry,
                                 const QString &iconFolder) const {
    if (!isSafeFileName(entry.id) || entry.icon.empty())
        return;
    const QString target =
        iconFolder + QLatin1Char('/') + QString::fromStdString(entry.id) + QStringLiteral(".png");
    const QFileInfo existing(target);
    if (existing.exists() &&
        existing.lastModified() >= QFileInfo(QString::fromStdString(entry.path)).lastModified()) {
        return;
    }
    const QString iconName = QString::fromStdString(entry.icon);
    const QIcon icon =
        QFileInfo(iconName).isAbsolute() ? QIcon(iconName) : QIcon::fromTheme(iconName);
    const QPixmap pixmap = icon.pixmap(QSize(kIconSize, kIconSize));
    if (pixmap.isNull())
        return;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return;
    QImageWriter writer(&out, "png");
    if (writer.write(pixmap.toImage()))
        out.commit();
}

// Any X client may read the active window, so the only permission there is to ask for is the
// user's consent to the activity agent: it counts once the agent, started with that consent, has
// marked itself trusted. Answering "granted" whenever the display answers would skip the consent
// step in onboarding, and the agent would never be installed.
QCoro::Task<HostReply> TrackingHandler::hasPermissions(Value) {
    co_return HostReply::ok(m_windows->serverAnswers() && QFileInfo::exists(QString::fromStdString(
                                                              pelto::paths::axTrustedFlagPath())));
}

QCoro::Task<HostReply> TrackingHandler::getActiveAppName(Value) {
    const auto window = m_windows->activeWindow();
    if (!window)
        co_return HostReply::ok(nullptr);
    const auto name = pelto::appid::displayName(window->identity, index());
    co_return HostReply::ok(name ? Value(*name) : Value(nullptr));
}

QCoro::Task<HostReply> TrackingHandler::activateApp(Value arguments) {
    if (!arguments.is_object() || !arguments.contains("bundleId") ||
        !arguments["bundleId"].is_string()) {
        co_return badArguments(QStringLiteral("expected {\"bundleId\": text}"));
    }
    const std::string wanted = arguments["bundleId"].get<std::string>();
    const auto windows = m_windows->clientWindows();
    if (!windows)
        co_return HostReply::error(QStringLiteral("no-display"), QStringLiteral("no X server"));
    const auto &entries = index();
    // The list runs bottom to top: the last match is the window the user saw last.
    for (auto it = windows->rbegin(); it != windows->rend(); ++it) {
        if (pelto::appid::resolveApplicationId(it->identity, entries) == wanted) {
            if (!m_windows->activate(it->id))
                break;
            co_return HostReply::ok();
        }
    }
    co_return HostReply::error(
        QStringLiteral("not-running"),
        QStringLiteral("no window of %1").arg(QString::fromStdString(wanted)));
}
