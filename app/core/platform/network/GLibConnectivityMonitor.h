#pragma once

#include "core/platform/network/ConnectivityMonitor.h"

struct _GNetworkMonitor;

namespace pelto::platform {

// GLib's network monitor (netlink on Linux), which reports link changes that Qt 6.4's own
// network information never delivers. Holds a reference to GLib's process-wide monitor and one
// signal connection; GLib emits on the main context, which Qt's event loop runs, so the change
// events arrive on the UI thread. Any state in which GLib sees a network available counts as a
// link.
class GLibConnectivityMonitor final : public ConnectivityMonitor {
    Q_OBJECT
public:
    // None when GLib offers no monitor.
    static std::unique_ptr<GLibConnectivityMonitor> create(QObject *parent = nullptr);
    ~GLibConnectivityMonitor() override;

    QCoro::Task<Links> checkConnectivity() override;

private:
    GLibConnectivityMonitor(_GNetworkMonitor *monitor, QObject *parent);
    static void onNetworkChanged(_GNetworkMonitor *monitor, int available, void *self);
    Links currentLinks() const;

    _GNetworkMonitor *m_monitor;
    unsigned long m_handler = 0;
};

} // namespace pelto::platform
