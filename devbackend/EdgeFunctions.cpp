#include "EdgeFunctions.h"

#include "AppClassifier.h"
#include "JsonFields.h"
#include "SqliteDatabase.h"
#include "TableSchema.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace pelto::devbackend {

namespace {

using ojson = nlohmann::ordered_json;

constexpr auto kPairingCodeSeconds = 300;
constexpr auto kFailureWindowSeconds = 60;
constexpr auto kMaxFailuresPerWindow = 5;
constexpr auto kLockoutSeconds = 300;
constexpr auto kMaxFailuresPerCode = 5;
constexpr auto kMaxAppsPerRequest = 100;

HttpReply functionError(int status, const QString &message) {
    ojson body;
    body["error"] = message.toStdString();
    return HttpReply::json(status, body);
}

} // namespace

EdgeFunctions::EdgeFunctions(SqliteDatabase &db)
    : m_db(db) {}

void EdgeFunctions::createTables() {
    m_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS pairing_codes (code TEXT PRIMARY KEY, user_id TEXT NOT NULL, "
        "device_id TEXT NOT NULL, device_type TEXT, expires_at INTEGER NOT NULL)"));
}

RestApi::Result EdgeFunctions::handle(const QString &name, const QByteArray &body,
                                      const Caller &caller) {
    const auto request = nlohmann::json::parse(body.toStdString(), nullptr, false);
    if (!request.is_object())
        return {functionError(400, QStringLiteral("Request body must be a JSON object")), {}};
    if (name == QLatin1String("generate-pairing-code"))
        return generatePairingCode(request, caller);
    if (name == QLatin1String("link-device"))
        return linkDevice(request, caller);
    if (name == QLatin1String("classify-apps"))
        return classifyApps(request);
    return {functionError(404, QStringLiteral("Function not found")), {}};
}

RestApi::Result EdgeFunctions::generatePairingCode(const nlohmann::json &body,
                                                   const Caller &caller) {
    const QString deviceId = stringField(body, "device_id");
    if (deviceId.isEmpty())
        return {functionError(400, QStringLiteral("device_id is required")), {}};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SqliteDatabase::Transaction tx(m_db);
    auto stale = m_db.prepare(QStringLiteral(
        "DELETE FROM pairing_codes WHERE expires_at <= ? OR (user_id = ? AND device_id = ?)"));
    stale->bindInt(1, now);
    stale->bindText(2, caller.userId);
    stale->bindText(3, deviceId);
    stale->step();
    QString code;
    for (;;) {
        code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                        QLatin1Char('0'));
        auto taken = m_db.prepare(QStringLiteral("SELECT 1 FROM pairing_codes WHERE code = ?"));
        taken->bindText(1, code);
        if (!taken->step())
            break;
    }
    auto insert = m_db.prepare(QStringLiteral(
        "INSERT INTO pairing_codes (code, user_id, device_id, device_type, expires_at) "
        "VALUES (?, ?, ?, ?, ?)"));
    insert->bindText(1, code);
    insert->bindText(2, caller.userId);
    insert->bindText(3, deviceId);
    insert->bindText(4, stringField(body, "device_type"));
    insert->bindInt(5, now + kPairingCodeSeconds);
    insert->step();
    tx.commit();
    ojson answer;
    answer["code"] = code.toStdString();
    answer["expires_in_seconds"] = kPairingCodeSeconds;
    return {HttpReply::json(200, answer), {}};
}

void EdgeFunctions::forgetOldFailures(qint64 now) {
    for (auto it = m_attempts.begin(); it != m_attempts.end();) {
        auto &failures = it->second.failures;
        while (!failures.empty() && failures.front() <= now - kFailureWindowSeconds)
            failures.pop_front();
        if (failures.empty() && it->second.lockedUntil <= now)
            it = m_attempts.erase(it);
        else
            ++it;
    }
}

RestApi::Result EdgeFunctions::linkDevice(const nlohmann::json &body, const Caller &caller) {
    const QString code = stringField(body, "code");
    const QString deviceId = stringField(body, "device_id");
    const QString deviceType = stringField(body, "device_type");
    const QString deviceName = stringField(body, "device_name");
    if (code.isEmpty() || deviceId.isEmpty() || deviceType.isEmpty())
        return {functionError(400, QStringLiteral("code, device_id and device_type are required")),
                {}};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    forgetOldFailures(now);
    // Refused while locked out even with the right code, or the lock would only slow a guesser
    // down.
    if (const auto it = m_attempts.find(caller.userId);
        it != m_attempts.end() && it->second.lockedUntil > now) {
        RestApi::Result refused{
            functionError(429, QStringLiteral("Too many failed pairing attempts; try again later")),
            {}};
        refused.reply.headers.append(
            {QByteArrayLiteral("Retry-After"), QByteArray::number(it->second.lockedUntil - now)});
        return refused;
    }
    SqliteDatabase::Transaction tx(m_db);
    auto find = m_db.prepare(
        QStringLiteral("SELECT user_id FROM pairing_codes WHERE code = ? AND expires_at > ?"));
    find->bindText(1, code);
    find->bindInt(2, now);
    if (!find->step()) {
        CallerAttempts &attempts = m_attempts[caller.userId];
        attempts.failures.push_back(now);
        if (int(attempts.failures.size()) >= kMaxFailuresPerWindow)
            attempts.lockedUntil = now + kLockoutSeconds;
        // A failed attempt cannot tell which code it aimed at, so it counts against every code
        // live now: a code sees a handful of guesses at most before it is withdrawn.
        auto live =
            m_db.prepare(QStringLiteral("SELECT code FROM pairing_codes WHERE expires_at > ?"));
        live->bindInt(1, now);
        QHash<QString, int> stillLive;
        while (live->step()) {
            const QString liveCode = live->text(0);
            stillLive.insert(liveCode, m_guessesAgainst.value(liveCode) + 1);
        }
        m_guessesAgainst = std::move(stillLive);
        return {functionError(404, QStringLiteral("Invalid or expired pairing code")), {}};
    }
    const QString owner = find->text(0);
    if (m_guessesAgainst.value(code) >= kMaxFailuresPerCode) {
        auto withdraw = m_db.prepare(QStringLiteral("DELETE FROM pairing_codes WHERE code = ?"));
        withdraw->bindText(1, code);
        withdraw->step();
        tx.commit();
        m_guessesAgainst.remove(code);
        return {functionError(404, QStringLiteral("Invalid or expired pairing code")), {}};
    }
    auto used = m_db.prepare(QStringLiteral("DELETE FROM pairing_codes WHERE code = ?"));
    used->bindText(1, code);
    used->step();

    const TableSchema::Table *table = TableSchema::find(QStringLiteral("linked_devices"));
    const QString seen = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    auto existing = m_db.prepare(
        QStringLiteral("SELECT 1 FROM linked_devices WHERE user_id = ? AND device_id = ?"));
    existing->bindText(1, owner);
    existing->bindText(2, deviceId);
    const bool isNew = !existing->step();
    const QString columns = table->columnNames().join(QStringLiteral(", "));
    auto write = m_db.prepare(
        isNew ? QStringLiteral("INSERT INTO linked_devices (device_type, device_name, "
                               "last_seen_at, is_active, user_id, device_id) "
                               "VALUES (?, ?, ?, 1, ?, ?) RETURNING ") +
                    columns
              : QStringLiteral("UPDATE linked_devices SET device_type = ?, device_name = ?, "
                               "last_seen_at = ?, is_active = 1 WHERE user_id = ? AND "
                               "device_id = ? RETURNING ") +
                    columns);
    write->bindText(1, deviceType);
    if (deviceName.isEmpty())
        write->bindNull(2);
    else
        write->bindText(2, deviceName);
    write->bindText(3, seen);
    write->bindText(4, owner);
    write->bindText(5, deviceId);
    write->step();
    ojson row = RestApi::rowJson(*table, *write);
    while (write->step()) {
    }
    tx.commit();

    RestApi::Result result;
    ojson answer;
    answer["linked"] = true;
    answer["device"] = row;
    result.reply = HttpReply::json(isNew ? 201 : 200, answer);
    if (isNew)
        result.inserted.push_back({table, std::move(row)});
    return result;
}

RestApi::Result EdgeFunctions::classifyApps(const nlohmann::json &body) {
    const auto apps = body.find("apps");
    if (apps == body.end() || !apps->is_array())
        return {functionError(400, QStringLiteral("apps must be a list")), {}};
    if (apps->size() > kMaxAppsPerRequest)
        return {functionError(413, QStringLiteral("At most 100 apps per request")), {}};
    ojson categories = ojson::array();
    for (const auto &app : *apps) {
        const QString bundleId = app.is_object() ? stringField(app, "bundle_id") : QString();
        if (bundleId.isEmpty())
            return {functionError(400, QStringLiteral("Every app needs a bundle_id")), {}};
        QString name = stringField(app, "name");
        if (name.isEmpty())
            name = bundleId;
        const AppClassifier::Result r = AppClassifier::classify(bundleId, name);
        ojson entry;
        entry["bundle_id"] = bundleId.toStdString();
        entry["name"] = name.toStdString();
        entry["category"] = r.category.toStdString();
        entry["subcategory"] = r.subcategory.toStdString();
        entry["distraction_score"] = r.distractionScore;
        categories.push_back(std::move(entry));
    }
    ojson answer;
    answer["categories"] = std::move(categories);
    return {HttpReply::json(200, answer), {}};
}

} // namespace pelto::devbackend
