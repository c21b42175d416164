#pragma once

#include "core/platform/network/ConnectivityMonitor.h"

#include <QString>

#include <optional>

namespace pelto::platform {

// A monitor for tests: the test switches the link on and off (each switch is a change event)
// and can make the next checks fail. Counts the checks it answered. UI thread.
class FakeConnectivityMonitor final : public ConnectivityMonitor {
    Q_OBJECT
public:
    explicit FakeConnectivityMonitor(bool online = true, QObject *parent = nullptr);

    // Sets the state and sends it as a change event, even when it did not change.
    void setOnline(bool online);
    void setLinks(Links links);
    // While set, checkConnectivity() fails with this text.
    void setCheckFailure(std::optional<QString> failure) { m_failure = std::move(failure); }
    int checkCount() const { return m_checks; }

    QCoro::Task<Links> checkConnectivity() override;

private:
    Links m_links;
    std::optional<QString> m_failure;
    int m_checks = 0;
};

} // namespace pelto::platform
