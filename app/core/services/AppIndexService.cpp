#include "AppIndexService.h"

#include "data/datasources/platform/TrackingPlatform.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace pelto::services {

namespace {

constexpr auto kIndexFileName = "/app_index.json";

QString indexFilePath(const QString &appSupportPath) {
    return appSupportPath + QLatin1String(kIndexFileName);
}

} // namespace

AppIndexService::AppIndexService(data::TrackingPlatform *platform, QObject *parent)
    : QObject(parent)
    , m_platform(platform) {}

QCoro::Task<QString> AppIndexService::getAppSupportPath() {
    // co_return of a non-const lvalue moves it into the task (QCoro's promise takes U&&), so
    // members are returned as copies.
    if (m_cachedAppSupportPath)
        co_return QString(*m_cachedAppSupportPath);
    QPointer<AppIndexService> self(this);
    const QString path = co_await m_platform->getAppSupportPath();
    if (self && !path.isEmpty())
        m_cachedAppSupportPath = path;
    co_return path;
}

QCoro::Task<QList<AppEntry>> AppIndexService::getApps() {
    if (m_cachedApps)
        co_return QList<AppEntry>(*m_cachedApps);
    QPointer<AppIndexService> self(this);
    const QString path = co_await getAppSupportPath();
    if (!self)
        co_return QList<AppEntry>();
    // Without a folder there is no file to read; the host's list is used for this run.
    if (!path.isEmpty()) {
        const QString file = indexFilePath(path);
        if (QFileInfo::exists(file)) {
            if (std::optional<QList<AppEntry>> apps = readIndexFile(file)) {
                m_cachedApps = *apps;
                co_return *apps;
            }
        }
    }
    const QList<AppEntry> apps = co_await rebuildIndex();
    co_return apps;
}

QCoro::Task<QList<AppEntry>> AppIndexService::rebuildIndex() {
    QPointer<AppIndexService> self(this);
    const std::optional<QList<QStringList>> pairs = co_await m_platform->tryIndexAllApps();
    if (!self)
        co_return QList<AppEntry>();
    const QString path = co_await getAppSupportPath();
    if (!self)
        co_return QList<AppEntry>();
    // A host that failed to answer is not the same as a host without applications: storing
    // an empty list would hide every application in later runs.
    if (!pairs)
        co_return QList<AppEntry>();

    QList<AppEntry> apps;
    apps.reserve(pairs->size());
    for (const QStringList &pair : *pairs) {
        if (pair.size() < 2) {
            throw std::runtime_error(
                QStringLiteral("indexAllApps: an application has %1 of its two values")
                    .arg(pair.size())
                    .toStdString());
        }
        apps.append(AppEntry{pair.at(0), pair.at(1)});
    }
    // QString compares UTF-16 code units, which is the order the file promises.
    std::stable_sort(apps.begin(), apps.end(), [](const AppEntry &a, const AppEntry &b) {
        return a.name.toLower() < b.name.toLower();
    });
    m_cachedApps = apps;
    if (!path.isEmpty())
        writeIndexFile(indexFilePath(path), apps);
    co_return apps;
}

QCoro::Task<QSet<QString>> AppIndexService::getRunningBundleIds() {
    const QStringList ids = co_await m_platform->getRunningAppBundleIds();
    co_return QSet<QString>(ids.begin(), ids.end());
}

QString AppIndexService::iconFolder(const QString &appSupportPath) {
    if (appSupportPath.isEmpty())
        return {};
    return appSupportPath + QStringLiteral("/app_icons");
}

QString AppIndexService::iconPath(const QString &appSupportPath, const QString &bundleId) {
    if (appSupportPath.isEmpty() || bundleId.isEmpty() || bundleId.startsWith(QLatin1Char('.')) ||
        bundleId.contains(QLatin1Char('/')) || bundleId.contains(QLatin1String("..")) ||
        bundleId.contains(QChar(0))) {
        return {};
    }
    return iconFolder(appSupportPath) + QLatin1Char('/') + bundleId + QStringLiteral(".png");
}

std::optional<QList<AppEntry>> AppIndexService::readIndexFile(const QString &file) const {
    auto bad = [](const QString &why) {
        qInfo().noquote() << QStringLiteral("Ostrel: bad app_index.json, rebuilding: ") + why;
        return std::nullopt;
    };
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return bad(in.errorString());
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return bad(in.errorString());

    Value json;
    try {
        json = Value::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Value::exception &e) {
        return bad(QString::fromUtf8(e.what()));
    }
    if (!json.is_array())
        return bad(QStringLiteral("expected a list of applications"));
    QList<AppEntry> apps;
    apps.reserve(static_cast<qsizetype>(json.size()));
    for (const Value &element : json) {
        std::optional<AppEntry> entry = AppEntry::fromJson(element);
        if (!entry) {
            return bad(QStringLiteral("entry %1 is not a map of the texts bundleId and name")
                           .arg(apps.size()));
        }
        apps.append(std::move(*entry));
    }
    return apps;
}

void AppIndexService::writeIndexFile(const QString &file, const QList<AppEntry> &apps) {
    Value json = Value::array();
    for (const AppEntry &app : apps)
        json.push_back(app.toJson());
    const std::string text = json.dump();

    // Written through a temporary file, so a crash never leaves half an index that would then
    // be thrown away and rebuilt.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !out.commit()) {
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(file, out.errorString()).toStdString());
    }
}

} // namespace pelto::services
