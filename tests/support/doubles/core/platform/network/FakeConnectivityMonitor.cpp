#include "core/platform/network/FakeConnectivityMonitor.h"

#include <stdexcept>

namespace pelto::platform {

namespace {

ConnectivityMonitor::Links linksFor(bool online) {
    return {online ? ConnectivityMonitor::LinkKind::Network : ConnectivityMonitor::LinkKind::None};
}

} // namespace

FakeConnectivityMonitor::FakeConnectivityMonitor(bool online, QObject *parent)
    : ConnectivityMonitor(parent)
    , m_links(linksFor(online)) {}

void FakeConnectivityMonitor::setOnline(bool online) {
    setLinks(linksFor(online));
}

void FakeConnectivityMonitor::setLinks(Links links) {
    m_links = std::move(links);
    emit connectivityChanged(m_links);
}

QCoro::Task<ConnectivityMonitor::Links> FakeConnectivityMonitor::checkConnectivity() {
    ++m_checks;
    if (m_failure)
        throw std::runtime_error(m_failure->toStdString());
    // A copy: co_return of a member lvalue would move it out of the fake.
    co_return Links(m_links);
}

} // namespace pelto::platform
