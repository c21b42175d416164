#include "DevBackendClient.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QUuid>

using json = nlohmann::json;

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

json DevBackendAnswer::value() const {
    return json::parse(body.toStdString(), nullptr, false);
}

QByteArray DevBackendAnswer::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString DevBackendAnswer::text(const char *key) const {
    const json v = value();
    return v.is_object() && v.contains(key) && v[key].is_string()
               ? QString::fromStdString(v[key].get<std::string>())
               : QString();
}

DevBackendAnswer DevBackendClient::call(const QByteArray &method, const QString &pathAndQuery,
                                        const QByteArray &body, const QByteArray &token,
                                        const QByteArray &apikey,
                                        const QList<QPair<QByteArray, QByteArray>> &headers) {
    QNetworkRequest request(QUrl(m_base.toString() + pathAndQuery, QUrl::TolerantMode));
    if (!apikey.isEmpty())
        request.setRawHeader("apikey", apikey);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The test reads a redirect itself (the provider page's 303 goes to the App's own scheme).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[k, v] : headers)
        request.setRawHeader(k, v);
    QNetworkReply *reply = m_nam.sendCustomRequest(request, method, body);
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(20000);
    DevBackendAnswer answer{
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), {}};
    for (const auto &pair : reply->rawHeaderPairs())
        answer.headers.append(pair);
    delete reply;
    return answer;
}

QPair<QByteArray, QString> DevBackendClient::newUser() {
    const QString email =
        QUuid::createUuid().toString(QUuid::WithoutBraces).left(10) + "@example.test";
    const DevBackendAnswer a =
        call("POST", "/auth/v1/signup",
             QByteArray::fromStdString(
                 json{{"email", email.toStdString()}, {"password", "secret-1"}}.dump()));
    const json v = a.value();
    if (!v.is_object() || !v.contains("access_token"))
        return {};
    return {QByteArray::fromStdString(v["access_token"].get<std::string>()),
            QString::fromStdString(v["user"]["id"].get<std::string>())};
}

QByteArray DevBackendClient::signToken(const json &claims, const QByteArray &secret) {
    const QByteArray header =
        QByteArray("{\"alg\":\"HS256\",\"typ\":\"JWT\"}").toBase64(kBase64Url);
    const QByteArray payload = QByteArray::fromStdString(claims.dump()).toBase64(kBase64Url);
    const QByteArray input = header + '.' + payload;
    return input + '.' +
           QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256)
               .toBase64(kBase64Url);
}

QByteArray DevBackendClient::serverSecret(const QString &dataDir) {
    QFile file(dataDir + "/jwt_secret");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QByteArray::fromHex(file.readAll().trimmed());
}
