#pragma once

#include "AuthService.h"
#include "HttpReply.h"
#include "RestApi.h"

namespace pelto::devbackend {

class SqliteDatabase;

// The /functions/v1 endpoints: generate-pairing-code, link-device (the phone's half of pairing:
// it redeems a code and links its device to the code's owner) and classify-apps. Pairing codes
// live in their own table and are never logged. Lives on the server's thread.
class EdgeFunctions {
public:
    explicit EdgeFunctions(SqliteDatabase &db);

    void createTables();
    RestApi::Result handle(const QString &name, const QByteArray &body, const Caller &caller);

private:
    RestApi::Result generatePairingCode(const nlohmann::json &body, const Caller &caller);
    RestApi::Result linkDevice(const nlohmann::json &body);
    RestApi::Result classifyApps(const nlohmann::json &body);

    SqliteDatabase &m_db;
};

} // namespace pelto::devbackend
