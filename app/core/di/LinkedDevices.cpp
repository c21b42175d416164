#include "core/di/LinkedDevices.h"

#include "core/async/DetachedTask.h"
#include "core/di/CurrentUser.h"
#include "core/services/backend/RealtimeChannel.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/state/JsonVariant.h"

#include <QPointer>

namespace pelto::di {

LinkedDevices::LinkedDevices(CurrentUser *user, supabase::SupabaseService *supabase,
                             QObject *parent)
    : state::AsyncValue(parent)
    , m_user(user)
    , m_supabase(supabase) {
    connect(user, &CurrentUser::changed, this, &LinkedDevices::rebuild);
    rebuild();
}

LinkedDevices::~LinkedDevices() {
    nextGeneration();
    closeChannel();
}

void LinkedDevices::closeChannel() {
    if (!m_channel)
        return;
    m_channel->unsubscribe();
    m_channel.reset();
}

void LinkedDevices::rebuild() {
    // The old user's subscription goes before anything of the new user starts.
    const quint64 generation = nextGeneration();
    closeChannel();
    m_devices.clear();
    m_value.clear();
    if (!m_user->isSignedIn()) {
        setData();
        return;
    }
    setLoading();
    async::startDetached(load(generation, true),
                         QStringLiteral("Ostrel: Failed to load linked devices"));
}

QCoro::Task<void> LinkedDevices::load(quint64 generation, bool subscribeAfter) {
    auto devices = co_await fetchFor(generation, m_supabase->getLinkedDevices());
    if (!devices)
        co_return;
    m_devices = std::move(*devices);
    m_value = state::toVariantList(m_devices);
    setData();
    if (subscribeAfter)
        subscribe(generation);
}

void LinkedDevices::subscribe(quint64 generation) {
    QPointer<LinkedDevices> self(this);
    m_channel = m_supabase->subscribeToLinkedDevices([self, generation](const auto &) {
        if (!self || !self->isCurrent(generation))
            return;
        async::startDetached(self->load(generation, false),
                             QStringLiteral("Ostrel: Failed to load linked devices"));
    });
}

CrossInstallBanner::CrossInstallBanner(LinkedDevices *devices, QObject *parent)
    : QObject(parent)
    , m_devices(devices) {
    connect(devices, &state::AsyncValue::changed, this, &CrossInstallBanner::recompute);
    recompute();
}

void CrossInstallBanner::recompute() {
    bool next = false;
    if (m_devices->hasData()) {
        next = true;
        for (const auto &device : m_devices->devices()) {
            const auto type = device.find("device_type");
            if (type != device.end() && type->is_string() && type->get<std::string>() == "ios") {
                next = false;
                break;
            }
        }
    }
    if (next == m_value)
        return;
    m_value = next;
    emit changed();
}

} // namespace pelto::di
