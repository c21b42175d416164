#include "features/updater/UpdateController.h"

#include "core/async/DetachedTask.h"

#include <QDebug>
#include <QPointer>

namespace pelto::updater {

namespace {
const QString kCheck = QStringLiteral("checkForUpdates");
const QString kRestart = QStringLiteral("restartAndUpdate");

QCoro::Task<HostReply> answerNothing(QString, Value) {
    co_return HostReply::ok(nullptr);
}

QCoro::Task<void> sendRestart(HostChannel *channel) {
    const HostReply reply = co_await channel->invoke(kRestart, nullptr);
    if (!reply.isValue())
        throw HostCallError(reply.failureText(kRestart, channel->name()));
}
} // namespace

UpdateState UpdateState::copyWith(const Changes &changes) const {
    UpdateState next = *this;
    if (changes.updateReady)
        next.updateReady = *changes.updateReady;
    if (changes.newVersion)
        next.newVersion = changes.newVersion;
    if (changes.dismissed)
        next.dismissed = *changes.dismissed;
    return next;
}

UpdateController::UpdateController(Host *host, QObject *parent)
    : QObject(parent) {
    if (host)
        m_channel = host->channel(QString::fromLatin1(channels::kUpdater));
    if (!m_channel)
        return;
    QPointer<UpdateController> self(this);
    m_channel->setIncomingHandler([self](QString method, Value arguments) {
        if (!self)
            return answerNothing(std::move(method), std::move(arguments));
        return self->handleMethod(std::move(method), std::move(arguments));
    });
}

// The handler checks its QPointer, so the host's later calls find no controller and are
// answered with nothing.
UpdateController::~UpdateController() = default;

QCoro::Task<void> UpdateController::checkForUpdates() {
    if (!m_channel)
        throw HostCallError(QStringLiteral("no updater channel"));
    HostChannel *channel = m_channel;
    const HostReply reply = co_await channel->invoke(kCheck, nullptr);
    if (!reply.isValue())
        throw HostCallError(reply.failureText(kCheck, channel->name()));
}

void UpdateController::requestCheck() {
    async::startDetached(checkForUpdates(), QStringLiteral("Pelto: update check failed"));
}

void UpdateController::restartAndUpdate() {
    if (!m_channel)
        return;
    async::startDetached(sendRestart(m_channel),
                         QStringLiteral("Pelto: restart for update failed"));
}

void UpdateController::dismiss() {
    publish(m_state.copyWith({.dismissed = true}));
}

QCoro::Task<HostReply> UpdateController::handleMethod(QString method, Value arguments) {
    if (method != QLatin1String("updateReady"))
        co_return HostReply::ok(nullptr);
    if (!arguments.is_null() && !arguments.is_object())
        co_return HostReply::error(QStringLiteral("bad-arguments"),
                                   QStringLiteral("updateReady takes a map"));
    std::optional<QString> version;
    if (arguments.is_object()) {
        const auto it = arguments.find("version");
        if (it != arguments.end() && !it->is_null()) {
            if (!it->is_string())
                co_return HostReply::error(QStringLiteral("bad-arguments"),
                                           QStringLiteral("the version is not a text"));
            version = QString::fromStdString(it->get<std::string>());
        }
    }
    qInfo().noquote() << QStringLiteral("Pelto: Update ready — ") +
                             version.value_or(QStringLiteral("null"));
    publish(m_state.copyWith({.updateReady = true, .newVersion = version}));
    co_return HostReply::ok(nullptr);
}

void UpdateController::publish(UpdateState next) {
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

} // namespace pelto::updater
