#include "SettingsPlatform.h"

#include "ChannelCall.h"

#include <QDebug>

namespace pelto::data {

namespace {

const QString kChannel = QString::fromLatin1(channels::kSettings);

void logFailure(const QString &method, const QString &failure) {
    qInfo().noquote() << QStringLiteral("Ostrel: %1 error: %2").arg(method, failure);
}

} // namespace

SettingsPlatform::SettingsPlatform(Host *host)
    : m_channel(host ? host->channel(kChannel) : nullptr) {}

QCoro::Task<std::optional<QString>> SettingsPlatform::showSavePanel(QString name) {
    const QString method = QStringLiteral("showSavePanel");
    Value arguments = Value::object();
    arguments["name"] = name.toStdString();
    const HostReply reply = co_await ChannelCall::invoke(m_channel, method, std::move(arguments));
    if (!reply.isValue()) {
        logFailure(method, reply.failureText(method, kChannel));
        co_return std::nullopt;
    }
    if (reply.value.is_null())
        co_return std::nullopt;
    if (!reply.value.is_string()) {
        logFailure(method, ChannelCall::typeMismatch(QStringLiteral("a text"), reply.value));
        co_return std::nullopt;
    }
    co_return QString::fromStdString(reply.value.get<std::string>());
}

QCoro::Task<void> SettingsPlatform::setLaunchAtLogin(bool enabled) {
    co_await writeLaunchAtLogin(enabled);
}

QCoro::Task<std::optional<QString>> SettingsPlatform::writeLaunchAtLogin(bool enabled) {
    const QString method = QStringLiteral("setLaunchAtLogin");
    Value arguments = Value::object();
    arguments["enabled"] = enabled;
    const HostReply reply = co_await ChannelCall::invoke(m_channel, method, std::move(arguments));
    if (reply.isValue())
        co_return std::nullopt;
    const QString failure = reply.failureText(method, kChannel);
    logFailure(method, failure);
    co_return failure;
}

} // namespace pelto::data
