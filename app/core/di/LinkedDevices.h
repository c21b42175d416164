#pragma once

#include "core/state/AsyncValue.h"

#include <QCoro/QCoroTask>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace pelto::backend {
class RealtimeChannel;
}
namespace pelto::supabase {
class SupabaseService;
}

namespace pelto::di {

class CurrentUser;

// The signed-in user's linked devices, kept current: an empty list when signed out; otherwise
// the gateway's list, then a realtime subscription on linked_devices whose every insert fetches
// the list again. A change of user closes the old subscription before anything new is fetched,
// and answers meant for an earlier user are dropped. Owns the realtime channel; UI thread;
// watched by CrossInstallBanner and the settings device list.
class LinkedDevices : public pelto::state::AsyncValue {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(QVariantList value READ value NOTIFY changed)
public:
    using Device = nlohmann::ordered_json;

    LinkedDevices(CurrentUser *user, supabase::SupabaseService *supabase,
                  QObject *parent = nullptr);
    ~LinkedDevices() override;

    const std::vector<Device> &devices() const { return m_devices; }
    // The device maps for QML.
    QVariantList value() const { return m_value; }
    // The open realtime subscription, or nullptr while signed out or before the first list.
    backend::RealtimeChannel *realtimeChannel() const { return m_channel.get(); }

private:
    void rebuild();
    void closeChannel();
    QCoro::Task<void> load(quint64 generation, bool subscribeAfter);
    void subscribe(quint64 generation);

    CurrentUser *m_user;
    supabase::SupabaseService *m_supabase;
    std::unique_ptr<backend::RealtimeChannel> m_channel;
    std::vector<Device> m_devices;
    QVariantList m_value;
};

// Whether to suggest installing the phone app: true when the linked devices are known and none
// has "device_type" "ios"; false while they load and on an error. UI thread; read by the home
// page.
class CrossInstallBanner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(bool value READ value NOTIFY changed)
public:
    explicit CrossInstallBanner(LinkedDevices *devices, QObject *parent = nullptr);

    bool value() const { return m_value; }

signals:
    void changed();

private:
    void recompute();

    LinkedDevices *m_devices;
    bool m_value = false;
};

} // namespace pelto::di
