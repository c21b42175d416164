#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

namespace pelto::offline {

// What the offline queue needs of the backend gateway: whether a user is signed in right now,
// and the replay of one stored write. The gateway implements it; tests may fake it. UI thread.
class OfflineQueueGateway {
public:
    virtual ~OfflineQueueGateway() = default;

    virtual bool isAuthenticated() const = 0;
    // Performs the stored write; fails when the backend refuses it or cannot be reached.
    // Completing without a failure (also after writing nothing) lets the queue drop the row.
    virtual QCoro::Task<void> executeRaw(nlohmann::ordered_json data, QString operation,
                                         QString targetTable) = 0;
};

} // namespace pelto::offline
