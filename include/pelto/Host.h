#pragma once

// The contract between the host process and the App library.
//
// The host creates the QApplication and the main view, loads libpelto_app.so and calls
// pelto_app_start() with its Host. Everything the App needs from the desktop goes through this
// interface: the seven named channels, the main view, a URL opener, the login-callback links and
// a way to report a failed start. Values on the channels are ordered JSON, so maps keep the key
// order the App writes them in.
//
// Everything here is used on the UI thread only.

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <utility>

class QQuickView;

namespace pelto {

using Value = nlohmann::ordered_json;

namespace channels {
inline constexpr auto kTracking = "com.ostrel/tracking";
inline constexpr auto kMenubar = "com.ostrel/menubar";
inline constexpr auto kMenubarEvents = "com.ostrel/menubar_events";
inline constexpr auto kOverlay = "com.ostrel/overlay";
inline constexpr auto kSettings = "com.ostrel/settings";
inline constexpr auto kSidebar = "com.ostrel/sidebar";
inline constexpr auto kUpdater = "com.pelto/updater";
} // namespace channels

// The answer to one channel call: a value (possibly null), an error with a code and a message,
// or "no handler" when the other side has nothing registered for the method.
struct HostReply {
    enum class Kind { Value, Error, NoHandler };

    Kind kind = Kind::NoHandler;
    Value value;
    QString errorCode;
    QString errorMessage;

    static HostReply ok(Value v = nullptr) { return {Kind::Value, std::move(v), {}, {}}; }
    static HostReply error(QString code, QString message = {}) {
        return {Kind::Error, nullptr, std::move(code), std::move(message)};
    }
    static HostReply noHandler() { return {}; }

    bool isValue() const { return kind == Kind::Value; }
    bool isError() const { return kind == Kind::Error; }
    bool isNoHandler() const { return kind == Kind::NoHandler; }

    // How a failed call reads in a log line: "code: message" for an error, and a sentence naming
    // the method and channel when nothing answered it.
    QString failureText(const QString &method, const QString &channel) const {
        if (kind == Kind::NoHandler)
            return QStringLiteral("no handler for method %1 on channel %2").arg(method, channel);
        if (errorMessage.isEmpty())
            return errorCode;
        return errorCode + QStringLiteral(": ") + errorMessage;
    }
};

// Thrown out of a coroutine that passes a failed channel call on to its caller.
class HostCallError : public std::runtime_error {
public:
    explicit HostCallError(const QString &text)
        : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// One named channel between the App and the host.
//
// invoke() sends a method call to the other side and completes with its reply. The host answers
// every call: a call that it cannot finish ends in an error reply, so only calls that wait for
// the user (the save panel) stay open for long. The incoming handler answers calls that the
// other side makes; with none set, the caller gets "no handler". Event-stream channels
// (com.ostrel/menubar_events) deliver each event to every listener in the order they were added.
//
// Arguments and answers follow the standard method encoding: null, booleans, integers, doubles,
// texts, lists and maps with text keys, maps in the key order the sender wrote.
class HostChannel {
public:
    using IncomingHandler = std::function<QCoro::Task<HostReply>(QString method, Value arguments)>;
    using EventListener = std::function<void(const Value &event)>;
    using ListenerId = int;

    virtual ~HostChannel() = default;

    virtual QString name() const = 0;
    virtual QCoro::Task<HostReply> invoke(QString method, Value arguments) = 0;
    virtual void setIncomingHandler(IncomingHandler handler) = 0;
    virtual ListenerId addEventListener(EventListener listener) = 0;
    virtual void removeEventListener(ListenerId id) = 0;
};

class Host {
public:
    using LoginLinkHandler = std::function<void(const QUrl &link)>;

    virtual ~Host() = default;

    // The channel with one of the names in pelto::channels; the host owns it for the whole run.
    virtual HostChannel *channel(const QString &name) = 0;

    // The main window's view; the App loads its root item into it.
    virtual QQuickView *mainView() = 0;

    // Opens a URL in the user's default browser.
    virtual void openUrl(const QUrl &url) = 0;

    // Login-callback links (org.quillfen.pelto://login-callback...) as they arrive, including one
    // that started the process. Links that came before a handler was set are delivered to it.
    virtual void setLoginLinkHandler(LoginLinkHandler handler) = 0;

    // The App could not start; the host shows nothing more and exits with status 1.
    virtual void startFailed(const QString &reason) = 0;
};

} // namespace pelto

// The one entry point of libpelto_app.so. Starts the App's asynchronous start-up and returns at
// once; the host then runs the event loop.
extern "C" void pelto_app_start(pelto::Host *host);
using PeltoAppStartFn = void (*)(pelto::Host *);
