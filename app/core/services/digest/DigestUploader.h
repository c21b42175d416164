#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pelto::services {

// Where finished digests go: the signed-in user and an upsert of one daily_digests row (on the
// conflict target "user_id,date") through the offline queue, which keeps it for replay when it
// cannot be sent. A seam between the digest job and the backend gateway; UI thread.
class DigestUploader {
public:
    virtual ~DigestUploader() = default;

    // None when nobody is signed in.
    virtual std::optional<QString> userId() = 0;
    // Completes once the row is sent or queued; throws when neither happened.
    virtual QCoro::Task<void> upsert(nlohmann::ordered_json payload) = 0;
};

} // namespace pelto::services
