#include "OverlayPlatform.h"

#include "ChannelCall.h"

namespace pelto::data {

OverlayPlatform::OverlayPlatform(Host *host, QObject *parent)
    : QObject(parent)
    , m_channel(host ? host->channel(QString::fromLatin1(channels::kOverlay)) : nullptr) {
    if (m_channel) {
        m_channel->setIncomingHandler([this](QString method, Value arguments) {
            return handleIncoming(std::move(method), std::move(arguments));
        });
    }
}

OverlayPlatform::~OverlayPlatform() {
    if (m_channel)
        m_channel->setIncomingHandler({});
}

QCoro::Task<void> OverlayPlatform::showOverlay(QString avatarState, int durationSeconds,
                                               QString message, bool showButtons,
                                               QString buttonMode) {
    Value arguments = Value::object();
    arguments["message"] = message.toStdString();
    arguments["position"] = "topRight";
    arguments["durationSeconds"] = durationSeconds;
    arguments["avatarState"] = avatarState.toStdString();
    arguments["showButtons"] = showButtons;
    arguments["buttonMode"] = buttonMode.toStdString();
    const QString method = QStringLiteral("showOverlay");
    const HostReply reply = co_await ChannelCall::invoke(m_channel, method, std::move(arguments));
    if (!reply.isValue())
        throw HostCallError(reply.failureText(method, QString::fromLatin1(channels::kOverlay)));
}

QCoro::Task<HostReply> OverlayPlatform::handleIncoming(QString method, Value arguments) {
    if (method != QLatin1String("nudgeResponse"))
        co_return HostReply::ok();
    if (!arguments.is_string()) {
        co_return HostReply::error(QStringLiteral("bad-argument"),
                                   ChannelCall::typeMismatch(QStringLiteral("a text"), arguments));
    }
    emit nudgeResponses(QString::fromStdString(arguments.get<std::string>()));
    co_return HostReply::ok();
}

} // namespace pelto::data
