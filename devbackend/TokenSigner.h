#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pelto::devbackend {

// Signs and checks HS256 access tokens. The secret is generated on first start and kept in the
// data folder (mode 0600), so tokens survive a restart and no secret is ever built in. Lives on
// the server's thread.
class TokenSigner {
public:
    // Loads `<dataDir>/jwt_secret`, creating it when absent; throws std::runtime_error.
    explicit TokenSigner(const QString &dataDir);

    QByteArray sign(const nlohmann::ordered_json &claims) const;
    // The claims when the signature matches and "exp" lies in the future.
    std::optional<nlohmann::json> verify(const QByteArray &token, qint64 nowSeconds) const;

private:
    QByteArray m_secret;
};

} // namespace pelto::devbackend
