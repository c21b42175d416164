#include "TokenSigner.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

#include <stdexcept>

namespace pelto::devbackend {

namespace {

constexpr auto kSecretBytes = 32;
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray mac(const QByteArray &secret, const QByteArray &data) {
    return QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256);
}

// Compares without an early exit, so the time taken says nothing about the signature.
bool equalConstantTime(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

TokenSigner::TokenSigner(const QString &dataDir) {
    const QString path = QDir(dataDir).filePath(QStringLiteral("jwt_secret"));
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        m_secret = QByteArray::fromHex(existing.readAll().trimmed());
        if (m_secret.size() >= kSecretBytes)
            return;
    }
    m_secret.resize(kSecretBytes);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_secret.data()),
                                          kSecretBytes / sizeof(quint32));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the token secret in the data folder");
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(m_secret.toHex());
    if (!out.commit())
        throw std::runtime_error("cannot write the token secret in the data folder");
}

QByteArray TokenSigner::sign(const nlohmann::ordered_json &claims) const {
    const QByteArray header =
        QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})").toBase64(kBase64Url);
    const QByteArray payload = QByteArray::fromStdString(claims.dump()).toBase64(kBase64Url);
    const QByteArray signingInput = header + '.' + payload;
    return signingInput + '.' + mac(m_secret, signingInput).toBase64(kBase64Url);
}

std::optional<nlohmann::json> TokenSigner::verify(const QByteArray &token,
                                                  qint64 nowSeconds) const {
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto headerBytes = QByteArray::fromBase64Encoding(parts[0], kBase64Url);
    const auto payloadBytes = QByteArray::fromBase64Encoding(parts[1], kBase64Url);
    const auto signature = QByteArray::fromBase64Encoding(parts[2], kBase64Url);
    if (!headerBytes || !payloadBytes || !signature)
        return std::nullopt;
    // Checked before the header is trusted: a token claiming "alg":"none" still needs our MAC.
    if (!equalConstantTime(*signature, mac(m_secret, parts[0] + '.' + parts[1])))
        return std::nullopt;
    const auto header = nlohmann::json::parse((*headerBytes).toStdString(), nullptr, false);
    if (!header.is_object() || header.value("alg", "") != "HS256")
        return std::nullopt;
    auto claims = nlohmann::json::parse((*payloadBytes).toStdString(), nullptr, false);
    if (!claims.is_object() || !claims.contains("exp") || !claims["exp"].is_number_integer() ||
        !claims.contains("sub") || !claims["sub"].is_string())
        return std::nullopt;
    if (claims["exp"].template get<qint64>() <= nowSeconds)
        return std::nullopt;
    return claims;
}

} // namespace pelto::devbackend
