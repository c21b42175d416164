#pragma once

#include "DevBackendProcess.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/backend/BackendError.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>

#include <exception>
#include <memory>
#include <optional>

namespace backendtest_detail {

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error,
                          QEventLoop *loop, bool *done) {
    try {
        result->emplace(co_await task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr *error,
                                     QEventLoop *loop, bool *done) {
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

} // namespace backendtest_detail

// Like QCoro::waitFor, but an exception thrown by the task reaches the caller (QCoro 0.8's
// waitFor never returns when the task throws). Gives up after two minutes.
template <typename T> T waitTask(QCoro::Task<T> task) {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::minutes(2), &loop, &QEventLoop::quit);
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto runner = backendtest_detail::captureVoid(std::move(task), &error, &loop, &done);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        if (!done)
            throw std::runtime_error("task did not finish in time");
    } else {
        std::optional<T> result;
        auto runner =
            backendtest_detail::capture<T>(std::move(task), &result, &error, &loop, &done);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        if (!done)
            throw std::runtime_error("task did not finish in time");
        return std::move(*result);
    }
}

// A plain HTTP answer, as a browser or another client sees it.
struct RawAnswer {
    int status = 0;
    QByteArray body;
    QByteArray location;
};

// One request straight to the devbackend, outside the App's client (redirects are not
// followed); `apiKey`, when given, goes in the "apikey" header as the App's client sends it.
inline RawAnswer rawRequest(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                            const QByteArray &contentType = "application/json",
                            const QByteArray &apiKey = {}) {
    QNetworkAccessManager nam;
    nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    if (!apiKey.isEmpty())
        request.setRawHeader("apikey", apiKey);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = nam.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(20000);
    RawAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.location = reply->rawHeader("Location");
    delete reply;
    return answer;
}

// The browser's part of a provider sign-in: opens the devbackend's stand-in page at `page`,
// fills in its hidden fields and `email`, and submits it at `base` (both requests with `apiKey`
// when given). A page that does not open gives its own answer; the submit's answer (303) carries
// the login link in `location`.
inline RawAnswer submitProviderPage(const QUrl &page, const QUrl &base, const QString &email,
                                    const QByteArray &apiKey = {}) {
    const RawAnswer opened = rawRequest("GET", page, {}, "application/json", apiKey);
    if (opened.status != 200)
        return opened;
    QUrlQuery form;
    const QRegularExpression hidden(QStringLiteral("name=\"(\\w+)\" value=\"([^\"]*)\""));
    for (auto it = hidden.globalMatch(QString::fromUtf8(opened.body)); it.hasNext();) {
        const auto m = it.next();
        form.addQueryItem(m.captured(1),
                          QString::fromLatin1(QUrl::toPercentEncoding(m.captured(2))));
    }
    form.addQueryItem(QStringLiteral("email"), QString::fromLatin1(QUrl::toPercentEncoding(email)));
    QUrl submit = base;
    submit.setPath(QStringLiteral("/auth/v1/authorize/submit"));
    return rawRequest("POST", submit, form.toString(QUrl::FullyEncoded).toUtf8(),
                      "application/x-www-form-urlencoded", apiKey);
}

// One App-side client against the test's devbackend: its own preferences file and a FakeClock
// that starts at the real time (the server's token expiry runs on real time).
struct ClientHarness {
    QString prefsPath;
    std::unique_ptr<pelto::platform::Preferences> prefs;
    std::unique_ptr<pelto::platform::FakeClock> clock;
    std::unique_ptr<pelto::backend::BackendClient> client;

    ClientHarness(const QUrl &baseUrl, QString path)
        : prefsPath(std::move(path)) {
        prefs = pelto::platform::Preferences::load(prefsPath);
        clock = std::make_unique<pelto::platform::FakeClock>(QDateTime::currentDateTime());
        pelto::backend::BackendConfig config = pelto::backend::BackendConfig::fromBuild();
        config.baseUrl = baseUrl;
        client = std::make_unique<pelto::backend::BackendClient>(config, prefs.get(), clock.get());
        client->http()->setTimeout(std::chrono::seconds(20));
        client->setUp();
    }
    ~ClientHarness() {
        // The client first: its timers belong to the clock.
        client.reset();
    }

    pelto::backend::AuthClient *auth() { return client->auth(); }
    pelto::backend::RestClient *rest() { return client->rest(); }
    QString userId() const {
        const auto session = client->auth()->currentSession();
        return session ? session->user.id : QString();
    }
};

// The devbackend plus a folder for the clients' preference files.
class BackendTestEnv {
public:
    BackendTestEnv()
        : server(QStringLiteral(PELTO_DEVBACKEND_PATH)) {}

    bool start(const QStringList &args = {}) { return server.start(args); }

    std::unique_ptr<ClientHarness> client(const QString &name = {}) {
        return clientAt(server.baseUrl(), name);
    }

    // A client that reaches the devbackend at `baseUrl`: a proxy in front of it.
    std::unique_ptr<ClientHarness> clientAt(const QUrl &baseUrl, const QString &name = {}) {
        const QString file =
            name.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : name;
        return std::make_unique<ClientHarness>(baseUrl,
                                               prefsDir.filePath(file + QStringLiteral(".json")));
    }

    // A fresh signed-in user on a fresh client.
    std::unique_ptr<ClientHarness> signedInClient(const QString &displayName = {}) {
        auto harness = client();
        signUp(*harness, displayName);
        return harness;
    }

    // Signs a fresh user up through `harness`, which leaves it signed in.
    static void signUp(ClientHarness &harness, const QString &displayName = {}) {
        const QString email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                              QStringLiteral("@example.test");
        nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
        if (!displayName.isEmpty())
            metadata["display_name"] = displayName.toStdString();
        waitTask(harness.auth()->signUp(email, QStringLiteral("correct horse"), metadata));
    }

    DevBackendProcess server;
    QTemporaryDir prefsDir;
};

// Runs `task` to completion and returns the BackendError it threw (fails the test when none).
template <typename T> pelto::backend::BackendError expectBackendError(QCoro::Task<T> task) {
    try {
        waitTask(std::move(task));
    } catch (const pelto::backend::BackendError &error) {
        return error;
    }
    return pelto::backend::BackendError(pelto::backend::BackendError::Kind::Protocol, -1,
                                        QStringLiteral("<no error was thrown>"));
}
