#pragma once

#include "AuthService.h"
#include "HttpReply.h"
#include "RestApi.h"

#include <QHash>

#include <deque>
#include <map>

namespace pelto::devbackend {

class SqliteDatabase;

// The /functions/v1 endpoints: generate-pairing-code, link-device (the phone's half of pairing:
// it redeems a code and links its device to the code's owner) and classify-apps. Pairing codes
// live in their own table and are never logged. A code is six digits, so guessing is throttled:
// a caller with 5 failed link attempts within a minute is refused for 5 minutes, and a live code
// is withdrawn once 5 failed attempts (by anyone) came after it was issued; until a link succeeds
// no answer says whose code it was. The throttling state is kept in memory. Lives on the
// server's thread.
class EdgeFunctions {
public:
    explicit EdgeFunctions(SqliteDatabase &db);

    void createTables();
    RestApi::Result handle(const QString &name, const QByteArray &body, const Caller &caller);

private:
    RestApi::Result generatePairingCode(const nlohmann::json &body, const Caller &caller);
    RestApi::Result linkDevice(const nlohmann::json &body, const Caller &caller);
    void forgetOldFailures(qint64 now);

    struct CallerAttempts {
        std::deque<qint64> failures;
        qint64 lockedUntil = 0;
    };
    RestApi::Result classifyApps(const nlohmann::json &body);

    SqliteDatabase &m_db;
    std::map<QString, CallerAttempts> m_attempts;
    // Failed link attempts made while each live code was live, by code.
    QHash<QString, int> m_guessesAgainst;
};

} // namespace pelto::devbackend
