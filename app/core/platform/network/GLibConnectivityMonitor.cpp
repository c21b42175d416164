#include "core/platform/network/GLibConnectivityMonitor.h"

// GLib's headers use "signals" as an identifier, which Qt defines as a keyword; the keyword
// is back after them for whatever this file is compiled with (a batch of sources).
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace pelto::platform {

std::unique_ptr<GLibConnectivityMonitor> GLibConnectivityMonitor::create(QObject *parent) {
    GNetworkMonitor *monitor = g_network_monitor_get_default();
    if (!monitor)
        return nullptr;
    return std::unique_ptr<GLibConnectivityMonitor>(new GLibConnectivityMonitor(monitor, parent));
}

GLibConnectivityMonitor::GLibConnectivityMonitor(_GNetworkMonitor *monitor, QObject *parent)
    : ConnectivityMonitor(parent)
    , m_monitor(static_cast<GNetworkMonitor *>(g_object_ref(monitor))) {
    m_handler = g_signal_connect(m_monitor, "network-changed",
                                 G_CALLBACK(&GLibConnectivityMonitor::onNetworkChanged), this);
}

GLibConnectivityMonitor::~GLibConnectivityMonitor() {
    if (m_handler != 0)
        g_signal_handler_disconnect(m_monitor, m_handler);
    g_object_unref(m_monitor);
}

void GLibConnectivityMonitor::onNetworkChanged(_GNetworkMonitor *, int, void *self) {
    auto *that = static_cast<GLibConnectivityMonitor *>(self);
    emit that->connectivityChanged(that->currentLinks());
}

ConnectivityMonitor::Links GLibConnectivityMonitor::currentLinks() const {
    return {g_network_monitor_get_network_available(m_monitor) ? LinkKind::Network
                                                               : LinkKind::None};
}

QCoro::Task<ConnectivityMonitor::Links> GLibConnectivityMonitor::checkConnectivity() {
    co_return currentLinks();
}

} // namespace pelto::platform
