#pragma once

#include "core/services/AppEntry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

namespace pelto::data {
class TrackingPlatform;
}

namespace pelto::services {

// The installed applications, the running ones and the host's application-support folder.
// Owns the in-memory copy of the index; `app_index.json` in the host's folder keeps it across
// runs, so the host is asked for the installed applications only when that file is missing or
// unreadable. One per run; UI thread; the file is read and written synchronously on it.
class AppIndexService : public QObject {
    Q_OBJECT
public:
    // `platform` must outlive the service.
    explicit AppIndexService(data::TrackingPlatform *platform, QObject *parent = nullptr);

    // The host's application-support folder, asked once per run. An empty answer (the host has
    // no folder or failed) is not kept, so a later call asks again.
    QCoro::Task<QString> getAppSupportPath();

    // The installed applications sorted by lower-cased name: kept in memory, else read from
    // the file, else the host's index. Throws std::runtime_error when the host's index holds a
    // pair of fewer than two texts or the file cannot be written.
    QCoro::Task<QList<AppEntry>> getApps();

    // Asks the host again, keeps and stores the new list, returns it; throws as getApps. A
    // failed read of the host's index gives an empty list that is neither kept nor stored.
    QCoro::Task<QList<AppEntry>> rebuildIndex();

    // The running applications, asked at every call; empty when the host fails.
    QCoro::Task<QSet<QString>> getRunningBundleIds();

    // "<path>/app_icons"; empty for an empty path.
    static QString iconFolder(const QString &appSupportPath);
    // "<path>/app_icons/<id>.png"; empty for an empty path, or for an id that would lead out of
    // the folder ("/", "..", a leading ".") or is empty.
    static QString iconPath(const QString &appSupportPath, const QString &bundleId);

    std::optional<QString> cachedAppSupportPath() const { return m_cachedAppSupportPath; }
    std::optional<QList<AppEntry>> cachedApps() const { return m_cachedApps; }

private:
    // The list in the file, or none after logging why it cannot be used.
    std::optional<QList<AppEntry>> readIndexFile(const QString &file) const;
    static void writeIndexFile(const QString &file, const QList<AppEntry> &apps);

    data::TrackingPlatform *m_platform;
    std::optional<QString> m_cachedAppSupportPath;
    std::optional<QList<AppEntry>> m_cachedApps;
};

} // namespace pelto::services
