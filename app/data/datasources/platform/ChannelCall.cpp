#include "ChannelCall.h"

#include "core/async/DetachedTask.h"

#include <QDebug>

#include <exception>

namespace pelto::data {

QCoro::Task<HostReply> ChannelCall::invoke(HostChannel *channel, QString method, Value arguments) {
    if (!channel)
        co_return HostReply::noHandler();
    HostReply reply = co_await channel->invoke(std::move(method), std::move(arguments));
    co_return reply;
}

QCoro::Task<void> ChannelCall::notify(HostChannel *channel, QString method, Value arguments,
                                      QString failureLog) {
    const QString channelName = channel ? channel->name() : QString();
    QString failure;
    try {
        const HostReply reply = co_await invoke(channel, method, std::move(arguments));
        if (!reply.isValue())
            failure = reply.failureText(method, channelName);
    } catch (...) {
        failure = async::errorText(std::current_exception());
    }
    if (!failure.isNull())
        qInfo().noquote() << failureLog + failure;
}

QString ChannelCall::typeMismatch(const QString &expected, const Value &got) {
    QString kind;
    switch (got.type()) {
    case Value::value_t::null:
        kind = QStringLiteral("null");
        break;
    case Value::value_t::boolean:
        kind = QStringLiteral("a bool");
        break;
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float:
        kind = QStringLiteral("a number");
        break;
    case Value::value_t::string:
        kind = QStringLiteral("a text");
        break;
    case Value::value_t::array:
        kind = QStringLiteral("a list");
        break;
    case Value::value_t::object:
        kind = QStringLiteral("a map");
        break;
    default:
        kind = QStringLiteral("an unknown value");
    }
    return QStringLiteral("expected %1, got %2").arg(expected, kind);
}

} // namespace pelto::data
