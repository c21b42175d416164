#include "TrackingPlatform.h"

#include "ChannelCall.h"

#include <QDebug>

namespace pelto::data {

namespace {

const QString kChannel = QString::fromLatin1(channels::kTracking);

void logFailure(const QString &method, const QString &failure) {
    qInfo().noquote() << QStringLiteral("Ostrel: %1 error: %2").arg(method, failure);
}

// The failure text of a reply that is not a value; empty for a value.
QString failureOf(const HostReply &reply, const QString &method) {
    return reply.isValue() ? QString() : reply.failureText(method, kChannel);
}

QString text(const Value &value) {
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

TrackingPlatform::TrackingPlatform(Host *host)
    : m_channel(host ? host->channel(kChannel) : nullptr) {}

QCoro::Task<QString> TrackingPlatform::getAppSupportPath() {
    const QString method = QStringLiteral("getAppSupportPath");
    const HostReply reply = co_await ChannelCall::invoke(m_channel, method, nullptr);
    QString failure = failureOf(reply, method);
    if (failure.isEmpty()) {
        if (reply.value.is_null())
            co_return QString();
        if (reply.value.is_string())
            co_return text(reply.value);
        failure = ChannelCall::typeMismatch(QStringLiteral("a text"), reply.value);
    }
    logFailure(method, failure);
    co_return QString();
}

QCoro::Task<QStringList> TrackingPlatform::getRunningAppBundleIds() {
    const QString method = QStringLiteral("getRunningAppBundleIds");
    const HostReply reply = co_await ChannelCall::invoke(m_channel, method, nullptr);
    QString failure = failureOf(reply, method);
    if (failure.isEmpty()) {
        if (reply.value.is_null())
            co_return QStringList();
        if (!reply.value.is_array())
            failure = ChannelCall::typeMismatch(QStringLiteral("a list"), reply.value);
        QStringList ids;
        for (const Value &element : reply.value) {
            if (!failure.isEmpty())
                break;
            if (element.is_string())
                ids.append(text(element));
            else
                failure = ChannelCall::typeMismatch(QStringLiteral("a text"), element);
        }
        if (failure.isEmpty())
            co_return ids;
    }
    logFailure(method, failure);
    co_return QStringList();
}

QCoro::Task<QList<QStringList>> TrackingPlatform::indexAllApps() {
    const std::optional<QList<QStringList>> apps = co_await tryIndexAllApps();
    co_return apps.value_or(QList<QStringList>());
}

QCoro::Task<std::optional<QList<QStringList>>> TrackingPlatform::tryIndexAllApps() {
    const QString method = QStringLiteral("indexAllApps");
    const HostReply reply = co_await ChannelCall::invoke(m_channel, method, nullptr);
    QString failure = failureOf(reply, method);
    if (failure.isEmpty()) {
        // Null is a missing answer: the safe default without a log line, but still not a list
        // the caller should keep.
        if (reply.value.is_null())
            co_return std::nullopt;
        if (!reply.value.is_array())
            failure = ChannelCall::typeMismatch(QStringLiteral("a list"), reply.value);
        QList<QStringList> apps;
        for (const Value &element : reply.value) {
            if (!failure.isEmpty())
                break;
            if (!element.is_array()) {
                failure = ChannelCall::typeMismatch(QStringLiteral("a list"), element);
                break;
            }
            QStringList pair;
            for (const Value &part : element) {
                if (!part.is_string()) {
                    failure = ChannelCall::typeMismatch(QStringLiteral("a text"), part);
                    break;
                }
                pair.append(text(part));
            }
            apps.append(pair);
        }
        if (failure.isEmpty())
            co_return apps;
    }
    logFailure(method, failure);
    co_return std::nullopt;
}

QCoro::Task<bool> TrackingPlatform::hasPermissions() {
    const HostReply reply =
        co_await ChannelCall::invoke(m_channel, QStringLiteral("hasPermissions"), nullptr);
    co_return reply.isValue() && reply.value.is_boolean() && reply.value.get<bool>();
}

QCoro::Task<std::optional<QString>> TrackingPlatform::getActiveAppName() {
    const HostReply reply =
        co_await ChannelCall::invoke(m_channel, QStringLiteral("getActiveAppName"), nullptr);
    if (reply.isValue() && reply.value.is_string())
        co_return text(reply.value);
    co_return std::nullopt;
}

} // namespace pelto::data
