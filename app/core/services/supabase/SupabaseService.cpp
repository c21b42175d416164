// The App's calls on the hosted backend, one small function per table or edge function the App
// uses (profile, settings, devices, device events, deep sessions, focus scores, pairing) on top
// of BackendClient. Over 400 lines because it is that list: each entry is short and they share
// the row conversions at the top; splitting it by table would spread those without making any
// entry simpler.

#include "core/services/supabase/SupabaseService.h"

#include "core/async/NextSignal.h"
#include "core/platform/Clock.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/backend/BackendError.h"
#include "core/services/backend/RealtimeChannel.h"
#include "core/services/backend/RestQuery.h"
#include "core/services/supabase/PendingSignIn.h"

#include <QDebug>
#include <QPointer>

#include <set>
#include <string>

namespace pelto::supabase {

namespace {

using ojson = nlohmann::ordered_json;
using backend::BackendError;
using backend::RestClient;
using backend::RestQuery;

const QString kProfiles = QStringLiteral("profiles");
const QString kUserSettings = QStringLiteral("user_settings");
const QString kLinkedDevices = QStringLiteral("linked_devices");
const QString kDeviceEvents = QStringLiteral("device_events");
const QString kDeepSessions = QStringLiteral("deep_sessions");
const QString kFocusScores = QStringLiteral("focus_scores");
constexpr qint64 kDeepSessionsLimit = 500;

std::string str(const QString &text) {
    return text.toStdString();
}

std::vector<ojson> rowsOf(const ojson &answer) {
    std::vector<ojson> rows;
    if (!answer.is_array())
        throw BackendError(BackendError::Kind::Protocol, 0,
                           QStringLiteral("Expected a list of rows from the backend"));
    for (const ojson &row : answer)
        rows.push_back(row);
    return rows;
}

} // namespace

SupabaseService::SupabaseService(backend::BackendClient *client, platform::Clock *clock,
                                 UrlOpener openUrl, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_clock(clock)
    , m_openUrl(std::move(openUrl)) {}

SupabaseService::~SupabaseService() = default;

QString SupabaseService::localTimestamp(const QDateTime &dateTime) {
    // QDateTime stops at milliseconds, so the optional microsecond digits never arise.
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QString SupabaseService::now() const {
    return localTimestamp(m_clock->nowLocal());
}

QString SupabaseService::endedAt(const std::optional<QDateTime> &startedAt) const {
    const QString ended = now();
    if (!startedAt)
        return ended;
    // The texts have a fixed width, so they compare as the wall-clock times they show, which is
    // how the backend reads the two columns.
    const QString started = localTimestamp(*startedAt);
    return ended < started ? started : ended;
}

std::optional<backend::AuthUser> SupabaseService::currentUser() const {
    const auto session = m_client->auth()->currentSession();
    if (!session)
        return std::nullopt;
    return session->user;
}

bool SupabaseService::isAuthenticated() const {
    return currentUser().has_value();
}

std::optional<QString> SupabaseService::userId() const {
    const auto user = currentUser();
    if (!user)
        return std::nullopt;
    return user->id;
}

QMetaObject::Connection
SupabaseService::authStateChanges(QObject *context,
                                  std::function<void(const backend::AuthEvent &)> listener) {
    return m_client->auth()->subscribe(context, std::move(listener));
}

QCoro::Task<void> SupabaseService::signIn(QString email, QString password) {
    co_await m_client->auth()->signInWithPassword(std::move(email), std::move(password));
}

QCoro::Task<void> SupabaseService::signUp(QString email, QString password, QString displayName) {
    ojson metadata = ojson::object();
    metadata["display_name"] = str(displayName);
    co_await m_client->auth()->signUp(std::move(email), std::move(password), std::move(metadata));
}

QCoro::Task<backend::AuthSession> SupabaseService::signInWithApple() {
    co_return co_await signInWithAppleOAuth();
}

QCoro::Task<backend::AuthSession> SupabaseService::signInWithAppleOAuth() {
    // Listen before the browser opens, so a callback that arrives quickly is not missed.
    auto pending = std::make_unique<PendingSignIn>(m_client, m_clock);
    const QUrl url = m_client->auth()->authorizeUrl(QStringLiteral("apple"),
                                                    backend::BackendConfig::loginCallbackUrl());
    // Without a browser no link will ever come back; waiting the full two minutes would only
    // leave the form disabled.
    if (!m_openUrl || !m_openUrl(url))
        throw BackendError(BackendError::Kind::Config, 0, QString::fromLatin1(kNoBrowserError));
    if (!pending->isSettled()) {
        pending->startTimeout(kAppleSignInTimeout);
        co_await pelto::async::nextSignal(pending.get(), &PendingSignIn::settled);
    }
    pending->cancel();
    if (pending->linkFailure())
        throw BackendError(BackendError::Kind::Auth, 0, *pending->linkFailure());
    if (!pending->session())
        throw BackendError(BackendError::Kind::Timeout, 0,
                           QStringLiteral("Apple Sign In timed out. Please try again."));
    co_return *pending->session();
}

QCoro::Task<void> SupabaseService::signOut() {
    co_await m_client->auth()->signOut();
}

QCoro::Task<std::optional<SupabaseService::Row>> SupabaseService::getProfile() {
    const auto uid = userId();
    if (!uid)
        co_return std::nullopt;
    RestQuery query(kProfiles);
    query.eq(QStringLiteral("id"), *uid);
    co_return co_await m_client->rest()->selectMaybeSingle(std::move(query));
}

QCoro::Task<void> SupabaseService::updateProfile(ProfileUpdate update) {
    QPointer<SupabaseService> self(this);
    const auto uid = userId();
    if (!uid)
        co_return;
    ojson values = ojson::object();
    values["updated_at"] = str(now());
    if (update.displayName)
        values["display_name"] = str(*update.displayName);
    if (update.dailyGoalMinutes)
        values["daily_goal_minutes"] = *update.dailyGoalMinutes;
    if (update.quizAnswers)
        values["quiz_answers"] = *update.quizAnswers;
    RestQuery filter(kProfiles);
    filter.eq(QStringLiteral("id"), *uid);
    co_await m_client->rest()->update(std::move(filter), std::move(values));
    if (!self || !update.displayName)
        co_return;
    ojson metadata = ojson::object();
    metadata["display_name"] = str(*update.displayName);
    ojson attributes = ojson::object();
    attributes["data"] = std::move(metadata);
    co_await m_client->auth()->updateUser(std::move(attributes));
}

QCoro::Task<std::optional<SupabaseService::Row>> SupabaseService::getSettings() {
    const auto uid = userId();
    if (!uid)
        co_return std::nullopt;
    RestQuery query(kUserSettings);
    query.eq(QStringLiteral("id"), *uid);
    co_return co_await m_client->rest()->selectMaybeSingle(std::move(query));
}

QCoro::Task<void> SupabaseService::updateSettings(nlohmann::ordered_json values) {
    const auto uid = userId();
    if (!uid)
        co_return;
    values["updated_at"] = str(now());
    RestQuery filter(kUserSettings);
    filter.eq(QStringLiteral("id"), *uid);
    co_await m_client->rest()->update(std::move(filter), std::move(values));
}

QCoro::Task<void> SupabaseService::registerDevice(QString deviceId, QString deviceName) {
    const auto uid = userId();
    if (!uid)
        co_return;
    ojson row = ojson::object();
    row["user_id"] = str(*uid);
    row["device_id"] = str(deviceId);
    row["device_type"] = kDeviceType;
    row["device_name"] = str(deviceName);
    row["last_seen_at"] = str(now());
    row["is_active"] = true;
    co_await m_client->rest()->upsert(kLinkedDevices, std::move(row),
                                      QStringLiteral("user_id,device_id"));
}

QCoro::Task<std::vector<SupabaseService::Row>> SupabaseService::getLinkedDevices() {
    const auto uid = userId();
    if (!uid)
        co_return std::vector<Row>();
    RestQuery query(kLinkedDevices);
    query.eq(QStringLiteral("user_id"), *uid).order(QStringLiteral("last_seen_at"), false, false);
    const ojson answer = co_await m_client->rest()->select(std::move(query));
    // The rows come newest first, so the first row of a type is its most recently seen device.
    std::vector<Row> devices;
    std::set<std::string> seen;
    for (const ojson &row : rowsOf(answer)) {
        std::string type;
        if (row.is_object()) {
            const auto it = row.find("device_type");
            if (it != row.end() && it->is_string())
                type = it->get<std::string>();
        }
        if (seen.insert(type).second)
            devices.push_back(row);
    }
    co_return devices;
}

QCoro::Task<void> SupabaseService::publishDeviceEvent(DeviceEvent event) {
    const auto uid = userId();
    if (!uid)
        co_return;
    ojson row = ojson::object();
    row["user_id"] = str(*uid);
    row["session_id"] = str(event.sessionId);
    row["source_device_id"] = str(event.deviceId);
    row["source_device_type"] = kDeviceType;
    row["event_type"] = str(event.eventType);
    row["payload"] = std::move(event.payload);
    co_await m_client->rest()->insert(kDeviceEvents, std::move(row));
}

ojson SupabaseService::deepSessionRow(QString deviceId, qint64 durationSeconds,
                                      std::optional<QString> intention, QString startedAt) const {
    ojson row = ojson::object();
    const auto uid = userId();
    row["user_id"] = uid ? ojson(str(*uid)) : ojson(nullptr);
    row["device_id"] = str(deviceId);
    row["device_type"] = kDeviceType;
    row["intention"] = intention ? ojson(str(*intention)) : ojson(nullptr);
    row["duration_seconds"] = durationSeconds;
    row["status"] = "active";
    row["started_at"] = str(startedAt);
    return row;
}

ojson SupabaseService::deepSessionCounters(const DeepSessionUpdate &update) {
    ojson values = ojson::object();
    values["elapsed_seconds"] = update.elapsedSeconds;
    values["switch_count"] = update.switchCount;
    values["phone_unlocks"] = update.phoneUnlocks;
    if (update.status)
        values["status"] = str(*update.status);
    return values;
}

SupabaseService::QueuedWrite
SupabaseService::queuedDeepSessionInsert(QString deviceId, qint64 durationSeconds,
                                         std::optional<QString> intention,
                                         QDateTime startedAt) const {
    return {deepSessionRow(std::move(deviceId), durationSeconds, std::move(intention),
                           localTimestamp(startedAt)),
            QStringLiteral("insert"), kDeepSessions};
}

SupabaseService::QueuedWrite
SupabaseService::queuedDeepSessionUpdate(const DeepSessionUpdate &update) {
    // executeRaw takes the row's id from "_id" and updates the rest.
    ojson data = ojson::object();
    data["_id"] = str(update.sessionId);
    if (update.userId)
        data["user_id"] = str(*update.userId);
    data.update(deepSessionCounters(update));
    return {std::move(data), QStringLiteral("update"), kDeepSessions};
}

QCoro::Task<QString> SupabaseService::createDeepSession(QString deviceId, qint64 durationSeconds,
                                                        QString intention) {
    // A session without an intention is stored with null, as its queued form is.
    const std::optional<QString> text =
        intention.isNull() ? std::nullopt : std::optional<QString>(intention);
    ojson row = deepSessionRow(std::move(deviceId), durationSeconds, text, now());
    const ojson inserted = co_await m_client->rest()->insert(kDeepSessions, std::move(row),
                                                             RestClient::Returning::SingleRow);
    if (!inserted.is_object())
        throw BackendError(BackendError::Kind::Protocol, 0,
                           QStringLiteral("The backend returned no single deep session row"));
    const auto id = inserted.find("id");
    if (id == inserted.end() || !id->is_string())
        throw BackendError(BackendError::Kind::Protocol, 0,
                           QStringLiteral("The new deep session row has no text id"));
    co_return QString::fromStdString(id->get<std::string>());
}

QCoro::Task<void> SupabaseService::updateDeepSession(DeepSessionUpdate update) {
    ojson values = deepSessionCounters(update);
    if (update.status && (*update.status == QLatin1String("completed") ||
                          *update.status == QLatin1String("cancelled")))
        values["ended_at"] = str(endedAt(update.startedAt));
    RestQuery filter(kDeepSessions);
    filter.eq(QStringLiteral("id"), update.sessionId);
    co_await m_client->rest()->update(std::move(filter), std::move(values));
}

QCoro::Task<std::vector<SupabaseService::Row>> SupabaseService::getDeepSessions() {
    const auto uid = userId();
    if (!uid)
        co_return std::vector<Row>();
    RestQuery query(kDeepSessions);
    query.eq(QStringLiteral("user_id"), *uid)
        .order(QStringLiteral("started_at"), false, false)
        .limit(kDeepSessionsLimit);
    const ojson answer = co_await m_client->rest()->select(std::move(query));
    co_return rowsOf(answer);
}

QCoro::Task<void> SupabaseService::uploadFocusScore(FocusScoreUpload upload) {
    const auto uid = userId();
    if (!uid)
        co_return;
    ojson row = ojson::object();
    row["user_id"] = str(*uid);
    row["score"] = upload.score;
    row["state"] = str(upload.state);
    row["switch_count"] = upload.switchCount;
    row["social_seconds"] = upload.socialSeconds;
    row["micro_session_count"] = upload.microSessionCount;
    row["recorded_at"] = str(localTimestamp(upload.recordedAt));
    co_await m_client->rest()->insert(kFocusScores, std::move(row));
}

QCoro::Task<void> SupabaseService::deleteAccount() {
    QPointer<SupabaseService> self(this);
    if (!isAuthenticated())
        co_return;
    co_await m_client->rest()->rpc(QStringLiteral("delete_user"), ojson::object());
    if (!self)
        co_return;
    co_await m_client->auth()->signOut();
}

QCoro::Task<nlohmann::ordered_json> SupabaseService::callEdgeFunction(QString functionName,
                                                                      nlohmann::ordered_json body) {
    // A status outside 2xx already failed inside the client with the function's own error.
    const backend::FunctionsClient::Response response =
        co_await m_client->functions()->invoke(functionName, std::move(body));
    if (response.status != 200)
        throw BackendError(BackendError::Kind::Protocol, response.status,
                           QStringLiteral("Edge function ") + functionName +
                               QStringLiteral(" failed with status ") +
                               QString::number(response.status));
    ojson data = ojson::parse(response.body.toStdString(), nullptr, false);
    if (data.is_discarded())
        throw BackendError(BackendError::Kind::Protocol, response.status,
                           QStringLiteral("Edge function ") + functionName +
                               QStringLiteral(" returned a reply that is not JSON"));
    if (!data.is_object())
        throw BackendError(BackendError::Kind::Protocol, response.status,
                           QStringLiteral("Edge function ") + functionName +
                               QStringLiteral(" returned a reply that is not an object"));
    co_return data;
}

QCoro::Task<nlohmann::ordered_json> SupabaseService::generatePairingCode(QString deviceId) {
    ojson body = ojson::object();
    body["device_id"] = str(deviceId);
    body["device_type"] = kDeviceType;
    co_return co_await callEdgeFunction(QStringLiteral("generate-pairing-code"), std::move(body));
}

std::unique_ptr<backend::RealtimeChannel>
SupabaseService::subscribeToDeviceEvents(RowCallback callback) {
    return subscribeToInserts(kDeviceEvents, std::move(callback));
}

std::unique_ptr<backend::RealtimeChannel>
SupabaseService::subscribeToLinkedDevices(RowCallback callback) {
    return subscribeToInserts(kLinkedDevices, std::move(callback));
}

std::unique_ptr<backend::RealtimeChannel>
SupabaseService::subscribeToInserts(const QString &table, RowCallback callback) {
    const auto uid = userId();
    auto channel = m_client->realtime()->channel(table + QLatin1Char('_') +
                                                 (uid ? *uid : QStringLiteral("anon")));
    channel->onInsert(table, uid ? QStringLiteral("user_id=eq.") + *uid : QString());
    connect(channel.get(), &backend::RealtimeChannel::inserted, channel.get(),
            [callback = std::move(callback)](const ojson &row, const QString &) {
                if (callback)
                    callback(row);
            });
    channel->subscribe();
    return channel;
}

QCoro::Task<void> SupabaseService::executeRaw(nlohmann::ordered_json data, QString operation,
                                              QString targetTable) {
    if (operation == QLatin1String("insert")) {
        co_await m_client->rest()->insert(std::move(targetTable), std::move(data));
    } else if (operation == QLatin1String("update")) {
        const auto key = data.find("_id");
        if (key == data.end())
            co_return;
        const ojson id = *key;
        data.erase("_id");
        RestQuery filter(targetTable);
        if (id.is_string())
            filter.eq(QStringLiteral("id"), QString::fromStdString(id.get<std::string>()));
        else if (id.is_number_integer())
            filter.eq(QStringLiteral("id"), id.get<qint64>());
        else
            filter.eq(QStringLiteral("id"), QString::fromStdString(id.dump()));
        co_await m_client->rest()->update(std::move(filter), std::move(data));
    } else if (operation == QLatin1String("upsert")) {
        co_await m_client->rest()->upsert(std::move(targetTable), std::move(data), QString());
    } else {
        qInfo().noquote() << QStringLiteral("Ostrel: Unknown operation ") + operation +
                                 QStringLiteral(" for offline queue");
    }
}

} // namespace pelto::supabase
