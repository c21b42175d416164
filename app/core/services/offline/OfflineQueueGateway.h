#pragma once

#include "core/services/backend/AuthEvent.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace pelto::offline {

// What the offline queue needs of the backend gateway: who is signed in right now, news of
// sign-ins, and the replay of one stored write. The gateway implements it; tests may fake it.
// UI thread.
class OfflineQueueGateway {
public:
    virtual ~OfflineQueueGateway() = default;

    virtual bool isAuthenticated() const = 0;
    // The signed-in user's id; none while signed out.
    virtual std::optional<QString> userId() const = 0;
    // Calls `listener` at once with the latest auth event, then with every later one while
    // `context` lives; disconnect the connection to stop.
    virtual QMetaObject::Connection
    authStateChanges(QObject *context,
                     std::function<void(const backend::AuthEvent &)> listener) = 0;
    // Performs the stored write; fails when the backend refuses it or cannot be reached.
    // Completing without a failure (also after writing nothing) lets the queue drop the row.
    virtual QCoro::Task<void> executeRaw(nlohmann::ordered_json data, QString operation,
                                         QString targetTable) = 0;
};

} // namespace pelto::offline
