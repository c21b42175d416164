#pragma once

#include "core/platform/network/ConnectivityMonitor.h"

namespace pelto::platform {

// Stand-in where the system offers no network monitor: always reports a link and never sends a
// change, so writes are attempted and a failed attempt is what parks them. UI thread.
class AlwaysOnlineConnectivityMonitor final : public ConnectivityMonitor {
    Q_OBJECT
public:
    using ConnectivityMonitor::ConnectivityMonitor;

    QCoro::Task<Links> checkConnectivity() override;
};

} // namespace pelto::platform
