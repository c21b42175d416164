#include "core/platform/network/AlwaysOnlineConnectivityMonitor.h"

namespace pelto::platform {

QCoro::Task<ConnectivityMonitor::Links> AlwaysOnlineConnectivityMonitor::checkConnectivity() {
    co_return Links{LinkKind::Network};
}

} // namespace pelto::platform
