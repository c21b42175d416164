#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <nlohmann/json.hpp>

namespace pelto::devbackend {

// One HTTP answer built by a handler and written by the server. A plain value; any thread.
struct HttpReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static HttpReply json(int status, const nlohmann::ordered_json &value) {
        HttpReply r;
        r.status = status;
        r.headers.append(
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        r.body = QByteArray::fromStdString(value.dump());
        return r;
    }

    static HttpReply empty(int status) {
        HttpReply r;
        r.status = status;
        return r;
    }

    static HttpReply html(int status, const QByteArray &page) {
        HttpReply r;
        r.status = status;
        r.headers.append(
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/html; charset=utf-8")});
        r.body = page;
        return r;
    }

    static HttpReply redirect(const QByteArray &location) {
        HttpReply r;
        r.status = 303;
        r.headers.append({QByteArrayLiteral("Location"), location});
        return r;
    }
};

} // namespace pelto::devbackend
