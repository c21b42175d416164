#pragma once

#include "X11Windows.h"
#include "appid/DesktopEntryIndex.h"

#include <pelto/LocalChannel.h>

#include <QString>

// Serves com.ostrel/tracking: the host's data folder (which holds app_icons/), the running and
// installed applications, whether the X server answers, the active application's name and
// raising an application's window. Owns the desktop-file index it reads them through. UI thread.
class TrackingHandler {
public:
    // Registers the handlers on `channel`; `appSupportPath` is created on first use.
    TrackingHandler(pelto::LocalChannel *channel, X11Windows *windows, QString appSupportPath);

    QString appSupportPath() const { return m_appSupportPath; }

    // The index answer: [id, Name] for every listed application in the index's order; exports
    // each one's icon to app_icons/<id>.png when missing or older than its desktop file.
    pelto::Value indexAllApps();

private:
    QCoro::Task<pelto::HostReply> getAppSupportPath(pelto::Value arguments);
    QCoro::Task<pelto::HostReply> getRunningAppBundleIds(pelto::Value arguments);
    QCoro::Task<pelto::HostReply> indexAllAppsReply(pelto::Value arguments);
    QCoro::Task<pelto::HostReply> hasPermissions(pelto::Value arguments);
    QCoro::Task<pelto::HostReply> getActiveAppName(pelto::Value arguments);
    QCoro::Task<pelto::HostReply> activateApp(pelto::Value arguments);

    void exportIcon(const pelto::appid::DesktopEntry &entry, const QString &iconFolder) const;
    const pelto::appid::DesktopEntryIndex &index();

    X11Windows *m_windows;
    QString m_appSupportPath;
    pelto::appid::DesktopEntryIndex m_index;
};
