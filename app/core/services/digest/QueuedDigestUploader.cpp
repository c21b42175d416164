#include "core/services/digest/QueuedDigestUploader.h"

#include "core/services/backend/BackendClient.h"
#include "core/services/backend/RestClient.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"

namespace pelto::services {

namespace {
constexpr auto kTable = "daily_digests";
constexpr auto kConflictTarget = "user_id,date";
} // namespace

QueuedDigestUploader::QueuedDigestUploader(offline::OfflineQueue *queue,
                                           supabase::SupabaseService *gateway,
                                           backend::BackendClient *client)
    : m_queue(queue)
    , m_gateway(gateway)
    , m_client(client) {}

std::optional<QString> QueuedDigestUploader::userId() {
    return m_gateway->userId();
}

QCoro::Task<void> QueuedDigestUploader::upsert(nlohmann::ordered_json payload) {
    // Every argument is built in its own statement: g++ 12 destroys a lambda temporary inside a
    // co_await expression twice.
    const nlohmann::ordered_json online = payload;
    const offline::OfflineQueue::OnlineAction action = [this, online] {
        return upsertOnline(online);
    };
    const QString operation = QStringLiteral("upsert");
    const QString table = QString::fromLatin1(kTable);
    co_await m_queue->execute(std::move(payload), action, operation, table);
}

QCoro::Task<void> QueuedDigestUploader::upsertOnline(nlohmann::ordered_json payload) {
    const nlohmann::ordered_json answer = co_await m_client->rest()->upsert(
        QString::fromLatin1(kTable), std::move(payload), QString::fromLatin1(kConflictTarget));
    Q_UNUSED(answer);
}

} // namespace pelto::services
