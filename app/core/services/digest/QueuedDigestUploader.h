#pragma once

#include "core/services/digest/DigestUploader.h"

namespace pelto::backend {
class BackendClient;
}
namespace pelto::offline {
class OfflineQueue;
}
namespace pelto::supabase {
class SupabaseService;
}

namespace pelto::services {

// Sends finished digests through the offline queue: online and signed in, an upsert into
// daily_digests that merges into the row of the same user and date; otherwise the queue keeps
// the write for replay. Holds no state of its own; UI thread.
class QueuedDigestUploader final : public DigestUploader {
public:
    QueuedDigestUploader(offline::OfflineQueue *queue, supabase::SupabaseService *gateway,
                         backend::BackendClient *client);

    std::optional<QString> userId() override;
    QCoro::Task<void> upsert(nlohmann::ordered_json payload) override;

private:
    QCoro::Task<void> upsertOnline(nlohmann::ordered_json payload);

    offline::OfflineQueue *m_queue;
    supabase::SupabaseService *m_gateway;
    backend::BackendClient *m_client;
};

} // namespace pelto::services
